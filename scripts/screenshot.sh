#!/usr/bin/env bash
# Makes docs/screenshot.png again: the real window under Xvfb after a poll of
# the device simulator.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)"
mkdir -p docs
xvfb-run -a -s "-screen 0 1600x1000x24" build/dev/tools/screenshot/qvl-screenshot docs/screenshot.png \
    docs/settings-dialog.png
