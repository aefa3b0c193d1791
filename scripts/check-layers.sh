#!/usr/bin/env bash
# Fails on an #include that points up the list of layers: a folder may use only
# the folders before it in ZQBP_LAYERS of the top-level CMakeLists.txt. Tests,
# benchmarks and fuzz targets of a layer (tests/<layer>/, bench/<layer>/,
# fuzz/<layer>/) are held to the same order. Prints every offending include as
# FILE:LINE: the include, and which layer it reaches.
set -euo pipefail
cd "$(dirname "$0")/.."

# The layer names in their order, read from the set(ZQBP_LAYERS ...) block.
mapfile -t layers < <(awk '/^set\(ZQBP_LAYERS/ { on = 1; sub(/^set\(ZQBP_LAYERS/, "") }
  on { sub(/#.*/, ""); done = sub(/\).*/, ""); n = split($0, w, /[ \t]+/); for (i = 1; i <= n; i++) if (w[i] != "") print w[i]; if (done) exit }' CMakeLists.txt)
if [ ${#layers[@]} -eq 0 ]; then
  echo "check-layers: no ZQBP_LAYERS list in CMakeLists.txt" >&2
  exit 1
fi
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

bad=0
while IFS= read -r -d '' file; do
  own=${file%%/*}
  case $own in tests | bench | fuzz) rest=${file#*/}; own=${rest%%/*} ;; esac
  [ -n "${rank[$own]+x}" ] || continue
  while IFS=: read -r line inc; do
    target=${inc%%/*}
    [ -n "${rank[$target]+x}" ] || continue
    if [ "${rank[$target]}" -gt "${rank[$own]}" ]; then
      echo "$file:$line: #include \"$inc\" reaches $target, above $own" >&2
      bad=1
    fi
  done < <(grep -n -o -E '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]+"' "$file" |
    sed -E 's/^([0-9]+):.*"([^"]+)"/\1:\2/')
done < <(git ls-files -z -- '*.cpp' '*.h')

if [ $bad -ne 0 ]; then
  echo "check-layers: includes point up the layer order (CMakeLists.txt, ZQBP_LAYERS)" >&2
  exit 1
fi
echo "check-layers: ${#layers[@]} layers, no include points up"
