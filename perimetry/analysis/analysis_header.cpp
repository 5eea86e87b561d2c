// The header above the pages, the page "Parameter", the auto-marker search windows and the
// commands of the Help menu.

#include "common/config/general_data.h"
#include "common/convert/si_text.h"
#include "common/convert/time_texts.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/program_start.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/windows/analysis/core/analysis_rules.h"
#include "perimetry/analysis/analysis_form.h"
#include "perimetry/record/scan_data.h"
#include "platform/clock/clock.h"
#include "platform/delphi/datetime.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"
#include "platform/paths/paths.h"
#include "platform/ui/message_dialogs.h"
#include "records/operators/current_user.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include <cmath>

namespace perimetry {

namespace {

// The number of segments whose markers AutoMarkAll1Click releases.
constexpr int kAutoMarkSegments = 58;

// The system's ini file takes precedence. The program's ini file is asked when the first gives no
// text, be it a missing file, a missing key or an empty entry. If both fail the result is empty.
QString InformationValue(const QString &Key)
{
    QString text;
    if (GeneralData().SysIni) text = GeneralData().SysIni->ReadString(QStringLiteral("Information"), Key, QString());
    if (text.isEmpty() && GeneralData().ProgIni)
        text = GeneralData().ProgIni->ReadString(QStringLiteral("Information"), Key, QString());
    return text;
}

void ErrorBox(const QString &Text)
{
    MessageDlg(Text, TMsgDlgType::mtError, mbOK);
}

} // namespace

// Fills the header in two independent steps, first the patient and then the examination, because a
// patient can be loaded without an examination. The operator set in the first step is replaced in
// the second, by the recorded one if there is an examination.
void TfmAnalysis::ShowHeader()
{
    TScanData &d = *FData;
    const TPatient &p = d.Patient;
    // Without a patient the information page is empty.
    if (d.IsPatientEmpty()) {
        lbNotLoaded->setText(TranslateText(QStringLiteral("Data not loaded")));
        edPatName->clear();
        edPatComment->clear();
        edAge->clear();
        edOperator->setText(GetCurrentUserLabel());
    } else {
        lbNotLoaded->setText(TranslateText(QStringLiteral("Patient loaded, check data empty")));
        edPatName->setText(p.CName.isEmpty() ? p.Name : p.Name + QStringLiteral("; ") + p.CName);
        // Used only to learn whether the birth date gives an age; without one the field stays
        // empty instead of showing a wrong number.
        const std::optional<int> age = mfwindows::AgeAt(p.BDate, Clock().Now());
        edAge->setText(age ? QString::number(AgeInYears(p.BDate)) : QString());
        edPatComment->setText(mfwindows::DiagnosisOneLine(p.Notice));
    }
    // Without an examination its fields are empty.
    cbIsNormal->setEnabled(!d.Empty);
    if (d.Empty) {
        cbIsNormal->setChecked(false);
        edCheckTime->clear();
        {
            // Clearing a combo box changes its index and would otherwise run the handlers for a
            // new source or channel while there is no examination.
            const QSignalBlocker a(cbCheckType), b(cbChanSelect);
            cbCheckType->clear();
            cbChanSelect->clear();
        }
        edCheckDevice->clear();
        edDescTestResult->clear();
        // With no examination to name an address and clinic, the configured ones are shown.
        edDescAddress->setText(InformationValue(QStringLiteral("Address")));
        edDescHospital->setText(InformationValue(QStringLiteral("Clinic")));
        edOperator->setText(GetCurrentUserLabel());
        return;
    }
    // The examination time, with the age at it.
    cbIsNormal->setChecked(d.IsNormal);
    QString time = DateTimeToStr(d.CreationDate);
    // This is the age on the day of the recording, unlike edAge above: someone recorded at 40
    // still shows 40 here years later.
    if (mfwindows::AgeAt(p.BDate, d.CreationDate))
        time += QStringLiteral("  (Age: ") + QString::number(YearsBetween(d.CreationDate, p.BDate)) + QLatin1Char(')');
    edCheckTime->setText(time);
    // The data sources to choose from.
    {
        // Emptying, refilling and selecting each change the index. Blocked, they don't look like
        // the user choosing another data source.
        const QSignalBlocker quiet(cbCheckType);
        cbCheckType->clear();
        cbCheckType->addItems(d.GetDataSources());
        cbCheckType->setCurrentIndex(d.GetDataSource());
    }
    btnExtraPlots->setVisible(d.GetDataSources().size() > 1);
    // The stimulator.
    const THeaderDevice device = HeaderDeviceText(d.RawData().StimBlock.Device());
    // The device text goes through translation only if it is flagged for it; otherwise it is shown
    // exactly as it is.
    edCheckDevice->setText(device.Translated ? TranslateText(device.Text) : device.Text);
    edDescTestResult->setPlainText(d.Diagnosis);
    // The operator, address and clinic.
    edOperator->setText(FormatUserLabel(d.OperatorShort, d.Operator));
    edDescAddress->setText(d.Address);
    edDescHospital->setText(d.Clinic);
}

// Fills the page from the raw recording. It reads ProgIni without a check, so the program's ini
// file must be loaded before this is called.
void TfmAnalysis::ShowParameters()
{
    TScanData &d = *FData;
    TScanRawData &raw = d.RawData();
    lbInfoTakeTime->setText(DateTimeToStr(d.CreationDate));
    lbInfoChangeTime->setText(DateTimeToStr(d.ChangeDate));
    lbInfoOpMode->setText(ModeGen().ModeCodeToText(raw.GetModeCode(), raw.GetModeRecord().Name));
    QStringList channels;
    // Channels are counted from 1. With channels 1 and 3 recorded the label shows "1,3".
    for (int c = 1; c <= kChannels; ++c)
        if (raw.IsChannelSelected(c)) channels << QString::number(c);
    lbInfoChans->setText(channels.isEmpty() ? TranslateText(QStringLiteral("none")) : channels.join(QLatin1Char(',')));
    lbInfoAver->setText(QString::number(raw.AverageCnt));
    lbInfoArti->setText(QString::number(raw.ArtifactLvl) + QStringLiteral("%"));
    lbInfoArtiCnt->clear();
    // The electrode number selects the key, so electrode 2 reads "Type2". A number without an
    // entry is shown as a question mark.
    lbInfoEl->setText(GeneralData().ProgIni->ReadString(
        QStringLiteral("Electrodes"), QStringLiteral("Type") + QString::number(raw.Electrode), QStringLiteral("?")));
    btnShowECFG->setVisible(raw.ElecDataStored);
    const double period = raw.GetSamplePeriod();
    // Guards the division for the rate. A period of 0.001 s gives 1000 Hz, and 100 samples at that
    // period give a length of 0.1 s.
    if (period > 0) {
        lbInfoFreq->setText(FloatToSIText(0, 1 / period) + QStringLiteral("Hz (") + FloatToSIText(1, period) +
                            QStringLiteral("s)"));
        lbInfoPlotLen->setText(FloatToSIText(1, raw.GetAnalysisLength() * period) + QStringLiteral("s"));
    } else {
        // Nothing recorded: no rate or length to show.
        lbInfoFreq->clear();
        lbInfoPlotLen->clear();
    }
    const int fixType = raw.Fixation.FixType;
    lbInfoFixType->setText(TranslateText(FixationTypeText(fixType)));
    lbFixPosCaption->setEnabled(fixType != 0);
    // Type 0 has no position, so the caption is greyed and the value emptied.
    if (fixType == 0)
        lbInfoFixPos->clear();
    else {
        QString position = TranslateFormat(QStringLiteral("Segment %d"), {int(raw.Fixation.FixPos)});
        if (raw.Fixation.FixPos == raw.GetSegmentCount() / 2 + 1)
            position += QStringLiteral(" (") + TranslateText(QStringLiteral("Center")) + QLatin1Char(')');
        lbInfoFixPos->setText(position);
    }
    lbInfoDev->setText(TranslateText(ParameterDeviceName(raw.StimBlock.Device())));
    lbInfoPattern->setText(TranslateText(QStringLiteral("Ext. Dart, 58 Segs.")));
    lbInfoAngle->setText(QString::number(Round(raw.StimBlock.ViewAngle())) + QStringLiteral(" deg"));
    lbInfoDist->setText(TranslateText(QStringLiteral("physiol. r exp -2/3")));
    QStringList lines{QString::fromLatin1(kChannelMemoHeading)};
    // Starts from the channel count of this system, limited to kChannels; an unset count means
    // all. The loop below raises it to the highest recorded channel, so unrecorded channels before
    // that one are listed too.
    int count = GeneralData().ChannelCount > 0 ? std::min(GeneralData().ChannelCount, kChannels) : kChannels;
    // A recording made on more channels than this system has lists every recorded channel.
    for (int c = count + 1; c <= kChannels; ++c)
        if (raw.IsChannelSelected(c)) count = c;
    for (int c = 1; c <= count; ++c) {
        const TAmplChanRec &rec = raw.GetChannelRecord(c);
        lines << ChannelMemoLine({c, rec.Name, raw.IsChannelSelected(c), rec.VMax, rec.FLow, rec.FHigh});
    }
    mmAmpl->setPlainText(lines.join(QLatin1Char('\n')));
    // Brings the heading line back into view after the text has been replaced.
    mmAmpl->verticalScrollBar()->setValue(0);
    lbInfoFilters->setText(PrintProcessingText(CurrentChannel()));
    lbInfoPlotRange->setText(FloatToStrF(FPlotRange, TFloatFormat::ffFixed, 4, 1) + QStringLiteral("\u00b5V"));
}

// The limits are stored per examination mode, so the mode code must be known before they are read.
// The seven values are start and end of A, B and C and then the delta, in the order
// SaveSearchRanges writes them.
void TfmAnalysis::LoadSearchRanges()
{
    if (!GeneralData().ProgIni || !FData) return;
    const mfwindows::TSearchRangeValues v =
        mfwindows::ReadSearchRanges(*GeneralData().ProgIni, FData->RawData().GetModeCode());
    FData->SetSearchRanges({v.Values[0], v.Values[1], v.Values[2], v.Values[3], v.Values[4], v.Values[5], v.Values[6]});
    // The N2 (c) analysis is never offered.
    if (CWaveAnalysis1->isVisible()) {
        // Changing the action from code doesn't count as a click, so the handler is called by hand
        // to apply the unchecked state. Once the action is hidden, later calls skip this block.
        CWaveAnalysis1->setChecked(false);
        CWaveAnalysis1->setVisible(false);
        CWaveAnalysis1Click(nullptr);
    }
}

void TfmAnalysis::SaveSearchRanges()
{
    if (!GeneralData().ProgIni) return;
    const TSearchRanges r = FData->GetSearchRanges();
    mfwindows::TSearchRangeValues v{{r.StartA, r.EndA, r.StartB, r.EndB, r.StartC, r.EndC, r.Delta}};
    // The limits apply to the copy being written: -5 is stored as 0 and 12000 as 9999, while the
    // ranges held by FData stay as entered until they are loaded again.
    for (float &value : v.Values)
        value = std::clamp(value, 0.0f, 9999.0f);
    mfwindows::WriteSearchRanges(*GeneralData().ProgIni, FData->RawData().GetModeCode(), v);
}

// The mode decides the caption, as the limits edited here belong to the current mode. Unless
// OpenSearchRanges reports success, nothing is written or redrawn.
void TfmAnalysis::AutoMarkingRanges1Click(QObject *)
{
    const bool vep = (FData->RawData().GetModeCode() & kModeVep) != 0;
    const QString caption =
        TranslateText(QStringLiteral("Auto-marker limits")) + (vep ? QStringLiteral(" VECP") : QStringLiteral(" ERG"));
    if (OpenSearchRanges(caption)) {
        SaveSearchRanges();
        RefreshViews();
    }
}

// Hands the markers of the current channel back to automatic placement; other channels keep their
// manual ones. Anything but OK in the warning leaves them all unchanged.
void TfmAnalysis::AutoMarkAll1Click(QObject *)
{
    const QString text =
        TranslateText(QStringLiteral("\"Auto-marking\" discards all your manual modified peak times.\rContinue?"));
    if (MessageDlg(text, TMsgDlgType::mtWarning, mbOK | mbCancel) != mrOk) return;
    const int c = CurrentChannel();
    if (c < 1 || c > kChannels) return;
    // Segments and groups have separate manual flags, so both sets have to be cleared. These are
    // the flags that the lock button on the Groups page switches one at a time.
    for (int s = 1; s <= kAutoMarkSegments; ++s)
        FData->SetCombMarkersManual(c, s, false);
    for (int g = 1; g <= kGroupCount; ++g)
        FData->SetGroupMarkersManual(c, g, false);
    RefreshViews();
}

void TfmAnalysis::RunHelpProgram(const QString &Program, const QStringList &Arguments, bool &Started)
{
    // The window waits, disabled, for the program it started.
    setEnabled(false);
    Started = ExecuteProgramAndWait(Program, Arguments);
    // Reached whether or not the program could be started, so a failed start doesn't leave the
    // window disabled.
    setEnabled(true);
}

void TfmAnalysis::UsingWindows1Click(QObject *)
{
    TExtInifile &ini = *GeneralData().ProgIni;
    // Adds the entry with its default name if it is missing, so the file name can afterwards be
    // changed in the ini file.
    const QString value =
        ini.ReadOrAddString(QStringLiteral("Help"), QStringLiteral("Windows"), QStringLiteral("windows.hlp"));
    const THelpDocument doc = FindHelpDocument(ProgramDir(), QString(), value);
    if (doc.Path.isEmpty() || !ShellOpen(this, doc.Path))
        ErrorBox(TranslateText(QStringLiteral("Windows Manual not found!")));
}

void TfmAnalysis::Manual1Click(QObject *)
{
    OpenDocument(QStringLiteral("Manual"));
}

void TfmAnalysis::Whatsnew1Click(QObject *)
{
    OpenDocument(QStringLiteral("Whatsnew"));
}

// Looks up the entry under "Docs" and opens the document it leads to. The two failures get
// different messages: a document that was looked for and is missing, and one that has no path or
// couldn't be opened.
void TfmAnalysis::OpenDocument(const QString &Name)
{
    TExtInifile &ini = *GeneralData().ProgIni;
    const QString value = ini.ReadString(QStringLiteral("Docs"), Name, QString());
    const THelpDocument doc = FindHelpDocument(ProgramDir(), Name, value);
    if (!doc.Missing.isEmpty()) {
        ErrorBox(TranslateText(QStringLiteral("Cannot find:")) + doc.Missing);
        return;
    }
    // An entry that names no document of the program folder is never run as a command.
    if (doc.Path.isEmpty() || !ShellOpen(this, doc.Path)) {
        WriteDebugLine(kLogWorkflow, QStringLiteral("Docs/%1 not opened: %2").arg(Name, value));
        ErrorBox(TranslateText(QStringLiteral("Cannot execute:")) + (doc.Path.isEmpty() ? value : doc.Path));
        return;
    }
    // Written back only after the document has opened, so a failed attempt leaves the existing
    // entry as it was.
    ini.WriteString(QStringLiteral("Docs"), Name, doc.Stored);
}

void TfmAnalysis::Calculator1Click(QObject *)
{
    const QString program = FindCalculator();
    // Stays false when no program was found, so a missing calculator and a failed start end in the
    // same message.
    bool started = false;
    if (!program.isEmpty()) RunHelpProgram(program, {}, started);
    if (!started) ErrorBox(TranslateText(QStringLiteral("Calculator not found!")));
}

} // namespace perimetry
