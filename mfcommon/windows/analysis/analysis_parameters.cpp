// The page "Parameter": how the current check was recorded.

#include "common/config/general_data.h"
#include "common/convert/si_text.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "mfcommon/windows/analysis/core/parameter_rules.h"
#include "platform/delphi/datetime.h"
#include "platform/delphi/format.h"

#include <QLabel>
#include <QPushButton>

namespace mfwindows {

namespace {

// Fixation positions below this value are segment numbers; from here on the position label stays
// empty.
constexpr int kFreeFixation = 255;

} // namespace

// Rewrites the page from the current record. Labels that do not apply are cleared instead of
// skipped, since the same widgets still hold the texts of the check shown before.
void TfmAnalysis::FillParameterPage()
{
    TScanData &d = *FData;
    TScanRawData &raw = d.RawData();

    // Check parameters.
    lbPerformed->setText(DateTimeToStr(d.CreationDate));
    lbLastModified->setText(DateTimeToStr(d.ChangeDate));
    lbExamRecno->setText(QStringLiteral("# ") + QString::number(d.CheckNo));
    lbOperationMode->setText(ModeGen().ModeCodeToText(raw.GetModeCode(), raw.GetModeRecord().Name));
    // Channel n sets bit n - 1, so channels 1 and 3 give binary 101, which is 5. The mask also
    // decides below whether the amplifier rows are shown at all.
    uint32_t recorded = 0;
    for (int c = 1; c <= 6; ++c)
        if (raw.IsChannelSelected(c)) recorded |= 1u << (c - 1);
    lbChannels->setText(recorded ? ChannelNumbersText(recorded) : TranslateText(QStringLiteral("none")));
    lbAverages->setText(QString::number(raw.CountValidTakes()));
    lbArtifactLevel->setText(QString::number(raw.ArtifactLvl) + QStringLiteral("%"));
    lbPowerlineFreq->setText(FormatFloat(QStringLiteral("0.#"), raw.GetPowerFreq()));

    // Measure.
    lbElectrodesType->setText(GeneralData().ProgIni->ReadString(
        QStringLiteral("Electrodes"), QStringLiteral("Type") + QString::number(raw.Electrode), QStringLiteral("?")));
    btnShowECFG->setVisible(raw.ElecDataStored);
    // A record without a sample period (nothing recorded) has no frequency or length to show.
    const double period = raw.GetSamplePeriod();
    // The test also guards the division 1 / period below. A period of 0.001 s stands for 1000 Hz,
    // and 200 curve points then last 0.2 s.
    if (period > 0) {
        lbSampleFreq->setText(
            FormatWithSIPrefix(QStringLiteral("0"), QStringLiteral("Hz"), 1 / period) + QStringLiteral(" (") +
            FormatWithSIPrefix(QStringLiteral("0.0"), QStringLiteral("s"), period) + QStringLiteral(")"));
        lbCurveLength->setText(
            FormatWithSIPrefix(QStringLiteral("0.0"), QStringLiteral("s"), raw.GetPlotLen() * period) +
            QStringLiteral(" (") + QString::number(raw.GetPlotLen()) + QStringLiteral(" curve points)"));
    } else {
        lbSampleFreq->clear();
        lbCurveLength->clear();
    }
    lbFrameFreq->setText(FormatWithSIPrefix(QStringLiteral("0.0"), QStringLiteral("Hz"), raw.GetSyncFreq()));

    // Fixation.
    const int fixType = raw.Fixation.FixType;
    lbFixType->setText(TranslateText(FixationTypeName(fixType)));
    const int segments = raw.GetSegmentCount();
    const int fixPos = raw.Fixation.FixPos;
    // Type 0 has no position, so the caption is greyed and the value cleared. The other types go
    // on to the segment number.
    lbFixPosCaption->setEnabled(fixType != 0);
    if (fixType == 0)
        lbFixPos->clear();
    else if (fixPos < kFreeFixation) {
        QString position = TranslateFormat(QStringLiteral("Seg. %d"), {fixPos});
        // Segments are numbered from 1 and the division drops the remainder, so with 61 segments
        // the centre is 30 + 1 = 31.
        if (fixPos == segments / 2 + 1)
            position += QStringLiteral(" (") + TranslateText(QStringLiteral("Center")) + QStringLiteral(")");
        lbFixPos->setText(position);
    } else
        // The record keeps no free fixation position; the segment of an earlier check is not it.
        lbFixPos->clear();

    // Stimulation.
    const QString device = StimDeviceName(raw.StimBlock.Device());
    // StimDeviceName gives an empty text for a device it has no name for, and that would leave the
    // label blank.
    lbStimDevice->setText(device.isEmpty() ? TranslateText(QStringLiteral("Unknown")) : device);
    lbPattern->setText(TranslateFormat(QStringLiteral("%d Segments"), {segments}));
    lbViewAngle->setText(FormatFloat(QStringLiteral("0.00"), raw.StimBlock.ViewAngle()) + QStringLiteral(" deg"));
    lbDistortion->setText(QStringLiteral("1 : ") + FloatToStr(raw.StimBlock.Distortion()));
    lbStimColors->setText(raw.GetStimColorsText());

    // Amplifier channels.
    for (int n = 1; n <= 6; ++n) {
        // Channels count from 1, the label arrays from 0.
        const size_t i = size_t(n - 1);
        const TAmplChanRec &channel = raw.GetChannelRecord(n);
        lbAmpChan[i]->setText(QString::number(n) + QStringLiteral(": ") + channel.Name);
        // The names of all six channels appear as soon as one channel was recorded, with those not
        // recorded greyed out. A record without any channel hides the names.
        lbAmpChan[i]->setVisible(recorded != 0);
        const bool on = raw.IsChannelSelected(n);
        lbAmpChan[i]->setEnabled(on);
        // Filter limits and range are blank for a channel that was not recorded, although its
        // channel record is read for the name.
        lbAmpLowCut[i]->setText(on ? FormatFloat(QStringLiteral("0.000"), channel.FLow) + QStringLiteral("Hz")
                                   : QString());
        lbAmpHighCut[i]->setText(on ? FormatFloat(QStringLiteral("0.000"), channel.FHigh) + QStringLiteral("Hz")
                                    : QString());
        lbAmpRange[i]->setText(on ? QStringLiteral("±") +
                                        FormatWithSIPrefix(QStringLiteral("0.00"), QStringLiteral("V"), channel.VMax)
                                  : QString());
    }
}

} // namespace mfwindows
