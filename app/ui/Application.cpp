#include "Application.h"

#include "Questions.h"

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
