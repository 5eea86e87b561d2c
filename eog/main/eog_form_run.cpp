// The recording run of the EOG main window: start, pause, finish and abort, the run timer,
// the acquisitions and the pauses (the run itself is TEOGRun), and storing and loading the
// examination.

#include "eog/main/eog_form.h"

#include "common/convert/time_texts.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/pause_timer_form.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/ganzfeld/g380_ctrl.h"
#include "eog/core/clocked_timer.h"
#include "eog/core/main_form_rules.h"
#include "eog/main/eog_run_host.h"
#include "eog/record/eog_data.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/exceptions.h"
#include "platform/ui/message_dialogs.h"
#include "platform/wait/window_messages.h"
#include "records/db/dm1.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>
#include <cmath>

// --- The window as the run's host ------------------------------------------------------------

TEOGData &TfmEOG::TRunHost::RunRecord()
{
    return *m_form.Record();
}

void TfmEOG::TRunHost::SetFixationTarget(int State)
{
    m_form.SetFixationTarget(State);
}

void TfmEOG::TRunHost::SetLightPhase(int Mode)
{
    m_form.SetLightPhase(Mode);
}

bool TfmEOG::TRunHost::AutoRedLight() const
{
    return m_form.cbAutoRed->isChecked();
}

bool TfmEOG::TRunHost::RedLightOn() const
{
    return m_form.m_session->RedLightOn;
}

void TfmEOG::TRunHost::SetRedLight(bool On)
{
    m_form.SetRedLight(On);
}

void TfmEOG::TRunHost::SetSampleClock(bool On)
{
    if (On)
        m_form.SampleClk->start();
    else
        m_form.SampleClk->stop();
}

void TfmEOG::TRunHost::StartAcquisition()
{
    // Without a device control there is nothing to start, and the run goes on with its clock
    // alone; StopAcquisition treats that case the same way.
    if (TDevCtrl *dev = m_form.m_session->DevCtrl()) (void)dev->StartADU();
}

void TfmEOG::TRunHost::StopAcquisition()
{
    if (TDevCtrl *dev = m_form.m_session->DevCtrl()) dev->StopADU();
}

void TfmEOG::TRunHost::FetchTickSamples(int RightChannel, int LeftChannel, int First)
{
    m_form.FetchTickSamples(RightChannel, LeftChannel, First);
}

const std::vector<float> &TfmEOG::TRunHost::ChannelBuffer(int Channel) const
{
    // Static, because the function returns a reference: an empty vector local to the call would be
    // gone when the caller reads it.
    static const std::vector<float> none;
    if (Channel < 1 || Channel > TEOGSession::kBufferChannels) return none;
    return m_form.m_session->Buffer(Channel);
}

void TfmEOG::TRunHost::CheckAutoRange()
{
    m_form.CheckAutoRange();
}

// Returns only when the pause window has closed. Events are still handled meanwhile, so the run
// can be stopped during a pause; RunStopped then closes the window.
void TfmEOG::TRunHost::ShowPause(int Code, const QString &Caption, int Seconds)
{
    (void)Code;
    TPForm *pause = GetPauseTimerForm();
    pause->SetDarkStyle(m_form.m_session->RedLightOn);
    pause->setWindowTitle(Caption);
    pause->SecondsLeft = Seconds;
    pause->ShowAbort = false;
    (void)pause->ShowModal();
}

// Without a Ganzfeld the session setting alone decides. With one, the record's Stim must also
// differ from 0.
bool TfmEOG::TRunHost::BeepOnTick() const
{
    const TEOGSession &s = *m_form.m_session;
    return s.BeepOnJump && (!s.G380() || m_form.Record()->Stim != 0);
}

void TfmEOG::TRunHost::Beep()
{
    if (m_form.m_session->MessageBeep) m_form.m_session->MessageBeep();
}

