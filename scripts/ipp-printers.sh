#!/usr/bin/env bash
# Driverless test printers for the raster printing tests: three IPP Everywhere
# printers simulated by Debian's ippeveprinter on loopback ports, each added to
# CUPS as a driverless queue (lpadmin -m everywhere). They take PWG raster
# only, list a fixed set of papers (no custom sizes) and keep every job they
# receive in their spool folder, where the tests decode and measure it.
#
#   bash scripts/ipp-printers.sh start DIR   starts them; DIR/printers.txt lists
#                                            "queue spool-folder dpi margins(L,T,R,B in 1/100 mm) role"
#                                            (queues are named after the role and the run, so two
#                                            runs side by side keep their own)
#   bash scripts/ipp-printers.sh stop DIR    removes the queues and ends the printers
#
# ippeveprinter insists on a DNS-SD client: it gets a private message bus of its
# own in DIR (the system's bus and avahi are left alone); nothing is advertised.
# Without cupsd or ippeveprinter it says why and starts nothing (the tests skip).
set -uo pipefail

cmd=${1:-}
DIR=${2:-}
if [ -z "$cmd" ] || [ -z "$DIR" ]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi

stop() {
  if [ -f "$DIR/printers.txt" ]; then
    while read -r queue _; do
      lpadmin -x "$queue" 2>/dev/null || true
    done <"$DIR/printers.txt"
  fi
  # Only the processes this script started, by the ids it wrote down.
  for pidfile in "$DIR"/*.pid; do
    [ -f "$pidfile" ] || continue
    kill "$(cat "$pidfile")" 2>/dev/null || true
    rm -f "$pidfile"
  done
  rm -f "$DIR/printers.txt"
}

if [ "$cmd" = stop ]; then
  stop
  exit 0
fi
[ "$cmd" = start ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }

if ! command -v ippeveprinter >/dev/null || ! command -v dbus-daemon >/dev/null; then
  echo "ipp-printers: ippeveprinter (cups-ipp-utils) or dbus-daemon missing; the raster tests will be skipped" >&2
  exit 0
fi
if ! lpstat -r 2>/dev/null | grep -q "is running"; then
  echo "ipp-printers: cupsd is not running; the raster tests will be skipped" >&2
  exit 0
fi

mkdir -p "$DIR"
stop

dbus-daemon --session --fork --address="unix:path=$DIR/bus" --print-pid=3 --print-address=4 3>"$DIR/dbus.pid" 4>"$DIR/bus.address" \
  || { echo "ipp-printers: no private message bus" >&2; exit 0; }
export DBUS_SYSTEM_BUS_ADDRESS
DBUS_SYSTEM_BUS_ADDRESS=$(head -n1 "$DIR/bus.address")

# A free loopback port from the given one upwards.
free_port() {
  local p=$1
  while ss -ltnH "sport = :$p" 2>/dev/null | grep -q .; do p=$((p + 1)); done
  echo "$p"
}

# Papers in hundredths of a millimetre: name width height.
PAPERS="iso_a3_297x420mm 29700 42000
iso_a4_210x297mm 21000 29700
iso_a5_148x210mm 14800 21000
iso_dl_110x220mm 11000 22000"

# conf LEFT TOP RIGHT BOTTOM RESOLUTIONS: the printer's attributes.
conf() {
  local l=$1 t=$2 r=$3 b=$4 res=$5 names="" sizes="" cols="" a4col="" name w h col
  while read -r name w h; do
    col="{ MEMBER keyword media-key $name MEMBER collection media-size { MEMBER integer x-dimension $w MEMBER integer y-dimension $h } MEMBER integer media-left-margin $l MEMBER integer media-top-margin $t MEMBER integer media-right-margin $r MEMBER integer media-bottom-margin $b MEMBER keyword media-source main MEMBER keyword media-type stationery }"
    names+="${names:+,}$name"
    sizes+="${sizes:+,}{ MEMBER integer x-dimension $w MEMBER integer y-dimension $h }"
    cols+="${cols:+,}$col"
    [ "$name" = iso_a4_210x297mm ] && a4col=$col
  done <<<"$PAPERS"
  cat <<EOF
ATTR mimeMediaType document-format-supported image/pwg-raster
ATTR text printer-make-and-model "zqbp raster test printer"
ATTR keyword media-supported $names
ATTR collection media-size-supported $sizes
ATTR collection media-col-database $cols
ATTR collection media-col-default $a4col
ATTR collection media-col-ready $a4col
ATTR keyword media-default iso_a4_210x297mm
ATTR keyword media-ready iso_a4_210x297mm
ATTR keyword media-source-supported auto,main
ATTR keyword media-type-supported stationery
ATTR integer media-left-margin-supported $l
ATTR integer media-top-margin-supported $t
ATTR integer media-right-margin-supported $r
ATTR integer media-bottom-margin-supported $b
ATTR resolution pwg-raster-document-resolution-supported $res
ATTR keyword pwg-raster-document-type-supported sgray_8
ATTR resolution printer-resolution-supported $res
ATTR boolean color-supported false
ATTR keyword print-color-mode-supported monochrome
ATTR keyword print-color-mode-default monochrome
ATTR enum print-quality-supported 3,4,5
ATTR enum print-quality-default 4
ATTR keyword sides-supported one-sided
ATTR keyword sides-default one-sided
ATTR enum orientation-requested-supported 3
EOF
}

# start NAME LEFT TOP RIGHT BOTTOM RESOLUTIONS [QUALITY:DPI]...
# One printer; one queue per quality, named NAME-DPI.
port=$(free_port 18631)
start_printer() {
  local name=$1 l=$2 t=$3 r=$4 b=$5 res=$6
  shift 6
  local spool="$DIR/$name"
  mkdir -p "$spool"
  conf "$l" "$t" "$r" "$b" "$res" >"$DIR/$name.conf"
  port=$(free_port "$port")
  ippeveprinter -p "$port" -n localhost -r off -k -d "$spool" -a "$DIR/$name.conf" "$name" >"$DIR/$name.log" 2>&1 &
  echo $! >"$DIR/$name.pid"
  local uri="ipp://localhost:$port/ipp/print"
  for _ in $(seq 1 50); do
    ipptool -q "$uri" get-printer-attributes.test 2>/dev/null && break
    sleep 0.1
  done
  for q in "$@"; do
    local quality=${q%%:*} dpi=${q##*:} role="$name-${q##*:}" queue="$name-${q##*:}-$$"
    if lpadmin -p "$queue" -E -v "$uri" -m everywhere -o "cupsPrintQuality-default=$quality" 2>"$DIR/$queue.err"; then
      echo "$queue $spool $dpi $l,$t,$r,$b $role" >>"$DIR/printers.txt"
    else
      echo "ipp-printers: could not add the queue $queue: $(cat "$DIR/$queue.err")" >&2
    fi
  done
  port=$((port + 1))
}

# 1/6 inch all round, at 300 and 600 dpi; borderless; 1/6 inch with a 1/4 inch bottom.
start_printer zqbp-ipp-m423 423 423 423 423 300dpi,600dpi Draft:300 Normal:600
start_printer zqbp-ipp-m0 0 0 0 0 300dpi,600dpi Normal:600
start_printer zqbp-ipp-b635 423 423 423 635 300dpi,600dpi Normal:600
echo "ipp-printers: $(wc -l <"$DIR/printers.txt" 2>/dev/null || echo 0) queues ready ($DIR/printers.txt)"
