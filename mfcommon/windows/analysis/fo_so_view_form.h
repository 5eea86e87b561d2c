#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

class QComboBox;
class QPushButton;
class TCombView;
class TGraph2D;
class TScanDialogRecord;

namespace mfwindows {

// "Combined View": the curve of one segment of the current channel for two response types side
// by side. The dialog reads a copy of the caller's recording, so the caller's record, its
// processing and its selected response type stay as they are. It works on the multifocal and
// the perimetry record alike.
class TfmFOSOView : public QDialog
{
    Q_OBJECT

public:
    explicit TfmFOSOView(QWidget *Parent = nullptr);
    ~TfmFOSOView() override;

    // Names: the response types; Index: the type both lists start with. The modal result.
    int Execute(const QStringList &Names, const TScanDialogRecord &Record, int Index, int Channel);
    void ShowSegment(int Segment);
    void cvPlotsCombClick(int Segment);
    void cbG1Change(QObject *Sender);

    QComboBox *cbG1;
    QComboBox *cbG2;
    TGraph2D *gr1;
    TGraph2D *gr2;
    TCombView *cvPlots;
    QPushButton *BitBtn1;

private:
    std::unique_ptr<TScanDialogRecord> FData;
    int FChannel = 1;
};

} // namespace mfwindows
