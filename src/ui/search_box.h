#pragma once

#include <QLineEdit>

// A page's search box: shows the grey italic placeholder while empty and not focused; every
// change of its text is a new search; Down or Enter go on into the page's grid.
class TSearchBox : public QLineEdit
{
    Q_OBJECT

public:
    TSearchBox(const QString &name, int width, QWidget *parent = nullptr);

    void SetPlaceholder(const QString &text);
    // The search the box holds (empty while it shows the placeholder).
    QString Search() const { return text(); }
    // Empties the box (code, not the user); the placeholder returns when it has no focus.
    void Clear();
    // Puts typed text at the end of the search and gives the box the focus.
    void TypeIn(const QString &typed);

signals:
    void searchChanged(const QString &search);
    void leaveToGrid();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateLook();
};
