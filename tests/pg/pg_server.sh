#!/usr/bin/env bash
# The private PostgreSQL server of a test run: `start STATEFILE` makes a cluster in a fresh
# temporary folder (a Unix socket there, without a password; and TCP on 127.0.0.1 on a free
# port, with a password that only the folder's password file `pgpass` holds) and writes the
# folder's path to STATEFILE, and the port to the folder's file `port`; `stop STATEFILE` stops
# that server and removes the folder. As root the server runs as nobody, since initdb and
# postgres refuse to run as root.
#
# For a test's server of its own: `start STATEFILE TLSDIR` turns TLS on with TLSDIR's
# server.crt and server.key; `freeze STATEFILE` stops every process of the server (SIGSTOP),
# as a server that no longer answers, and `thaw STATEFILE` lets them go on; `keep STATEFILE`
# waits until its standard input ends (the test's end, whatever way it ended), then thaws and
# stops the server; `crash STATEFILE` stops it at once, as a power cut would (pg_ctl's
# immediate mode), and `restart STATEFILE` starts it again as it was.
set -euo pipefail
action=$1
state=$2
tls=${3:-}
bindir=${DAYBROOK_PG_BINDIR:-/usr/lib/postgresql/15/bin}

as_server() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u nobody -- "$@"
    else
        "$@"
    fi
}

case "$action" in
start)
    # A server that an earlier run left running (a repeated or cut-short run) goes first.
    if [ -f "$state" ]; then
        bash "$0" stop "$state"
    fi
    folder=$(mktemp -d "${TMPDIR:-/tmp}/daybrook-pg.XXXXXX")
    chmod 0711 "$folder"
    [ "$(id -u)" -eq 0 ] && chown nobody "$folder"
    echo "$folder" >"$state"
    options=""
    if [ -n "$tls" ]; then
        # The key must be the server's own and private to it.
        mkdir "$folder/tls"
        install -m 0600 "$tls/server.key" "$tls/server.crt" "$folder/tls/"
        [ "$(id -u)" -eq 0 ] && chown -R nobody "$folder/tls"
        options="-c ssl=on -c ssl_cert_file=$folder/tls/server.crt \
                 -c ssl_key_file=$folder/tls/server.key"
    fi
    as_server "$bindir/initdb" -D "$folder/data" -U daybrook -E UTF8 --locale=C \
        --auth-local=trust --auth-host=scram-sha-256 --no-sync >"$folder/initdb.log" 2>&1 ||
        { cat "$folder/initdb.log"; exit 1; }
    # Nobody but the account of the run may use the socket: its folder is the run's own. A
    # port taken meanwhile by another program makes the start fail: then another is tried.
    started=0
    for attempt in 1 2 3 4 5 6 7 8; do
        port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
        server_options="-c listen_addresses=127.0.0.1 -p $port -k $folder \
            -c unix_socket_permissions=0700 -c fsync=off -c synchronous_commit=off \
            -c full_page_writes=off -c max_connections=200 $options"
        if as_server "$bindir/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 60 start \
            -o "$server_options" >/dev/null; then
            echo "$server_options" >"$folder/options"
            started=1
            break
        fi
    done
    [ "$started" = 1 ] || { cat "$folder/server.log"; exit 1; }
    echo "$port" >"$folder/port"
    password=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    psql -qX "postgresql:///postgres?host=$folder&port=$port&user=daybrook" \
        -c "ALTER ROLE daybrook PASSWORD '$password'" >/dev/null
    # Any host name: tests reach the server under a name of its certificate as well.
    (umask 077; echo "*:$port:*:daybrook:$password" >"$folder/pgpass")
    ;;
freeze | thaw)
    folder=$(cat "$state")
    postmaster=$(head -n 1 "$folder/data/postmaster.pid")
    # The postmaster first when freezing, so that it starts no process meanwhile.
    if [ "$action" = freeze ]; then
        kill -STOP "$postmaster"
        pkill -STOP -P "$postmaster" || true
    else
        pkill -CONT -P "$postmaster" || true
        kill -CONT "$postmaster"
    fi
    ;;
crash)
    folder=$(cat "$state")
    as_server "$bindir/pg_ctl" -D "$folder/data" -m immediate -w -t 60 stop >/dev/null
    ;;
restart)
    folder=$(cat "$state")
    as_server "$bindir/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 60 start \
        -o "$(cat "$folder/options")" >/dev/null
    ;;
keep)
    cat >/dev/null || true
    if [ -f "$state" ]; then
        bash "$0" thaw "$state" || true
        bash "$0" stop "$state"
    fi
    ;;
stop)
    [ -f "$state" ] || exit 0
    folder=$(cat "$state")
    if [ -d "$folder/data" ]; then
        as_server "$bindir/pg_ctl" -D "$folder/data" -m fast -w -t 60 stop >/dev/null || true
    fi
    rm -rf "$folder" "$state"
    ;;
*)
    echo "usage: $0 start|stop|freeze|thaw|crash|restart|keep STATEFILE [TLSDIR]" >&2
    exit 2
    ;;
esac
