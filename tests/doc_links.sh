#!/usr/bin/env bash
# The README and the pages under docs/: every link and picture resolves to a
# file of the tree (and every #anchor of a Markdown page to one of its
# headings), and every page under docs/ is linked from the README, so a reader
# starting there finds it. Addresses on the network are left alone.
# usage: doc_links.sh SOURCE_DIR
set -euo pipefail
src=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# GitHub-style anchor of a Markdown heading: lower case, punctuation dropped,
# blanks to hyphens.
anchors_of() {
    grep -E '^#{1,6} ' "$1" | sed -E 's/^#+ +//' | tr '[:upper:]' '[:lower:]' |
        sed -E 's/[`*_.,:;!?()"'"'"'/|]//g; s/ /-/g'
}

check_page() {
    local page=$1 link file anchor target
    while IFS= read -r link; do
        case $link in
        *://* | mailto:*) continue ;;
        /*) fail "$page: $link is an absolute path"; continue ;;
        esac
        file=${link%%#*}
        anchor=
        [[ $link == *#* ]] && anchor=${link#*#}
        if [ -z "$file" ]; then target=$page; else target=$(dirname "$page")/$file; fi
        if [ ! -e "$target" ]; then
            fail "$page: $link does not exist"
            continue
        fi
        if [ -n "$anchor" ] && [[ $target == *.md ]] && ! anchors_of "$target" | grep -qx -- "$anchor"; then
            fail "$page: $link names no heading in $target"
        fi
    done < <(grep -oE '\]\([^) ]+\)|(src|href)="[^"]*"' "$page" | sed -E 's/^\]\(//; s/\)$//; s/^(src|href)="//; s/"$//')
}

check_page "$src/README.md"
shopt -s nullglob
for page in "$src"/docs/*.md; do
    check_page "$page"
    name=${page#"$src"/}
    grep -qF "]($name" "$src/README.md" || fail "$name is not linked from README.md"
done
if [ $failures -gt 0 ]; then
    echo "$failures broken or missing link(s)"
    exit 1
fi
echo "doc links: all resolve"
