#pragma once

#include "perimetry/record/scan_raw_data.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace perimetry {

class TScanData;

// "Measure": the acquisition window of the perimetry program as the analysis window sees it. It
// runs modally and ends with 10 (cycles accepted), 2 (none accepted) or 9 (a cycle to preview);
// its raw-data block is what the analysis window takes over.
class TfmMeasure : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kAccepted = 10;
    static constexpr int kNothing = 2;
    static constexpr int kPreview = 9;

    explicit TfmMeasure(QWidget *Parent = nullptr);
    ~TfmMeasure() override;

    TScanRawData &GetRawData() { return FRawData; }
    // Takes over the stimulus settings of a stored examination before a recording.
    void ApplyExamSettings(const TScanData &Record);
    // The modal result.
    int ShowModal();

    QLabel *lbInfo;
    QPushButton *btnClose;

private:
    TScanRawData FRawData;
};

} // namespace perimetry
