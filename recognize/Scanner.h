#pragma once
// Scanners through SANE: the devices it lists, and one colour page from one.
#include "recognize/ScanInput.h"

#include <QString>
#include <QStringList>

namespace zq::rec {

struct ScannerDevice {
    QString name;  // SANE's device name ("test:0", "genesys:libusb:001:004")
    QString label; // vendor and model, for a list the user picks from
};

// The devices SANE finds; throws zq::Error when SANE itself cannot start.
QList<ScannerDevice> ListScanners();

// Lowest and highest resolution a form is scanned at.
inline constexpr int kMinScanDpi = 200;
inline constexpr int kMaxScanDpi = 300;

// One page in colour at `dpi` (brought into 200–300). Throws zq::Error in the
// user's words when the device is unknown, busy, jammed, out of paper or
// refuses otherwise; never returns a partial page as a whole one.
ScanImage AcquireScan(const QString& device, int dpi);

} // namespace zq::rec
