// Pictures of a clerk's first day for docs/first-day.md, into the folder named
// on the command line: the first start on the folder scripts/run.sh makes
// (first-start.png), the sample invoice computing from typed rows
// (invoice-computing.png) and the question on closing a filled tab
// (close-filled-tab.png). The real main window and its real message box.
#include "app/Startup.h"
#include "app/ui/Application.h"
#include "app/ui/MainWindow.h"
#include "library/TemplateLibrary.h"
#include "model/NameValues.h"
#include "platform/Fonts.h"
#include "store/DataFolder.h"
#include "store/Database.h"
#include "view/ZqBPInput.h"

#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// The window with the dialog it shows drawn over it where it stands.
QImage withDialog(QWidget& window, QWidget* dialog)
{
    QImage shot = window.grab().toImage();
    if (dialog) {
        QPainter p(&shot);
        const QPoint at = dialog->geometry().topLeft() - window.geometry().topLeft();
        p.fillRect(QRect(at, dialog->size()).adjusted(-1, -1, 1, 1), Qt::darkGray);
        p.drawPixmap(at, dialog->grab());
    }
    return shot;
}

} // namespace

int main(int argc, char** argv)
{
    TZqApplication app(argc, argv);
    zq::installFontSubstitutions();
    if (argc < 2)
        qFatal("usage: zqbp_first_day_shot OUT_FOLDER");
    const QString out = QString::fromLocal8Bit(argv[1]) + u'/';
    QTemporaryDir dir;
    qputenv("ZQBP_DATA", (dir.path() + QStringLiteral("/Data")).toUtf8());
    // The first run, as the program and scripts/run.sh make it.
    const auto user = zq::StartSession([](zq::Database&, zq::Settings&) {
        return std::optional<zq::TLoginUser>(zq::TLoginUser{QString::fromUtf16(zq::kFirstAdminName), true});
    });
    TfrmMain w(*user, zq::Branding::load(QStringLiteral(ZQBP_SOURCE_DIR "/apps/zqbp/zqbp.oi")));
    w.resize(1200, 760);
    w.show();
    QApplication::processEvents();
    w.grab().save(out + QStringLiteral("first-start.png"));

    // The invoice: the buyer picked from 客户, two rows typed; the rest is the formulas' work.
    TZqLibrary lib(zq::dataFolder());
    lib.Load();
    w.OpenFromLibrary(lib.FindByPath(QStringLiteral("发票/商业销售统一发票"))->FileName);
    std::vector<TZqNameValueLine> typed;
    for (const char* line : {"购货单位=杭州西湖文具有限公司", "地址=杭州市西湖区文三路 388 号", "邮编=310012",
                             "品名1=A4复印纸 70g", "单位1=箱", "数量1=20", "单价1=128.5", "品名2=中性笔（黑色，0.5mm）",
                             "单位2=件", "数量2=150", "单价2=2.8", "付款方式=转账", "开票人=王芳"}) {
        const QString l = QString::fromUtf8(line);
        typed.push_back({0, l.section(u'=', 0, 0), l.section(u'=', 1)});
    }
    w.FillBill(*w.ActiveBill(), typed);
    QApplication::processEvents();
    w.grab().save(out + QStringLiteral("invoice-computing.png"));

    // Closing the filled tab: the question, pictured while it waits, then answered "否".
    QTimer::singleShot(400, &app, [&] {
        QWidget* box = QApplication::activeModalWidget();
        withDialog(w, box).save(out + QStringLiteral("close-filled-tab.png"));
        if (auto* m = qobject_cast<QMessageBox*>(box))
            m->done(QMessageBox::No);
    });
    w.AskCloseBill(w.Tabs()->currentIndex());
    w.CloseWithoutQuestions();
    zq::closeDataConnection();
    return 0;
}
