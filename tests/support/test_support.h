#pragma once

#include "shell/date_utils.h"
#include "shell/money.h"
#include "shell/money_text.h"
#include "shell/prompts.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <QTest>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>

// Points HOME, the configuration folder and the temporary folder of this process at a fresh
// temporary folder, so settings and budget files never touch the real user's. Restores the old
// values on destruction.
class TestHome
{
public:
    TestHome();
    ~TestHome();

    QString path() const { return m_dir.path(); }
    QString file(const QString &relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome, m_oldConfig, m_oldData;
};

// While alive, this process cannot write files beyond `bytes` (writes past it fail with EFBIG):
// a real disk-write failure half-way through a copy.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();

private:
    qint64 m_oldSoft = 0;
    bool m_active = false;
};

// Runs a program to its end with `input` on its standard input, as a user would from a shell.
struct ProcessRun
{
    int exitCode = -1; // -1 when it did not start or did not end normally
    QByteArray out;
    QByteArray err;
};
ProcessRun RunProcess(const QString &program, const QStringList &args,
                      const QByteArray &input = QByteArray(), int timeoutMs = 120000);

// Writes `size` bytes of a repeating pattern to `fileName`.
bool WritePatternFile(const QString &fileName, qint64 size, char seed = 'a');

// Prompts that answer from a script, as a user would, and record what was shown.
class ScriptedPrompts final : public IPrompts
{
public:
    ScriptedPrompts();
    ~ScriptedPrompts() override;

    struct Shown
    {
        QString text;
        int flags = 0;
        QString caption;
    };

    // Answers given in order; when none is left a box gets its default (Ok / No / Cancel).
    std::deque<int> answers;
    std::deque<QString> passwords; // an entry "\x01" means: cancel the password prompt
    std::deque<QString> folders;   // empty entry: cancel
    QList<Shown> shown;
    int passwordPrompts = 0;
    // What each password prompt was told: the file, its alias, and whether a password failed.
    struct PasswordAsk
    {
        QString fileName;
        QString alias;
        bool wrongBefore = false;
    };
    QList<PasswordAsk> passwordAsks;
    // What the user does in the initial category setup; unset: closes it without adding.
    std::function<bool(const std::function<bool(const QString &)> &exists,
                       const std::function<int(TCategory &)> &add)>
        initialSetup;
    int initialSetupOffers = 0;

    int ShowMessageBox(const QString &text, int flags, const QString &caption) override;
    bool AskPassword(const QString &fileName, const QString &alias, bool wrongBefore,
                     QString &password) override;
    bool BrowseForFolder(const QString &title, QString &folder) override;
    bool GetInitialCategories(const std::function<bool(const QString &)> &exists,
                              const std::function<int(TCategory &)> &add) override;
};

// An amount as the command line writes it ("12.34"); a test's own typo throws.
inline TMoney money(const char *text)
{
    TMoney read;
    if (!MoneyGrammar::ReadMoney(QString::fromLatin1(text), MoneyGrammar::TForm::Plain, read))
        throw std::invalid_argument(text);
    return read;
}

// An amount of a test's table of doubles, to the nearest ten-thousandth.
inline TMoney moneyOf(double amount)
{
    return TMoney::FromUnits(MoneyFromDouble(amount));
}

namespace QTest {
template <>
inline char *toString(const TMoney &amount)
{
    return qstrdup(MoneyText(amount.Units()).toLatin1().constData());
}
template <>
inline char *toString(const TMoneySum &sum)
{
    return qstrdup(MoneyText(sum).toLatin1().constData());
}
} // namespace QTest
