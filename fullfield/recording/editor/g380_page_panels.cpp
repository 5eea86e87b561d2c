// The G380 page: the panels of flicker, full colour, low intensity long stimuli, multistep
// and the multi-flash table.

#include "fullfield/recording/editor/g380_page_form.h"

#include "common/controls/radio_group.h"
#include "common/dialogs/quiet_selection.h"
#include "common/dialogs/range_checks.h"
#include "common/translate/translate.h"
#include "devices/ganzfeld/g380_ctrl.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/test_set.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>

namespace {
// Bar maxima for the flicker channels, indexed by channel from 0. On that panel the bar position
// is the brightness itself.
constexpr int kFlickerMaxima[] = {500, 200, 200, 50, 50, 200};
// Fallback maxima per colour, used by FlashMaximum when the LED range has no step above 1.
// kOnOffDefaults serves the on/off range in the same way, for flash and background bars.
constexpr int kFlashDefaults[] = {4000, 1500, 1500, 200, 500, 800, 1440};
constexpr int kOnOffDefaults[] = {2000, 750, 750, 100, 250, 400, 480};
constexpr int kTypeFlash = 0;
constexpr int kTypeTwoColours = 2;
constexpr int kMinFrequency = 1;
constexpr int kMaxFrequency = 150;
constexpr int kMinPulseUs = 2;
constexpr int kMaxPulseUs = 5000;
constexpr int kMaxPulseMs = 1000;
constexpr int kMaxLILSDuration = 10000;
constexpr int kMinStepDuration = 10;
constexpr int kMaxStepDuration = 10000;
// The position of a letter here is also its index in cbMSColor: lbMStepsClick selects by indexOf
// and MStepEdit reads back with mid, so both orders must change together.
const QString kStepLetters = QStringLiteral("WGOKBR");

// Sets a bar while its signals are blocked, so that filling a page from the step does not run
// change handlers as if the user had moved it.
void SetBarQuiet(QScrollBar *Bar, int Value)
{
    const QSignalBlocker blocker(Bar);
    Bar->setValue(Value);
}

// A range without a step of its own counts with step 1.
int RangeStep(const TG380Range &Range)
{
    return Range.Step > 1 ? Range.Step : 1;
}
} // namespace

// Flicker.

void TG380Page::ShowFlicker(TTestSet &Step)
{
    // gbBright with its brightness rows is one widget shared by the flicker and full colour
    // panels. addWidget moves it into this panel, and its parent widget then tells
    // FullColourBarChange, FullColourEditExit and CoupleBars which panel is in use.
    auto *grid = static_cast<QGridLayout *>(paFlicker->layout());
    grid->addWidget(gbBright, 2, 0, 1, 3);
    gbBright->show();
    gbBright->setTitle(TranslateText(QStringLiteral("Average luminance")) + QStringLiteral(" [cd/m2]"));
    paBrightRow[kChannels - 1]->hide();
    SetComboIndexQuiet(cbFlickerBG, Step.FlickerBG ? 1 : 0);
    if (Step.FlickerFreq < 0 || Step.FlickerFreq > kMaxFrequency) Step.FlickerFreq = 1;
    edFlickerFreq->setText(QString::number(Step.FlickerFreq));
    for (int c = 0; c < kFlickerChannels; ++c) {
        const size_t i = size_t(c);
        paBrightRow[i]->show();
        sbBright[i]->setMaximum(kFlickerMaxima[c]);
        const TG380FlickerParts parts = SplitG380FlickerChannel(Step.FlickerC[i]);
        edBright[i]->setText(parts.Brightness);
        edPhase[i]->setText(parts.Phase);
        edContrast[i]->setText(parts.Contrast);
        SetBarQuiet(sbBright[i], std::clamp(StrToIntDef(parts.Brightness.trimmed(), 0), 0, kFlickerMaxima[c]));
        SetBarQuiet(sbPhase[i], std::clamp(StrToIntDef(parts.Phase.trimmed(), 0), 0, sbPhase[i]->maximum()));
        // The contrast bar counts tenths, so the text 12.5 gives position 125; the clamp keeps odd
        // stored text inside the bar's range.
        SetBarQuiet(sbContrast[i], std::clamp(int(Round(StrToFloatDef(parts.Contrast.trimmed(), 0) * 10)), 0,
                                              sbContrast[i]->maximum()));
        // FlickerT counts waveforms from 1 and the combo box from 0, so a stored 3 selects index
        // 2; paFlickerExit adds the 1 again.
        SetComboIndexQuiet(cbWave[i], ClampIndex(Step.FlickerT[i] - 1, cbWave[i]->count()));
    }
}

