/*
 * Implements the test helpers. TestHome points HOME and the XDG configuration and data folders at
 * a temporary folder and puts them back afterwards. ScriptedPrompts installs itself as the
 * process's prompts for its lifetime, answering from queues and recording each prompt.
 * FileSizeLimit lowers the soft file-size limit so that writes fail part-way. WritePatternFile and
 * RunProcess produce large files and run child programs.
 */
#include "test_support.h"

#include <QDir>

#include <QFile>
#include <QProcess>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>

TestHome::TestHome()
    : m_oldHome(qgetenv("HOME"))
    , m_oldConfig(qgetenv("XDG_CONFIG_HOME"))
    , m_oldData(qgetenv("XDG_DATA_HOME"))
{
    // The old values are already saved by the initializer list, so overwriting them here loses
    // nothing.
    qputenv("HOME", m_dir.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/.local/share")).toLocal8Bit());
    // The trash lives in the data folder; it must exist so trashed files stay in this home.
    QDir(m_dir.path()).mkpath(QStringLiteral(".local/share/Trash"));
}

TestHome::~TestHome()
{
    qputenv("HOME", m_oldHome);
    // A saved empty value is restored as unset, so a variable that was set but empty comes back
    // unset. HOME is always put back, even when it had been unset.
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
    // Every box is recorded, whether it was answered from the queue or by default.
    shown.append(Shown{text, flags, caption});
    if (!answers.empty()) {
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // Without a scripted answer the most cautious button is chosen: Yes/No gives No, Ok/Cancel and
    // Yes/No/Cancel give Cancel, and every other button set gives Ok.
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

bool ScriptedPrompts::AskPassword(const QString &fileName, const QString &alias, bool wrongBefore,
                                  QString &password)
{
    // The prompt is counted and recorded before the queue is checked, so an unscripted prompt
    // still shows up in passwordAsks and is then cancelled.
    ++passwordPrompts;
    passwordAsks.append(PasswordAsk{fileName, alias, wrongBefore});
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
    // An empty queue or an empty entry cancels and leaves `folder` unchanged.
    if (folders.empty())
        return false;
    const QString next = folders.front();
    folders.pop_front();
    if (next.isEmpty())
        return false;
    folder = next;
    return true;
}

bool ScriptedPrompts::GetInitialCategories(const std::function<bool(const QString &)> &exists,
                                           const std::function<int(TCategory &)> &add)
{
    ++initialSetupOffers;
    // Offers are counted even when no initialSetup is scripted; in that case the setup reports
    // false.
    return initialSetup ? initialSetup(exists, add) : false;
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the process.
    // Only the soft limit changes. If either rlimit call fails, m_active stays false and the
    // destructor restores nothing.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    m_oldSoft = qint64(limit.rlim_cur);
    limit.rlim_cur = rlim_t(bytes);
    m_active = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    if (!m_active)
        return;
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // The hard limit is read again so that only the soft value is put back.
    limit.rlim_cur = rlim_t(m_oldSoft);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

bool WritePatternFile(const QString &fileName, qint64 size, char seed)
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk(64 * 1024, seed);
    for (int i = 0; i < chunk.size(); ++i)
        chunk[i] = char(seed + i % 23);
    qint64 left = size;
    while (left > 0) {
        // The last write is short: 100000 bytes go as 65536 and then 34464. A size of 0 or less
        // leaves an empty file and returns true.
        const qint64 n = std::min<qint64>(left, chunk.size());
        // A short write, such as one cut off by FileSizeLimit, reports failure.
        if (f.write(chunk.constData(), n) != n)
            return false;
        left -= n;
    }
    return true;
}

ProcessRun RunProcess(const QString &program, const QStringList &args, const QByteArray &input,
                      int timeoutMs)
{
    QProcess p;
    p.start(program, args);
    // A program that never starts yields the default ProcessRun: exitCode -1 with empty output.
    if (!p.waitForStarted())
        return {};
    p.write(input);
    p.closeWriteChannel();
    // On timeout the process is killed, and the output gathered so far is kept with exitCode -1; a
    // crash also gives -1.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {-1, p.readAllStandardOutput(), p.readAllStandardError()};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}
