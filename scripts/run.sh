#!/usr/bin/env bash
# Builds Kalendro and runs it in the current directory, where it keeps reminder.dat.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$here/scripts/deps.sh" --run-only
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=Release -DKALENDRO_TESTS=OFF >/dev/null
cmake --build "$here/build" --target kalendro -j"$(nproc)" >/dev/null
exec "$here/build/screens/kalendro" "$@"
