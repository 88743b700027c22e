// Peak memory of reading a statement, against the file's size: each generated statement is read
// in a child process of its own, as the command line reads it (the file's text, the reader, the
// delivered lines kept until the end), and the child's peak resident size is reported less the
// peak of a child that reads an empty statement.
//
//   bench_statement_memory [COUNT]        every format, COUNT transactions (default 200 000)
//   bench_statement_memory --read FILE    one reading (what the children run)
#include "statement_generator.h"

#include "import/import_parser.h"
#include "import/statement_format.h"
#include "import/statement_text.h"
#include "import/utils_csv.h"

#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

namespace {

int readOne(const QString &fileName)
{
    std::vector<std::unique_ptr<TParsedTransaction>> delivered;
    const auto item = [&](std::unique_ptr<TParsedTransaction> t) {
        delivered.push_back(std::move(t));
    };
    const QString extension = QFileInfo(fileName).suffix().toUpper();
    try {
        QString text = ReadStatementText(fileName);
        const StatementFormat format = DetectStatementFormat(extension, text);
        if (format == StatementFormat::CSV) {
            text.clear();
            const TCSVConfigProvider provider = [](const QString &path) {
                std::shared_ptr<TCSVTable> table = OpenCSVTable(path);
                TCSVConfig config = PreselectCSVColumns(*table);
                config.CSVDataset = table;
                config.complete = true;
                return config;
            };
            ImportCSVFile(
                fileName, QStringLiteral("CSV"), 0, provider, [] {}, item, TLoadCallback());
        } else {
            ParseStatementText(
                text, fileName, extension, QString(), QStringLiteral("m/d/y"), [] {}, item,
                TLoadCallback());
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("%zu\n", delivered.size());
    return 0;
}

// The peak resident size of a child that reads `fileName`, in kilobytes; -1 on failure.
long childPeak(const char *self, const QString &fileName)
{
    const QByteArray file = fileName.toLocal8Bit();
    const pid_t pid = fork();
    if (pid == 0) {
        const int devnull = ::open("/dev/null", 1);
        if (devnull >= 0)
            dup2(devnull, 1);
        execl(self, self, "--read", file.constData(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    QLocale::setDefault(QLocale::c());
    if (argc == 3 && QByteArray(argv[1]) == "--read")
        return readOne(QString::fromLocal8Bit(argv[2]));
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 200000;
    std::printf("%-6s %10s %10s %10s %8s\n", "format", "file MB", "peak MB", "reading MB",
                "x file");
    for (const char *extension : {"ofx", "qif", "csv", "xml", "sta"}) {
        const QString ext = QString::fromLatin1(extension);
        const QString empty = CachedStatementFile(ext, 0);
        const QString file = CachedStatementFile(ext, count);
        const long base = childPeak(argv[0], empty);
        const long peak = childPeak(argv[0], file);
        const double size = double(QFileInfo(file).size()) / 1024.0;
        if (base < 0 || peak < 0) {
            std::printf("%-6s reading failed\n", extension);
            continue;
        }
        std::printf("%-6s %10.1f %10.1f %10.1f %8.2f\n", extension, size / 1024.0,
                    double(peak) / 1024.0, double(peak - base) / 1024.0,
                    double(peak - base) / size);
    }
    return 0;
}
