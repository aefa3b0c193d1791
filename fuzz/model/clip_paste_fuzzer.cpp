// Any byte string pasted as a clipboard block must paste completely or be
// refused with zq::Error leaving the template as it was; what was pasted must
// save and reload to the same bytes, under fresh names.
#include "base/Error.h"
#include "model/TemplateEdit.h"
#include "model/ZqTemplate.h"

#include <QGuiApplication>
#include <QSet>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TZqTemplate t;
    for (int kind : {itEdit, itLabel, itGrid}) {
        auto item = CreateItem(kind, true);
        item->SetNameRaw(ItemKindName(kind));
        t.AddItem(std::move(item));
    }
    t.AddFormula(ItemKindName(itEdit), QStringLiteral("1+2"));
    const QByteArray before = t.SaveToStream();
    try {
        const auto added = PasteClipBlock(t, bytes, (size & 1) ? std::optional<QPoint>(QPoint(7, -9)) : std::nullopt);
        if (t.ItemCount() != 3 + int(added.size()))
            std::abort();
        QSet<QString> seen;
        for (int i = 0; i < t.ItemCount(); ++i)
            seen.insert(t.Item(i)->Name().toLower());
        if (seen.size() != t.ItemCount() || t.ExpressionCount() != 1)
            std::abort(); // a clash of names, or a formula renamed by the paste
        const QByteArray saved = t.SaveToStream();
        TZqTemplate again;
        again.LoadFromStream(saved);
        if (again.SaveToStream() != saved)
            std::abort();
    } catch (const zq::Error&) {
        if (t.SaveToStream() != before)
            std::abort();
    }
    return 0;
}
