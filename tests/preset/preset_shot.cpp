// Not a test: a picture of the preset-data window with a few rows and a
// pinyin find applied: zqbp_preset_shot OUT.png [FIND [LIST.png UPDATE.png]]; the
// candidate-list dialog and the update question as well when named.
#include "preset/ui/PresetWindows.h"

#include "platform/Fonts.h"
#include "store/Database.h"
#include "store/Settings.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace zq;

int main(int argc, char** argv)
{
    // The QApplication must exist before any widget; font substitutions make the Chinese text
    // render in the saved pictures.
    QApplication app(argc, argv);
    installFontSubstitutions();
    if (argc < 2)
        qFatal("usage: zqbp_preset_shot OUT.png [FIND]");
    // The temporary folder holds Data.db and the candidate-list file, and is removed when main
    // returns.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Data.db"));
    Database::create(file);
    {
        Database db(file);
        const QString table = QStringLiteral("客户");
        CreatePresetTable(db, table);
        AddPresetColumn(db, table, QStringLiteral("名称"), TPresetColumnType::Text);
        AddPresetColumn(db, table, QStringLiteral("地址"), TPresetColumnType::Text);
        AddPresetColumn(db, table, QStringLiteral("开户行"), TPresetColumnType::Text);
        AddPresetColumn(db, table, QStringLiteral("账号"), TPresetColumnType::Text);
        AddPresetColumn(db, table, QStringLiteral("签约"), TPresetColumnType::YesNo);
        // Three names begin with 中, so the default find "zy" leaves several rows visible in the
        // picture.
        const char* rows[][4] = {
            {"中央电视台", "北京市海淀区复兴路11号", "中国工商银行北京分行", "0200001234567890123"},
            {"中央人民广播电台", "北京市西城区复兴门外大街2号", "中国银行北京分行", "3402123456789012"},
            {"中原银行郑州分行", "郑州市郑东新区商务外环路", "中原银行", "41100200300400"},
            {"北京饭店", "北京市东城区东长安街33号", "中国建设银行北京分行", "11001020304050"},
            {"上海浦东发展银行", "上海市中山东一路12号", "浦发银行", "31001234000111"},
        };
        for (const auto& r : rows)
            db.insert(table, {{QStringLiteral("名称"), QString::fromUtf8(r[0])},
                              {QStringLiteral("地址"), QString::fromUtf8(r[1])},
                              {QStringLiteral("开户行"), QString::fromUtf8(r[2])},
                              {QStringLiteral("账号"), QString::fromUtf8(r[3])},
                              {QStringLiteral("签约"), true}});
        // Two empty tables give the window more than one table to show.
        CreatePresetTable(db, QStringLiteral("银行"));
        CreatePresetTable(db, QStringLiteral("商品"));
        TWidgetPresetQuestions ask(nullptr);
        // The window opens on the 客户 table and uses the temporary folder for its files.
        TfrmCustomData w(nullptr, db, dir.path(), ask, true, table);
        // A no-op handler, so the window has something to call for import.
        w.OnImport = [](const QString&) {};
        w.show();
        // Typing into the find box applies the find as a user's keystrokes would. The default is
        // "zy" when no FIND argument is given.
        QTest::keyClicks(w.edtFind, argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("zy"));
        // Lets the filter and repaint run before grab, so the picture shows the filtered rows.
        QApplication::processEvents();
        w.grab().save(QString::fromLocal8Bit(argv[1]));
        // The candidate-list and update pictures are made only when both LIST.png and UPDATE.png
        // are named.
        if (argc > 4) {
            // Writes four names into list 默认 of T1. Close comes before the dialog below reads the
            // same file.
            TCandidateLists lists(CandidateListFile(dir.path(), QStringLiteral("T1")), QStringLiteral("默认"));
            lists.SaveLines({QStringLiteral("中央电视台"), QStringLiteral("中国银行"), QStringLiteral("北京饭店"),
                             QStringLiteral("中原银行郑州分行")});
            lists.Close();
            TfrmSelItemFromList list(nullptr, dir.path(), QStringLiteral("T1"), QStringLiteral("默认"), ask);
            list.show();
            // Filters the candidate list by initials in the same way the main window's find did.
            QTest::keyClicks(list.edtFilter, QStringLiteral("zy"));
            QApplication::processEvents();
            list.grab().save(QString::fromLocal8Bit(argv[3]));
            // config.ini does not exist in the new temporary folder, so the dialog sees default
            // settings.
            const Settings settings(dir.filePath(QStringLiteral("config.ini")));
            // One 客户 record for group 1 with two field=value pairs; PresetUpdateMessage turns it
            // into the question text the dialog shows.
            const QList<TCustomData> missing = {
                {QStringLiteral("客户"),
                 QStringLiteral("1"),
                 {QStringLiteral("名称=杭州西湖文具有限公司"), QStringLiteral("地址=杭州市西湖区文三路 388 号")}}};
            TfrmUpdateCustomData update(nullptr, PresetUpdateMessage(missing), settings);
            update.show();
            QApplication::processEvents();
            update.grab().save(QString::fromLocal8Bit(argv[4]));
        }
    }
    // No event loop is run; the pictures have already been saved.
    return 0;
}
