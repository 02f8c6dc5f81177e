#!/bin/sh
# Builds the Debian package from a build folder into a folder of its own and checks what it
# holds and what it depends on; the install into a clean system is scripts/package_test.sh.
#   tests/packaging/deb_test.sh BUILD_DIR VERSION
set -eu
build=$1
version=$2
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
    /usr/share/doc/qxgpx/copyright /usr/share/doc/qxgpx/changelog.gz; do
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

# The page of qxgpx-convert, in Chinese as the other's is.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/man/man1/qxgpx-convert.1.gz | gzip -dc \
    >"$work/page"
for text in '.SH 名稱' 'qxgpx-convert \- ' '\-\-zone' '.SH 結束狀態'; do
    grep -qF -- "$text" "$work/page" || { echo "the page lacks $text" >&2; failed=1; }
done
exit "$failed"
