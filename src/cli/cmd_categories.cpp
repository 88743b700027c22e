// penricot-cli categories FILE [--defaults] [--password-stdin]: the categories as JSON; with
// --defaults the default category set is first added to a budget file that has none, in the
// user's interface language.
// penricot-cli category add FILE --name NAME --kind expense|income [--group GROUP]
// [--color COLOR] [--password-stdin]: adds one category, checked as the category editor checks
// it, and prints it as JSON.

#include "cli/cli_command.h"
#include "data/data_module.h"
#include "i18n/language_menu.h"
#include "ledger/category_colors.h"
#include "ledger/category_store.h"
#include "ledger/default_categories.h"
#include "shell/settings_store.h"
#include "shell/utils.h"

#include <QCollator>
#include <QColor>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// Serves categories, which lists the file's categories and can first fill an empty file with the
// default set, and category, whose only subcommand add creates one category. Both open the file
// with Cli::openBudgetFile, load the categories and print through categoryJson, so a listed and an
// added category look alike. usage and failure keep the exit codes apart: 2 for wrong usage, 1 for
// a refusal after the arguments were accepted. add checks every option before the file is opened,
// so bad usage never touches the file.
const char CategoriesUsage[] =
    "usage: penricot-cli categories FILE [--defaults] [--password-stdin]\n";
const char CategoryUsage[] =
    "usage: penricot-cli category add FILE --name NAME --kind expense|income [--group GROUP] "
    "[--color COLOR] [--password-stdin]\n";

// Upper limit for the name after trimRight and the group after trimmed(), counted in QString
// units, so a character outside the Basic Multilingual Plane counts as two.
constexpr int NameSize = 31;

// Exit code 2 marks wrong usage; the reason line is written first only when why is not empty, then
// the usage text.
int usage(QTextStream &err, const char *text, const QString &why = QString())
{
    if (!why.isEmpty())
        err << "penricot-cli: " << why << '\n';
    err << text;
    err.flush();
    return 2;
}

// Exit code 1, for a refusal after the arguments were accepted; no usage text is printed.
int failure(QTextStream &err, const QString &why)
{
    err << "penricot-cli: " << why << '\n';
    err.flush();
    return 1;
}

// Every category type other than the income type is shown as expense, and a back colour equal to
// clWindow, which add uses when --color is absent, is shown as null.
QJsonObject categoryJson(const TCategory &c)
{
    return QJsonObject{
        {QStringLiteral("catid"), c.FId},
        {QStringLiteral("name"), c.FName},
        {QStringLiteral("kind"), c.FCategoryType == ctIncomeCategory ? QStringLiteral("income")
                                                                     : QStringLiteral("expense")},
        {QStringLiteral("group"), c.FGroupName},
        {QStringLiteral("color"), c.FBackColor == CategoryColors::clWindow
                                      ? QJsonValue()
                                      : QJsonValue(CategoryColors::ColorToString(c.FBackColor))},
    };
}

QJsonArray listJson(const TCategoryStore &categories)
{
    QJsonArray list;
    for (const TCategory *c : categories.Categories())
        list.append(categoryJson(*c));
    return list;
}

// The language the program would show: the user's choice in the settings.
void chooseLanguage()
{
    SetTranslatorAppName(GetProductName());
    const TSettingsStore settings(GetSettingsFileName());
    ChooseInterfaceLanguage(Translator(), settings, TBudgetFileStore::DataFolder());
}

int runCategories(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QStringList args = arguments;
    const bool passwordFromStdin = Cli::takeFlag(args, QStringLiteral("--password-stdin"));
    const bool defaults = Cli::takeFlag(args, QStringLiteral("--defaults"));
    if (args.size() != 1 || args.first().startsWith(QLatin1String("--")))
        return usage(err, CategoriesUsage);
    Tdm dm;
    if (!Cli::openBudgetFile(dm, args.first(), passwordFromStdin, err))
        return 1;
    TCategoryStore &categories = dm.Categories();
    categories.LoadCategories();
    // --defaults is refused with exit 1 when any category exists, before the language is chosen or
    // anything is added.
    if (defaults) {
        if (!categories.Categories().isEmpty())
            return failure(err, QStringLiteral("the budget file already has categories; the "
                                               "default set is added only to a file without any"));
        // The language is chosen before CurrentLanguageTexts is read, so the default set comes in
        // the user's interface language.
        chooseLanguage();
        DefaultCategories::AddMissing(categories, DefaultCategories::CurrentLanguageTexts());
    }
    Cli::printJson(out, listJson(categories));
    return 0;
}

