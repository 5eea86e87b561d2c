// How the EOG main window shows its record and prepares the next run: the labels, the
// caption, the totals, the channel buffers, the status bar and the clock.

#include "eog/main/eog_form.h"

#include "common/controls/status_panel.h"
#include "common/convert/time_texts.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "common/version/version_info.h"
#include "devices/ganzfeld/g380_ctrl.h"
#include "eog/controls/ampl_chan_setup.h"
#include "eog/core/clocked_timer.h"
#include "eog/core/eog_run.h"
#include "eog/core/main_form_rules.h"
#include "eog/record/eog_data.h"
#include "platform/clock/clock.h"
#include "platform/delphi/datetime.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/tcolor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

// Brings the window in line with the session's record and resets what belongs to a run; it runs
// after an examination is cleared and after one is loaded. The order matters: the time to go is
// worked out before the total is shown, and the result plots are sized before ShowResultCurves
// fills them at the end. Without a record it does nothing. The status functions below keep their
// text in the panels, and sbStatusDrawPanel reads it back from there when it paints.
void TfmEOG::ShowRecord()
{
    TEOGData *record = Record();
    if (!record) return;
    // The examination's people.
    lbUser->setText(TranslateText(QStringLiteral("Current Operator")) + QStringLiteral(": ") + record->Operator);
    lbClinic->setText(TranslateText(QStringLiteral("Clinic/Practice")) + QStringLiteral(" : ") + record->Clinic);
    lbAddress->setText(TranslateText(QStringLiteral("Address")) + QStringLiteral("         : ") + record->Address);
    // Median markers exist only in data of that layout on.
    cbShowMedTags->setEnabled(record->ProtocolVersion >= EOGVersion::Analysed);
    // The tick goes together with the enabling, so a greyed box does not look as if markers were
    // on.
    if (!cbShowMedTags->isEnabled()) cbShowMedTags->setChecked(false);
    // Channel maps, amplifier frame and result text.
    {
        // The change signals of both boxes stay blocked until the end of this block, so showing
        // the record's channels is not taken for a choice by the user.
        const QSignalBlocker right(cbC1Map);
        const QSignalBlocker left(cbC2Map);
        // The channel serves directly as the list index. In a list of 4 entries channel 3 selects
        // the last one, while channel 4 gives -1 and leaves the box without a selection.
        cbC1Map->setCurrentIndex(record->RightChannel < cbC1Map->count() ? record->RightChannel : -1);
        cbC2Map->setCurrentIndex(record->LeftChannel < cbC2Map->count() ? record->LeftChannel : -1);
    }
    frmAmplChanSetup->ShowChannel(record->Channels, 1);
    mmRes->setPlainText(record->Diagnosis);
    // The examination controls and the caption.
    ApplyExamControls();
    UpdateCaption();
    // The next run writes from the start; the summary goes with every store.
    lbSettings->setText(record->GetProgramSummary());
    // The time the examination takes.
    m_run->SecondsToGo = 0;
    if (record->FOEnabled)
        WriteDebugLine(kLogCDT, QStringLiteral("Newcont: FOTime=%1, FOCycles=%2, SOPause=%3")
                                    .arg(record->CycleTime)
                                    .arg(record->Cycles)
                                    .arg(record->SOPause));
    fscpR->setVisible(record->FOEnabled);
    fscpL->setVisible(record->FOEnabled);
    if (record->SOEnabled) {
        WriteDebugLine(kLogCDT, QStringLiteral("Newcont: DarkTime=%1, LightTime=%2, SOPause=%3")
                                    .arg(record->DarkTime)
                                    .arg(record->LightTime)
                                    .arg(record->SOPause));
        // The apostrophe stands for minutes: a DarkTime of 15 gives "Dark (15')" where the word
        // stays untranslated. The same text goes to the panels of both eyes.
        const QString dark = TranslateText(QStringLiteral("Dark")) + QStringLiteral(" (%1')").arg(record->DarkTime);
        const QString light = TranslateText(QStringLiteral("Light")) + QStringLiteral(" (%1')").arg(record->LightTime);
        paDR->setText(dark);
        paDL->setText(dark);
        paLR->setText(light);
        paLL->setText(light);
    }
    // Replaces the zero set above. The log line and the total time below both read this value, so
    // it has to be set before them.
    m_run->SecondsToGo = ExaminationSeconds(*record);
    // The summary goes with the record; the result plots sized to it.
    record->ExtractInfo = lbSettings->text();
    PrepareResultPlots(fscpR, sscpR);
    PrepareResultPlots(fscpL, sscpL);
    WriteDebugLine(kLogCDT, QStringLiteral("Newcont: SecsToGo=%1 SO/FO SC=%2,%3")
                                .arg(Round(m_run->SecondsToGo))
                                .arg(sscpR->SampleCount())
                                .arg(fscpR->SampleCount()));
    // The Ganzfeld reset, the live traces cleared, the total time and "Idle".
    if (TG380Ctrl *g380 = m_session->G380()) (void)g380->ResetDevice();
    BioR->ClearAll();
    BioL->ClearAll();
    lbXDiv->setText(TranslateText(QStringLiteral("Total")) + QStringLiteral(": ") +
                    SecondsToClockText(int(Trunc(m_run->SecondsToGo)), true));
    SetStatusText(0, TranslateText(QStringLiteral("Idle")));
    // One acquisition per tick.
    m_session->AllocateBuffers(TEOGData::ChannelCount());
    WriteDebugLine(kLogWorkflow, QStringLiteral("Newcont: Sample buffer size %1, used %2")
                                     .arg(m_session->BlockLength)
                                     .arg(record->SamplesPerTick));
    // The acquisition, the tick clock and the first light phase.
    SetupAcquisition();
    // A record whose TickMs is 0 or negative still gets an interval of 1 ms.
    SampleClk->setInterval(std::max(record->TickMs, 1));
    SetLightPhase(0);
    cbXResChange();
    // The program shown.
    const TCurrentProgramText program = CurrentProgramText(record->ProtocolFile, record->Short, record->Loaded);
    QString caption = TranslateText(program.Caption);
    // A program without a translated caption gets its id appended after a blank, so it can still
    // be told apart. The edit field shows the id in both cases.
    if (!program.Translated) caption += QLatin1Char(' ') + program.ProgId;
    lbCurrProg->setText(caption);
    edProgId->setText(program.ProgId);
    // The amplifiers programmed; nothing left to print.
    ProgramAmplifiers(false);
    btnClear->setEnabled(false);
    // btnMCtrlClick asks before a new start while this is false. TestFinished clears it at the end
    // of a run, and showing a record sets it again.
    m_session->Printed = true;
    RescaleTraces();
    ShowResultCurves();
}

