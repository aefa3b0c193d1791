#!/usr/bin/env bash
# Configures and builds zqbp into build/ (incremental; ccache when present).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}
# Let ccache share objects between checkouts in different folders (CI clones anew).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
# The test programs share a precompiled header; ccache caches their objects
# only when told that the header's timestamps and __DATE__ do not matter.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
# ZQBP_BENCH=ON builds the benchmarks as well (the test command does, so they never rot).
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZQBP_BENCH="${ZQBP_BENCH:-OFF}" "$@"
elif [ -n "${ZQBP_BENCH:-}" ] && ! grep -q "^ZQBP_BENCH:BOOL=$ZQBP_BENCH$" "$BUILD_DIR/CMakeCache.txt"; then
  cmake "$BUILD_DIR" -DZQBP_BENCH="$ZQBP_BENCH" "$@"
fi
cmake --build "$BUILD_DIR" -j "$JOBS"
