#pragma once

// For widget tests: acts on a modal dialog once it is shown by exec(), as a user would.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs `act` on the next modal widget of type T as soon as it is the active modal widget.
// Gives up after `timeoutMs` (the test then fails on what was not done).
template <class T>
void WhenModal(std::function<void(T *)> act, int timeoutMs = 10000)
{
    auto *timer = new QTimer(qApp);
    // Wall time, not ticks: on a loaded machine ticks come late, and a driver that outlived its
    // test would act on the next test's dialog.
    QElapsedTimer clock;
    clock.start();
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, clock, act, timeoutMs] {
        T *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog && clock.elapsed() < timeoutMs)
            return;
        timer->stop();
        timer->deleteLater();
        if (dialog)
            act(dialog);
    });
    timer->start(10);
}

// Saves a picture of the window as NAME.png in the folder of PENRICOT_SCREENSHOTS, when set.
inline void SaveScreenshot(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("PENRICOT_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}