void TG380Page::edFlickerFreqExit()
{
    (void)CheckIntEditRange(edFlickerFreq, kMinFrequency, kMaxFrequency);
}

void TG380Page::paFlickerExit()
{
    TTestSet *step = Step();
    // A hidden panel must not write: the lines below would switch G380Mode to flicker and
    // overwrite the step with stale fields.
    if (!step || paFlicker->isHidden()) return;
    step->G380Mode = G380StepMode::Flicker;
    step->FlickerBG = cbFlickerBG->currentIndex() == 1;
    step->FlickerFreq = StrToIntDef(edFlickerFreq->text().trimmed(), 1);
    for (int c = 0; c < kFlickerChannels; ++c) {
        const size_t i = size_t(c);
        const int wave = std::max(cbWave[i]->currentIndex(), 0);
        step->FlickerT[i] = wave + 1;
        // Contrast goes into the channel text as tenths, so 50 typed becomes 500, whereas phase
        // and brightness go in as whole numbers. Unreadable text counts as 0.
        const int contrast = int(Round(StrToFloatDef(edContrast[i]->text().trimmed(), 0) * 10));
        step->FlickerC[i] = G380FlickerChannelText(
            QLatin1Char(G380ChannelLetters[c]), QLatin1Char(G380WaveformLetters[wave]),
            StrToIntDef(edPhase[i]->text().trimmed(), 0), StrToIntDef(edBright[i]->text().trimmed(), 0), contrast);
    }
    MarkChanged();
}

// Full colour.

bool TG380Page::FlashRange() const
{
    // Type 0 works with the flash range and a pulse in microseconds. The other types work with the
    // on/off range and milliseconds, so limits, units and conversions on this panel depend on this
    // answer.
    return cbFCType->currentIndex() == kTypeFlash;
}

int TG380Page::FlashMaximum(int Colour) const
{
    const TG380Range range = Ctrl()->LedConfig().Range(FlashRange() ? g380FlashRange : g380OnOffRange, Colour + 1);
    // A bar position stands for one device step, so a range with Max 4000 and Step 10 gives 400
    // positions. Without a step above 1 the default table applies.
    if (range.Step > 1) return range.Max / range.Step;
    return FlashRange() ? kFlashDefaults[Colour] : kOnOffDefaults[Colour];
}

int TG380Page::BackgroundMaximum(int Colour) const
{
    const TG380Range range = Ctrl()->LedConfig().Range(g380OnOffRange, Colour + 1);
    return range.Step > 1 ? range.Max / range.Step : kOnOffDefaults[Colour];
}

void TG380Page::SetFullColourMaxima()
{
    for (int c = 0; c < kChannels; ++c) {
        // Lowering a maximum pulls a bar's value down with it, and the blockers keep that from
        // running change handlers. The texts beside the bars are therefore not updated here; the
        // callers refresh the rows afterwards.
        const QSignalBlocker a(sbBright[size_t(c)]), b(sbFCFlash[size_t(c)]);
        sbBright[size_t(c)]->setMaximum(BackgroundMaximum(c));
        sbFCFlash[size_t(c)]->setMaximum(FlashMaximum(c));
    }
}

