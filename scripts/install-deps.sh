#!/usr/bin/env bash
# Installs every Debian package that building, testing and running zqbp needs.
# Safe to run again: packages already present are left as they are.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache mold pkg-config git
  # source layout check (scripts/check-format.sh)
  clang-format
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # yardstick for the calculator benchmark (linked into the benchmark only)
  libmuparser-dev
  # yardstick for the record search benchmark: the engine's own C interface
  libsqlite3-dev
  # Qt 6
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libqt6svg6
  # Qt's own texts (dialog buttons, the file dialog) in Chinese
  qt6-translations-l10n
  # the shared office database, and the throwaway cluster the tests run against
  postgresql
  # codecs and spreadsheets
  libjpeg62-turbo-dev libfreexl-dev libzip-dev libxlsxwriter-dev
  # independent readers of the exported workbooks and rich text, used by the tests only
  python3-openpyxl unrtf
  # barcode reader used by the tests only
  libzxing-dev
  # form recognition: OpenCV's core and imgproc only (not the whole
  # libopencv-dev), Tesseract with simplified Chinese and English, SANE with its
  # test backend (the scanner in tests), poppler for the first page of a PDF
  libopencv-core-dev libopencv-imgproc-dev
  libtesseract-dev tesseract-ocr-chi-sim tesseract-ocr-eng
  libsane-dev libsane1 sane-utils libpoppler-cpp-dev
  # fonts that stand in for the faces templates name
  fonts-arphic-uming fonts-arphic-ukai fonts-wqy-microhei fonts-liberation2
  # fuzzing (scripts/fuzz.sh; libFuzzer and the sanitizers come with clang)
  clang libclang-rt-14-dev
  # looking at what the program renders and prints
  poppler-utils xvfb xauth cups cups-client cups-bsd printer-driver-cups-pdf
  # the package on a clean Debian 12 (scripts/package-test.sh): the root, the
  # checks of the desktop entry, the AppStream metadata and the package, fc-query
  mmdebstrap lintian desktop-file-utils appstream fontconfig
  # driverless test printers (scripts/ipp-printers.sh) and the private bus ippeveprinter insists on
  cups-ipp-utils dbus-daemon
  # jobs handed to the spooler, PDF pages given their exact size
  libcups2-dev libqpdf-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
