#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the tests: its own data folder and port.
#   pg-test-server.sh start DIR   prints "127.0.0.1:PORT"
#   pg-test-server.sh stop DIR
#   pg-test-server.sh halt DIR     stops the server, keeping its cluster
#   pg-test-server.sh resume DIR   starts it again on the same port
# With a third argument "keep", start reuses the cluster in DIR when there is
# one and stop leaves it in place (the benchmarks keep their book).
set -euo pipefail
cmd=$1 dir=$2 keep=${3:-}
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
serve() {
  as_pg "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start \
    -o "-p $1 -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" >/dev/null 2>&1
}

case "$cmd" in
start)
  if [ "$keep" = keep ] && [ -f "$dir/data/PG_VERSION" ]; then
    # A cluster left running by a run that was killed.
    as_pg "$bin/pg_ctl" -D "$dir/data" -m fast stop >/dev/null 2>&1 || true
  else
    rm -rf "$dir"; mkdir -p "$dir"
    [ "$(id -u)" -eq 0 ] && chown postgres "$dir"
    as_pg "$bin/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --no-locale >"$dir/initdb.log" 2>&1
  fi
  # Another cluster may take a port between the check and the start: try the next one.
  port=""
  for p in $(seq 55432 55631); do
    (exec 3<>/dev/tcp/127.0.0.1/$p) 2>/dev/null && continue
    if serve "$p"; then
      port=$p; break
    fi
  done
  [ -n "$port" ] || { echo "the test server did not start (see $dir/server.log)" >&2; exit 1; }
  echo "$port" >"$dir/port"
  echo "127.0.0.1:$port"
  ;;
halt)
  as_pg "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1
  ;;
resume)
  serve "$(cat "$dir/port")" || { echo "the test server did not start again (see $dir/server.log)" >&2; exit 1; }
  ;;
stop)
  if [ "$keep" = keep ]; then
    [ -d "$dir/data" ] && as_pg "$bin/pg_ctl" -D "$dir/data" -m fast stop >/dev/null 2>&1 || true
  else
    [ -d "$dir/data" ] && as_pg "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$dir"
  fi
  ;;
esac