void TG380Page::ShowFullColour(TTestSet &Step)
{
    auto *grid = static_cast<QGridLayout *>(paFullCol->layout());
    grid->addWidget(gbBright, 3, 0, 1, 3);
    gbBright->setTitle(TranslateText(QStringLiteral("Background")));
    const bool uv = Ctrl()->HasUVLed();
    for (int c = 0; c < kChannels; ++c) {
        const bool visible = c < kChannels - 1 || uv;
        paBrightRow[size_t(c)]->setVisible(visible);
        paFCRow[size_t(c)]->setVisible(visible);
    }
    // The type comes first, because the range, the bar maxima, the unit and the shown rows are
    // read from this combo box and not from the step.
    SetComboIndexQuiet(cbFCType, ClampIndex(Step.FullColFlash, cbFCType->count()));
    const bool flash = FlashRange();
    const bool two = cbFCType->currentIndex() == kTypeTwoColours;
    // The maxima must be set before ShowCycleBars fills the bars, since a bar cuts a value above
    // its current maximum.
    SetFullColourMaxima();
    lbPulseUnit->setText(flash ? QStringLiteral("us") : QStringLiteral("ms"));
    edPulse->setText(QString::number(Step.FullColPulse));
    gbPulse->setTitle(TranslateText(two ? QStringLiteral("Cycle 1 Duration") : QStringLiteral("Pulse Length")));
    rgCycle->setVisible(two);
    rgCycle->SetItemIndex(0);
    gbBright->setVisible(!two);
    m_shownCycle = 0;
    ShowCycleBars(0);
}

// Loads one cycle's values into the bars that both cycles share: index 0 reads FullColBG and
// FullColFL, another index FullColBG2 and FullColFL2. The device values become bar positions, and
// ShowFullColourRow derives the texts from those.
void TG380Page::ShowCycleBars(int Cycle)
{
    const TTestSet *step = Step();
    const TG380Ctrl *ctrl = Ctrl();
    if (!step || !ctrl) return;
    const auto &background = Cycle == 0 ? step->FullColBG : step->FullColBG2;
    const auto &flash = Cycle == 0 ? step->FullColFL : step->FullColFL2;
    const TG380RangeKind flashKind = FlashRange() ? g380FlashRange : g380OnOffRange;
    for (int c = 0; c < kChannels; ++c) {
        const size_t i = size_t(c);
        SetBarQuiet(sbBright[i], ctrl->IntensityFromDevice(g380OnOffRange, c + 1, background[i]));
        SetBarQuiet(sbFCFlash[i], ctrl->IntensityFromDevice(flashKind, c + 1, flash[i]));
        ShowFullColourRow(c);
    }
}

// Reverse of ShowCycleBars: writes the bars as device values into the given cycle. The caller must
// name the cycle whose values the bars hold at that moment, and the flash values are converted by
// the type selected now.
void TG380Page::StoreCycleBars(int Cycle)
{
    TTestSet *step = Step();
    const TG380Ctrl *ctrl = Ctrl();
    if (!step || !ctrl) return;
    auto &background = Cycle == 0 ? step->FullColBG : step->FullColBG2;
    auto &flash = Cycle == 0 ? step->FullColFL : step->FullColFL2;
    const TG380RangeKind flashKind = FlashRange() ? g380FlashRange : g380OnOffRange;
    for (int c = 0; c < kChannels; ++c) {
        const size_t i = size_t(c);
        background[i] = ctrl->IntensityToDevice(g380OnOffRange, c + 1, sbBright[i]->value());
        flash[i] = ctrl->IntensityToDevice(flashKind, c + 1, sbFCFlash[i]->value());
    }
}

double TG380Page::PulseSeconds() const
{
    if (FlashRange()) return StrToIntDef(edPulse->text().trimmed(), kMinPulseUs) * 1e-6;
    return StrToIntDef(edPulse->text().trimmed(), 1) * 1e-3;
}

