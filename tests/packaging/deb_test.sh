#!/bin/sh
# Builds the Debian package from a build folder into a folder of its own and checks what it
# holds and what it depends on; the install into a clean system is scripts/package_test.sh.
#   tests/packaging/deb_test.sh BUILD_DIR VERSION APPSTREAM_ID
set -eu
build=$1
version=$2
appstream_id=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; exit 1; }
deb="$work/qxgpx_${version}_amd64.deb"
[ -f "$deb" ] || { echo "no $deb:" >&2; ls "$work" >&2; exit 1; }

failed=0
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' >"$work/files"
for file in /usr/bin/qxgpx /usr/bin/qxgpx-convert /usr/share/applications/qxgpx.desktop \
    /usr/share/icons/hicolor/64x64/apps/qxgpx.png \
    /usr/share/icons/hicolor/scalable/apps/qxgpx.svg \
    /usr/share/man/man1/qxgpx.1.gz /usr/share/man/man1/qxgpx-convert.1.gz \
    /usr/share/doc/qxgpx/copyright /usr/share/doc/qxgpx/changelog.gz \
    /usr/share/bash-completion/completions/qxgpx-convert \
    "/usr/share/metainfo/$appstream_id.metainfo.xml"; do
    grep -qx "$file" "$work/files" || { echo "missing from the package: $file" >&2; failed=1; }
done
# Nothing but the programs and their papers: no test, benchmark or library.
if grep -v -e '/$' "$work/files" | grep -v -e '^/usr/bin/qxgpx' -e '^/usr/share/'; then
    echo "the package holds more than it should (above)" >&2
    failed=1
fi

depends=$(dpkg-deb -f "$deb" Depends)
for wanted in 'qt6-qpa-plugins' 'fonts-arphic-uming | fonts-noto-cjk' 'fonts-liberation2' \
    'libqt6widgets6' 'libc6'; do
    case ", $depends," in
        *", $wanted"[,\ ]*) ;;
        *) echo "Depends lacks $wanted: $depends" >&2; failed=1 ;;
    esac
done
recommends=$(dpkg-deb -f "$deb" Recommends)
[ "$recommends" = "qt6-translations-l10n" ] ||
    { echo "Recommends is [$recommends]" >&2; failed=1; }

# The desktop's papers as their own tools check them, the release of the software centres'
# entry this version, and the completion registered by sourcing it alone.
mkdir "$work/tree"
dpkg-deb -x "$deb" "$work/tree"
for entry in "$work"/tree/usr/share/applications/*.desktop; do
    desktop-file-validate "$entry" || { echo "desktop-file-validate: $entry" >&2; failed=1; }
    grep -q '^Name=[ -~]*$' "$entry" || { echo "$entry: no English Name=" >&2; failed=1; }
    grep -q '^Name\[zh_TW\]=' "$entry" || { echo "$entry: no Name[zh_TW]=" >&2; failed=1; }
    grep -q '^Categories=.*Geography;' "$entry" || { echo "$entry: not in Geography" >&2; failed=1; }
done
window_entry="$work/tree/usr/share/applications/qxgpx.desktop"
for line in 'Exec=qxgpx %f' 'MimeType=text/csv;'; do
    grep -qxF "$line" "$window_entry" || { echo "qxgpx.desktop lacks $line" >&2; failed=1; }
done
# The release is the changelog's first entry, as dpkg reads it.
gzip -dc "$work/tree/usr/share/doc/qxgpx/changelog.gz" >"$work/changelog"
release_date=$(date -u -d "$(dpkg-parsechangelog -l "$work/changelog" -S Date)" +%Y-%m-%d)
metainfo="$work/tree/usr/share/metainfo/$appstream_id.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || { echo "appstreamcli: $metainfo" >&2; failed=1; }
grep -qF "<release version=\"$version\" date=\"$release_date\"/>" "$metainfo" ||
    { echo "the metainfo's release is not $version of $release_date" >&2; failed=1; }
grep -qF '<screenshot type="default">' "$metainfo" || { echo "the metainfo has no screenshot" >&2; failed=1; }
grep -qF '<launchable type="desktop-id">qxgpx.desktop</launchable>' "$metainfo" ||
    { echo "the metainfo launches no qxgpx.desktop" >&2; failed=1; }
bash --norc --noprofile -c "source '$work/tree/usr/share/bash-completion/completions/qxgpx-convert' &&
    complete -p qxgpx-convert" | grep -q '_qxgpx_convert qxgpx-convert$' ||
    { echo "the completion registers nothing for qxgpx-convert" >&2; failed=1; }

# The page of qxgpx-convert, in Chinese as the other's is.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/man/man1/qxgpx-convert.1.gz | gzip -dc \
    >"$work/page"
for text in '.SH 名稱' 'qxgpx-convert \- ' '\-\-zone' '.SH 結束狀態'; do
    grep -qF -- "$text" "$work/page" || { echo "the page lacks $text" >&2; failed=1; }
done
exit "$failed"
