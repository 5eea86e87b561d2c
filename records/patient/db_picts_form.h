#pragma once

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDBGrid;
class TDM1;
class TImage;
class TNotifyDataLink;
class TSIROdata;

// "Images": the pictures of one patient in the picture table, with a preview, adding,
// replacing and deleting, and the full-size view.
class TfmDBPicts : public QDialog
{
    Q_OBJECT

public:
    explicit TfmDBPicts(TDM1 &Module, QWidget *Parent = nullptr);
    ~TfmDBPicts() override;

    // Shows the patient's pictures modally; nothing for a record without a patient number.
    void ShowPatientPictures(TSIROdata &Record);
    // The table on the patient's own pictures; ShowPatientPictures does it before showing.
    bool PreparePatient(TSIROdata &Record);
    // The table as it was before PreparePatient.
    void ReleaseTable();

    TDBGrid *dgPicts;
    QLabel *lbImage;
    TImage *imPatPict;
    QLineEdit *edDesc;
    QLineEdit *edPath;
    QComboBox *cbEye;
    QPushButton *btnAdd;
    QPushButton *btnReplace;
    QPushButton *btnDel;
    QPushButton *btnDlg;
    QPushButton *btnView;

public slots:
    void btnAddClick();
    void btnReplaceClick();
    void btnDelClick();
    void btnDlgClick();
    void btnViewClick();
    // The current row into the fields, and its preview.
    void ShowCurrent();
    // True when the file of edPath loaded.
    bool PreviewPicture();

protected:
    void keyPressEvent(QKeyEvent *Event) override;

private:
    bool StoreFile();
    QString EyeCode() const;
    void ArrangeColumns();

    TDM1 &m_module;
    TSIROdata *m_record = nullptr;
    std::unique_ptr<TNotifyDataLink> m_link;
    bool m_prepared = false;
    bool m_wasFiltered = false;
};
