#pragma once
// Answers the modal dialogs a command opens while it runs: each one is noted
// by its caption and its class, then handled by `answer` (closed with
// "取消" when unset). Polls the event loop the dialog runs; the answer comes
// from a queued call, so that a dialog the answer opens is caught as well (a
// timer does not fire again inside its own handler).
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>

class TDialogCatcher {
public:
    TDialogCatcher()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start();
    }

    QStringList seen; // "caption" and "class" of every dialog, in turn
    std::function<void(QDialog&)> answer;

    // True when a dialog of this caption or class was seen since `from`.
    bool Saw(const QString& captionOrClass, qsizetype from = 0) const
    {
        return seen.indexOf(captionOrClass, from) >= 0;
    }

private:
    void Poll()
    {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || d == m_last)
            return;
        if (!d->isVisible())
            return;
        m_last = d;
        seen << d->windowTitle() << QString::fromLatin1(d->metaObject()->className());
        QMetaObject::invokeMethod(
            d,
            [this, d] {
                if (answer)
                    answer(*d);
                else
                    d->reject();
                if (m_last == d)
                    m_last = nullptr;
            },
            Qt::QueuedConnection);
    }

    QTimer m_timer;
    QPointer<QDialog> m_last;
};
