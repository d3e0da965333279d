#!/usr/bin/env bash
# Installs what is missing, builds, starts a throw-away PostgreSQL and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
pgdir="$(mktemp -d /tmp/kelvora-pg.XXXXXX)"
export KELVORA_TEST_PG="$(scripts/pg-test-server.sh start "$pgdir")"
trap 'scripts/pg-test-server.sh stop "$pgdir"' EXIT
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