void TfmEOG::TRunHost::ShowTargetSide(bool LeftLit)
{
    // Works on a copy of the label's palette, so only the text colour changes and the other
    // colours stay as they are.
    const auto paint = [](QLabel *Label, bool Lit) {
        QPalette palette = Label->palette();
        palette.setColor(QPalette::WindowText, Lit ? Qt::red : Qt::black);
        Label->setPalette(palette);
    };
    paint(m_form.lbLeftOn, LeftLit);
    paint(m_form.lbRightOn, !LeftLit);
}

// Block counts from 1, so block 1 reads element 0. The amplitudes of that block must already be in
// the record, as the index is not checked here.
void TfmEOG::TRunHost::ShowSOBlock(int Block)
{
    const TEOGData &record = *m_form.Record();
    const size_t i = size_t(Block - 1);
    // Reads what the second trace holds at the write position and hands it back with the new
    // amplitude, so the sample brings no new value for that trace. The position is kept within the
    // plot: 0 reads position 1, and 31 in a plot of 30 samples reads position 30.
    const int at = std::max(m_form.sscpR->WriteIndex(), 1);
    const float v = m_form.sscpR->GetValue(2, std::min(at, m_form.sscpR->SampleCount()));
    m_form.sscpL->AddSample(TGraph2D::TSample{record.BlockAmpLeft[i], v, v});
    m_form.sscpR->AddSample(TGraph2D::TSample{record.BlockAmpRight[i], v, v});
    m_form.RedrawSOCurves(Block);
}

// Works like ShowSOBlock, but a tick beyond the stored values is drawn as 0 instead of being read.
void TfmEOG::TRunHost::ShowFOTick(int Tick)
{
    const TEOGData &record = *m_form.Record();
    const size_t i = size_t(Tick - 1);
    const float right = i < record.FOTickRight.size() ? record.FOTickRight[i] : 0.0f;
    const float left = i < record.FOTickLeft.size() ? record.FOTickLeft[i] : 0.0f;
    const int at = std::max(m_form.fscpR->WriteIndex(), 1);
    const float v = m_form.fscpR->GetValue(2, std::min(at, m_form.fscpR->SampleCount()));
    m_form.fscpR->AddSample(TGraph2D::TSample{right, v, v});
    m_form.fscpL->AddSample(TGraph2D::TSample{left, v, v});
    m_form.RedrawFOCurves(Tick);
}

void TfmEOG::TRunHost::ShowRestTime(double SecondsToGo)
{
    m_form.lbRestTm->setText(SecondsToClockText(int(Round(SecondsToGo)), true));
}

void TfmEOG::TRunHost::ShowMstat(const QString &Text)
{
    m_form.lbMstat->setText(Text);
}

void TfmEOG::TRunHost::SetStatusText(const QString &Text)
{
    m_form.SetStatusText(0, Text);
}

void TfmEOG::TRunHost::EnableFinish(bool On)
{
    m_form.btnMEnd->setEnabled(On);
}

void TfmEOG::TRunHost::EnableAbort(bool On)
{
    m_form.btnAbort->setEnabled(On);
}

void TfmEOG::TRunHost::EnablePatient(bool On)
{
    m_form.btnPatient->setEnabled(On);
}

void TfmEOG::TRunHost::SetRunCaption(const QString &Caption)
{
    m_form.btnMCtrl->setText(Caption);
}

// Puts the window back to its state before a start: the Ganzfeld is reset, the patient button is
// free, pausing and finishing are off and the main button reads "Start" again.
void TfmEOG::TRunHost::RunStopped()
{
    TfmEOG &f = m_form;
    if (TG380Ctrl *g380 = f.m_session->G380()) (void)g380->ResetDevice();
    f.btnPatient->setEnabled(true);
    for (TGraph2D *plot : {f.fscpR, f.sscpR, f.fscpL, f.sscpL})
        plot->SetChanVisible(3, false);
    f.lbRestTm->setText(QStringLiteral("00:00"));
    f.btnAbort->setEnabled(false);
    f.btnMEnd->setEnabled(false);
    f.btnMCtrl->setText(TranslateText(QStringLiteral("&Start")));
    TPForm *pause = GetPauseTimerForm();
    // Ending the dialog here lets the ShowModal call in ShowPause return; otherwise the pause
    // would outlast the run it belongs to.
    if (pause->isVisible()) pause->done(mrCancel);
}

