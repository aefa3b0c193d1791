#pragma once
// The application object of zqbp: an error that escapes a handler is shown in
// the error window ("出现错误！" and the text) and the program goes on, instead
// of ending the process in the middle of the user's work.
//
// The program speaks Chinese whatever the desktop's language, so Qt's own
// texts (dialog buttons, the file dialog) are Chinese too when Debian's Qt
// translations are installed.
#include <QApplication>
#include <QTranslator>

class TZqApplication : public QApplication {
public:
    TZqApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* e) override;

private:
    QTranslator m_qtTexts;
};
