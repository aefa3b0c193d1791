// Any byte string must load or fail with zq::Error; a loaded template must
// save and reload to the same bytes, take its own values back, and paint on a
// recording canvas (no fonts) in every mode without undefined behaviour.
#include "base/Error.h"
#include "model/ClipBlock.h"
#include "model/TemplatePaint.h"
#include "model/ZqTemplate.h"
#include "platform/RecordingCanvas.h"

#include <QCoreApplication>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Once, for the JPEG plug-in of background pictures; no GUI, no fonts.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {}); // damaged JPEGs complain
        return new QCoreApplication(argc, argv);
    }();
    (void)app;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TZqTemplate t;
    try {
        t.LoadFromStream(bytes);
        const QByteArray saved = t.SaveToStream();
        TZqTemplate again;
        again.LoadFromStream(saved);
        if (again.SaveToStream() != saved)
            std::abort();
    } catch (const zq::Error&) {
        return 0;
    }
    // Values: the stored ones, through both exchange forms.
    try {
        t.EvaluateAll();
        t.ItemValuesFromText(t.ItemValuesToText());
        t.SetNameValues(t.GetNameValues());
    } catch (const zq::Error&) {
    }
    for (int mode : {dmDesign, dmInput, dmPrint}) {
        zq::RecordingCanvas dc;
        try {
            PaintTemplate(t, dc, mode);
        } catch (const zq::Error&) {
        }
    }
    try {
        ReadClipBlock(bytes);
    } catch (const zq::Error&) {
    }
    return 0;
}
