#pragma once

#include "i18n/translator.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class TCategoryPickBox;
class TCategoryStore;

// "Delete Category": where the transactions and recurring transactions of a category go before
// the category is deleted.
class TfmReplaceDeletingCategory : public QDialog, public ITranslatable
{
    Q_OBJECT

public:
    // `addCategory` is the window's add action ("Add new..." in the drop-down); without it
    // "Add new..." adds nothing.
    TfmReplaceDeletingCategory(TCategoryStore &categories, int categoryId,
                               const std::function<int(int kind)> &addCategory = {},
                               QWidget *parent = nullptr);
    ~TfmReplaceDeletingCategory() override;

    // True when the user confirmed; newId is the chosen category (0 for "Unknown").
    static bool ReplaceDeletingCategory(TCategoryStore &categories, int categoryId, int &newId,
                                        const std::function<int(int kind)> &addCategory = {},
                                        QWidget *parent = nullptr);

    // The id chosen in the drop-down (0 for "Unknown").
    int ChosenId() const;

    void Translate(quint16 id, const QString &value) override;
    QString GetTranslateSectionName() const override;

    QLabel *laCategory = nullptr;
    TCategoryPickBox *cbCategory = nullptr;
    QPushButton *btReplace = nullptr;
    QPushButton *btCancel = nullptr;

private:
    void updateButtons();

    QLabel *laDeleting = nullptr;
    QLabel *laMoveTo = nullptr;
    int categoryid = 0;
    bool m_known = false;
};
