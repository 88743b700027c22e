/*
 * Shows a progress window while an import runs long, and lets the user stop it. Callers drive
 * everything through Loading: mode 0 starts the clock and drops any window, mode 1 reports a
 * count, and any other mode closes the window and stops the clock. Mode 1 returns false once the
 * user has asked to stop. The window is made only after half a second, and its label is refreshed
 * at most every half second. The button, closing the window and reject all set StopLoading.
 */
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

enum TextId : int
{
    idCaption = 20001,
    idLoadedSoFar,
    idCancel,
};

const char *const englishTexts[] = {
    "Loading the file...",
    "Loaded so far:",
    "&Cancel",
};

// Both are milliseconds of the single clock in LoadingState.
constexpr qint64 showAfterMs = 500;
constexpr qint64 labelEveryMs = 500;

// One shared state serves all Loading calls, so at most one window exists; the unique_ptr owns it,
// since it has no parent.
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
    Label1 = new QLabel(this);
    Button1 = new QPushButton(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addStretch();
    layout->addLayout(buttons);
    for (int id = idCaption; id <= idCancel; ++id)
        Translate(quint16(id), QString::fromUtf8(englishTexts[id - idCaption]));
    Translator().Translate(this);
    connect(Button1, &QPushButton::clicked, this, [this] { StopLoading = true; });
}

TfmImportLoading::~TfmImportLoading()
{
    Translator().RemoveForm(this);
}

QString TfmImportLoading::GetTranslateSectionName() const
{
    return QStringLiteral("TfmImportLoading");
}

void TfmImportLoading::Translate(quint16 id, const QString &value)
{
    switch (id) {
    case idCaption:
        setWindowTitle(value);
        break;
    case idLoadedSoFar:
        m_loadedText = value;
        // While current_progress is negative the label holds the bare text; once a count has been
        // shown, the label is rebuilt with the new text.
        if (current_progress < 0)
            Label1->setText(value);
        else
            ShowProgress(current_progress);
        break;
    case idCancel:
        Button1->setText(value);
        break;
    default:
        break;
    }
}

void TfmImportLoading::ShowProgress(int progress)
{
    current_progress = progress;
    Label1->setText(m_loadedText + QLatin1Char(' ') + QString::number(progress));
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
    // Handles pending events on each call, so the window paints and a click on its button reaches
    // StopLoading during the caller's loop.
    QApplication::processEvents();
    LoadingState &s = state();
    switch (loadmode) {
    case 0:
        s.window.reset();
        s.clock.start();
        return true;
    case 1: {
        // Mode 1 without a preceding mode 0 starts the clock now, so the window still waits half a
        // second.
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
        // For example, with elapsed 1200 and last_update 600 the difference is 600, at least 500,
        // so the label shows the count. A negative current_progress forces the first count out at
        // once.
        if (elapsed - qint64(w.last_update) >= labelEveryMs || w.current_progress < 0) {
            w.last_update = quint32(elapsed);
            w.ShowProgress(progress);
        }
        // This stays false until mode 0 or another mode drops the window.
        return !w.StopLoading;
    }
    default:
        s.window.reset();
        s.clock.invalidate();
        return true;
    }
}
