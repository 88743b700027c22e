#pragma once

#include "app/import_review.h"
#include "i18n/translator.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolButton;
class Tdm;

// The lines of the statement under review, one row each, with their check box.
class TImportRowsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        ColAccount,
        ColDate,
        ColCategory,
        ColIn,
        ColOut,
        ColNotes,
        ColRemark,
        ColumnCount
    };

    TImportRowsModel(TImportReview &review, Tdm &dm, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void Reset();
    void RowsChanged();
    QStringList Titles;

private:
    TImportReview &m_review;
    Tdm &m_dm;
};

// "Import Transactions": a statement file read into rows the user reviews, categorises and
// unchecks before "Proceed" stores the checked ones.
class TfmImportTransactions : public QDialog, public ITranslatable
{
    Q_OBJECT

public:
    // Edits a row's transaction in the transaction dialog; true when confirmed.
    using TEditTransaction = std::function<bool(TTransaction &)>;
    // Adds a category of the kind (1 expense, 2 income); its id, or 0.
    using TAddCategory = std::function<int(int kind)>;

    TfmImportTransactions(Tdm &dm, QWidget *parent = nullptr);
    ~TfmImportTransactions() override;

    // Runs the review; the tid of the last transaction stored, or 0.
    static int ShowForImport(Tdm &dm, const TEditTransaction &edit, const TAddCategory &addCategory,
                             QWidget *parent = nullptr);

    void Translate(quint16 id, const QString &value) override;
    QString GetTranslateSectionName() const override
    {
        return QStringLiteral("TfmImportTransactions");
    }

    // Reads the file into rows; a file that cannot be read says why.
    bool ShowFile(const QString &fileName);
    // The category of the selected row (from the popup menu).
    void ChooseCategory(int catid);
    // Stores the checked rows; the tids.
    QList<int> Proceed();
    TImportReview &Review() { return m_review; }
    // Reading of CSV mappings; the mapping dialog unless replaced (tests).
    TCSVConfigProvider CsvConfig;
    TEditTransaction EditTransaction;
    TAddCategory AddCategory;

    QLineEdit *edFileName = nullptr;
    QToolButton *btBrowse = nullptr;
    QPushButton *btReadFile = nullptr;
    QLabel *laTip = nullptr;
    QTabWidget *pcImport = nullptr;
    QTableView *lvImport = nullptr;
    QPlainTextEdit *meFileSource = nullptr;
    QCheckBox *ckSelectAll = nullptr;
    QCheckBox *ckLearn = nullptr;
    QLabel *laQIFDateFormat = nullptr;
    QComboBox *cbQIFDateFormat = nullptr;
    QPushButton *btRules = nullptr;
    QPushButton *btProceed = nullptr;
    QPushButton *btCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void browse();
    void showCategoryMenu(const QPoint &pos);
    void editRow(const QModelIndex &index);
    int selectedRow() const;

    Tdm &m_dm;
    TImportReview m_review;
    std::unique_ptr<TImportRowsModel> m_model;
    bool m_activated = false;
    QString m_textFileTitle = QStringLiteral("Select a file to import");
    QString m_textAddCategory = QStringLiteral("Add New Category");
    QString m_textCannotRead;
};
