#!/usr/bin/env bash
# Builds and runs the benchmarks (release-like build); prints their figures.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)"
for b in bench_replyassembly bench_unitreply bench_csvexport bench_streamwindow; do
    echo "== $b"
    build/dev/bench/$b
done
