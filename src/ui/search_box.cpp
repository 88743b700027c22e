/*
 * A search line edit whose font is italic only while the empty, unfocused box shows its
 * placeholder. Each text change re-checks that look and emits searchChanged. Down, Return and
 * Enter emit leaveToGrid instead of reaching the line edit.
 */
#include "ui/search_box.h"

#include <QKeyEvent>

TSearchBox::TSearchBox(const QString &name, int width, QWidget *parent)
    : QLineEdit(parent)
{
    setObjectName(name);
    setClearButtonEnabled(true);
    // The width is given in pixels at 96 dpi and scaled to the screen: width 150 at 144 dpi gives
    // a minimum of 225 and a maximum of 450.
    setMinimumWidth(logicalDpiX() * width / 96);
    setMaximumWidth(logicalDpiX() * width * 2 / 96);
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) {
        updateLook();
        emit searchChanged(text);
    });
    updateLook();
}

void TSearchBox::SetPlaceholder(const QString &text)
{
    setPlaceholderText(text);
    updateLook();
}

void TSearchBox::Clear()
{
    clear();
    updateLook();
}

void TSearchBox::TypeIn(const QString &typed)
{
    setFocus(Qt::ShortcutFocusReason);
    insert(typed);
}

namespace {

bool hasUprightScript(const QString &text)
{
    for (const QChar c : text) {
        switch (c.script()) {
        case QChar::Script_Arabic:
        case QChar::Script_Hebrew:
        case QChar::Script_Han:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
        case QChar::Script_Hangul:
        case QChar::Script_Thai:
            return true;
        default:
            break;
        }
    }
    return false;
}

} // namespace

void TSearchBox::updateLook()
{
    // The placeholder in italics; a search in the normal font. Scripts without italics (Arabic,
    // Hebrew, Chinese) keep their placeholder upright: their fonts have no slanted glyphs.
    QFont f = font();
    const bool italic = text().isEmpty() && !hasFocus() && !hasUprightScript(placeholderText());
    if (f.italic() != italic) {
        f.setItalic(italic);
        setFont(f);
    }
}

void TSearchBox::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // Whether the font is italic depends on focus, so both focus events re-check it after the base
    // class has changed the focus state.
    updateLook();
}

void TSearchBox::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    updateLook();
}

void TSearchBox::keyPressEvent(QKeyEvent *event)
{
    // These keys are consumed here, and the base class never sees them.
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit leaveToGrid();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}
