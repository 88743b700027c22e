#pragma once

#include <QMainWindow>

#include <functional>

class QAction;
class QTabWidget;
class Tdm;

// The main window: one budget file at a time through four pages, and the commands that open,
// protect, compact, copy, back up and restore budget files.
class TfmMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfmMain(Tdm *dm = nullptr, QWidget *parent = nullptr);

    QTabWidget *pcMain() const { return m_pages; }
    // "alias - Penricot" with a current budget file, else "Penricot".
    void UpdateCaption();
    // Reopens the current budget file and brings every view up to date.
    void ReloadBudgetFile();

    QAction *mnOpenFileManager = nullptr;
    QAction *mnOpenCurrent = nullptr;
    QAction *mnSetPassword = nullptr;
    QAction *mnCompact = nullptr;
    QAction *mnSaveCopy = nullptr;
    QAction *mnBackup = nullptr;
    QAction *mnRestore = nullptr;
    QAction *mnBackupSettings = nullptr;
    QAction *mnExit = nullptr;

    // The file menu's enabling: commands that need an open budget file are greyed out
    // without one.
    void UpdateFileMenu();

    void mnOpenFileManagerClick();
    void mnSetPasswordClick();
    void mnCompactClick();
    void mnSaveCopyClick(const QString &target = QString());
    void mnBackupClick();
    void mnRestoreClick(const QString &source = QString());
    void mnBackupSettingsClick();

    // The first activation: offers the due recurring transactions for approval. The tid of the
    // last one added, or 0.
    int FirstActivation();
    bool ActiveFirstTime = true;

protected:
    bool event(QEvent *event) override;

private:
    void buildMenus();
    // Runs a command; an error it raises is shown with its own message.
    void runCommand(const std::function<void()> &command);
    // Runs file work with the wait cursor, then reloads the budget file in every case.
    void runFileWork(const std::function<void()> &work);
    bool connected() const;

    Tdm *m_dm = nullptr;
    QTabWidget *m_pages = nullptr;
};
