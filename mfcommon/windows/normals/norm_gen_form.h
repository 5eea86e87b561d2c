#pragma once

#include "mfcommon/windows/normals/norm_gen.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDM1;
class TScanData;

namespace mfwindows {

class TNormDB;

// "NGen": fills the normals database from the stored examinations of the program's check type.
// It walks every patient and examination, collects the 20 analysis kinds per segment of every
// recorded channel 1..4 in the left-eye orientation, and adds mean, minimum, maximum and
// deviation per segment as rows for "OS" and, mirrored, for "OD". The rows of one run are
// written all or none.
class TfmDlgNormGen : public QDialog
{
    Q_OBJECT

public:
    explicit TfmDlgNormGen(TDM1 &DM1, QWidget *Parent = nullptr);
    ~TfmDlgNormGen() override;

    // One whole run; a table error is shown, and no row of the run stays.
    void Generate();
    bool Running() const { return FRunning; }
    TNormDB &NormDB() { return *FNormDB; }

    QLabel *lbPat;
    QLabel *lbExam;
    QPlainTextEdit *Memo1;
    QLabel *lbFKey;
    QLineEdit *edFKey;
    QCheckBox *cbMinMaxSDEV;
    QLabel *lbAge;
    QLineEdit *edAgeFr;
    QLineEdit *edAgeTo;
    QPushButton *Button1;
    QPushButton *Button2;

protected:
    void closeEvent(QCloseEvent *Event) override;
    void reject() override;

private slots:
    void Button1Click();
    void Button2Click();

private:
    // The stimulation of the first analysed channel, which every row carries.
    struct TRunStim
    {
        uint32_t ModeCode = 0;
        int Device = 0;
        float ViewAngle = 0;
        float Distortion = 0;
    };

    void BuildLayout();
    void CollectExaminations(std::vector<TNormGenRecord> &Records);
    void CollectExamination(std::vector<TNormGenRecord> &Records, int AgeHigh);
    void CollectChannel(std::vector<TNormGenRecord> &Records, int Channel);
    // Raises Exception on a table error, after the rows of the run are rolled back.
    void ComputeAndStore(const std::vector<TNormGenRecord> &Records);
    void WriteNormalRows(int Kind, const QString &Eye, int RecordCount);
    void AddLogLine(const QString &Text);
    void AddLine(const QString &Text);
    void SetRunning(bool Running);

    TDM1 &FDM1;
    std::unique_ptr<TScanData> FWork;
    std::unique_ptr<TNormDB> FNormDB;
    TNormGenStats FLeft;  // the left-eye vectors; kept between runs
    TNormGenStats FRight; // mirrored for the right eye
    int32_t FSegCount = -1;
    int32_t FCenterSeg = 1;
    int FResIdx = 4;
    int32_t FAgeFrom = 0;
    int32_t FAgeTo = 0;
    int FLogCounter = 0;
    TRunStim FStim;
    bool FRunning = false;
};

} // namespace mfwindows
