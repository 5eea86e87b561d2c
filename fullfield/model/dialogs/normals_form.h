#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTableWidget;
class TPortData;

// The editor of the record's normal-value table: a grid of up to 64 entries, loaded from and
// saved to a normal file.
class TfmNormals : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kColumns = 11;
    static constexpr int kCreatedRows = 65;
    static constexpr int kShownRows = 74;

    explicit TfmNormals(QWidget *Parent = nullptr);
    ~TfmNormals() override;

    void SetRecord(TPortData *Record) { m_record = Record; }
    // The grid from the record's table, and the caption with the file name.
    void ShowNormals();

    QString FileName;

    QLabel *lbHeader;
    QTableWidget *sgNormVals;
    QLabel *lbNoGaps;
    QLabel *lbSexAge;
    QPushButton *btnLoadNormals;
    QPushButton *btnSaveNormals;
    QPushButton *btnClose;

private slots:
    void btnLoadNormalsClick();
    void btnSaveNormalsClick();

private:
    void FormCreate();
    // The grid rows into the record's table; a Sex other than "M" or "F" is cleared in both.
    void TakeRows();

    TPortData *m_record = nullptr;
};

// Opens the normal editor for Record modally.
void ShowNormalEditor(TPortData &Record);
