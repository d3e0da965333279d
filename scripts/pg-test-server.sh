#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the tests: its own data folder and port.
#   pg-test-server.sh start DIR   prints "127.0.0.1:PORT"
#   pg-test-server.sh stop DIR
#   pg-test-server.sh halt DIR     stops the server, keeping its cluster
#   pg-test-server.sh resume DIR   starts it again on the same port
# With a third argument "keep", start reuses the cluster in DIR when there is
# one and stop leaves it in place (the benchmarks keep their book).
# DIR may lie anywhere: when the postgres user cannot enter it, the cluster
# lives in a private folder under /tmp that DIR/cluster names; the server's
# socket is always in a short private folder of its own (a socket path is
# limited to 107 bytes).
set -euo pipefail
cmd=$1 dir=$2 keep=${3:-}
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

# The cluster's folder: DIR/data, or the one DIR/cluster names.
cluster() {
  if [ -f "$dir/cluster" ]; then cat "$dir/cluster"; else echo "$dir/data"; fi
}
# Starts the cluster on port $1 with its socket in the folder DIR/socket names.
serve() {
  local data; data=$(cluster)
  as_pg "$bin/pg_ctl" -D "$data" -l "$data/server.log" -w -t 60 start \
    -o "-p $1 -k $(cat "$dir/socket") -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" >/dev/null 2>&1
}

case "$cmd" in
start)
  data=$(cluster)
  if [ "$keep" = keep ] && [ -f "$data/PG_VERSION" ]; then
    # A cluster left running by a run that was killed.
    as_pg "$bin/pg_ctl" -D "$data" -m fast stop >/dev/null 2>&1 || true
  else
    [ -f "$dir/cluster" ] && rm -rf "$(cat "$dir/cluster")" "$dir/cluster"
    rm -rf "$dir/data"
    if [ "$(id -u)" -eq 0 ]; then
      chown postgres "$dir"
      if ! runuser -u postgres -- test -w "$dir"; then
        home=$(mktemp -d /tmp/kelvora-pgdata.XXXXXX)
        chown postgres "$home"
        echo "$home" >"$dir/cluster"
      fi
    fi
    data=$(cluster)
    as_pg "$bin/initdb" -D "$data" -U postgres -A trust -E UTF8 --no-locale >"$dir/initdb.log" 2>&1 || {
      echo "the test server's cluster could not be made in $data (see $dir/initdb.log)" >&2; exit 1; }
  fi
  sock=$(mktemp -d /tmp/kpg.XXXXXX)
  [ "$(id -u)" -eq 0 ] && chown postgres "$sock"
  echo "$sock" >"$dir/socket"
  log="$data/server.log"
  # Another cluster may take a port between the check and the start: try the next one.
  port=""
  for p in $(seq 55432 55631); do
    (exec 3<>/dev/tcp/127.0.0.1/$p) 2>/dev/null && continue
    if serve "$p"; then
      port=$p; break
    fi
    # A server that fails for another reason than its port fails on every port.
    grep -qi "could not bind\|address already in use" "$log" 2>/dev/null || break
  done
  [ -n "$port" ] || { echo "the test server did not start (see $log)" >&2; exit 1; }
  echo "$port" >"$dir/port"
  echo "127.0.0.1:$port"
  ;;
halt)
  as_pg "$bin/pg_ctl" -D "$(cluster)" -m fast -w stop >/dev/null 2>&1
  ;;
resume)
  serve "$(cat "$dir/port")" || { echo "the test server did not start again (see $(cluster)/server.log)" >&2; exit 1; }
  ;;
stop)
  data=$(cluster)
  if [ -d "$data" ]; then
    if [ "$keep" = keep ]; then
      as_pg "$bin/pg_ctl" -D "$data" -m fast stop >/dev/null 2>&1 || true
    else
      as_pg "$bin/pg_ctl" -D "$data" -m immediate stop >/dev/null 2>&1 || true
    fi
  fi
  [ -f "$dir/socket" ] && rm -rf "$(cat "$dir/socket")" "$dir/socket"
  if [ "$keep" != keep ]; then
    [ -f "$dir/cluster" ] && rm -rf "$(cat "$dir/cluster")"
    rm -rf "$dir"
  fi
  ;;
esac
