/*
 * Sets up the application object: at start it loads Qt's own Chinese texts, and in notify it turns
 * an exception from any handler into an error window.
 */
#include "Application.h"

#include "Questions.h"

#include <QLibraryInfo>

TZqApplication::TZqApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // Debian ships the whole catalogue as qt_zh_CN where Qt's own build has qtbase_zh_CN.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Tries Qt's own file name first and then Debian's; if neither loads, no translator is
    // installed and Qt's texts stay as built.
    if (m_qtTexts.load(QStringLiteral("qtbase_zh_CN"), folder) || m_qtTexts.load(QStringLiteral("qt_zh_CN"), folder))
        installTranslator(&m_qtTexts);
}

bool TZqApplication::notify(QObject* receiver, QEvent* e)
{
    try {
        return QApplication::notify(receiver, e);
    } catch (const std::exception& ex) {
        TWidgetQuestions(activeWindow()).ShowErrorText(QStringLiteral("出现错误！\r\n") + QString::fromUtf8(ex.what()));
    } catch (...) {
        TWidgetQuestions(activeWindow()).ShowErrorText(QStringLiteral("出现错误！"));
    }
    // Tells Qt the event went unhandled after the error has been shown.
    return false;
}