void TG380Page::ShowFullColourRow(int Colour)
{
    const TG380Ctrl *ctrl = Ctrl();
    if (!ctrl) return;
    const size_t i = size_t(Colour);
    edBright[i]->setText(QString::number(ctrl->IntensityToDevice(g380OnOffRange, Colour + 1, sbBright[i]->value())));
    const int device =
        ctrl->IntensityToDevice(FlashRange() ? g380FlashRange : g380OnOffRange, Colour + 1, sbFCFlash[i]->value());
    // The field shows luminance times pulse time, while the label below shows the plain device
    // value: 1000 at a pulse of 5 ms reads 5.00, and 4000 at 2 us reads 0.008000. Trimming removes
    // the padding of the fixed width.
    edFCFlash[i]->setText(
        Format(FlashRange() ? QStringLiteral("%8.6f") : QStringLiteral("%5.2f"), {device * PulseSeconds()}).trimmed());
    lbFCFlash[i]->setText(QString::number(device));
}

void TG380Page::FullColourBarChange(int Colour, bool Background)
{
    const TG380Ctrl *ctrl = Ctrl();
    if (!ctrl) return;
    const size_t i = size_t(Colour);
    // On the flicker panel the bar position is the shown number, and neither device steps nor the
    // coupling with a flash bar apply.
    if (Background && gbBright->parentWidget() == paFlicker) {
        edBright[i]->setText(QString::number(sbBright[i]->value()));
        return;
    }
    QScrollBar *bar = Background ? sbBright[i] : sbFCFlash[i];
    const TG380RangeKind kind = Background || !FlashRange() ? g380OnOffRange : g380FlashRange;
    // The bar snaps to what the device can give.
    SetBarQuiet(bar,
                ctrl->IntensityFromDevice(kind, Colour + 1, ctrl->IntensityToDevice(kind, Colour + 1, bar->value())));
    ShowFullColourRow(Colour);
    CoupleBars(Colour, Background);
}

// Keeps background plus flash of one colour within the flash bar's maximum by lowering the bar
// that was not moved. With a maximum of 480, a bar moved to 300 pushes a partner at 250 down to
// 180.
void TG380Page::CoupleBars(int Colour, bool Background)
{
    // The coupling is skipped on the flicker panel and while the background group is hidden for
    // two colours. FCoupleBusy stops the nested call that the signalling setValue below can raise.
    if (FCoupleBusy || gbBright->parentWidget() != paFullCol || gbBright->isHidden()) return;
    const TBusyFlag busy(FCoupleBusy);
    const size_t i = size_t(Colour);
    const int maximum = sbFCFlash[i]->maximum();
    QScrollBar *self = Background ? sbBright[i] : sbFCFlash[i];
    QScrollBar *other = Background ? sbFCFlash[i] : sbBright[i];
    if (self->value() + other->value() > maximum) other->setValue(std::max(maximum - self->value(), 0));
}

void TG380Page::FullColourEditExit(int Colour, bool Background)
{
    const TG380Ctrl *ctrl = Ctrl();
    if (!ctrl) return;
    const size_t i = size_t(Colour);
    QLineEdit *edit = Background ? edBright[i] : edFCFlash[i];
    QScrollBar *bar = Background ? sbBright[i] : sbFCFlash[i];
    if (Background && gbBright->parentWidget() == paFlicker) {
        bar->setValue(std::clamp(StrToIntDef(edit->text().trimmed(), 0), 0, bar->maximum()));
        return;
    }
    const TG380RangeKind kind = Background || !FlashRange() ? g380OnOffRange : g380FlashRange;
    const int step = RangeStep(ctrl->LedConfig().Range(kind, Colour + 1));
    const double number = StrToFloatDef(edit->text().trimmed(), 0);
    // The flash field holds luminance times seconds, so it is divided by the pulse time: 5.00 at 5
    // ms gives 1000, and with a device step of 10 position 100. The lower bound of 2 us keeps a
    // pulse of 0 from dividing by zero.
    const double value = Background ? number : number / std::max(PulseSeconds(), kMinPulseUs * 1e-6);
    const int wanted = int(Trunc(value / step));
    const int position = std::clamp(wanted, 0, bar->maximum());
    SetBarQuiet(bar, position);
    lbFCFlash[i]->setText(QString::number(position));
    if (position != wanted) edit->setText(QString::number(position));
    CoupleBars(Colour, Background);
}

