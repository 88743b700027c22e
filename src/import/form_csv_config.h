#pragma once

#include "i18n/translator.h"
#include "import/utils_csv.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class TSettingsStore;

// "Define CSV Structure": the user picks the field separator and which column holds what; the
// columns are preselected by their header names, or as the user mapped them the last time a file
// with the same header came (kept in `Settings` when the user proceeds).
class TfmCSVConfig : public QDialog, public ITranslatable
{
    Q_OBJECT
public:
    // Shows the dialog for `fileName`. `complete` is false unless the file exists, its table
    // opened and the user chose "Proceed"; then the result holds the opened table.
    static TCSVConfig GetCSVConfig(const QString &fileName, TSettingsStore *settings = nullptr);

    explicit TfmCSVConfig(const QString &fileName, QWidget *parent = nullptr,
                          TSettingsStore *settings = nullptr);
    ~TfmCSVConfig() override;

    // Opens the file with the selected separator and rebuilds the grid and every column selector.
    // False (after an error box) when the file cannot be opened.
    bool PrepareView();
    // The mapping as selected now, with the table handed over when the user confirmed.
    TCSVConfig Result() const { return m_result; }
    QChar GetFieldSeparator() const;

    void Translate(quint16 id, const QString &value) override;
    QString GetTranslateSectionName() const override;

    QString CSVFileName;
    std::shared_ptr<TCSVTable> CSVDataset;
    TSettingsStore *Settings = nullptr;
    // True when the selectors show a remembered mapping.
    bool LayoutRemembered = false;

    QComboBox *cbFieldSeparator = nullptr;
    QComboBox *cbDate = nullptr;
    QComboBox *cbAccountNumber = nullptr;
    QComboBox *cbCheckNumber = nullptr;
    QCheckBox *ckTwoAmounts = nullptr;
    QLabel *laAmountIn = nullptr;
    QComboBox *cbAmountIn = nullptr;
    QLabel *laAmountOut = nullptr;
    QComboBox *cbAmountOut = nullptr;
    QComboBox *cbDescription1 = nullptr;
    QComboBox *cbDescription2 = nullptr;
    QComboBox *cbReference = nullptr;
    QLabel *laCategory = nullptr;
    QComboBox *cbCategory = nullptr;
    QComboBox *cbFlag = nullptr;
    QComboBox *cbType = nullptr;
    QTableView *grCSV = nullptr;
    QPushButton *btProceed = nullptr;
    QPushButton *btCancel = nullptr;

private:
    QList<QComboBox *> columnSelectors() const;
    void colourSelector(QComboBox *box);
    void ckTwoAmountsClick();
    void btProceedClick();
    void selectColumns(const TCSVConfig &config);
    bool openTable();

    TCSVTableModel *m_model = nullptr;
    TCSVConfig m_result;
    QLabel *m_laDate = nullptr;
    QLabel *m_laAccountNumber = nullptr;
    QLabel *m_laCheckNumber = nullptr;
    QLabel *m_laDescription = nullptr;
    QLabel *m_laReference = nullptr;
    QLabel *m_laFieldSeparator = nullptr;
    QLabel *m_laFlag = nullptr;
    QLabel *m_laRecordType = nullptr;
    QString m_amountText;   // the amount label while one column holds the amount
    QString m_creditInText; // the amount label while credit and debit have columns of their own
    QString m_doNotUseText; // the first entry of every column selector
    QString m_layoutKey;    // the file's layout, from the table as first opened
    bool m_firstView = true;
};
