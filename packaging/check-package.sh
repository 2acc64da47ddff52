#!/usr/bin/env bash
# Checks a built Debian package as a user's machine meets it: unpacked, its
# desktop entry and AppStream metadata validated, its dependencies taken from
# the binaries, and the unpacked viewer asked for its version.
# Usage: check-package.sh FOLDER-WITH-THE-DEB VERSION
set -euo pipefail
folder=$1
version=$2
id=org.qvl.BatteryViewer

fail() { echo "FAIL: $*" >&2; exit 1; }

debs=("$folder"/qvl-battery-viewer_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one package in $folder, found: ${debs[*]}"
deb=${debs[0]}
root=$(mktemp -d /tmp/qvl-deb.XXXXXX)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

for f in usr/bin/qvl-battery-viewer usr/bin/qvl-battery-logger usr/bin/bms-simulator \
    usr/lib/systemd/system/qvl-battery-logger.service \
    usr/lib/systemd/system/qvl-battery-logger@.service \
    usr/share/doc/qvl-battery-viewer/examples/qvl-battery-logger.conf \
    usr/share/doc/qvl-battery-viewer/sql/postgresql.sql \
    usr/share/applications/$id.desktop \
    usr/share/icons/hicolor/scalable/apps/$id.svg \
    usr/share/metainfo/$id.metainfo.xml; do
    [ -f "$root/$f" ] || fail "$f is not in the package"
done
[ -x "$root/usr/bin/qvl-battery-viewer" ] || fail "the viewer is not executable"
for module in window charts cipher network print; do
    compgen -G "$root/usr/lib/*/qvl-battery-viewer/qvl-battery-viewer-$module.so" >/dev/null ||
        compgen -G "$root/usr/lib/qvl-battery-viewer/qvl-battery-viewer-$module.so" >/dev/null ||
        fail "the viewer's $module module is not in the package"
done
[ -x "$root/usr/bin/qvl-battery-logger" ] || fail "the logger is not executable"
# The logger runs where there is no display: no widgets, no GUI library.
if objdump -p "$root/usr/bin/qvl-battery-logger" | grep -E "NEEDED.*libQt6(Widgets|Gui)"; then
    fail "the logger links a GUI library"
fi
unit=$root/usr/lib/systemd/system/qvl-battery-logger.service
for line in "Restart=on-failure" "SupplementaryGroups=dialout" "StateDirectory=qvl-battery-logger" \
    "ExecStart=/usr/bin/qvl-battery-logger --config /etc/qvl-battery-logger.conf"; do
    grep -qx "$line" "$unit" || fail "the logger's unit lacks $line"
done
# One instance per stack: its own settings and state folder.
template=$root/usr/lib/systemd/system/qvl-battery-logger@.service
for line in "Restart=on-failure" "SupplementaryGroups=dialout" "StateDirectory=qvl-battery-logger-%i" \
    "ExecStart=/usr/bin/qvl-battery-logger --config /etc/qvl-battery-logger/%i.conf"; do
    grep -qx "$line" "$template" || fail "the logger's template unit lacks $line"
done
# Apart from those lines, the template is the single unit: the same protection.
diff <(grep -vE "^(Description|ExecStart|StateDirectory)=|^#" "$unit") \
    <(grep -vE "^(Description|ExecStart|StateDirectory)=|^#" "$template") >/dev/null ||
    fail "the template unit differs from the single one beyond its instance lines"
if command -v systemd-analyze >/dev/null && [ -d /run/systemd/system ]; then
    systemd-analyze verify "$unit" || fail "the logger's unit does not verify"
    instance=$(mktemp -d /tmp/qvl-unit.XXXXXX)
    cp "$template" "$instance/qvl-battery-logger@tower1.service"
    systemd-analyze verify "$instance/qvl-battery-logger@tower1.service" || fail "the template unit does not verify"
    rm -rf "$instance"
fi
# Installed, never enabled by the package itself.
if dpkg-deb -e "$deb" "$root/DEBIAN" && grep -qs "systemctl enable" "$root"/DEBIAN/*; then
    fail "the package enables the logger"
fi

desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "desktop entry"
grep -qx "Exec=qvl-battery-viewer" "$root/usr/share/applications/$id.desktop" || fail "desktop entry starts something else"
grep -qx "Icon=$id" "$root/usr/share/applications/$id.desktop" || fail "desktop entry names another icon"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$id.metainfo.xml" || fail "AppStream metadata"

[ "$(dpkg-deb -f "$deb" Package)" = qvl-battery-viewer ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
# Taken from the binaries by dpkg-shlibdeps, not written by hand.
for lib in libc6 libqt6core6 libqt6widgets6 libqt6serialport6 libqt6charts6 libssl3 libqt6sql6-sqlite libmosquitto1; do
    grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

# The command line alone loads no GUI library; the window is a module of its own.
if objdump -p "$root/usr/bin/qvl-battery-viewer" | grep -E "NEEDED.*libQt6(Widgets|Gui|Charts|Sql)"; then
    fail "the viewer's command line links a GUI or database library"
fi
out=$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/qvl-battery-viewer" --version)
[ "$out" = "qvl-battery-viewer $version" ] || fail "--version printed '$out'"
# Installed, the program finds its window module: it keeps running until stopped.
progdir=$(mktemp -d /tmp/qvl-deb-run.XXXXXX)
rc=0
QT_QPA_PLATFORM=offscreen QVL_PROGRAM_DIR=$progdir timeout 5 "$root/usr/bin/qvl-battery-viewer" >"$progdir/out" 2>&1 || rc=$?
[ "$rc" -eq 124 ] || fail "the installed viewer ended with $rc: $(cat "$progdir/out")"
rm -rf "$progdir"
out=$("$root/usr/bin/qvl-battery-logger" --version)
[ "$out" = "qvl-battery-logger $version" ] || fail "logger --version printed '$out'"
"$root/usr/bin/bms-simulator" --help >/dev/null || fail "the simulator does not start"
echo "package $(basename "$deb") checked: $(dpkg-deb -f "$deb" Installed-Size) KiB installed"
