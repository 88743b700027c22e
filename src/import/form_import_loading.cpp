#include "import/form_import_loading.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// English texts by text id, until the translator takes them over.
QString text(int id)
{
    switch (id) {
    case 20001:
        return QStringLiteral("Loading the file...");
    case 20002:
        return QStringLiteral("Loaded so far:");
    case 20003:
        return QStringLiteral("Cancel");
    default:
        return QString();
    }
}

constexpr qint64 showAfterMs = 500;
constexpr qint64 labelEveryMs = 500;

struct LoadingState
{
    QElapsedTimer clock;
    std::unique_ptr<TfmImportLoading> window;
};

LoadingState &state()
{
    static LoadingState s;
    return s;
}

} // namespace

TfmImportLoading::TfmImportLoading(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(text(20001));
    Label1 = new QLabel(text(20002), this);
    Button1 = new QPushButton(text(20003), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, [this] { StopLoading = true; });
}

void TfmImportLoading::closeEvent(QCloseEvent *event)
{
    StopLoading = true;
    QDialog::closeEvent(event);
}

void TfmImportLoading::reject()
{
    StopLoading = true;
    QDialog::reject();
}

TfmImportLoading *TfmImportLoading::Current()
{
    return state().window.get();
}

bool TfmImportLoading::Loading(int loadmode, int progress)
{
    QApplication::processEvents();
    LoadingState &s = state();
    switch (loadmode) {
    case 0:
        s.window.reset();
        s.clock.start();
        return true;
    case 1: {
        if (!s.clock.isValid())
            s.clock.start();
        const qint64 elapsed = s.clock.elapsed();
        if (elapsed < showAfterMs)
            return true;
        if (!s.window) {
            s.window = std::make_unique<TfmImportLoading>();
            s.window->show();
        }
        TfmImportLoading &w = *s.window;
        if (elapsed - qint64(w.last_update) >= labelEveryMs || w.current_progress < 0) {
            w.current_progress = progress;
            w.last_update = quint32(elapsed);
            w.Label1->setText(text(20002) + QLatin1Char(' ') + QString::number(progress));
        }
        return !w.StopLoading;
    }
    default:
        s.window.reset();
        s.clock.invalidate();
        return true;
    }
}
