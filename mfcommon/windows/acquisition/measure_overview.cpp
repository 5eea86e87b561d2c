// What the acquisition window re-derives from the current stimulation mode, and the
// resolution and curve-length choices that feed it.
#include "mfcommon/windows/acquisition/measure_form.h"

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "mfcommon/core/hardware/art_eye.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/core/record/scan_raw_data.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/windows/acquisition/core/mode_overview.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"
#include "platform/ui/message_dialogs.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

namespace mfwindows {

namespace {
// The same page index that btnDefaultClick uses for the test ERG settings and the poll selects to
// show a test ERG result.
constexpr int kTestErgPage = 4;
} // namespace

// Hands ModeGen's current mode to the recording first, because the rates, lengths and texts below
// are read back from FRawData. It runs after each mode or resolution change and may call itself
// once more through ResGrpClick.
void TfmMeasure::ApplyModeSettings()
{
    TMfMode mode;
    ModeGen().GetCurrentMode(mode);
    FRawData->SetModeRecord(mode);
    lbPowerlinefreq->setText(FormatFloat(QStringLiteral("0.#"), double(FRawData->GetPowerFreq())));

    const TResolutionChoice choice = ResolutionChoice(mode, FStimRecord.DevFlags, ResButtons->checkedId());
    for (int i = 0; i < kResolutionItems; ++i)
        ResButtons->button(i)->setEnabled(choice.Enabled[size_t(i)]);
    // The selected resolution is not offered for this mode, so another button is checked; the
    // recording learns of it through ResGrpClick below.
    if (choice.Moved) ResButtons->button(choice.Selected)->setChecked(true);

    const bool notVep = (mode.Code & MfCode::OpTypeMask) != MfCode::VEP;
    // isVisibleTo gives the panel's state relative to the form, which also holds while the form
    // itself is not yet shown.
    if (paOnline->isVisibleTo(this) != notVep) paOnline->setVisible(notVep);
    PageButton(kTestErgPage)->setVisible(notVep);
    // Until a test ERG shows its result the page names the mode its run would use.
    if (!btnBaseWave->isEnabled()) lbCheckType->setText(rgModeSel->currentText());
    // ResGrpClick sets the new resolution and calls this method again. That inner call does the
    // remaining work, so this one must stop here.
    if (choice.Moved) {
        ResGrpClick(nullptr);
        return;
    }

    const bool cycle = mode.IsCycleCoded();
    for (QWidget *w :
         std::initializer_list<QWidget *>{rgSRate, udSampleRate, edSampleRate, lbSampleRate, cbCTimeSelect, lbCTime})
        w->setVisible(!cycle);
    if (!cycle) {
        {
            // Refilling must not count as an operator's choice of curve length. The call with a
            // null Sender then selects the item that matches FDefCorrTime.
            const QSignalBlocker blocker(cbCTimeSelect);
            cbCTimeSelect->clear();
            cbCTimeSelect->addItems(CurveLengthItems(mode));
            cbCTimeSelect->setCurrentIndex(0);
        }
        cbCTimeSelectChange(nullptr);
    }

    const TMfMode &current = FRawData->GetModeRecord();
    const float frameRate = FRawData->GetSyncFreq();
    lbVSampleDist->setText(SampleDistText(FRawData->GetSamplePeriod()));
    lbVSampleFreq->setText(SampleFreqText(current.SamplesPerFrame, frameRate));
    lbVFrameFreq->setText(FrameFreqText(frameRate));
    // Kept in a member because ShowRestTime needs it at every poll of a recording.
    FTotalTime = TotalTimeSeconds(current, FRawData->GetBioLength(), FRawData->GetSamplePeriod());
    lbTotal->setText(TotalTimeText(FTotalTime));
    lbVCycleTime->setText(QString::number(FTotalTime) + QStringLiteral(" s"));

    meModeSel->setPlainText(ModeMemoText(current, FTotalTime));
    const bool erg = (current.Code & MfCode::ERG) != 0;
    lbEye->setVisible(erg);
    cbEye->setVisible(erg);

    cbPreprocessingClick(nullptr);
    if (FSession->ArtEye() && FSession->ArtEye()->SetFromMode(current)) edSVoltageChange(nullptr);
    // Not stored here: at start-up this runs before the stored window is loaded.
    ApplyTimeWindow();
    lbProposedCycles->setText(QString::number(ProposedCycleCount()));
    CriticalSettingChanged();

    // One log line with the fields joined by semicolons. The code is padded to four hex digits, so
    // 0x11 is logged as 0011.
    QStringList values{current.Name,
                       current.DefName,
                       Format(QStringLiteral("%.4x"), {int(current.Code)}),
                       QString::number(current.MGrad),
                       QString::number(current.SeqLen),
                       QString::number(current.RepCount),
                       QString::number(current.StimBlockLen),
                       QString::number(current.SamplesPerFrame),
                       FormatFloat(QStringLiteral("0.#####"), double(current.FramePeriod))};
    WriteDebugLine(kLogCDT, values.join(QLatin1Char(';')));
    WriteDebugLine(kLogCDT, QStringLiteral("Params: ") +
                                Format(QStringLiteral(", Sync=%d, Segs=%d, Code = %s, Grad=%d, MBits=%d, Dist=%d, "
                                                      "Biosize=%d"),
                                       {int(Round(double(frameRate))), FRawData->GetSegmentCount(),
                                        Format(QStringLiteral("%.4x"), {int(current.Code)}), current.MGrad,
                                        int(current.StimBlockLen), current.SegDelta, FRawData->GetBioLength()}));
}

// Remaining counts samples still to record; the poll passes the bio length less the position.
// Callers pass -1 when no take is running.
void TfmMeasure::ShowRestTime(int Remaining)
{
    lbTRest->setText(
        RestTimeText(FRawData->GetModeRecord(), FTotalTime, Remaining, FRawData->GetBioLength(), FHalfState));
}

int TfmMeasure::ProposedCycleCount() const
{
    // With SLO, 7 segments or fewer propose 8 cycles and 8 or more propose 12.
    if (GeneralData().SLOEnabled) return FRawData->GetSegmentCount() > 7 ? 12 : 8;
    return FRawData->GetProposedCycles();
}

void TfmMeasure::ResGrpClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    // checkedId is -1 when no button is checked, which then counts as resolution 0.
    const int index = std::max(ResButtons->checkedId(), 0);
    // Must come before SetMode, which is given the segment count that belongs to the new
    // resolution.
    FRawData->SetResolution(index);
    ModeGen().SetMode(ModeGen().CurrentIndex(), FRawData->GetSegmentCount(),
                      double(Round(double(FRawData->GetSyncFreq()))));
    cvFixSel->SetResolution(TRes(index));
    cvTests->SetResolution(TRes(index));
    // Stores the button's text, not its index, in the section of the current mode. This also
    // happens when ApplyModeSettings moved the choice.
    WriteProgIniString(FModeSection, QStringLiteral("Resolution"), ResButtons->button(index)->text());
    ApplyModeSettings();
    // Selects the middle segment, counting from 1: 61 / 2 + 1 = 31.
    cvFixSelCombClick(nullptr, FRawData->GetSegmentCount() / 2 + 1);
}

