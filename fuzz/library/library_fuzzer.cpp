// Templates.dat on arbitrary bytes: refused with zq::Error or read into a tree
// whose template ids all stay inside the data folder and that writes a file
// which reads back to the same tree (names GBK cannot decode included).
#include "base/Error.h"
#include "library/TemplateLibrary.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::unique_ptr<TZqNode> root;
    try {
        root = ReadLibrary(bytes, QStringLiteral("Templates.dat"));
    } catch (const zq::Error&) {
        return 0;
    }
    for (const TZqNode* t : TemplatesInOrder(*root))
        if (!IsTemplateId(t->FileName) || !IsDataFolderName(t->FileName))
            std::abort();
    try {
        const QByteArray written = WriteLibrary(*root);
        if (WriteLibrary(*ReadLibrary(written, QStringLiteral("Templates.dat"))) != written)
            std::abort(); // what is written must read back as it was
    } catch (const zq::Error&) {
        std::abort(); // a library that was read must be writable, and what is written readable
    }
    return 0;
}
