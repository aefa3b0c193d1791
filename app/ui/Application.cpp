#include "Application.h"

#include "Questions.h"

#include <QLibraryInfo>

TZqApplication::TZqApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    if (m_qtTexts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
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
    return false;
}
