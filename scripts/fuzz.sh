#!/usr/bin/env bash
# Runs libFuzzer targets in their own clang build (build-fuzz/):
#   scripts/fuzz.sh [TARGET|all] [SECONDS]
# TARGET is any zqbp_add_fuzzer() name under fuzz/ (default fuzz_template_load);
# "all" runs every one for SECONDS each (scripts/test.sh does so for 20 s when
# ZQBP_FUZZ_SMOKE=1). Corpora are kept in build-fuzz/corpus-TARGET, findings
# land in build-fuzz/findings/; a finding makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
TARGET=${1:-fuzz_template_load}
SECONDS_TO_RUN=${2:-60}
BUILD_DIR=build-fuzz

if ! command -v clang++ >/dev/null || ! dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q "install ok installed"; then
  bash scripts/install-deps.sh
fi
mapfile -t ALL < <(sed -n 's/^zqbp_add_fuzzer(\([A-Za-z0-9_]*\).*/\1/p' fuzz/*/CMakeLists.txt)
if [ "$TARGET" = all ]; then TARGETS=("${ALL[@]}"); else TARGETS=("$TARGET"); fi

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZQBP_FUZZ=ON -DZQBP_TESTS=OFF >/dev/null
fi
cmake --build "$BUILD_DIR" -j "${JOBS:-$(nproc)}" --target "${TARGETS[@]}"

# A few inputs of the right shape for each target: the fuzzers find their way
# much faster from real files than from nothing.
seed() {
  local target=$1 corpus=$2 i=0 s b
  case $target in
    fuzz_values)
      for s in samples/*.values; do
        for b in 0 1 2 3 4; do
          { printf "\\$(printf %03o "$b")"; cat "$s"; } >"$corpus/seed-$i-$b"
        done
        i=$((i + 1))
      done ;;
    fuzz_template_load | fuzz_clip_paste)
      if [ -x build/cli/zqbp-batch ]; then
        for s in samples/*.json; do
          build/cli/zqbp-batch build "$s" -o "$corpus/$(basename "$s" .json).tpl" 2>/dev/null || true
        done
      fi ;;
    fuzz_sheets)
      for s in tests/sheets/data/*.xls; do [ -f "$s" ] && { printf '\0'; cat "$s"; } >"$corpus/xls-$((i++))"; done
      for s in tests/sheets/data/*.xlsx; do [ -f "$s" ] && { printf '\1'; cat "$s"; } >"$corpus/xlsx-$((i++))"; done ;;
  esac
  # Seeds kept beside a layer's fuzz targets (fuzz/<layer>/seeds/).
  local dir
  dir=$(dirname "$(grep -l "zqbp_add_fuzzer($target " fuzz/*/CMakeLists.txt | head -1)")
  if [ -d "$dir/seeds" ]; then cp -n "$dir"/seeds/* "$corpus/"; fi
}

mkdir -p "$BUILD_DIR/findings"
for t in "${TARGETS[@]}"; do
  corpus="$BUILD_DIR/corpus-$t"
  mkdir -p "$corpus"
  [ -n "$(ls -A "$corpus")" ] || seed "$t" "$corpus"
  bin=$(find "$BUILD_DIR/fuzz" -type f -name "$t" -perm -u+x | head -1)
  echo "== $t for ${SECONDS_TO_RUN}s"
  QT_QPA_PLATFORM=offscreen "$bin" -max_total_time="$SECONDS_TO_RUN" -max_len=65536 \
    -artifact_prefix="$BUILD_DIR/findings/$t-" -print_final_stats=1 ${FUZZ_ARGS:-} "$corpus" 2>"$BUILD_DIR/$t.log" ||
    { tail -40 "$BUILD_DIR/$t.log"; echo "fuzz: $t found a failing input in $BUILD_DIR/findings/" >&2; exit 1; }
  grep -E '^stat::number_of_executed_units|^Done' "$BUILD_DIR/$t.log" | tail -1
done
