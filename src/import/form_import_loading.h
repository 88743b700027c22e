#pragma once

#include "i18n/translator.h"

#include <QDialog>

class QLabel;
class QPushButton;

// The small progress window of a long statement reading. It appears only when the reading takes
// longer than half a second; "Cancel" (or closing it) asks the reader to stop.
class TfmImportLoading : public QDialog, public ITranslatable
{
    Q_OBJECT
public:
    // Drives the window from a reader's load callback: mode 0 starts the clock, mode 1 shows the
    // window after 500 ms and updates its count at most every 500 ms (false once the user asked to
    // stop), mode 2 closes it. Lets pending window events run first.
    static bool Loading(int loadmode, int progress);
    // The window while it is shown, else nullptr.
    static TfmImportLoading *Current();

    explicit TfmImportLoading(QWidget *parent = nullptr);
    ~TfmImportLoading() override;

    void Translate(quint16 id, const QString &value) override;
    QString GetTranslateSectionName() const override;
    // Shows the count after the label text.
    void ShowProgress(int progress);

    int current_progress = -1;
    quint32 last_update = 0;
    bool StopLoading = false;
    QLabel *Label1 = nullptr;
    QPushButton *Button1 = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    QString m_loadedText; // the label's text before the count
};
