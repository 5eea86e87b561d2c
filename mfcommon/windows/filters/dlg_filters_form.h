#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class TFilterBatch;
class TFilters;

namespace mfwindows {

// "Filter batch setup": creates, edits and deletes the filter batches of filters.ini that the
// multifocal programs run over recorded bio signals.
class TfmDlgFilters : public QDialog
{
    Q_OBJECT

public:
    // FileName empty: filters.ini of the base folder.
    explicit TfmDlgFilters(QWidget *Parent = nullptr, const QString &FileName = QString());
    ~TfmDlgFilters() override;

    void SelectBatch(const QString &Name);
    void cbBatchesChange();
    void cbSingleOutputClick();
    void btnAddPreClick();
    void btnRemovePreClick();
    void btnAddPostClick();
    void btnRemovePostClick();
    void btnSaveClick();
    void btnCreateBatchClick();
    void btnDelBatchClick();

    const TFilterBatch &Batch() const { return *FBatch; }

    QComboBox *cbBatches;
    QPushButton *btnCreateBatch;
    QPushButton *btnDelBatch;
    QLineEdit *edNewName;
    QCheckBox *cbSingleOutput;
    QGroupBox *gbPre;
    QListWidget *lbPre;
    QComboBox *cbF11pre;
    QPushButton *btnAddPre;
    QPushButton *btnRemovePre;
    QGroupBox *gbOutput;
    QComboBox *cbResMeth;
    QListWidget *lbPost;
    QComboBox *cbF11post;
    QPushButton *btnAddPost;
    QPushButton *btnRemovePost;
    QPushButton *btnDone;
    QPushButton *btnSave;

private:
    void FormCreate(const QString &FileName);
    void FillBatchNames();

    std::unique_ptr<TFilters> FFilters;
    std::unique_ptr<TFilterBatch> FBatch;
};

} // namespace mfwindows
