# Sourced by test.sh: starts a throw-away PostgreSQL server in a temporary
# folder on a free local port and exports its address for the tests.
# The server refuses to run as root, so it runs as the postgres user.
# start_test_postgres fails when the server cannot be had: the tests that need
# it would only skip.

start_test_postgres() {
    local bindir
    # ls fails when there is none; under pipefail that would end the calling script unexplained.
    bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
    if [ -z "$bindir" ]; then
        echo "PostgreSQL is not installed (scripts/install-deps.sh installs it)" >&2
        return 1
    fi
    QVL_PG_DIR=$(mktemp -d /tmp/qvl-pg.XXXXXX)
    QVL_PG_PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
    local run=()
    if [ "$(id -u)" -eq 0 ]; then
        chown postgres: "$QVL_PG_DIR"
        chmod 700 "$QVL_PG_DIR"
        run=(runuser -u postgres --)
    fi
    echo "qvl-test-password" > "$QVL_PG_DIR/pw"
    [ "$(id -u)" -eq 0 ] && chown postgres: "$QVL_PG_DIR/pw"
    # What stop_test_postgres needs, also after a failed start.
    QVL_PG_BINDIR=$bindir
    QVL_PG_RUN="${run[*]}"
    # Passwords are checked, so the logon tests see real refusals.
    "${run[@]}" "$bindir/initdb" -D "$QVL_PG_DIR/data" -A scram-sha-256 -U qvl --pwfile="$QVL_PG_DIR/pw" >/dev/null || return 1
    # In the configuration, so that a test that stops the server can start it again as it was.
    printf "port = %s\nlisten_addresses = '127.0.0.1'\nunix_socket_directories = '%s'\n" \
        "$QVL_PG_PORT" "$QVL_PG_DIR" >> "$QVL_PG_DIR/data/postgresql.conf"
    "${run[@]}" "$bindir/pg_ctl" -D "$QVL_PG_DIR/data" -l "$QVL_PG_DIR/server.log" -w start >/dev/null || return 1
    PGPASSWORD=qvl-test-password "${run[@]}" "$bindir/createdb" -h 127.0.0.1 -p "$QVL_PG_PORT" -U qvl qvltest || return 1
    export QVL_TEST_PG_HOST=127.0.0.1 QVL_TEST_PG_PORT=$QVL_PG_PORT QVL_TEST_PG_DB=qvltest QVL_TEST_PG_USER=qvl
    export QVL_TEST_PG_PASSWORD=qvl-test-password
    # What a test needs to stop and start the server (a lost connection).
    export QVL_TEST_PG_CTL="$bindir/pg_ctl" QVL_TEST_PG_DATA="$QVL_PG_DIR/data" QVL_TEST_PG_RUNAS="${run[*]}"
    echo "PostgreSQL test server on 127.0.0.1:$QVL_PG_PORT"
}

stop_test_postgres() {
    if [ -n "${QVL_PG_DIR:-}" ] && [ -d "$QVL_PG_DIR/data" ]; then
        # shellcheck disable=SC2086
        $QVL_PG_RUN "$QVL_PG_BINDIR/pg_ctl" -D "$QVL_PG_DIR/data" -m fast -w stop >/dev/null 2>&1 || true
        rm -rf "$QVL_PG_DIR"
    fi
}
