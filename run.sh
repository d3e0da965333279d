#!/usr/bin/env bash
# Installs what is missing, builds, prepares the program folder dist/ (system
# database, first account book, config.ini; the super user's first password
# is asked once) and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
# The program and its tools only; ./test.sh builds the test programs.
scripts/build.sh kelvora_app kelvora_setup kelvora_render
cmake --install build --prefix "$(pwd)/dist" >/dev/null
dist/kelvora_setup --folder "$(pwd)/dist" "$@"
exec dist/kelvora
