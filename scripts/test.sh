#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test twice: once in the
# developer build and once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

# A PostgreSQL server of our own for the database tests, on a free local port.
source scripts/postgres-test-server.sh
start_test_postgres
trap stop_test_postgres EXIT

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

cmake --preset dev
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs"

cmake --preset dev-asan
cmake --build --preset dev-asan -j "$jobs"
ctest --preset dev-asan -j "$jobs"