void TG380Page::cbFCTypeChange()
{
    if (FG380Busy) return;
    const bool flash = FlashRange();
    const bool two = cbFCType->currentIndex() == kTypeTwoColours;
    lbPulseUnit->setText(flash ? QStringLiteral("us") : QStringLiteral("ms"));
    // The unit changes with the type, so the old number would mean another time; the pulse
    // restarts at the shortest allowed one.
    edPulse->setText(flash ? QStringLiteral("2") : QStringLiteral("1"));
    rgCycle->setVisible(two);
    gbPulse->setTitle(TranslateText(two ? QStringLiteral("Cycle 1 Duration") : QStringLiteral("Pulse Length")));
    gbBright->setVisible(!two);
    SetFullColourMaxima();
    // The new maxima may have cut bar values silently, so this call comes last and rewrites the
    // row texts and the cycle time.
    edPulseExit();
}

void TG380Page::edPulseExit()
{
    // A pulse outside the limits falls to the shortest one, not to the nearest limit: 6000 us
    // becomes 2 and 1200 ms becomes 1.
    int pulse = StrToIntDef(edPulse->text().trimmed(), 0);
    if (FlashRange())
        pulse = pulse >= kMinPulseUs && pulse <= kMaxPulseUs ? pulse : kMinPulseUs;
    else
        pulse = pulse >= 1 && pulse <= kMaxPulseMs ? pulse : 1;
    edPulse->setText(QString::number(pulse));
    for (int c = 0; c < kChannels; ++c)
        ShowFullColourRow(c);
    RefreshCycleTime();
}

void TG380Page::RefreshCycleTime()
{
    const TTestSet *step = Step();
    if (!step || rgCycle->isHidden()) return;
    // At a rate of 2 per second the whole cycle is 500 ms; a first cycle of 100 ms leaves 400 ms,
    // shown as 80.0%. Without a rate the whole is set to 1, which keeps the percentage from
    // dividing by zero.
    int whole = step->StimRate() > 0 ? int(Round(1000.0 / step->StimRate())) : 0;
    if (whole == 0) whole = 1;
    const int first = StrToIntDef(edPulse->text().trimmed(), 1);
    lbCycleTime->setText(Format(QStringLiteral("Whole Cycle: %dms, Cycle 2: %dms (%4.1f%%)"),
                                {whole, whole - first, (whole - first) * 100.0 / whole}));
}

void TG380Page::rgCycleClick()
{
    const int cycle = std::max(rgCycle->ItemIndex(), 0);
    // The bars still hold the cycle shown until now, so they are stored under m_shownCycle before
    // it changes; in another order one cycle's values would land in the other.
    StoreCycleBars(m_shownCycle);
    m_shownCycle = cycle;
    ShowCycleBars(cycle);
}

void TG380Page::paFullColExit()
{
    TTestSet *step = Step();
    if (!step || paFullCol->isHidden()) return;
    step->G380Mode = G380StepMode::FullColour;
    step->FullColFlash = std::max(cbFCType->currentIndex(), 0);
    step->FullColPulse = StrToIntDef(edPulse->text().trimmed(), kMinPulseUs);
    // Storing the shown cycle is enough, since rgCycleClick stored the other one when the user
    // switched away from it.
    StoreCycleBars(m_shownCycle);
    MarkChanged();
}

// Low intensity, long stimulus.

int TG380Page::LILSColourCode() const
{
    const std::vector<int> codes = LedCodes();
    const int entry = cbLILSColor->currentIndex();
    return entry >= 0 && entry < int(codes.size()) ? codes[size_t(entry)] : G380Word::White;
}

void TG380Page::ShowLILS(TTestSet &Step)
{
    {
        const QSignalBlocker blocker(cbLILSColor);
        cbLILSColor->clear();
        cbLILSColor->addItems(Ctrl()->ListLedColours());
        const std::vector<int> codes = LedCodes();
        // The colour code sits in bits 28 to 30, so 0x30000000 gives 3. A code that is not in the
        // list selects the first entry.
        const auto found = std::find(codes.begin(), codes.end(), int((uint32_t(Step.LILSColor) >> 28) & 0x7));
        cbLILSColor->setCurrentIndex(found == codes.end() ? 0 : int(found - codes.begin()));
    }
    edLILSDur->setText(QString::number(Step.LILSDuration));
    // LILSLuminance counts in units of 0.0001, so a stored 15000 is shown as 1.5.
    edLILSLum->setText(FloatToStr(Step.LILSLuminance * 0.0001));
    cbLILSFix->setChecked(Step.LILSFix);
    cbLILSColorClick();
}

