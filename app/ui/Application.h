#pragma once
// The application object of zqbp: an error that escapes a handler is shown in
// the error window ("出现错误！" and the text) and the program goes on, instead
// of ending the process in the middle of the user's work.
#include <QApplication>

class TZqApplication : public QApplication {
public:
    TZqApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* e) override;
};
