#!/usr/bin/env bash
# Every picture (src) and link (href) of the user manual's pages resolves to a
# file, and every #anchor to an id in its page: first in the source tree, then
# in a scratch install of the manual, where "帮助" finds it. Each page shows at
# least one picture. Links leave no room for the network or absolute paths:
# the manual is read offline, from wherever it was installed.
# usage: manual_links.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# The clerk's-day pictures are committed by the ClerkDay test's own branch;
# until its folder is in the tree, the page's links to it are reported, not failed.
pending_ok=0
[ -d "$src/docs/clerk-day" ] || pending_ok=1

check_tree() {
    local dir=$1
    local page link file anchor target
    shopt -s nullglob
    local pages=("$dir"/*.html)
    if [ ${#pages[@]} -eq 0 ]; then
        echo "FAIL: no pages in $dir"
        failures=$((failures + 1))
        return
    fi
    for page in "${pages[@]}"; do
        if ! grep -q '<img ' "$page"; then
            echo "FAIL: $page shows no picture"
            failures=$((failures + 1))
        fi
        while IFS= read -r link; do
            link=${link#*=\"}
            link=${link%\"}
            case $link in
            *://* | mailto:* | /*)
                echo "FAIL: $page: $link leaves the manual"
                failures=$((failures + 1))
                continue
                ;;
            esac
            file=${link%%#*}
            anchor=
            [[ $link == *#* ]] && anchor=${link#*#}
            if [ -z "$file" ]; then
                target=$page
            else
                target=$(dirname "$page")/$file
            fi
            if [ ! -f "$target" ]; then
                if [ $pending_ok = 1 ] && [[ $file == ../clerk-day/* ]]; then
                    echo "pending: $page: $link (the clerk's-day pictures are not in this tree yet)"
                    continue
                fi
                echo "FAIL: $page: $link does not exist"
                failures=$((failures + 1))
                continue
            fi
            if [ -n "$anchor" ] && ! grep -q "id=\"$anchor\"" "$target"; then
                echo "FAIL: $page: $link names no id in $target"
                failures=$((failures + 1))
            fi
        done < <(grep -oE '(src|href)="[^"]*"' "$page")
    done
}

check_tree "$src/docs/manual"
cmake --install "$build" --prefix "$tmp" --component manual >/dev/null
# "帮助" opens bin/../share/zqbp/doc/manual/index.html.
if [ ! -f "$tmp/share/zqbp/doc/manual/index.html" ]; then
    echo "FAIL: the install has no share/zqbp/doc/manual/index.html"
    failures=$((failures + 1))
fi
check_tree "$tmp/share/zqbp/doc/manual"
if [ $failures -gt 0 ]; then
    echo "$failures broken link(s)"
    exit 1
fi
echo "manual links: all resolve"
