// Test helper: acts on a modal dialog from inside its event loop, never hanging.
#pragma once
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

// Acts on a modal dialog of type T from inside its own event loop, as a
// person would: waits (polling the event loop, never sleeping) until one is
// the active modal window, then calls `act`. Should the dialog still be open
// a few seconds after `act`, it is rejected and `*stuck` set, so a broken
// dialog fails its test instead of hanging it.
template <typename T>
void whenModal(std::function<void(T&)> act, bool* stuck = nullptr)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, ticks, act, stuck] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            if (++*ticks > 1000)
                poll->deleteLater();
            return;
        }
        poll->stop();
        poll->deleteLater();
        auto* watchdog = new QTimer;
        watchdog->setSingleShot(true);
        QObject::connect(dialog, &QDialog::finished, watchdog, &QTimer::stop);
        QObject::connect(dialog, &QDialog::finished, watchdog, &QObject::deleteLater);
        QObject::connect(watchdog, &QTimer::timeout, watchdog, [dialog = QPointer<T>(dialog), watchdog, stuck] {
            if (stuck)
                *stuck = true;
            if (dialog)
                dialog->reject();
            watchdog->deleteLater();
        });
        watchdog->start(5000);
        act(*dialog);
    });
    poll->start();
}
