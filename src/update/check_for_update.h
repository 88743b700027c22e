#pragma once

#include "update/update_settings.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class TSettingsStore;
class TSelfUpdater;

// The main window's update check: decides by the settings whether to stop, ask or check,
// asks with "Check for updates", asks the server without blocking the window, offers a newer
// release in "Auto Update" and reports the outcome.
class TUpdateCheck : public QObject
{
    Q_OBJECT

public:
    TUpdateCheck(TSettingsStore &settings, TUpdateSource source, QWidget *window);
    ~TUpdateCheck() override;

    // Runs the check procedure. False when the settings say nothing is to be done now or the
    // user did not press "Check"; true when the server was asked (Finished follows).
    bool Start(bool silent, bool atStart);
    // Runs events until the check has finished; its result, -1 when none ran.
    int WaitForResult();

    // The current day and time as a day number; replaceable for tests.
    std::function<double()> Now;
    // Called when a new program is in place (result 1); by default every window is closed so
    // the program ends in order and the new one starts after it.
    std::function<void()> OnUpdateStarted;
    // The program file an update replaces: this program unless a test says otherwise.
    QString InstalledPath;
    TSelfUpdater *Updater() const { return m_updater; }

signals:
    void Finished(int result);

private:
    void checked(int result);

    TSettingsStore &m_settings;
    TUpdateSource m_source;
    QPointer<QWidget> m_window;
    TSelfUpdater *m_updater = nullptr;
    bool m_reportResult = false;
    int m_result = -1;
    bool m_running = false;
};

// The entry the main window calls: the menu's "Check for updates..." with (false, false), the
// first activation with (true, true) and the close query with (true, false), the latter two
// only after more than ten launches. The check runs on after the call returns and deletes
// itself when done; at exit (silent, not at start) the call waits for it, so the program can
// end right after. While a check runs, another call returns that one. Returns the running
// check; nullptr when nothing was started or, at exit, when the check has already ended.
TUpdateCheck *CheckForUpdate(TSettingsStore &settings, bool silent, bool atStart, QWidget *window);
TUpdateCheck *CheckForUpdate(TSettingsStore &settings, bool silent, bool atStart, QWidget *window,
                             const TUpdateSource &source);
