// Pictures of the batch-print wizard with a sheet loaded: its rule table after
// "按标题匹配" (docs/batch-print.png) and its data tab. Saves the PNGs named on
// the command line (run with QT_QPA_PLATFORM=offscreen).
#include "base/AtomicFile.h"
#include "batch/ui/BatchPrintWindow.h"
#include "library/ui/LibraryQuestions.h"
#include "model/TemplateJson.h"
#include "model/ZqTemplate.h"
#include "platform/Fonts.h"

#include <QApplication>
#include <QTabWidget>
#include <QTemporaryDir>

// Saves two pictures of the batch-print window, both from one window with one sheet loaded, and
// returns 1 as soon as the sheet fails to open or a picture fails to save.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    zq::installFontSubstitutions();
    // The first path takes the rule tab and the second the data tab, so with fewer than two paths
    // the run stops at once.
    if (argc < 3)
        qFatal("usage: zqbp_batch_window_shot RULES.png DATA.png");
    // The temporary folder is the data folder, and the invoice sample saved there as inv.tpl is
    // the template the window opens under the name "inv".
    QTemporaryDir dir;
    TZqTemplate t;
    TemplateFromJson(zq::readWholeFile(QStringLiteral(ZQBP_SOURCE_DIR "/samples/invoice.json")), t);
    t.SaveToFile(dir.filePath(QStringLiteral("inv.tpl")));
    const QString csv = dir.filePath(QStringLiteral("bills.csv"));
    // The sheet is a heading row, then three bills between the {BEGIN} and {END} markers, and its
    // headings are the names "按标题匹配" matches.
    zq::writeFileAtomic(csv,
                        QStringLiteral("购货单位,地址,邮编,合计,开票人,备注\n"
                                       "{BEGIN}\n"
                                       "杭州西湖文具有限公司,杭州市西湖区文三路 388 号,310012,2990,王芳,十二月第一批\n"
                                       "上海浦江贸易有限公司,上海市浦东新区世纪大道 100 号,200120,1250.5,王芳,\n"
                                       "南京紫金办公用品商行,南京市玄武区中山路 18 号,210008,86,李明,加急\n"
                                       "{END}\n")
                            .toUtf8());
    TLibraryWidgetQuestions questions;
    zq::TfrmBathPrt w(dir.path(), QStringLiteral("销售发票"), QStringLiteral("inv"), QStringLiteral("系统管理员"),
                      questions);
    if (!w.OpenData(csv))
        return 1;
    w.MatchHeadingsClick();
    w.show();
    // The shown window has to lay out and paint before grab() takes its picture.
    app.processEvents();
    if (!w.grab().save(QString::fromLocal8Bit(argv[1])))
        return 1;
    // Index 1 is the data tab, and the events run again so the switch is drawn before the second
    // picture.
    w.Tabs()->setCurrentIndex(1);
    app.processEvents();
    return w.grab().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
