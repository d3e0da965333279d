#!/usr/bin/env bash
# Installs what is missing, builds, prepares the program folder dist/ (system
# database, first account book, config.ini; the super user's first password
# is asked once) and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
cmake --install build --prefix "$(pwd)/dist" >/dev/null
dist/kelvora_setup --folder "$(pwd)/dist" "$@"
exec dist/kelvora
