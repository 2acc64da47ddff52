#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test twice: once in the
# developer build and once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

# With a desktop's fonts: fonts-noto-mono makes fontconfig's monospace a
# family Qt reports proportional, which the fixed-width views must pass over.
bash scripts/install-deps.sh fonts-noto-mono

# A test that skips for want of its server (PostgreSQL, mosquitto, ser2net,
# D-Bus) fails here instead, so a broken set-up cannot pass.
export QVL_TEST_REQUIRE_SERVERS=1

# A PostgreSQL server of our own for the database tests, on a free local port.
source scripts/postgres-test-server.sh
trap stop_test_postgres EXIT
start_test_postgres

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

cmake --preset dev
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs"

cmake --preset dev-asan
cmake --build --preset dev-asan -j "$jobs"
ctest --preset dev-asan -j "$jobs"
