/*
 * Backs the create-item tool with plain functions over a design document. Settings are read from
 * and written to one INI section. Stock bitmaps are gathered from resource folders, and shape,
 * colour and bitmap clicks become picture items. Every new item comes from newPicture and is added
 * through addSelected inside one doc.Edit call, so each click is a single undo step and the new
 * item becomes the only selection. Pipe pictures differ from other pictures only by a non-zero
 * ExtFlag[0]; their shape name is kept in ExtText[0] and their colour in BgColor.
 */
#include "designer/CreateItemTool.h"

#include "base/AtomicFile.h"
#include "base/Base64.h"
#include "base/Error.h"
#include "base/IniFile.h"
#include "model/TemplateChecks.h"
#include "model/ZqPicture.h"
#include "model/ZqTemplate.h"
#include "view/DesignDoc.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QStandardPaths>

namespace {
const QString kSection = QStringLiteral("CreateItemToolForm");

// A pipe is a picture whose first extension flag is set. PipeShapeClicked sets that flag to 1 on
// the pictures it creates, and both click handlers use this test to skip ordinary pictures in the
// selection.
bool isPipe(const TZqItem* it) { return it->Kind() == itPicture && it->ExtFlag[0] != 0; }

// Must run inside doc.Edit so the insertion is recorded as an undo step. The template takes
// ownership, and the pointer it returns is the one that gets selected alone and repainted.
TZqItem* addSelected(zqv::TZqDesignDoc& doc, std::unique_ptr<TZqItem> item)
{
    TZqItem* added = doc.Template().AddItem(std::move(item));
    doc.SelectOnly(added);
    doc.RepaintItem(added);
    return added;
}

// The name is chosen from the template's existing items before the picture is added, so the
// template passed must be the one the item goes into.
std::unique_ptr<TZqPicture> newPicture(const TZqTemplate& t)
{
    auto p = std::make_unique<TZqPicture>();
    p->InitDefaults();
    p->SetNameRaw(NewItemName(t, itPicture));
    p->XPos = p->YPos = 5;
    return p;
}
} // namespace

TCreateToolSettings TCreateToolSettings::Load(const QString& path)
{
    // A missing file or key falls back to the defaults given here. PipeColor is clamped into 0..15
    // so it can index PipeColors() directly; for example, a stored 20 becomes 15 and -3 becomes 0.
    const zq::IniDocument ini = zq::IniDocument::load(path);
    TCreateToolSettings s;
    s.Left = ini.readInt(kSection, u"Left", 0);
    s.Top = ini.readInt(kSection, u"Top", 0);
    s.PriorityEditItem = ini.readBool(kSection, u"PriorityEditItem", false);
    s.PipeColor = std::clamp(ini.readInt(kSection, u"PipeColor", 0), 0, 15);
    return s;
}

void TCreateToolSettings::Save(const QString& path) const
{
    // mkpath creates the whole folder chain on the first save. The existing file is loaded first,
    // so only this section's four keys are rewritten.
    QDir().mkpath(QFileInfo(path).absolutePath());
    zq::IniDocument ini = zq::IniDocument::load(path, true);
    ini.writeInt(kSection, QStringLiteral("Left"), Left);
    ini.writeInt(kSection, QStringLiteral("Top"), Top);
    ini.writeBool(kSection, QStringLiteral("PriorityEditItem"), PriorityEditItem);
    ini.writeInt(kSection, QStringLiteral("PipeColor"), PipeColor);
    ini.save(path);
}

QString CreateToolSettingsPath()
{
    // GenericConfigLocation is per user, so each user has a separate settings file.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/zqbp/config/config.ini");
}