void TfmEOG::TRunHost::TestFinished()
{
    m_form.BeginResultMarking();
    // Until the report is printed, a new start asks first.
    m_form.m_session->Printed = false;
}

// --- The run ------------------------------------------------------------------------------------

double TfmEOG::SecondsToGo() const
{
    return m_run->SecondsToGo;
}

// The data-ready message arrives as a Qt event, so the samples are handled in the window's own
// thread and may be drawn directly. Returning true ends its handling; all other events go to the
// base class.
bool TfmEOG::event(QEvent *Event)
{
    if (Event->type() == WindowMessageType(WM_DATAREADY)) {
        HandleDataReady();
        return true;
    }
    return QMainWindow::event(Event);
}

// One button starts, pauses and continues, depending on the run state. A start has to pass every
// question and check below before the old data is cleared, so giving up at any of them leaves the
// examination as it was.
void TfmEOG::btnMCtrlClick()
{
    switch (m_session->RunState) {
    case esBiosignal: ShowTranslatedMessage(QStringLiteral("Stop biosignal first!")); return;
    case esRunning: m_run->Pause(); return;
    case esPaused: m_run->Continue(); return;
    case esIdle: break;
    default: return;
    }
    TEOGData *record = Record();
    if (!m_session->Printed && MessageDlg(TranslateText(QStringLiteral("Test data not printed - really new start?")),
                                          TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    // Checked before the patient is asked for, so nobody enters data for a run that has no part to
    // record.
    if (!record->SOEnabled && !record->FOEnabled) {
        ShowTranslatedMessage(QStringLiteral("Neither FO nor SO selected - could not start!"));
        return;
    }
    if (record->IsPatientEmpty()) btnPatientClick();
    // Asks for the record again instead of using the pointer from above, so the check looks at the
    // record the session holds after the patient dialog.
    if (Record()->IsPatientEmpty()) {
        ShowTranslatedMessage(QStringLiteral("Select/enter patient first!"));
        return;
    }
    // A finished examination not yet stored is offered for storing first.
    if (Record()->Stored) {
        if (ConfirmOkCancel(QStringLiteral("Clear loaded data & start new test?")) != mrOk) return;
    } else if (!ConfirmDiscardExam()) {
        return;
    }
    // Also runs ShowRecord, which sets the time to go, allocates the buffers and sets up the
    // acquisition. The block length is therefore handed to the run only after this call.
    ClearExamination();
    m_run->IntroTicks = m_session->IntroTicks;
    m_run->BlockLength = m_session->BlockLength;
    m_run->Start();
}

void TfmEOG::StartRun()
{
    m_run->StartRun();
}

void TfmEOG::StartSlowOscillation()
{
    m_run->StartSlowOscillation();
}

void TfmEOG::GoTimerEvnt()
{
    m_run->GoTimerEvnt();
}

void TfmEOG::HandleDataReady()
{
    m_run->HandleDataReady();
}

void TfmEOG::ShowPhasePause(int Code)
{
    m_run->ShowPhasePause(Code);
}

// Fetches one block for a tick, checks its level and adds it to the live traces. First counts from
// 1 and lets the caller leave out samples at the start; if it lies beyond the block, no sample is
// used.
void TfmEOG::FetchTickSamples(int RightChannel, int LeftChannel, int First)
{
    (void)m_session->FetchVoltageBlock();
    const std::vector<float> &right = m_session->Buffer(RightChannel);
    const std::vector<float> &left = m_session->Buffer(LeftChannel);
    // Limits the loop to the shortest of block and buffers, so both eyes have a value at each
    // step.
    const int last = std::min({m_session->BlockLength, int(right.size()), int(left.size())});
    const float r = m_session->DisplayRange;
    for (int i = std::max(First, 1); i <= last; ++i) {
        const float a = std::fabs(right[size_t(i - 1)]);
        const float b = std::fabs(left[size_t(i - 1)]);
        // The larger of the two eyes decides on over-range, the smaller on under-range. With
        // limits of 1000 and 10, values of 1200 and 5 set only OverRange, because the second test
        // is skipped.
        if (std::max(a, b) > m_session->RangeHigh)
            m_run->OverRange = true;
        else if (std::min(a, b) < m_session->RangeLow)
            m_run->UnderRange = true;
        BioR->AddSample(TGraph2D::TSample{right[size_t(i - 1)]});
        // In this mode the second trace shows a square wave instead of the left eye. With a
        // DisplayRange of 400 it lies at 100 for one call and at -100 for the next.
        if (m_session->SyncAtChan2)
            BioL->AddSample(TGraph2D::TSample{m_session->SyncToggle ? -r / 4 : r / 4});
        else
            BioL->AddSample(TGraph2D::TSample{left[size_t(i - 1)]});
        // Infinite values are left out, because one of them would hold the peak at infinity and
        // spoil the scaling from then on. In sync mode the height of the square wave counts
        // instead of the left eye.
        for (const float v : {a, m_session->SyncAtChan2 ? r / 4 : b})
            if (std::isfinite(v)) m_session->SignalPeak = std::max(m_session->SignalPeak, v);
    }
    m_session->SyncToggle = !m_session->SyncToggle;
    // The live traces grow with the signal they show, so a saccade is more than a few pixels.
    if (FittedRange(m_session->DisplayRange, m_session->SignalPeak) != m_session->SignalRange) ScaleSignalTraces(false);
}

void TfmEOG::btnMEndClick()
{
    m_run->Finish();
}

// The status text is set only when the abort button itself was pressed, not when other code calls
// this. The run is stopped before its record is cleared.
void TfmEOG::btnAbortClick()
{
    if (sender() == btnAbort) SetStatusText(0, TranslateText(QStringLiteral("Test aborted")));
    StopRun();
    ClearExamination();
}

void TfmEOG::StopRun()
{
    m_run->StopRun();
}

// If clearing fails, the message is shown and the window is still refreshed, so it shows the
// record in whatever state it is left.
void TfmEOG::ClearExamination()
{
    try {
        Record()->ClearExamData();
    } catch (const Exception &e) {
        ShowMessageText(e.Message());
    }
    ShowRecord();
}

void TfmEOG::btnDBSaveClick()
{
    if (m_forms.DM1 && m_forms.DM1->WriteExamInDB(*Record())) ShowMessageText(QStringLiteral("Examination saved."));
}

void TfmEOG::btnDBLoadClick()
{
    if (!m_forms.DM1) return;
    // Reads into a record of its own. The session's record is replaced only after a successful
    // read, so a cancelled or failed load leaves the present examination untouched.
    auto record = std::make_unique<TEOGData>();
    // Set before the read, so ReadFromDB already finds in the record whether this session has a
    // Ganzfeld.
    record->G380Present = m_session->G380() != nullptr;
    if (!m_forms.DM1->ReadFromDB(*record)) return;
    m_session->ReplaceRecord(std::move(record));
    ShowRecord();
    FormResize();
}

// The service gets a blank record of its own and owns it, so it does not work on the session's
// record. Only the caption is refreshed afterwards.
void TfmEOG::btnDBServiceClick()
{
    if (!m_forms.DM1) return;
    (void)m_forms.DM1->ExecuteDBService(std::make_unique<TEOGData>());
    UpdateCaption();
}
