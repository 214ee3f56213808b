#!/bin/sh
# Makes docs/screenshot.png from the real main dialog.
# usage: app/tools/screenshot.sh [build-dir]   (default: build)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-"$root/build"}
cmake --build "$build" --target talvix_screenshot
mkdir -p "$root/docs"
QT_QPA_PLATFORM=offscreen "$build/app/talvix_screenshot" "$root/docs/screenshot.png"
echo "wrote $root/docs/screenshot.png"
