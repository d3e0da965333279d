#!/usr/bin/env bash
# Builds the benchmarks (bench/bench_*.cpp) in a Release build (build-bench/)
# and runs each; every program prints its own figures.
#   scripts/bench.sh [sqlite|postgres|all] [--quick] [NAME...]
#     sqlite (the default), postgres or both engines; PostgreSQL runs on a
#     throw-away server whose cluster is kept in build-bench/books/pg-cluster,
#     so the large book is made once.
#     --quick   the screen bench on a book of a twentieth of the size
#     --scale N the screen bench on a book N times the size
#     --pg      the same as "all"
#     NAME...   only the named programs (bench_batchsave, bench_screens, ...)
# The screen bench's book is made by kelvora_benchbook into build-bench/books/
# when it is missing or the book schema has changed.
set -euo pipefail
cd "$(dirname "$0")/.."
engines=sqlite
quick=0
scale=1
names=()
next_scale=0
for a in "$@"; do
    if [ "$next_scale" = 1 ]; then scale=$a; next_scale=0; continue; fi
    case "$a" in
    --scale) next_scale=1 ;;
    --scale=*) scale=${a#--scale=} ;;
    sqlite|postgres|all) engines=$a ;;
    --pg) engines=all ;;
    --quick) quick=1 ;;
    *) names+=("$a") ;;
    esac
done
case "$engines" in
all) engines=sqlite,postgres ;;
esac
launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
cmake --build build-bench --target benchmarks -j"$(nproc)"
books="$PWD/build-bench/books"
mkdir -p "$books"
if [[ "$engines" == *postgres* ]]; then
    pgdir="$books/pg-cluster"
    if ! KELVORA_BENCH_PG="$(scripts/pg-test-server.sh start "$pgdir" keep)" || [ -z "$KELVORA_BENCH_PG" ]; then
        echo "bench.sh: the PostgreSQL server for the benchmarks did not start; stopping." >&2
        exit 1
    fi
    export KELVORA_BENCH_PG
    trap 'scripts/pg-test-server.sh stop "$pgdir" keep' EXIT
fi
export QT_QPA_PLATFORM=offscreen
export KELVORA_BENCH_BOOKS="$books" KELVORA_BENCH_ENGINES="$engines" KELVORA_BENCH_QUICK="$quick" KELVORA_BENCH_SCALE="$scale"
if [ ${#names[@]} -eq 0 ]; then
    for src in bench/bench_*.cpp; do names+=("$(basename "$src" .cpp)"); done
fi
status=0
for n in "${names[@]}"; do
    echo "== $n"
    if [ "$n" = bench_screens ]; then
        for e in ${engines//,/ }; do
            args=(--engine "$e" --dir "$books")
            [ "$quick" = 1 ] && args+=(--quick)
            [ "$scale" != 1 ] && args+=(--scale "$scale")
            [ "$e" = postgres ] && args+=(--server "$KELVORA_BENCH_PG")
            build-bench/bench/kelvora_benchbook "${args[@]}" >/dev/null || status=1
        done
    fi
    build-bench/bench/"$n" || status=1
done
exit $status
