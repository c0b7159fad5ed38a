#!/usr/bin/env bash
# Builds Kalendro and the screenshot tool, runs the program's menu, list, add and delete
# screens in a pseudo-terminal and writes them as SVG images to docs/screenshots/. The
# date on screen is written as the fixed text 03-07-1993, so the images only change when
# the screens do. Commit the changed images together with the change that caused them.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KALENDRO_BUILD_DIR:-$here/build-screenshots}
cmake -S "$here" -B "$build" -DKALENDRO_TESTS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target kalendro kalendro_screenshot >/dev/null
exec "$build/tools/kalendro_screenshot" --binary "$build/screens/kalendro" \
    --write "$here/docs/screenshots"
