#pragma once

#include "i18n/translator.h"

#include <QDialog>

#include <functional>

class QPushButton;
class QTableWidget;
class Tdm;

// The history of changes of the open budget file, newest first, with their time and the rows
// each wrote; undone changes are greyed. "Undo to here" undoes every change down to the chosen
// one, through the window that owns the history (so its views refresh as after any command).
class TfmHistory : public QDialog, public ITranslatable
{
    Q_OBJECT

public:
    // `undoTo` runs the undo down to an entry as a command of the main window.
    TfmHistory(Tdm &dm, std::function<void(qint64)> undoTo, QWidget *parent = nullptr);
    ~TfmHistory() override;

    void Translate(quint16 id, const QString &value) override;
    QString GetTranslateSectionName() const override { return QStringLiteral("TfmHistory"); }

    // Reads the history from the file again.
    void Reload();
    // The history id of a row of the list (0 when there is none).
    qint64 EntryIdOfRow(int row) const;

    QTableWidget *grHistory = nullptr;
    QPushButton *btUndoTo = nullptr;
    QPushButton *btClose = nullptr;

private:
    void updateButtons();

    Tdm &m_dm;
    std::function<void(qint64)> m_undoTo;
    QString m_textUndone = QStringLiteral("Undone");
    QString m_textListedOnly = QStringLiteral("Listed only");
};
