#!/usr/bin/env bash
# The version of a build (cmake/version.cmake) and the changelog of the package
# (scripts/changelog.sh), on a scratch repository taken through a project's
# life: each state gives the version it should, each commit's version sorts
# after the one before as dpkg compares them (so apt upgrades), and the
# changelog reads as a Debian changelog with that version on top, every
# subject whole and no line wider than 80 columns.
# usage: version_from_tags.sh SOURCE_DIR
set -euo pipefail
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
repo=$tmp/repo
mkdir -p "$repo/cmake" "$repo/scripts"
cp "$src/cmake/version.cmake" "$repo/cmake/"
cp "$src/scripts/changelog.sh" "$repo/scripts/"
echo readme >"$repo/README"
cd "$repo"
export GIT_AUTHOR_NAME=Test GIT_AUTHOR_EMAIL=test@example.org GIT_COMMITTER_NAME=Test GIT_COMMITTER_EMAIL=test@example.org
git init -q
git add .
git commit -q -m "First"
failures=0

version_of() { # [TREE]
    cmake -DSOURCE_DIR="${1:-$repo}" -DOUT_DIR="$tmp/out" -DBASE_VERSION=0.1 -P "$repo/cmake/version.cmake"
    cat "$tmp/out/version.txt"
}
hash() { git rev-parse --short=7 HEAD; }
previous=
# expect WHAT WANTED: the version now, the changelog made with it, and the
# order against the last clean version.
expect() {
    local got
    got=$(version_of)
    if [ "$got" != "$2" ]; then
        echo "FAIL: $1: version $got, wanted $2"
        failures=$((failures + 1))
    fi
    bash scripts/changelog.sh "$got" "Test <test@example.org>" >"$tmp/changelog"
    local top warnings
    top=$(dpkg-parsechangelog -l "$tmp/changelog" -S Version 2>"$tmp/warnings")
    warnings=$(dpkg-parsechangelog -l "$tmp/changelog" --all 2>&1 >/dev/null || true)
    if [ "$top" != "$got" ] || [ -n "$warnings$(cat "$tmp/warnings")" ]; then
        echo "FAIL: $1: the changelog's top version is '$top' ($warnings)"
        failures=$((failures + 1))
    fi
    if [ "$(LC_ALL=C.UTF-8 wc -L <"$tmp/changelog")" -gt 80 ]; then
        echo "FAIL: $1: a changelog line is wider than 80 columns"
        failures=$((failures + 1))
    fi
    if [[ $got != *.dirty ]]; then
        if [ -n "$previous" ] && ! dpkg --compare-versions "$previous" lt "$got"; then
            echo "FAIL: $1: $got does not sort after $previous"
            failures=$((failures + 1))
        fi
        previous=$got
    fi
}

expect "one commit, no tag" "0.1~1.g$(hash)"
long="A subject with a semicolon; an unclosed [bracket, “引号” and 中文的长句子，$(printf 'word%.0s ' {1..30})end"
git commit -q --allow-empty -m "$long"
expect "two commits, no tag" "0.1~2.g$(hash)"
tr -s ' ' <"$tmp/changelog" | tr -d '\n' | grep -qF "$(tr -s ' ' <<<"* $long")" || {
    echo "FAIL: the long subject is not whole in the changelog"
    failures=$((failures + 1))
}
git tag v0.1
expect "on tag v0.1" "0.1"
git commit -q --allow-empty -m "After the tag"
expect "a commit after v0.1" "0.1+1.g$(hash)"
echo changed >>README
expect "uncommitted changes" "0.1+1.g$(hash).dirty"
git checkout -q README
git tag v0.2
git commit -q --allow-empty -m "Two after"
git tag v0.10
expect "on tag v0.10 (not 0.1)" "0.10"
echo changed >>README
expect "uncommitted changes on a tag" "0.10+0.g$(hash).dirty"
sed -n 3p "$tmp/changelog" | grep -q 'No changes' || {
    echo "FAIL: an entry without commits of its own has no 'No changes' item"
    failures=$((failures + 1))
}
git checkout -q README
git commit -q --allow-empty -m "Last"
expect "a commit after v0.10" "0.10+1.g$(hash)"
if [ "$(grep -c '^zqbp (' "$tmp/changelog")" != 4 ]; then
    echo "FAIL: the changelog should have one entry per tag and one for the build (4), has $(grep -c '^zqbp (' "$tmp/changelog")"
    failures=$((failures + 1))
fi

# A source tree without git: the project's base version.
mkdir "$tmp/tarball"
[ "$(version_of "$tmp/tarball")" = 0.1 ] || {
    echo "FAIL: a tree without git gives $(version_of "$tmp/tarball"), wanted 0.1"
    failures=$((failures + 1))
}

if [ $failures -gt 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "versions and changelog: as wanted"
