#pragma once

#include <QMainWindow>

class QTabWidget;

// The main window. For now it carries the menu bar and the four pages; the pages are filled
// by the windows that show transactions, recurring transactions, category totals and charts.
class TfmMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfmMain(QWidget *parent = nullptr);

    QTabWidget *pcMain() const { return m_pages; }
    void UpdateCaption(const QString &alias = QString());

private:
    void buildMenus();

    QTabWidget *m_pages = nullptr;
};
