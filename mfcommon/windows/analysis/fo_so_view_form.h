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
    // For a record without its takes (a stored check): no other response type can be made, so
    // both plots show the record's own curves of the type Name, and the caption says why.
    int ExecuteStored(const QString &Name, TScanDialogRecord &Record, int Channel);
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
    int Show(const QStringList &Names, const TScanDialogRecord &Record, int Index, int Channel);

    std::unique_ptr<TScanDialogRecord> FData;
    // The caller's record when its curves are shown as they are; then FData is empty.
    TScanDialogRecord *FStored = nullptr;
    int FChannel = 1;
};

} // namespace mfwindows
