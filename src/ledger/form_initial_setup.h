#pragma once

#include "i18n/section_texts.h"
#include "i18n/translator.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QPushButton;
class QTreeWidget;
class TCategory;

// "Initial Setup for Categories": the default category set, each entry the budget file does
// not have yet offered checked.
class TfmInitialSetup : public QDialog, public ITranslatable
{
    Q_OBJECT

public:
    using TCheckCategoryProc = std::function<bool(const QString &name)>;
    using TAddCategoryProc = std::function<int(TCategory &category)>;

    explicit TfmInitialSetup(const TCheckCategoryProc &exists, QWidget *parent = nullptr);
    ~TfmInitialSetup() override;

    // Offers the entries `exists` does not find; "All default categories are already added"
    // when there are none. True when at least one category was added through `add`. Errors
    // of `add` are thrown.
    static bool GetInitialCategories(const TCheckCategoryProc &exists, const TAddCategoryProc &add,
                                     QWidget *parent = nullptr);

    // Adds the checked rows in list order, letting pending window messages run after each; the
    // number added.
    int AddSelected(const TAddCategoryProc &add);

    void Translate(quint16 id, const QString &text) override;
    QString GetTranslateSectionName() const override;

    QTreeWidget *lvCategories = nullptr;
    QCheckBox *ckSelectAll = nullptr;
    QPushButton *btAddSelected = nullptr;
    QPushButton *btClose = nullptr;

private:
    void fill(const TCheckCategoryProc &exists);

    TSectionTexts m_texts;
    QString m_allAdded;
};
