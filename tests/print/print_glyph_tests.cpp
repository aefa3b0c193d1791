// A machine whose fonts cannot draw Chinese (fontconfig is given only the
// Liberation fonts for this program): a bill whose values need such glyphs is
// refused before anything is written, naming the item and the character,
// where it would otherwise print empty boxes; Latin values still print.
#include "PrintFixture.h"

#include "base/Error.h"
#include "model/ZqEdit.h"
#include "platform/Fonts.h"
#include "print/PrintRun.h"
#include "print/ZqPrinters.h"
#include "store/Settings.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zq;
using namespace zqp;

namespace {

struct Glyphs : ::testing::Test {
    QTemporaryDir dir;
    TZqBPPrtPara para;
    void SetUp() override
    {
        installFontSubstitutions();
        SetZqPrinterSource(nullptr);
        para.IniFileName = dir.filePath(QStringLiteral("config.ini"));
        para.TemplateFileName = dir.filePath(QStringLiteral("bill.tpl"));
        para.OutputFile = dir.filePath(QStringLiteral("out.pdf"));
        PrintScheme s;
        s.PrinterName = QString::fromUtf16(kPdfTarget);
        s.Orientation = 1;
        s.FeedPosition = 0;
        Settings(para.IniFileName).setPrintScheme(s);
    }
    // Prints a bill whose "收款人" in 宋体 holds `payee`; the refusal, empty when it printed.
    QString print(const QString& payee)
    {
        TZqTemplate t;
        auto* e = addItem<TZqEdit>(t, itEdit, QStringLiteral("收款人"), 40, 40, 300, 30);
        e->FontName = QStringLiteral("宋体");
        e->FontSize = 12;
        e->Value = payee;
        t.SaveToFile(para.TemplateFileName);
        para.Pages = {t.GetItemValues()};
        const QString out = para.OutputFile;
        TZqPrintSession run(para);
        run.Prepare();
        para.OutputFile = out;
        try {
            run.Print();
        } catch (const Error& e) {
            EXPECT_FALSE(run.Printed());
            return e.message();
        }
        return {};
    }
};

} // namespace

TEST_F(Glyphs, AValueNoFontCanDrawIsRefusedNamingItemAndCharacter)
{
    // The machine as configured for this test: no font has Chinese glyphs.
    ASSERT_TRUE(MissingGlyph(ItemFont(QStringLiteral("宋体"), 12, false, false), QStringLiteral("张")));

    const QString refusal = print(QStringLiteral("ACME 张三"));
    EXPECT_TRUE(refusal.contains(QStringLiteral("“收款人”"))) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("“张”（U+5F20）"))) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("宋体"))) << refusal.toStdString();
    EXPECT_FALSE(QFile::exists(para.OutputFile));
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.part-*")}).isEmpty());

    // Letters and digits have glyphs here: the same bill prints.
    EXPECT_EQ(print(QStringLiteral("ACME 123")), QString());
    EXPECT_TRUE(QFile::exists(para.OutputFile));
}

int main(int argc, char** argv)
{
    // Before the application reads its fonts: a configuration that knows the
    // Latin fonts of the Liberation family and nothing else.
    QTemporaryDir fonts;
    QFile conf(fonts.filePath(QStringLiteral("fonts.conf")));
    if (!conf.open(QIODevice::WriteOnly))
        return 2;
    conf.write(
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
        "  <dir>/usr/share/fonts/truetype/liberation2</dir>\n  <cachedir>"
        + QFile::encodeName(fonts.filePath(QStringLiteral("cache"))) + "</cachedir>\n</fontconfig>\n");
    conf.close();
    qputenv("FONTCONFIG_FILE", QFile::encodeName(conf.fileName()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