void TG380Page::cbLILSColorClick()
{
    const int maximum = G380LILSMaximum(LILSColourCode());
    lbLILSRange->setText(QStringLiteral("(") + QStringLiteral("0.0001") + QStringLiteral("...") +
                         QString::number(maximum) + QLatin1Char(')'));
    if (Round(StrToFloatDef(edLILSLum->text().trimmed(), 0)) > maximum) edLILSLum->setText(QString::number(maximum));
    edLILSLumExit();
}

void TG380Page::edLILSLumExit()
{
    lbLILSDecode->setText(G380LILSDecodeText(StrToFloatDef(edLILSLum->text().trimmed(), 1.0)));
}

void TG380Page::paLILSExit()
{
    TTestSet *step = Step();
    if (!step || paLILS->isHidden()) return;
    step->G380Mode = G380StepMode::LILS;
    // Limits the luminance text to the maximum of the chosen colour before it is read below.
    cbLILSColorClick();
    step->LILSDuration = std::clamp(StrToIntDef(edLILSDur->text().trimmed(), 1), 1, kMaxLILSDuration);
    step->LILSLuminance = G380LILSLuminance(StrToFloatDef(edLILSLum->text().trimmed(), 1.0));
    step->LILSFix = cbLILSFix->isChecked();
    // Multiplying by 0x10000000 moves the code to bit 28, where ShowLILS reads it; a code of 3
    // gives 0x30000000. The unsigned product avoids signed overflow.
    step->LILSColor = int32_t(uint32_t(LILSColourCode()) * 0x10000000u);
    MarkChanged();
}

// Multistep. The step model keeps the attenuation as a flag: entries beyond "0.1" count as "0.1".

QString TG380Page::MultistepLine(int N) const
{
    // Step() is used unchecked here, so callers must have made sure that there is a step and that
    // N lies within MStep.
    const TMultiStep &entry = Step()->MStep[size_t(N)];
    const int attenuation = entry.Log ? 1 : 0;
    return Format(QStringLiteral("%.2d: "), {N + 1}) +
           Format(QStringLiteral("Color=%s, Dur.=%dms, Lum.=%.3gcd/m2"),
                  {TG380Ctrl::LedColourName(entry.Colour.isEmpty() ? QLatin1Char('W') : entry.Colour[0]),
                   entry.Duration, G380MultistepLuminance(entry.Luminance, attenuation)});
}

void TG380Page::FillMultistepList()
{
    TTestSet *step = Step();
    if (!step) return;
    step->MStepCount = std::clamp(step->MStepCount, 1, int(step->MStep.size()));
    const QSignalBlocker a(lbMSteps), b(spMStepCount);
    const int row = lbMSteps->currentRow();
    lbMSteps->clear();
    for (int n = 0; n < step->MStepCount; ++n) {
        TMultiStep &entry = step->MStep[size_t(n)];
        entry.Duration = std::clamp(entry.Duration, kMinStepDuration, kMaxStepDuration);
        // The length test is needed because contains also accepts an empty string and neighbouring
        // letters such as GO.
        if (entry.Colour.size() != 1 || !kStepLetters.contains(entry.Colour)) entry.Colour = QStringLiteral("W");
        lbMSteps->addItem(MultistepLine(n));
    }
    spMStepCount->setValue(step->MStepCount);
    lbMSteps->setCurrentRow(row < lbMSteps->count() ? row : -1);
}

