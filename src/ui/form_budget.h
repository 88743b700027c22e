#pragma once

#include "i18n/translator.h"

#include <QDialog>

#include <functional>

class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class Tdm;

// The Budget window: every category with the budget of the month chosen (edited in place, that
// month alone), what happened in it and the year's total of budgets; "Copy last month" gives
// the month the budgets of the month before. Each change is one command run through
// `runCommand`, which shows its error.
class TfmBudget : public QDialog, public ITranslatable
{
    Q_OBJECT

public:
    enum Column
    {
        colType,
        colCategory,
        colGroup,
        colBudget,
        colActual,
        colYear,
        colCount
    };

    TfmBudget(Tdm &dm, const QDate &month, std::function<void(std::function<void()>)> runCommand,
              QWidget *parent = nullptr);
    ~TfmBudget() override;

    // Shows the window modally; true when a budget was changed.
    static bool ShowBudget(Tdm &dm, const QDate &month,
                           std::function<void(std::function<void()>)> runCommand,
                           QWidget *parent = nullptr);

    // The rows anew from the file for the month shown.
    void Refill();
    bool Changed() const { return m_changed; }

    void Translate(quint16 id, const QString &value) override;
    QString GetTranslateSectionName() const override;

    QDateEdit *edMonth = nullptr;
    QTableWidget *grBudget = nullptr;
    QPushButton *btCopyLastMonth = nullptr;
    QPushButton *btExport = nullptr;
    QPushButton *btClose = nullptr;

private:
    void budgetEdited(QTableWidgetItem *item);
    void exportCsv();
    int month() const;

    Tdm &m_dm;
    std::function<void(std::function<void()>)> m_runCommand;
    QLabel *laMonth = nullptr;
    bool m_filling = false;
    bool m_changed = false;
};