// Trailing spaces and control characters go, as in the category editor.
QString trimRight(const QString &text)
{
    // Walks back over every character whose code is at most that of a space, which covers the
    // space and the control characters below it, while leading ones stay; for Food followed by a
    // space and a tab, end stops after the d and the result is Food.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).unicode() <= ' ')
        --end;
    return text.left(end);
}

// The stored colour forms, or "#RRGGBB".
bool colorOf(const QString &text, int &color)
{
    if (text.startsWith(QLatin1Char('#'))) {
        const QColor c = QColor::fromString(text);
        // Only the full seven-character form is taken: shorter or longer forms that
        // QColor::fromString also reads, such as #RGB, are refused by the length check.
        if (!c.isValid() || text.size() != 7)
            return false;
        // Packs red in the low byte and blue in the high one, the $00BBGGRR order: #FF8000 gives
        // 0x0080FF.
        color = c.red() | c.green() << 8 | c.blue() << 16;
        return true;
    }
    return CategoryColors::StringToColor(text, color);
}

// The name is trimmed only on the right, the group on both sides, and kind is matched in any
// letter case. Checks run in a fixed order: presence of name and kind, kind, empty name, lengths,
// colour, and only then is the file opened.
int runCategoryAdd(QStringList args, QTextStream &out, QTextStream &err)
{
    bool ok = true;
    const bool passwordFromStdin = Cli::takeFlag(args, QStringLiteral("--password-stdin"));
    const QString nameText = Cli::takeOption(args, QStringLiteral("--name"), ok);
    const QString kindText = Cli::takeOption(args, QStringLiteral("--kind"), ok);
    const QString group = Cli::takeOption(args, QStringLiteral("--group"), ok).trimmed();
    const QString colorText = Cli::takeOption(args, QStringLiteral("--color"), ok);
    if (!ok || args.size() != 1 || args.first().startsWith(QLatin1String("--")) ||
        nameText.isNull() || kindText.isNull())
        return usage(err, CategoryUsage);
    const QString kind = kindText.toLower();
    if (kind != QLatin1String("expense") && kind != QLatin1String("income"))
        return usage(err, CategoryUsage, QStringLiteral("--kind is expense or income"));
    const QString name = trimRight(nameText);
    if (name.isEmpty())
        return usage(err, CategoryUsage, QStringLiteral("Category name should not be empty."));
    if (name.size() > NameSize || group.size() > NameSize)
        return usage(err, CategoryUsage,
                     QStringLiteral("names and groups are at most %1 characters").arg(NameSize));
    int color = CategoryColors::clWindow;
    if (!colorText.isNull() && !colorOf(colorText, color))
        return usage(err, CategoryUsage,
                     QStringLiteral("cannot read the colour \"%1\" (a name such as clRed, "
                                    "$00BBGGRR or #RRGGBB)")
                         .arg(colorText));

    Tdm dm;
    if (!Cli::openBudgetFile(dm, args.first(), passwordFromStdin, err))
        return 1;
    TCategoryStore &categories = dm.Categories();
    categories.LoadCategories();
    // Duplicates are found with a case-insensitive collator against the stored names, so a name
    // differing only in letter case from an existing one is refused with exit 1.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (const TCategory *c : categories.Categories())
        if (collator.compare(name, c->FName) == 0)
            return failure(err, QStringLiteral("Category \"%1\" already exists.").arg(name));
    TCategory c;
    c.FName = name;
    c.FCategoryType = kind == QLatin1String("income") ? ctIncomeCategory : ctExpenseCategory;
    c.FGroupName = group;
    // The text colour is always clWindowText; only the back colour comes from --color.
    c.FColor = CategoryColors::clWindowText;
    c.FBackColor = color;
    categories.AddCategory(c, true);
    // The category is read back by the id in c.FId after AddCategory; when that lookup finds
    // nothing, the local copy is printed instead.
    const TCategory *stored = categories.GetCategoryById(0, c.FId);
    Cli::printJson(out, categoryJson(stored ? *stored : c));
    return 0;
}

// takeFirst removes the subcommand word; an empty list or any word other than add is a usage
// error, and the isEmpty check comes first so takeFirst is never called on an empty list.
int runCategory(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QStringList args = arguments;
    if (args.isEmpty() || args.takeFirst() != QLatin1String("add"))
        return usage(err, CategoryUsage);
    return runCategoryAdd(args, out, err);
}

const TCliCommandRegistrar categoriesRegistrar(TCliCommand{
    QStringLiteral("categories"),
    QStringLiteral("categories FILE [--defaults] [--password-stdin]"),
    runCategories,
});

const TCliCommandRegistrar categoryRegistrar(TCliCommand{
    QStringLiteral("category"),
    QStringLiteral("category add FILE --name NAME --kind expense|income [--group GROUP] "
                   "[--color COLOR] [--password-stdin]"),
    runCategory,
});

} // namespace