// With a Sender the chosen length is taken over, after a question if valid takes would be lost.
// With a null Sender, or when the operator declines, the selection is set back to FDefCorrTime.
void TfmMeasure::cbCTimeSelectChange(QObject *Sender)
{
    const TMfMode &mode = FRawData->GetModeRecord();
    const double step = double(mode.RepCount) * double(mode.FramePeriod);
    // Item 0 stands for two steps. With one repetition and a frame period of 1/75 s, item 4 gives
    // 6 steps or 80 ms. Flicker and cycle modes use their step duration whatever the item.
    const float time = (mode.Code & (MfCode::Flicker | MfCode::Cycle))
                           ? mode.StepDuration
                           : float((cbCTimeSelect->currentIndex() + 2) * step);
    bool goOn = false;
    if (Sender) {
        // The tests run from left to right, so the question appears only when the length differs
        // and valid takes exist.
        goOn = time == FRawData->GetCTime() || FRawData->CountValidTakes() <= 0 ||
               ConfirmYesNo(QStringLiteral("This Change will clear already measured cycles - Change ?")) == mrYes;
    }
    if (goOn) {
        FRawData->SetCTime(time);
        ShowCurveLength();
        FDefCorrTime = int(Round(double(time) * 1000));
        WriteProgIniString(FModeSection, QStringLiteral("DefCorrTime"), QString::number(FDefCorrTime));
        CriticalSettingChanged();
        return;
    }
    // A mode without repetitions or frame period gives no step to divide by.
    if (step <= 0) return;
    // The inverse of the item rule above: 80 ms / 13.33 ms - 2 = 4. Lengths outside the list go to
    // its nearest end; 10 ms gives -1 and so item 0.
    const int item = int(Round(FDefCorrTime / (step * 1000) - 2));
    const QSignalBlocker blocker(cbCTimeSelect);
    cbCTimeSelect->setCurrentIndex(std::clamp(item, 0, std::max(cbCTimeSelect->count() - 1, 0)));
}

void TfmMeasure::ShowCurveLength()
{
    const bool cycle = FRawData->GetModeRecord().IsCycleCoded();
    // Cycle-coded modes show three times the curve time: 0.1 s reads as 300 ms.
    const double ms = double(FRawData->GetCTime()) * 1000 * (cycle ? 3 : 1);
    lbCurvesSet->setText(
        TranslateFormat(QStringLiteral("Curves set to %d points / %d ms"), {FRawData->GetPlotLen(), int(Round(ms))}));
}

} // namespace mfwindows
