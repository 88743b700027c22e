#pragma once

// For widget tests: keys as a keyboard delivers them, through the window to the focus widget
// (shortcut override first), which is the path a user's typing takes.

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

// Focuses `field` and sends `script` to its window: "^A" is Ctrl+A, "<PgUp>" and "<PgDn>" the
// page keys, "<Up>" and "<Down>" the arrows, "<Del>" Delete, "<Enter>" Return; every other
// character is typed.
inline void TypeKeys(QWidget *field, const QString &script)
{
    QWidget *top = field->window();
    QApplication::setActiveWindow(top);
    field->setFocus(Qt::OtherFocusReason);
    QWindow *window = top->windowHandle();
    static const struct
    {
        const char *token;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } special[] = {
        {"^A", Qt::Key_A, Qt::ControlModifier},       {"<PgUp>", Qt::Key_PageUp, Qt::NoModifier},
        {"<PgDn>", Qt::Key_PageDown, Qt::NoModifier}, {"<Up>", Qt::Key_Up, Qt::NoModifier},
        {"<Down>", Qt::Key_Down, Qt::NoModifier},     {"<Del>", Qt::Key_Delete, Qt::NoModifier},
        {"<Enter>", Qt::Key_Return, Qt::NoModifier}};
    qsizetype at = 0;
    while (at < script.size()) {
        bool done = false;
        for (const auto &s : special) {
            const QLatin1String token(s.token);
            if (script.mid(at, token.size()) == token) {
                QTest::keyClick(window, s.key, s.modifiers);
                at += token.size();
                done = true;
                break;
            }
        }
        if (done)
            continue;
        const QChar c = script.at(at++);
        const Qt::Key key = c.unicode() < 128 ? Qt::Key(QTest::asciiToKey(char(c.unicode())))
                                              : Qt::Key(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Click, window, key, QString(c), Qt::NoModifier);
    }
}
