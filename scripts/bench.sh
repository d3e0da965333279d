#!/usr/bin/env bash
# Builds the benchmarks (bench/bench_*.cpp) in a Release build (build-bench/)
# and runs each; every program prints its own figures.
#   scripts/bench.sh            SQLite only
#   scripts/bench.sh --pg       also on a throw-away PostgreSQL server
#   scripts/bench.sh NAME...    only the named programs (bench_batchsave, ...)
set -euo pipefail
cd "$(dirname "$0")/.."
with_pg=0
names=()
for a in "$@"; do
    case "$a" in
    --pg) with_pg=1 ;;
    *) names+=("$a") ;;
    esac
done
launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
cmake --build build-bench --target benchmarks -j"$(nproc)"
if [ "$with_pg" = 1 ]; then
    pgdir="$(mktemp -d /tmp/kelvora-bench-pg.XXXXXX)"
    export KELVORA_BENCH_PG="$(scripts/pg-test-server.sh start "$pgdir")"
    trap 'scripts/pg-test-server.sh stop "$pgdir"' EXIT
fi
export QT_QPA_PLATFORM=offscreen
if [ ${#names[@]} -eq 0 ]; then
    for src in bench/bench_*.cpp; do names+=("$(basename "$src" .cpp)"); done
fi
status=0
for n in "${names[@]}"; do
    echo "== $n"
    build-bench/bench/"$n" || status=1
done
exit $status
