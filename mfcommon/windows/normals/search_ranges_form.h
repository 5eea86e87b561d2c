#pragma once

#include "common/plot/graph2d_types.h"
#include "mfcommon/core/record/scan_dialog_record.h"

#include <QDialog>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class TGraph2D;

namespace mfwindows {

// What the search-range dialog works on, handed over by the window that opens it: the record
// whose windows are edited, the two curve plots that show them as tags, whether the N2 window
// is analysed, and the routine that recomputes and redraws the record's results.
struct TSearchRangeLinks
{
    TScanDialogRecord *Data = nullptr;
    TGraph2D *Plots = nullptr;
    TGraph2D *Grps = nullptr;
    bool N2Analysis = false;
    std::function<void()> RefreshResults;
};

// A search bound in seconds is taken from 0 up to just below 400 ms: the float is compared with
// 0.4 in double, and 0.4 as a float lies above that.
[[nodiscard]] bool RangeTimeAccepted(float Seconds);
// The sample index of a bound's tag on a curve of CurveLength samples over CTime seconds (halves
// to even); none when the bound lies outside 0..CTime.
[[nodiscard]] std::optional<int> RangeTagIndex(float Seconds, float CTime, int CurveLength);

// "Presets, Auto-marker Limits": edits the time windows in which the automatic markers look for
// N1, P1 and N2 on the sum curve and the tolerance around them for the segment curves. Every
// accepted edit is applied to the record at once and drawn as tags on both curve plots; closing
// puts back the ranges the dialog was opened with, or the confirmed ones after OK.
class TfmSearchRanges : public QDialog
{
    Q_OBJECT

public:
    explicit TfmSearchRanges(const TSearchRangeLinks &Links, QWidget *Parent = nullptr);
    ~TfmSearchRanges() override;

    // Prepares the dialog for the record and shows it modally: 1 confirmed, 2 cancelled.
    int Execute();

    void ShowRanges();
    bool ParseRangeTime(float &Target, QLineEdit *Edit, const QString &Name, bool Message);
    bool ReadRanges();
    void ShowRangeTags(TGraph2D &Plot, const TScanSearchRanges &Ranges, bool Show);
    // An edit lost the focus: accepted values go to the record and the plots.
    void LatChange();

    const TScanSearchRanges &InitialRanges() const { return FInitial; }
    const TScanSearchRanges &WorkingRanges() const { return FWorking; }

    QGroupBox *gbSum;
    QLabel *Label2;
    QLabel *lbStartA;
    QLineEdit *edStartA;
    QLabel *lbEndA;
    QLineEdit *edEndA;
    QLabel *Label7;
    QLabel *lbStartB;
    QLineEdit *edStartB;
    QLabel *lbEndB;
    QLineEdit *edEndB;
    QWidget *paCSets;
    QLabel *Label1;
    QLabel *lbStartC;
    QLineEdit *edStartC;
    QLabel *lbEndC;
    QLineEdit *edEndC;
    QPlainTextEdit *Memo1;
    QGroupBox *gbSingle;
    QLabel *lbDelta;
    QLabel *lbBeforeAfter;
    QLineEdit *edDelta;
    QPlainTextEdit *Memo2;
    QGroupBox *GroupBox1;
    QGroupBox *rgNormalizedPreset;
    std::array<QRadioButton *, 3> rbNormalizedPreset{};
    QPushButton *btnOk;
    QPushButton *btnCancel;

public slots:
    void done(int Result) override;
    void reject() override;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private slots:
    void btnOkClick();
    void rgNormalizedPresetClick(int Index);

private:
    void FormCreate();
    void BuildLayout();
    void FormShow();
    void FormClose();
    std::array<QLineEdit *, 7> Edits() const;

    TSearchRangeLinks FLinks;
    TScanSearchRanges FInitial;
    TScanSearchRanges FWorking;
    std::array<TGridStyle, 2> FSavedGridStyles{gsLines, gsLines};
    QButtonGroup *FPresetButtons = nullptr;
    bool FShown = false;
    bool FClosed = false;
    bool FReading = false;
    // An error box was shown and no edit has changed since: OK does not show it a second time.
    bool FErrorShown = false;
};

} // namespace mfwindows
