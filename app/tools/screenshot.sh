#!/bin/sh
# Makes docs/screenshot.png from the real main dialog and
# docs/screenshot-help.png from its help window.
# usage: app/tools/screenshot.sh [build-dir]   (default: build)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-"$root/build"}
cmake --build "$build" --target talvix_screenshot talvix_help
mkdir -p "$root/docs"
QT_QPA_PLATFORM=offscreen "$build/app/talvix_screenshot" "$root/docs/screenshot.png" \
    "$root/docs/screenshot-help.png"
echo "wrote $root/docs/screenshot.png and $root/docs/screenshot-help.png"
