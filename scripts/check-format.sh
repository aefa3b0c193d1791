#!/usr/bin/env bash
# Checks that every tracked C++ source is laid out as .clang-format says.
# Prints the files that are not and exits 1 if there are any.
# To fix them: git ls-files '*.cpp' '*.h' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null; then
  echo "clang-format is missing: run scripts/install-deps.sh" >&2
  exit 2
fi

bad=()
while IFS= read -r -d '' f; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done < <(git ls-files -z -- '*.cpp' '*.h')

if [ ${#bad[@]} -gt 0 ]; then
  echo "Not formatted (clang-format $(clang-format --version | grep -o '[0-9][0-9.]*' | head -1)):"
  printf '  %s\n' "${bad[@]}"
  exit 1
fi
echo "All sources formatted."
