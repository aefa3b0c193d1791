#!/usr/bin/env bash
# Refreshes the pictures of a clerk's day (docs/clerk-day/*.png) that the user
# manual shows: runs the ClerkDay test with ZQBP_SHOTS naming that folder.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
cmake --build "$BUILD_DIR" --target zqbp_clerk_day zqbp-batch
mkdir -p docs/clerk-day
ZQBP_SHOTS="$PWD/docs/clerk-day" QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 "$BUILD_DIR/tests/app/zqbp_clerk_day"
ls -l docs/clerk-day
