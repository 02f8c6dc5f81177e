#!/bin/sh
# Fails when a Windows program imports a DLL that Windows does not bring: the program must
# run from its own folder with nothing beside it.
#   imports_are_system.sh OBJDUMP PROGRAM
set -eu
imports=$("$1" -p "$2" | sed -n 's/^[[:space:]]*DLL Name: //p')
echo "$imports"
status=0
for dll in $imports; do
    case $(echo "$dll" | tr 'A-Z' 'a-z') in
        kernel32.dll | user32.dll | gdi32.dll | comctl32.dll | comdlg32.dll | shell32.dll | \
            advapi32.dll | ole32.dll | msvcrt.dll | version.dll | api-ms-win-*.dll) ;;
        *)
            echo "不是 Windows 內建的 DLL：$dll" >&2
            status=1
            ;;
    esac
done
exit $status
