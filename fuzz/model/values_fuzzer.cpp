// Any VALUES file applied to the sample bills (a cheque with amounts, a
// password and a date; an invoice with a detail grid and its formulas) must
// fill them or fail with zq::Error naming a line; never crash.
#include "base/AtomicFile.h"
#include "base/Error.h"
#include "model/NameValues.h"
#include "model/TemplateJson.h"
#include "model/ZqTemplate.h"

#include <QCoreApplication>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {}); // damaged JPEGs complain
        return new QCoreApplication(argc, argv);
    }();
    (void)app;
    static const std::vector<QByteArray> streams = [] {
        std::vector<QByteArray> out;
        for (const char* s : {"cheque", "detail-invoice", "invoice", "waybill", "label"}) {
            TZqTemplate t;
            TemplateFromJson(
                zq::readWholeFile(QStringLiteral(ZQBP_SOURCE_DIR "/samples/%1.json").arg(QLatin1String(s))), t);
            out.push_back(t.SaveToStream());
        }
        return out;
    }();
    if (size == 0)
        return 0;
    // The first byte picks the bill.
    const QByteArray& stream = streams[data[0] % streams.size()];
    const QByteArrayView bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    TZqTemplate t;
    t.LoadFromStream(stream);
    try {
        const std::vector<TZqNameValueLine> lines = ParseNameValues(bytes);
        PrepareBill(t, lines);
        NonGbkValueProblem(t);
        for (int i = 0; i < t.ItemCount(); ++i) {
            t.Item(i)->PrintProblem();
            try {
                t.Item(i)->DisplayText();
            } catch (const zq::Error&) {
            }
        }
    } catch (const zq::Error&) {
    }
    return 0;
}