void TG380Page::ShowMultistep(TTestSet &)
{
    {
        const QSignalBlocker blocker(lbMSteps);
        // Drops the row of the step shown before, which FillMultistepList would otherwise select
        // again. The list's signals are blocked in both places, so lbMStepsClick is called by
        // hand.
        lbMSteps->setCurrentRow(-1);
    }
    FillMultistepList();
    lbMStepsClick();
}

void TG380Page::lbMStepsClick()
{
    TTestSet *step = Step();
    const int row = lbMSteps->currentRow();
    const QSignalBlocker a(cbMSColor), b(spMSDur), c(cbMSAtt), d(spMSLum);
    if (!step || row < 0 || row >= step->MStepCount) {
        spMSLum->setValue(0);
        cbMSColor->setCurrentIndex(-1);
        return;
    }
    TMultiStep &entry = step->MStep[size_t(row)];
    spMSDur->setValue(entry.Duration);
    const int attenuation = entry.Log ? 1 : 0;
    cbMSAtt->setCurrentIndex(attenuation);
    const QChar letter = entry.Colour.isEmpty() ? QLatin1Char('W') : entry.Colour[0];
    cbMSColor->setCurrentIndex(int(kStepLetters.indexOf(letter)));
    const int maximum = G380MultistepMaximum(letter, attenuation);
    // The range goes in before the value, because the spin box cuts a value to its current limits.
    // The stored luminance is cut to the same maximum.
    spMSLum->setRange(0, maximum);
    entry.Luminance = std::clamp(entry.Luminance, 0, maximum);
    spMSLum->setValue(entry.Luminance);
}

void TG380Page::spMStepCountChange()
{
    TTestSet *step = Step();
    if (!step || FG380Busy) return;
    step->MStepCount = spMStepCount->value();
    FillMultistepList();
    lbMStepsClick();
    MarkChanged();
}

void TG380Page::MStepEdit()
{
    TTestSet *step = Step();
    const int row = lbMSteps->currentRow();
    if (!step || FG380Busy || row < 0 || row >= step->MStepCount) return;
    TMultiStep &entry = step->MStep[size_t(row)];
    entry.Duration = spMSDur->value();
    entry.Log = cbMSAtt->currentIndex() > 0;
    if (cbMSColor->currentIndex() >= 0) entry.Colour = kStepLetters.mid(cbMSColor->currentIndex(), 1);
    entry.Luminance = spMSLum->value();
    // A new colour or attenuation limits the luminance again.
    lbMStepsClick();
    // Comes after lbMStepsClick, so that the line shows the luminance already limited.
    lbMSteps->item(row)->setText(MultistepLine(row));
    MarkChanged();
}

// Multi-flash table.

void TG380Page::ShowMultiFlashTable(TTestSet &Step)
{
    for (int row = 0; row < kMultiFlashRows; ++row) {
        const size_t i = size_t(row);
        // The sign bit of the stored word tells a xenon flash from an LED one: a negative word is
        // xenon. An unused row is off whatever its word holds.
        const int mode = !Step.MultiFlashUsed[i] ? g380RowOff : Step.MultiFlashProg[i] < 0 ? g380RowXenon : g380RowLed;
        SetComboIndexQuiet(RowCombo(row, 0), mode);
        SetUpMultiFlashRow(row, Step.MultiFlashProg[i]);
    }
}

