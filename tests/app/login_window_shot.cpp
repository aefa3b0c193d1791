// Pictures of the login window over a fresh database with two more users,
// the last user preselected, and (with a second file name) of the user
// manager. Saves the PNGs named on the command line (run with
// QT_QPA_PLATFORM=offscreen).
#include "app/ui/LoginWindow.h"
#include "app/ui/UserWindows.h"
#include "platform/Fonts.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    zq::installFontSubstitutions();
    if (argc < 2)
        qFatal("usage: zqbp_login_window_shot OUT.png");
    QTemporaryDir dir;
    zq::Database::create(dir.filePath(QStringLiteral("Data.db")));
    zq::Database db(dir.filePath(QStringLiteral("Data.db")));
    for (const char* name : {"出纳 李四", "会计 王五"})
        db.insert(QStringLiteral("User"), {{QStringLiteral("Name"), QString::fromUtf8(name)},
                                           {QStringLiteral("Password"), QString()},
                                           {QStringLiteral("Admin"), QStringLiteral("N")}});
    const zq::Settings settings(dir.filePath(QStringLiteral("config.ini")));
    settings.set(zq::settings::LastUser, QString::fromUtf8("出纳 李四"));
    zq::TLoginLogic logic(db, settings);
    TfrmSysLogin w(logic, QString::fromUtf8("票据打印 Ver2014"));
    w.edtPassword()->setText(QStringLiteral("secret"));
    w.show();
    app.processEvents();
    if (!w.grab().save(QString::fromLocal8Bit(argv[1])))
        return 1;
    if (argc > 2) {
        TDialogUserQuestions q(nullptr);
        TfrmUserManage m(db, settings, q);
        m.show();
        app.processEvents();
        if (!m.grab().save(QString::fromLocal8Bit(argv[2])))
            return 1;
    }
    return 0;
}
