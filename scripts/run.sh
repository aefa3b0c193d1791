#!/usr/bin/env bash
# Installs what is missing, builds everything, renders the sample receipt to a
# PDF, and starts the program on a data folder holding the sample library
# (made on the first run). Without a display it says how to start it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
OUT=${OUT:-$BUILD_DIR/out}
BATCH="$BUILD_DIR/cli/zqbp-batch"
mkdir -p "$OUT"
"$BATCH" build samples/receipt.json -o "$OUT/receipt.tpl"
"$BATCH" render "$OUT/receipt.tpl" -v samples/receipt.values -o "$OUT/receipt.pdf"
echo "$(cd "$OUT" && pwd)/receipt.pdf"

# The data folder of this run: the empty database and the sample library, as
# the program's own first run makes it.
DATA=${ZQBP_DATA:-$OUT/Data}
if [ ! -e "$DATA" ]; then
  "$BATCH" db init --samples "$DATA" >/dev/null
fi
DATA=$(cd "$DATA" && pwd)
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${CI:-}" ]; then
  exec env ZQBP_DATA="$DATA" "$BUILD_DIR/apps/zqbp/zqbp"
fi
echo "No display: start the program with"
echo "  ZQBP_DATA=$DATA $BUILD_DIR/apps/zqbp/zqbp"
