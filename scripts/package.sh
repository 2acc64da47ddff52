#!/usr/bin/env bash
# Builds the Debian package: a release build without tests and benchmarks,
# packed by CPack, its dependencies taken from the binaries (dpkg-shlibdeps).
# Install it with: sudo apt install ./build/package/qvl-battery-viewer_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset package
cmake --build --preset package -j "$(nproc)"
rm -f build/package/qvl-battery-viewer_*.deb
(cd build/package && cpack -G DEB)
bash packaging/check-package.sh build/package "$(sed -n 's/^project(QVLBatteryViewer VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
