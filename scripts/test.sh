#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. The
# database tests run a second time against a throwaway PostgreSQL cluster.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Sources must be laid out as .clang-format says (scripts/check-format.sh lists the strays).
bash scripts/check-format.sh
# No #include points up the list of layers (ZQBP_LAYERS in CMakeLists.txt).
bash scripts/check-layers.sh
# The benchmarks are compiled (not run) so that they never rot.
ZQBP_BENCH=ON bash scripts/build.sh
# A real spooler for the printing tests (they skip their spooler cases without it).
bash scripts/spooler-setup.sh

# The cluster lives in a temporary folder with its Unix socket, listens on no
# network address and is removed afterwards, also when a test fails.
# PostgreSQL refuses to run as root: root runs it as the package's postgres user.
PGBIN=/usr/lib/postgresql/15/bin
PGTMP=$(mktemp -d /tmp/zqbp-pg.XXXXXX)
if [ "$(id -u)" -eq 0 ]; then
  chown postgres "$PGTMP"
  as_pg() { runuser -u postgres -- "$@"; }
else
  as_pg() { "$@"; }
fi
# Driverless raster printers on loopback ports for the raster tests, ended
# afterwards with the cluster.
IPPTMP=$(mktemp -d /tmp/zqbp-ipp.XXXXXX)
IPPSCRIPT="$PWD/scripts/ipp-printers.sh"
cleanup() {
  bash "$IPPSCRIPT" stop "$IPPTMP" >/dev/null 2>&1 || true
  rm -rf "$IPPTMP"
  as_pg "$PGBIN/pg_ctl" -D "$PGTMP/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$PGTMP"
}
trap cleanup EXIT
bash "$IPPSCRIPT" start "$IPPTMP"
export ZQBP_IPP_DIR="$IPPTMP"
as_pg "$PGBIN/initdb" -D "$PGTMP/data" -E UTF8 --locale=C.UTF-8 --auth=trust -U postgres --no-sync >"$PGTMP/initdb.log"
# Throwaway data: no syncing to disk.
as_pg "$PGBIN/pg_ctl" -D "$PGTMP/data" -l "$PGTMP/server.log" -w -o \
  "-k $PGTMP -c listen_addresses='' -c fsync=off -c synchronous_commit=off -c full_page_writes=off" start >/dev/null
export ZQBP_TEST_PG="$PGTMP"

(cd "${BUILD_DIR:-build}" && ctest --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 600)

# The Debian package installed and run on a clean Debian 12 root. It skips
# (status 77, saying why) where it cannot make one: no root, no mirror.
status=0
bash scripts/package-test.sh "${BUILD_DIR:-build}" || status=$?
[ $status = 0 ] || [ $status = 77 ] || exit $status

# CI (ZQBP_FUZZ_SMOKE=1) builds every fuzz target with clang and runs each for
# 20 s: the readers of untrusted files keep surviving hostile bytes.
if [ "${ZQBP_FUZZ_SMOKE:-0}" = 1 ]; then
  bash scripts/fuzz.sh all 20
fi
