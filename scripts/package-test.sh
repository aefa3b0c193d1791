#!/usr/bin/env bash
# The Debian package on a clean Debian 12, as a new user gets it:
#  1. builds the package (cpack) from the build folder;
#  2. makes a minimal bookworm root with mmdebstrap from the package sources
#     this machine uses, and installs the package there with apt: its declared
#     dependencies alone, no recommended packages;
#  3. inside the root (chroot, no display), as an ordinary user: the versions,
#     the first start of zqbp (offscreen, --check-start) on the sample library,
#     zqbp-batch db init and db check, a sample built from its JSON and printed
#     to PDF, a library template printed and recorded, the PostgreSQL driver;
#  4. from outside, on the root's files: the PDFs' text and fonts, the
#     dependency list (a CJK font, Qt's platform plugins), desktop-file-validate,
#     appstreamcli validate, and lintian on the .deb (no errors; the warnings
#     kept are listed and explained below, any other one fails);
#  5. removes the root, also when a step fails.
# Nothing is cached between runs: every run downloads what the root needs.
# Exit status 0 passed, 1 failed, 77 skipped (no root, no mmdebstrap, no
# mirror): a skip says why on one line.
# usage: package-test.sh [BUILD_DIR]     (or BUILD_DIR=...; default build)
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
started=$(date +%s)

skip() {
    echo "package test skipped: $*"
    exit 77
}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Lintian warnings kept, as [tag]="why": any warning not named here fails the
# test. None is kept today. Lintian's informational tags are shown, not
# failed; those it gives now:
#  - package-contains-documentation-outside-usr-share-doc: the manual lies in
#    share/zqbp/doc because "帮助" opens it, and a program must not need
#    anything in share/doc (an install may leave share/doc out);
#  - hardening-no-bindnow, hardening-no-fortify-functions: the build uses
#    CMake's flags, not dpkg-buildflags;
#  - binary-has-unneeded-section .comment: CPack's strip keeps the compiler's
#    version note.
declare -A kept_warnings=()

# ---------------------------------------------------------------- inside the root
# Run by mmdebstrap as a customize hook, with the root as $1 and /proc, /dev
# and /sys mounted in it.
if [ "${1:-}" = --inside ]; then
    root=$2
    deb=$3
    version=$(dpkg-deb -f "$deb" Version)
    in_root() { chroot "$root" runuser -u clerk -- env -i HOME=/home/clerk LANG=C.UTF-8 PATH=/usr/bin:/bin "$@"; }

    echo "== apt-get install ./$(basename "$deb") (Depends only)"
    cp "$deb" "$root/tmp/"
    chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        "/tmp/$(basename "$deb")" >"$root/tmp/apt.log" 2>&1 || {
        tail -20 "$root/tmp/apt.log"
        fail "apt could not install the package"
    }
    grep -E '^(Setting up|Unpacking) zqbp ' "$root/tmp/apt.log" || true
    echo "$(grep -c '^Setting up ' "$root/tmp/apt.log") packages set up"
    chroot "$root" useradd --create-home --shell /bin/bash clerk
    mkdir -p "$root/home/clerk/work"
    cp samples/cheque.json samples/cheque.values "$root/home/clerk/work/"
    chroot "$root" chown -R clerk:clerk /home/clerk/work

    echo "== versions"
    for prog in zqbp zqbp-batch; do
        got=$(in_root "$prog" --version)
        echo "$got"
        [ "$got" = "$prog $version" ] || fail "$prog --version says '$got', the package is $version"
    done

    echo "== zqbp --check-start (first start, offscreen)"
    out=$(in_root env QT_QPA_PLATFORM=offscreen timeout 120 zqbp --check-start 2>"$root/tmp/start.err") ||
        fail "zqbp did not reach its main window: $(cat "$root/tmp/start.err")"
    echo "$out"
    [[ $out == *"主窗口已打开"* ]] || fail "zqbp --check-start printed no main-window line"
    [[ $out == *"模板库 6 个模板"* ]] || fail "the first start did not bring the six sample templates"

    echo "== zqbp-batch db"
    in_root zqbp-batch db check || fail "the first start's database does not check"
    in_root zqbp-batch db init /home/clerk/branch-office || fail "db init failed"
    in_root zqbp-batch db check /home/clerk/branch-office || fail "a new database does not check"
    # The PostgreSQL driver is there: the server is missing, not the driver.
    if pg=$(in_root zqbp-batch db check --server postgresql://clerk@127.0.0.1:9/zqbp 2>&1); then
        fail "db check against no server succeeded"
    fi
    echo "$pg"
    [[ $pg == *"无法连接数据库服务器"* && $pg != *"Driver not loaded"* && $pg != *"driver not loaded"* ]] ||
        fail "the PostgreSQL driver did not load"

    echo "== a sample built and printed to PDF"
    w=/home/clerk/work
    in_root zqbp-batch build $w/cheque.json -o $w/cheque.tpl
    in_root zqbp-batch print $w/cheque.tpl -v $w/cheque.values -o $w/cheque.pdf
    echo "== a library template printed and recorded"
    in_root zqbp-batch print 银行票据/转账支票 -v $w/cheque.values -o $w/library.pdf
    records=$(in_root zqbp-batch records list --template 银行票据/转账支票)
    echo "$records"
    [ "$(printf '%s\n' "$records" | grep -c '上海浦江贸易有限公司')" = 1 ] || fail "the print was not recorded once"
    echo "== a template from a scan (the cheque's own form, drawn at 300 dpi)"
    in_root zqbp-batch render $w/cheque.tpl --screen --dpi 300 -o $w/cheque-form.png
    scan=$(in_root zqbp-batch scan $w/cheque-form.png --explain -o $w/scanned.tpl)
    printf '%s\n' "$scan" | head -4
    [[ $scan == *"简体中文"* && $scan == *"收款人"* ]] || fail "the scan read no Chinese labels (the OCR model missing?)"
    exit 0
fi

# ---------------------------------------------------------------- outside
build=$(cd "${1:-${BUILD_DIR:-build}}" && pwd)
[ "$(id -u)" -eq 0 ] || skip "needs root (mmdebstrap's root mode and chroot)"
for tool in mmdebstrap lintian desktop-file-validate appstreamcli cpack fc-query pdftotext pdffonts; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps.sh installs it)"
done

