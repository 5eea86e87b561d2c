#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TCheckPrint;

// "CSV settings": the separators and the decimal sign of the CSV export, and the options of
// the extended version, edited on a printout object. Each character reaches the object (and
// the system configuration) as soon as its edit is left.
class TfmCSVOpt : public QDialog
{
    Q_OBJECT

public:
    explicit TfmCSVOpt(QWidget *parent = nullptr);
    ~TfmCSVOpt() override;

    TCheckPrint *CheckPrint = nullptr; // not owned; set before the dialog is shown

    QGroupBox *gbSpecialChars;
    QLineEdit *edCSVSep;
    QLineEdit *edDecSep;
    QLineEdit *edIFSep;
    QLineEdit *edTextRepl;
    QPushButton *btnPreset;
    QGroupBox *gbExtCSV;
    QCheckBox *cbExtResults;
    QCheckBox *cbExtMarkers;
    QCheckBox *cbExtTraces;
    QCheckBox *cbFiltered;
    QPushButton *btnClose;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void edCSVSepExit();
    void edDecSepExit();
    void edIFSepExit();
    void edTextReplExit();
    void btnPresetClick();
    void btnCloseClick();

private:
    void FormShow();
};