QStringList StockPictures()
{
    // The program's own resource folder comes first, so its bitmaps win over same-named files in
    // the standard data locations, which follow in Qt's order of preference.
    QStringList folders{QCoreApplication::applicationDirPath() + QStringLiteral("/resource")};
    for (const QString& d : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders.append(d + QStringLiteral("/zqbp/resource"));
    QStringList out;
    QSet<QString> names;
    for (const QString& f : folders)
        for (const QFileInfo& fi : QDir(f).entryInfoList({QStringLiteral("*.bmp")}, QDir::Files, QDir::Name))
            if (!names.contains(fi.fileName())) {
                names.insert(fi.fileName());
                out.append(fi.absoluteFilePath());
            }
    return out;
}

const QStringList& PipeShapeNames()
{
    static const QStringList n = {
        QStringLiteral("topleft"),    QStringLiteral("topcenter"),    QStringLiteral("topright"),
        QStringLiteral("middleleft"), QStringLiteral("middlecenter"), QStringLiteral("middleright"),
        QStringLiteral("bottomleft"), QStringLiteral("bottomcenter"), QStringLiteral("bottomright"),
        QStringLiteral("horization"), QStringLiteral("vertical")};
    return n;
}

const QStringList& PipeShapeGlyphs()
{
    static const QStringList g = {QStringLiteral("╔"), QStringLiteral("╦"), QStringLiteral("╗"), QStringLiteral("╠"),
                                  QStringLiteral("╬"), QStringLiteral("╣"), QStringLiteral("╚"), QStringLiteral("╩"),
                                  QStringLiteral("╝"), QStringLiteral("═"), QStringLiteral("║")};
    return g;
}

const std::array<quint32, 16>& PipeColors()
{
    // The sixteen standard colours, 0x00BBGGRR.
    static const std::array<quint32, 16> c = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                              0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                              0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    return c;
}

void PipeShapeClicked(zqv::TZqDesignDoc& doc, int shape, int colorIndex, bool editSelected)
{
    // Shape indexes outside the eleven names do nothing.
    if (shape < 0 || shape >= PipeShapeNames().size())
        return;
    const QString name = PipeShapeNames()[shape];
    // The colour index is clamped like the stored setting, so any int picks one of the sixteen
    // entries.
    const quint32 color = PipeColors()[size_t(std::clamp(colorIndex, 0, 15))];
    std::vector<TZqItem*> pipes;
    // Only selected pipes are collected. With editSelected set but no pipe selected, the list
    // stays empty and the click falls through to creating a new pipe.
    if (editSelected)
        for (TZqItem* it : doc.Selection())
            if (isPipe(it))
                pipes.push_back(it);
    // In edit mode only the shape changes and existing pipes keep their colour, so colorIndex
    // matters only when a new pipe is made.
    if (!pipes.empty()) {
        doc.Edit(QStringLiteral("管道形状"), [&] {
            for (TZqItem* it : pipes) {
                it->ExtText[0] = name;
                doc.RepaintItem(it);
            }
        });
        return;
    }
    auto p = newPicture(doc.Template());
    // A new pipe is a transparent 20 x 20 picture. Setting ExtFlag[0] to 1 is what lets isPipe
    // recognise it later.
    p->Width = p->Height = 20;
    p->Transparent = 1;
    p->BgColor = color;
    p->ExtFlag[0] = 1;
    p->ExtText[0] = name;
    // p is moved inside the lambda and must not be used after this call.
    doc.Edit(QStringLiteral("创建元素"), [&] { addSelected(doc, std::move(p)); });
}

void PipeColorClicked(zqv::TZqDesignDoc& doc, int colorIndex, bool editSelected)
{
    // Outside edit mode a colour click changes nothing here.
    if (!editSelected)
        return;
    const quint32 color = PipeColors()[size_t(std::clamp(colorIndex, 0, 15))];
    doc.Edit(QStringLiteral("管道颜色"), [&] {
        for (TZqItem* it : doc.Selection())
            if (isPipe(it)) {
                // The cast reaches BgColor through the rectangle type; isPipe has already
                // established that the item is a picture.
                static_cast<TZQRect&>(*it).BgColor = color;
                doc.RepaintItem(it);
            }
    });
}

TZqItem* AddStockPicture(zqv::TZqDesignDoc& doc, const QString& path)
{
    // The raw file bytes are kept rather than the decoded image. The same bytes are checked as BMP
    // here and stored Base64-encoded in the picture.
    const QByteArray bytes = zq::readWholeFile(path);
    QImage image;
    if (!image.loadFromData(bytes, "BMP"))
        throw zq::Error(QStringLiteral("图片文件无法读取：") + path);
    auto p = newPicture(doc.Template());
    // The item takes the bitmap's pixel size; for example, a 120 x 40 bitmap gives a 120 x 40
    // picture at (5, 5).
    p->Width = image.width();
    p->Height = image.height();
    p->SetPicture(true, zq::mimeBase64Encode(bytes));
    // The edit lambda fills this with the pointer the template now owns.
    TZqItem* added = nullptr;
    doc.Edit(QStringLiteral("创建元素"), [&] { added = addSelected(doc, std::move(p)); });
    return added;
}
