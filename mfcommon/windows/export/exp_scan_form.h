#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace mfwindows {

class TScanExportRecord;

// "Export to CSV": one CSV file per checked channel and data source of the examination in the
// analysis window, with the significant digits of the values as the program ini keeps them.
class TfmExpScan : public QDialog
{
    Q_OBJECT

public:
    explicit TfmExpScan(QWidget *Parent = nullptr);
    ~TfmExpScan() override;

    // Shows the dialog for the record; nothing without one, an error box for an empty one.
    void Execute(TScanExportRecord *Record);
    // One file: false when it could not be created (logged and shown; the next may follow).
    // Raises EInOutError when a line does not reach the file.
    bool RunExport(const QString &FileName, int ChannelIndex, int SourceIndex);
    QChar Separator() const { return FSeparator; }

    QLabel *lbChannels;
    QListWidget *clbChannels;
    QLabel *lbSources;
    QListWidget *clbSources;
    QLabel *lbDigits;
    QComboBox *cbDigits;
    QPushButton *btnExport;
    QPushButton *btnExit;
    QLabel *lbProgress;
    QProgressBar *pbProgress;
    QLabel *lbStatus;
    QPlainTextEdit *mmLog;

protected:
    void keyPressEvent(QKeyEvent *Event) override;

private slots:
    void btnExportClick();
    void cbDigitsChange(int Index);
    void MarkCheck(QListWidgetItem *Item);

private:
    void BuildLayout();
    void SetStatus(const QString &Text);

    TScanExportRecord *FRecord = nullptr;
    QChar FSeparator = QLatin1Char(',');
    QChar FDecimalSign = QLatin1Char('.');
};

} // namespace mfwindows
