#include "test_support.h"

#include <QDir>

#include <cstdlib>

TestHome::TestHome()
    : m_oldHome(qgetenv("HOME"))
    , m_oldConfig(qgetenv("XDG_CONFIG_HOME"))
    , m_oldData(qgetenv("XDG_DATA_HOME"))
{
    qputenv("HOME", m_dir.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/.local/share")).toLocal8Bit());
}

TestHome::~TestHome()
{
    qputenv("HOME", m_oldHome);
    if (m_oldConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
    if (m_oldData.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", m_oldData);
}

ScriptedPrompts::ScriptedPrompts()
{
    SetPrompts(this);
}

ScriptedPrompts::~ScriptedPrompts()
{
    SetPrompts(nullptr);
}

int ScriptedPrompts::ShowMessageBox(const QString &text, int flags, const QString &caption)
{
    shown.append(Shown{text, flags, caption});
    if (!answers.empty()) {
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    switch (flags & Mb::ButtonMask) {
    case Mb::YesNo:
        return Id::No;
    case Mb::OkCancel:
    case Mb::YesNoCancel:
        return Id::Cancel;
    default:
        return Id::Ok;
    }
}

bool ScriptedPrompts::AskPassword(const QString &, const QString &, QString &password)
{
    ++passwordPrompts;
    if (passwords.empty())
        return false;
    const QString next = passwords.front();
    passwords.pop_front();
    if (next == QStringLiteral("\x01"))
        return false;
    password = next;
    return true;
}

bool ScriptedPrompts::BrowseForFolder(const QString &, QString &folder)
{
    if (folders.empty())
        return false;
    const QString next = folders.front();
    folders.pop_front();
    if (next.isEmpty())
        return false;
    folder = next;
    return true;
}
