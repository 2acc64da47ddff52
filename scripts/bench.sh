#!/usr/bin/env bash
# Builds the dev preset (RelWithDebInfo: optimised as a release, with symbols)
# and runs every benchmark in bench/, those with a window offscreen (the screen
# reader's on Xvfb), against a throw-away PostgreSQL server; then prints one
# table: benchmark, figure, goal, met. Each one's output is in build/dev/bench/logs/.
#
#   bash scripts/bench.sh [--quick] [BENCHMARK...]
#
# --quick: smaller counts (a tenth of the polls, fewer rows and seconds), for a
# look in a few minutes; the full run takes about an hour and a half on two cores.
# BENCHMARK: run only these (names as in bench/, e.g. bench_unitwindow).
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
only=()
for arg in "$@"; do
    case $arg in
    --quick) quick=1 ;;
    -h | --help)
        sed -n '2,11s/^# \{0,1\}//p' "$0"
        exit 0
        ;;
    *) only+=("$arg") ;;
    esac
done

bash scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)"

source scripts/postgres-test-server.sh
start_test_postgres
trap stop_test_postgres EXIT
export QT_QPA_PLATFORM=offscreen

bin=build/dev/bench
logs=$bin/logs
mkdir -p "$logs"
table=$(mktemp)
trap 'stop_test_postgres; rm -f "$table"' EXIT

wanted() {
    [ ${#only[@]} -eq 0 ] && return 0
    local name
    for name in "${only[@]}"; do [ "$name" = "$1" ] && return 0; done
    return 1
}

# run NAME [ARGUMENTS...]: runs one benchmark, through the launcher when one
# is set; its FIGURE lines go to the table.
launcher=()
run() {
    local name=$1
    shift
    wanted "$name" || return 0
    local log="$logs/$name${1:+-$1}${2:+-$2}.txt"
    echo "== $name $*"
    local status=0
    "${launcher[@]}" "$bin/$name" "$@" >"$log" 2>&1 || status=$?
    grep -v '^FIGURE|' "$log" | grep -v -e 'propagateSizeHints' -e '^dbus-daemon\[' -e '^SpiRegistry' -e '^X connection to' || true
    if ! grep -q '^FIGURE|' "$log" || [ "$status" -ne 0 ]; then
        echo "FIGURE|$* |ended with status $status, see $log|-|NO" >>"$log"
    fi
    grep '^FIGURE|' "$log" | sed "s/^FIGURE|/$name|/" >>"$table"
}

if [ "$quick" -eq 1 ]; then
    rows=(100000)
    pending=2000
    polling=20
    stream=20
    polls=10000
    rounds=10
    readerpolls=10
    fleet=(2 20 1000000)
else
    rows=(100000 1000000)
    pending=10000
    polling=60
    stream=100
    polls=100000
    rounds=20
    readerpolls=30
    # Ten minutes of 100 loggers, then a table of 10 million readings (about 8 GB).
    fleet=(10 100 10000000)
fi

run bench_replyassembly
run bench_tableshapes
run bench_celltable
run bench_csvexport
run bench_unitreply
for kind in sqlite postgresql; do
    for n in "${rows[@]}"; do run bench_database "$kind" "$n"; done
    run bench_pending "$kind" "$pending"
    run bench_history "$kind"
    # A year of cells takes several minutes and about 3 GB for each database.
    if [ "$quick" -eq 1 ]; then run bench_cellhistory "$kind" 1000000; else run bench_cellhistory "$kind"; fi
done
run bench_unitwindow "$rounds"
run bench_longline 400
run bench_polling "$polling"
run bench_streamwindow "$stream"
run bench_start
run bench_pollmemory "$polls"
# The real program on X, with a session bus of its own for the accessibility bus.
launcher=(xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session --)
run bench_screenreader "$readerpolls"
launcher=()
run bench_fleet "${fleet[@]}"

echo
awk -F'|' '
    { for (i = 1; i <= 5; ++i) { cell[NR, i] = $i; if (length($i) > width[i]) width[i] = length($i) } }
    END {
        split("benchmark|figure|value|goal|met?", title, "|")
        for (i = 1; i <= 5; ++i) if (length(title[i]) > width[i]) width[i] = length(title[i])
        line = ""
        for (i = 1; i <= 5; ++i) line = line sprintf("%-" width[i] "s  ", title[i])
        print line
        line = ""
        for (i = 1; i <= 5; ++i) { dashes = sprintf("%" width[i] "s", ""); gsub(/ /, "-", dashes); line = line dashes "  " }
        print line
        for (r = 1; r <= NR; ++r) {
            line = ""
            for (i = 1; i <= 5; ++i) line = line sprintf("%-" width[i] "s  ", cell[r, i])
            print line
        }
    }' "$table"
missed=$(awk -F'|' '$5 == "NO"' "$table" | wc -l)
echo
echo "$missed of $(wc -l <"$table") figures miss their goal. Logs: $logs/"
