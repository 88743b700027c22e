/*
 * Builds the shared entry fields: the three entry-kind radio buttons in one group with a
 * category-list tag each, and a notes editor that gives plain Enter to its window and is three
 * lines high.
 */
#include "ui/entry_fields.h"

#include "shell/amount_text.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QLocale>
#include <QRadioButton>

void MakeEntryKinds(QWidget *parent, QRadioButton *&outFlow, QRadioButton *&inFlow,
                    QRadioButton *&refund)
{
    outFlow = new QRadioButton(parent);
    inFlow = new QRadioButton(parent);
    refund = new QRadioButton(parent);
    outFlow->setObjectName(QStringLiteral("rbOutFlow"));
    inFlow->setObjectName(QStringLiteral("rbInFlow"));
    refund->setObjectName(QStringLiteral("rbRefund"));
    // Refund gets the same tag, 1, as the expense button.
    outFlow->setProperty("tag", 1);
    inFlow->setProperty("tag", 2);
    refund->setProperty("tag", 1);
    // The group is exclusive, so checking one button unchecks the others.
    auto *kinds = new QButtonGroup(parent);
    for (QRadioButton *b : {outFlow, inFlow, refund})
        kinds->addButton(b);
    outFlow->setChecked(true);
}

TNotesEdit::TNotesEdit(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Room for three lines also when messages under the fields take space.
    setMinimumHeight(fontMetrics().lineSpacing() * 3 + 10);
}

void TNotesEdit::keyPressEvent(QKeyEvent *event)
{
    // Shift+Enter falls through to the editor and inserts a line break.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & Qt::ShiftModifier)) {
        emit enterPressed();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

QSize TNotesEdit::sizeHint() const
{
    const QSize hint = QPlainTextEdit::sizeHint();
    // Keeps the base width but asks for the same three-line height as the minimum.
    return QSize(hint.width(), fontMetrics().lineSpacing() * 3 + 10);
}
