#!/usr/bin/env bash
# Writes the project's history as a Debian changelog on standard output, newest
# first: on top the version being built with the commits since the last version
# tag, then one entry per tag vX.Y (version X.Y) with the commits since the tag
# before it. Each commit is one "  * subject" item, wrapped to fit 80 columns.
# Out of a git checkout, one entry says so.
# usage: changelog.sh VERSION "NAME <EMAIL>"
set -euo pipefail
version=$1
maintainer=$2
cd "$(dirname "$0")/.."

# Items from commit subjects on standard input. awk counts bytes, never fewer
# than the characters a line shows, and breaks only at spaces, so a line stays
# within 78 columns (a single word longer than that keeps its own line).
items() {
    awk '{
        line = "  *"
        for (i = 1; i <= NF; i++) {
            if (line != "  *" && line != "   " && length(line) + 1 + length($i) > 78) {
                print line
                line = "   "
            }
            line = line " " $i
        }
        print line
    }'
}

# entry VERSION DATE SUBJECTS
entry() {
    printf 'zqbp (%s) unstable; urgency=medium\n\n' "$1"
    if [ -n "$3" ]; then
        printf '%s\n' "$3" | items
    else
        echo "  * No changes."
    fi
    printf '\n -- %s  %s\n\n' "$maintainer" "$2"
}

if ! git rev-parse --verify -q HEAD >/dev/null 2>&1; then
    entry "$version" "$(date -R)" "Built from a source tree without its history."
    exit 0
fi

subjects() { git log --no-merges --format=%s "$@"; }
date_of() { git log -1 --format=%cD "$1"; }

mapfile -t tags < <(git tag --list 'v[0-9]*' --merged HEAD --sort=-v:refname)
if [ ${#tags[@]} -eq 0 ]; then
    entry "$version" "$(date_of HEAD)" "$(subjects HEAD)"
    exit 0
fi
# A build exactly on the newest tag is that tag's entry.
if [ "$version" != "${tags[0]#v}" ]; then
    entry "$version" "$(date_of HEAD)" "$(subjects "${tags[0]}..HEAD")"
fi
for i in "${!tags[@]}"; do
    tag=${tags[$i]}
    if [ $((i + 1)) -lt ${#tags[@]} ]; then
        range=${tags[$((i + 1))]}..$tag
    else
        range=$tag
    fi
    entry "${tag#v}" "$(date_of "$tag")" "$(subjects "$range")"
done