// Without a record the caption is built with empty patient names. The database service calls this
// too, without redrawing the rest of the window.
void TfmEOG::UpdateCaption()
{
    const TEOGData *record = Record();
    setWindowTitle(EOGCaption(m_session->EasyMode, GetShortVersion(), record ? record->Patient.Name : QString(),
                              record ? record->Patient.CName : QString()));
}

// A panel number outside 0 to kStatusPanelCount - 1 is ignored. Only panel 0 is logged, so the
// clock text written to panel 1 does not fill the log.
void TfmEOG::SetStatusText(int Panel, const QString &Text)
{
    if (Panel < 0 || Panel >= kStatusPanelCount) return;
    if (Panel == 0) WriteDebugLine(kLogWorkflow, QStringLiteral("Status: ") + Text);
    sbStatusPanels[size_t(Panel)]->SetText(Text);
}

// Gives an empty text for a panel number out of range, so the drawing code can pass on its index
// unchecked.
QString TfmEOG::StatusText(int Panel) const
{
    return Panel >= 0 && Panel < kStatusPanelCount ? sbStatusPanels[size_t(Panel)]->Text() : QString();
}

// Reads the clock once for both parts. With two readings around midnight, the old date could stand
// beside the new time.
void TfmEOG::ClockTimerTimer()
{
    const TDateTime now = ::Clock().Now();
    SetStatusText(1, DateToStr(now) + QStringLiteral(", ") + TimeToStr(now));
}

void TfmEOG::sbStatusDrawPanel(QPainter &Canvas, int Index, const QRect &Rect)
{
    const QString text = StatusText(Index);
    QColor background = m_session->RedLightOn ? QColor(Qt::black) : palette().color(QPalette::Button);
    QColor pen = Qt::black;
    // A message in panel 2 is drawn red on yellow whether the red light is on or not. Once its
    // text is empty, the panel falls back to the ordinary colours.
    if (Index == 2 && !text.isEmpty()) {
        background = Qt::yellow;
        pen = Qt::red;
    } else if (m_session->RedLightOn && Index > 1) {
        pen = Qt::red;
    }
    Canvas.fillRect(Rect, background);
    Canvas.setPen(pen);
    Canvas.drawText(Rect.adjusted(3, 1, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
}