# The package sources this machine's apt uses, given to mmdebstrap as they are.
sources=()
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && grep -qE '^[[:space:]]*(deb|URIs:)' "$f" && sources+=("$f")
done
[ ${#sources[@]} -gt 0 ] || skip "this machine's apt has no package sources"
mirror=$(sed -nE 's/^[[:space:]]*URIs:[[:space:]]*([^[:space:]]+).*/\1/p; s/^[[:space:]]*deb[[:space:]]+(\[[^]]*\][[:space:]]+)?([^[:space:]]+).*/\2/p' \
    "${sources[@]}" | head -1)
probe=$(mktemp)
if ! timeout 60 /usr/lib/apt/apt-helper download-file "${mirror%/}/dists/bookworm/Release" "$probe" >/dev/null 2>&1; then
    rm -f "$probe"
    skip "the Debian mirror $mirror cannot be reached"
fi
rm -f "$probe"

echo "== cpack"
rm -f "$build"/zqbp_*.deb
(cd "$build" && cpack -G DEB >"$build/cpack.log" 2>&1) || {
    tail -20 "$build/cpack.log"
    fail "cpack failed"
}
debs=("$build"/zqbp_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single zqbp_*.deb"
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
echo "$(basename "$deb"): $(du -h "$deb" | cut -f1)"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"

# The root lies in a folder of its own; whatever happens, nothing stays
# mounted there and the folder goes.
work=$(mktemp -d /tmp/zqbp-package-test.XXXXXX)
chmod 755 "$work" # apt's download user reaches the root's lists
root=$work/root
cleanup() {
    local m
    while read -r m; do umount -l "$m" 2>/dev/null || true; done < <(findmnt -rn -o TARGET | grep "^$work/" | sort -r)
    rm -rf --one-file-system "$work"
}
trap cleanup EXIT

echo "== mmdebstrap (minbase bookworm) and the tests inside it ($(($(date +%s) - started)) s)"
# The tests run as the last hook, while mmdebstrap keeps the special file
# systems mounted; the root's files stay for the checks from outside.
mkdir "$root"
# mmdebstrap's own progress lines (I:) are left out of the output.
status=0
mmdebstrap --variant=minbase --mode=root --dpkgopt=force-unsafe-io --aptopt='Acquire::Languages "none"' \
    --customize-hook="bash $src/scripts/package-test.sh --inside \"\$1\" $deb" \
    bookworm "$root" "${sources[@]}" 2>&1 | { grep --line-buffered -vE '^I: ' || true; } || status=$?
[ $status = 0 ] || fail "mmdebstrap or a test inside the root failed"

echo "== the PDFs ($(($(date +%s) - started)) s)"
for pdf in cheque library; do
    file=$root/home/clerk/work/$pdf.pdf
    text=$(pdftotext -layout "$file" -)
    for want in 上海浦江贸易有限公司 示例商业银行上海浦东支行 货款 壹万贰仟叁佰肆拾伍元陆角; do
        [[ $text == *"$want"* ]] || fail "$pdf.pdf lacks '$want' (Chinese printed without its font?)"
    done
    fonts=$(pdffonts "$file")
    cjk=$(grep -oE '^[^ ]*(UMing|UKai|MicroHei|WenQuanYi)[^ ]*' <<<"$fonts" | sort -u | paste -sd' ') ||
        fail "$pdf.pdf embeds no Chinese font: $fonts"
    echo "$pdf.pdf: the values as text, Chinese font $cjk embedded"
done

echo "== the dependency list"
# Every package the .deb depends on is installed in the root: what each holds
# is read from the root's dpkg database.
depends_pkgs() { tr ',|' '\n\n' <<<"$1" | sed -E 's/\(.*\)//; s/:any//; s/[[:space:]]//g' | grep -v '^$' | sort -u; }
# check_depends DEPENDS: a named package holds a font with Chinese glyphs
# (fontconfig's language zh-cn), and one holds Qt's platform plugins for the
# desktop (xcb) and for the headless tool (offscreen).
check_depends() {
    local pkg file cjk= xcb= offscreen=
    for pkg in $(depends_pkgs "$1"); do
        while IFS= read -r file; do
            case $file in
            *.ttf | *.ttc | *.otf)
                [ -z "$cjk" ] && [ -f "$root$file" ] && [[ " $(fc-query -f '%{lang} ' "$root$file") " == *[\ \|]zh-cn[\ \|]* ]] &&
                    cjk="$pkg (${file##*/})" ;;
            */qt6/plugins/platforms/libqxcb.so) xcb=$pkg ;;
            */qt6/plugins/platforms/libqoffscreen.so) offscreen=$pkg ;;
            esac
        done < <(dpkg-query --admindir="$root/var/lib/dpkg" -L "$pkg" 2>/dev/null)
    done
    local missing=
    [ -n "$cjk" ] || missing+=" a-CJK-font"
    [ -n "$xcb" ] || missing+=" the-xcb-platform-plugin"
    [ -n "$offscreen" ] || missing+=" the-offscreen-platform-plugin"
    if [ -n "$missing" ]; then
        echo "missing:$missing"
        return 1
    fi
    echo "CJK font from $cjk; platform plugins from $xcb and $offscreen"
}
depends=$(dpkg-deb -f "$deb" Depends)
check_depends "$depends" || fail "the package's dependencies lack what it needs"
# The check itself: the same list without the font packages must be refused.
without_fonts=$(tr ',' '\n' <<<"$depends" | grep -v 'fonts-' | paste -sd,)
if check_depends "$without_fonts" >/dev/null; then
    fail "the dependency check passed a list without fonts"
