# Sourced by the benchmark scripts that time qxgpx-convert on generated logs, with build set
# to the build folder and scratch to a name: sets genlog and convert to that build's programs
# and folder to a scratch folder removed at exit; ends the script when a program or GNU time
# is missing.
#   build=BUILD_DIR scratch=NAME; . "$(dirname "$0")/programs.sh"
genlog=$build/bench/qxgpx-genlog
convert=$build/cli/qxgpx-convert
for program in "$genlog" "$convert"; do
    if [ ! -x "$program" ]; then
        echo "找不到程式 $program，請先建置 $build。" >&2
        exit 1
    fi
done
if [ ! -x /usr/bin/time ]; then
    echo "需要 GNU time：apt-get install time" >&2
    exit 1
fi
folder=$(mktemp -d "${TMPDIR:-/tmp}/qxgpx-$scratch.XXXXXX")
trap 'rm -rf "$folder"' EXIT INT TERM