// Fills a row's lists for the mode already selected in its first column, so that box has to be set
// before the call. After a mode change Word may still describe the other kind of flash.
void TG380Page::SetUpMultiFlashRow(int Row, int32_t Word)
{
    const TG380Ctrl *ctrl = Ctrl();
    const TTestSet *step = Step();
    if (!ctrl || !step) return;
    QComboBox *colour = RowCombo(Row, 1);
    QComboBox *intensity = RowCombo(Row, 2);
    auto *distance = static_cast<QLineEdit *>(sgMultiFlash->cellWidget(Row, 3));
    const int mode = RowCombo(Row, 0)->currentIndex();
    const QSignalBlocker a(colour), b(intensity);
    colour->clear();
    intensity->clear();
    colour->setEnabled(mode != g380RowOff);
    intensity->setEnabled(mode != g380RowOff);
    distance->setEnabled(mode != g380RowOff);
    if (mode == g380RowOff) {
        distance->setText(QStringLiteral("1"));
        return;
    }
    const bool xenon = mode == g380RowXenon;
    const QStringList colours = xenon ? ctrl->ListXenonFilters() : ctrl->ListLedColours();
    colour->addItems(colours);
    colour->setCurrentIndex(xenon ? ClampIndex(ctrl->XenonFilterIndex(uint32_t(Word)), int(colours.size()))
                                  : IndexOfTextOrZero(TranslateText(ctrl->LedColourOfWord(uint32_t(Word))), colours));
    // The intensity names depend on the chosen filter or colour, so they are fetched after it is
    // selected.
    const QStringList names = FlashIntensityNames(xenon, QString(), colour->currentIndex());
    intensity->addItems(names);
    intensity->setCurrentIndex(ClampIndex(G380FlashStep(uint32_t(Word)) - 1, int(names.size())));
    distance->setText(QString::number(step->MultiFlashDist[size_t(Row)]));
}

void TG380Page::StoreMultiFlashRow(int Row)
{
    TTestSet *step = Step();
    const TG380Ctrl *ctrl = Ctrl();
    if (!step || !ctrl) return;
    const size_t i = size_t(Row);
    const int mode = RowCombo(Row, 0)->currentIndex();
    step->MultiFlashUsed[i] = mode > g380RowOff;
    // Switching a row off leaves its word and distance in the step, so switching it on again can
    // start from them.
    if (!step->MultiFlashUsed[i]) return;
    int colour = RowCombo(Row, 1)->currentIndex();
    if (mode == g380RowLed) {
        const std::vector<int> codes = LedCodes();
        colour = colour >= 0 && colour < int(codes.size()) ? codes[size_t(colour)] : G380Word::White;
    }
    step->MultiFlashProg[i] =
        G380MultiFlashRowWord(mode, colour, RowCombo(Row, 2)->currentIndex(), ctrl->HasNoColourFilter());
    const auto *distance = static_cast<const QLineEdit *>(sgMultiFlash->cellWidget(Row, 3));
    step->MultiFlashDist[i] = G380MultiFlashDistance(Row + 1, distance->text());
}

void TG380Page::MultiFlashModeChange(int Row)
{
    TTestSet *step = Step();
    const TG380Ctrl *ctrl = Ctrl();
    if (!step || !ctrl || FG380Busy) return;
    // Without a xenon flash the choice falls back to LED; the quiet change keeps this handler from
    // being entered again.
    if (RowCombo(Row, 0)->currentIndex() == g380RowXenon && !ctrl->HasXenonFlash())
        SetComboIndexQuiet(RowCombo(Row, 0), g380RowLed);
    SetUpMultiFlashRow(Row, step->MultiFlashProg[size_t(Row)]);
    StoreG380ControlWord();
}

void TG380Page::MultiFlashColourChange(int Row)
{
    TTestSet *step = Step();
    if (!step || FG380Busy) return;
    QComboBox *intensity = RowCombo(Row, 2);
    const QSignalBlocker blocker(intensity);
    // Clearing the list loses the selection, so the index is saved first and then fitted to the
    // new list, which can be shorter.
    const int kept = intensity->currentIndex();
    const QStringList names =
        FlashIntensityNames(step->MultiFlashProg[size_t(Row)] < 0, QString(), RowCombo(Row, 1)->currentIndex());
    intensity->clear();
    intensity->addItems(names);
    intensity->setCurrentIndex(ClampIndex(kept, int(names.size())));
    StoreG380ControlWord();
}

void TG380Page::MultiFlashDistanceExit(int Row)
{
    auto *distance = static_cast<QLineEdit *>(sgMultiFlash->cellWidget(Row, 3));
    if (!distance->isEnabled()) return;
    // The field is rewritten with the value accepted for this row, rows being counted from 1;
    // StoreMultiFlashRow applies the same rule when it stores.
    distance->setText(QString::number(G380MultiFlashDistance(Row + 1, distance->text())));
    StoreG380ControlWord();
}
