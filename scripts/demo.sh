#!/usr/bin/env bash
# Installs what is needed, builds, and opens the viewer. Without a battery on
# /dev/ttyUSB0 (or the port given as first argument) it starts the device
# simulator. The port goes to the viewer for this run only: the settings file
# keeps the port you saved.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)"

bin=build/dev/src/qvl-battery-viewer
sim=build/dev/tools/bms-simulator/bms-simulator
port=${1:-/dev/ttyUSB0}
progdir=${QVL_PROGRAM_DIR:-$HOME/.local/share/qvl-battery-viewer}
mkdir -p "$progdir"
export QVL_PROGRAM_DIR=$progdir

if [ ! -e "$port" ]; then
    # The simulated battery lives in a folder of its own, gone with the demo.
    simdir=$(mktemp -d)
    port=$simdir/simulated-battery
    echo "No battery found; starting the device simulator at $port"
    "$sim" --link "$port" --units 16 >/dev/null &
    sim_pid=$!
    trap 'kill $sim_pid 2>/dev/null || true; rm -rf "$simdir"' EXIT
    for _ in $(seq 50); do [ -e "$port" ] && break; sleep 0.1; done
fi
echo "Press Connect in the viewer to talk to $port"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found; running under Xvfb"
    xvfb-run -a -s "-screen 0 1600x1000x24" "$bin" "$port"
else
    "$bin" "$port"
fi
