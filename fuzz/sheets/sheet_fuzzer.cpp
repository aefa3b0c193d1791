// The three spreadsheet readers on arbitrary bytes: the first byte chooses the
// reader (.xls through a file, as freexl reads paths; .xlsx and .csv from
// memory). Anything may be refused with zq::Error; nothing may crash, hang or
// fill the memory.
#include "base/Error.h"
#include "sheets/Sheet.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    try {
        switch (data[0] % 3) {
        case 0: {
            static QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("f.xls"));
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return 0;
            f.write(bytes.data(), bytes.size());
            f.close();
            zq::ReadXls(path);
            break;
        }
        case 1: zq::ReadXlsx(bytes); break;
        default: zq::ReadCsv(bytes); break;
        }
    } catch (const zq::Error&) {
    }
    return 0;
}
