#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Acts on the next modal dialog of type D once it is shown (its exec() is running); gives up
// after about five seconds, closing whatever modal window is open so a test never hangs.
template <class D>
void WhenModal(std::function<void(D &)> act, int attempts = 500)
{
    QTimer::singleShot(10, [act, attempts] {
        if (auto *dialog = qobject_cast<D *>(QApplication::activeModalWidget())) {
            act(*dialog);
            return;
        }
        if (attempts > 0) {
            WhenModal<D>(act, attempts - 1);
            return;
        }
        if (QWidget *open = QApplication::activeModalWidget())
            open->close();
    });
}