fi

echo "== desktop entry, MIME type, metainfo, manual"
desktop-file-validate "$root/usr/share/applications/zqbp.desktop" || fail "desktop-file-validate"
grep -q '^Name\[zh_CN\]=票据打印$' "$root/usr/share/applications/zqbp.desktop" || fail "the menu entry is not 票据打印"
grep -q '^Exec=zqbp %F$' "$root/usr/share/applications/zqbp.desktop" || fail "the desktop entry does not hand files over"
[ -f "$root/usr/share/icons/hicolor/scalable/apps/zqbp.svg" ] || fail "no icon"
# shared-mime-info's trigger ran: *.tpl files are known to the file manager.
grep -q 'application/x-zqbp-template:\*\.tpl' "$root/usr/share/mime/globs2" || fail "*.tpl is not in the MIME database"
metainfo=$(dpkg-query --admindir="$root/var/lib/dpkg" -L zqbp | grep -E "^/usr/share/metainfo/.*\.metainfo\.xml$" | sed "s#^#$root#")
[ -n "$metainfo" ] && [ -f "$metainfo" ] || fail "the package installs no metainfo"
appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli validate"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo does not name release $version"
for shot in $(grep -oE 'screenshots/[^<]+\.png' "$metainfo" | sed 's#screenshots/##'); do
    [ -f "$root/usr/share/zqbp/doc/$shot" ] || fail "the metainfo's screenshot $shot is not among the installed pictures"
done
# "帮助" opens bin/../share/zqbp/doc/manual/index.html.
[ -f "$root/usr/share/zqbp/doc/manual/index.html" ] || fail "the manual is not where 帮助 looks"
[ "$(zcat "$root/usr/share/doc/zqbp/changelog.gz" | sed -n 1p)" = "zqbp ($version) unstable; urgency=medium" ] ||
    fail "the changelog's top entry is not $version"

echo "== lintian ($(($(date +%s) - started)) s)"
lintian --tag-display-limit 0 --display-info "$deb" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
grep -qE '^E: ' "$work/lintian.log" && fail "lintian reports errors"
while read -r tag; do
    [ -n "${kept_warnings[$tag]:-}" ] || fail "lintian warning $tag is neither mended nor explained in package-test.sh"
    echo "kept: $tag: ${kept_warnings[$tag]}"
done < <(sed -nE 's/^W: [^ ]+: ([^ ]+).*/\1/p' "$work/lintian.log" | sort -u)

echo "package test: passed in $(($(date +%s) - started)) s ($(basename "$deb"))"
