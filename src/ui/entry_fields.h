#pragma once

#include "shell/amount_edit.h"

#include <QLineEdit>
#include <QPlainTextEdit>

class QRadioButton;

// The fields the quick entry panel and the transaction dialog share.

// The kinds of an entry, Expense, Income and Refund, made in one exclusive group with Expense
// chosen. Their "tag" is the category list each offers (1 expense categories, 2 income ones).
void MakeEntryKinds(QWidget *parent, QRadioButton *&outFlow, QRadioButton *&inFlow,
                    QRadioButton *&refund);

// The notes: several lines may be typed (Shift+Enter); Enter alone is the window's Enter, Tab
// moves on to the next field.
class TNotesEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TNotesEdit(QWidget *parent = nullptr);
    QString Text() const { return toPlainText(); }

signals:
    void enterPressed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    QSize sizeHint() const override;
};
