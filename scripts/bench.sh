#!/usr/bin/env bash
# Builds and runs the benchmarks (release-like build); prints their figures.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)"
source scripts/postgres-test-server.sh
start_test_postgres
trap stop_test_postgres EXIT
for b in bench_replyassembly bench_unitreply bench_tableshapes bench_celltable bench_csvexport; do
    echo "== $b"
    build/dev/bench/$b
done
echo "== bench_database"
for kind in sqlite postgresql; do
    for rows in 100000 1000000; do
        build/dev/bench/bench_database $kind $rows
    done
done
echo "== bench_pending"
build/dev/bench/bench_pending sqlite 10000
build/dev/bench/bench_pending postgresql 10000
echo "== bench_polling"
build/dev/bench/bench_polling 60
echo "== bench_history"
build/dev/bench/bench_history sqlite
build/dev/bench/bench_history postgresql
echo "== bench_cellhistory (a year of cells: several minutes and about 3 GB each)"
build/dev/bench/bench_cellhistory sqlite
build/dev/bench/bench_cellhistory postgresql
echo "== bench_streamwindow"
build/dev/bench/bench_streamwindow 100
