/*
 * Measures the trigger rate in a modal dialog by running the AD controller block after block on
 * channel 8. When shown, the dialog saves the controller's handlers, installs its own and starts
 * the ADU; each block updates count, plot and rate, and each finished task starts the next until
 * m_running is cleared. When hidden, it switches the trigger input off and puts the saved handlers
 * back. MeasureTriggerRate wraps this and passes a rate on only if the user chose to copy it.
 */
#include "fullfield/recording/trigger/meas_trg_form.h"

#include "common/controls/named.h"
#include "common/dialogs/modal_runner.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/run_states.h"
#include "platform/clock/clock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Counted from 1, so arrays take kTriggerChannel - 1, here index 7, the last of eight.
constexpr int kTriggerChannel = 8;
// The block's edges are marked by vertical-line tags 1..100 on the plot.
constexpr int kEdgeTagKind = 1;
// EXT Src of a step that takes its trigger from the board's own generator.
constexpr uint8_t kExtSourceInternal = 1;
} // namespace

// Step may be null; then no internal trigger is started. The dialog owns neither the controller
// nor the step, and uses the controller even in its destructor.
TfmMeasTrg::TfmMeasTrg(TDevCtrl &DevCtrl, const TTestSet *Step, QWidget *Parent)
    : QDialog(Parent), m_devCtrl(DevCtrl), m_step(Step)
{
    setObjectName(QStringLiteral("fmMeasTrg"));
    setWindowTitle(QStringLiteral("Measure Trigger"));
    auto *layout = new QVBoxLayout(this);
    grTrg = Named(new TGraph2D(this), "grTrg");
    grTrg->setMinimumSize(500, 200);
    lbFreq = Named(new QLabel(this), "lbFreq");
    lbMsg = Named(new QLabel(this), "lbMsg");
    lbCnt = Named(new QLabel(this), "lbCnt");
    BitBtn1 = Named(new QPushButton(QStringLiteral("Abort"), this), "BitBtn1");
    btnCbck = Named(new QPushButton(QStringLiteral("Copy to params"), this), "btnCbck");
    layout->addWidget(grTrg, 1);
    layout->addWidget(lbFreq);
    layout->addWidget(lbMsg);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lbCnt);
    buttons->addStretch();
    buttons->addWidget(btnCbck);
    buttons->addWidget(BitBtn1);
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &TfmMeasTrg::BitBtn1Click);
    connect(btnCbck, &QPushButton::clicked, this, &TfmMeasTrg::btnCbckClick);
    // Comes last because it sets up grTrg, which must exist by then.
    FormCreate();
}

TfmMeasTrg::~TfmMeasTrg()
{
    FormDestroy();
}

void TfmMeasTrg::FormCreate()
{
    InitForm(this);
    // MeasureBlock passes this memory to the controller as a bare pointer, so it must hold a whole
    // block.
    m_buffer.assign(kBlockSamples, 0.0f);
    grTrg->SetSampleCount(kBlockSamples);
    grTrg->SetSampleMin(-6.0f);
    grTrg->SetSampleMax(6.0f);
    grTrg->SetChanEnabled(1, true);
}

void TfmMeasTrg::FormDestroy()
{
    // A window freed while still shown gives the controller back all the same.
    if (m_running) StopMeasurement();
    // When the base destructor hides the window, hideEvent no longer reaches this class, so the
    // handlers are put back here. The flag prevents a second restore.
    if (m_handlersSaved) FormHide();
    m_buffer.clear();
    UnregisterForm(this);
}

void TfmMeasTrg::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    FormShow();
}

void TfmMeasTrg::hideEvent(QHideEvent *Event)
{
    QDialog::hideEvent(Event);
    if (m_handlersSaved) FormHide();
}

void TfmMeasTrg::FormShow()
{
    m_copyRate = false;
    m_intervals = TTriggerIntervals();
    m_savedDataAvail = m_devCtrl.OnDataAvail();
    m_savedTaskStart = m_devCtrl.OnTaskStart();
    m_savedTaskDone = m_devCtrl.OnTaskDone();
    m_handlersSaved = true;
    m_devCtrl.SetOnTaskStart(nullptr);
    m_devCtrl.SetOnDataAvail([this](QObject *Sender) { MeasureBlock(Sender); });
    m_devCtrl.SetOnTaskDone([this](QObject *Sender) { BlockDone(Sender); });
    // Must be set before the ADU starts: BlockDone would otherwise close the dialog after the
    // first block.
    m_running = true;
    // The monitor's pulses are volts as they come.
    m_devCtrl.ChannelGain[kTriggerChannel - 1] = 1.0f;
    // A trigger-monitor distance keeps channel 8 in the board's blocks.
    (void)m_devCtrl.SetADParameters(kTriggerChannelMask, kBlockSamples, kSamplePeriod, 0, 0.0f, omExtern, 1, 1, 1);
    (void)m_devCtrl.StartADU();
    // The choice of input and output has to be in place before ProgramModuleAndTrigger applies it.
    m_devCtrl.TrigIn = TriggerSource;
    m_devCtrl.TrigOut = TriggerOutput;
    m_devCtrl.ProgramModuleAndTrigger();
    if (m_step && m_step->ExtSrc == kExtSourceInternal) (void)m_devCtrl.StartInternalTrigger(InternalRate);
}

void TfmMeasTrg::FormHide()
{
    m_devCtrl.TrigIn = TDevCtrl::tiOff;
    m_devCtrl.ProgramTrigger();
    m_handlersSaved = false;
    m_devCtrl.SetOnDataAvail(m_savedDataAvail);
    m_devCtrl.SetOnTaskStart(m_savedTaskStart);
    m_devCtrl.SetOnTaskDone(m_savedTaskDone);
}

void TfmMeasTrg::MeasureBlock(QObject *)
{
    // Comes before the block is fetched, so a block that cannot be read still counts; plot,
    // message and rate then stay as they were.
    m_intervals.AddBlock(Clock().NowMs());
    lbCnt->setText(m_intervals.CountText());
    float *buffers[8] = {};
    buffers[kTriggerChannel - 1] = m_buffer.data();
    int blockNo = 0;
    int distance = 0;
    if (!m_devCtrl.GetVoltageBlock(buffers, blockNo, distance)) return;
    const TTriggerRates rates =
        MeasureTriggerRates(m_buffer.data(), kBlockSamples, 1.0 / kSamplePeriod, m_intervals.Intervals());
    grTrg->ClearAll();
    // Takes the old edges off first, so none remain when the rate comes from the block intervals.
    MarkEdges({});
    if (rates.FromIntervals) {
        lbMsg->setText(TranslateText(QStringLiteral("Trigger rate less than 1 Hz")));
    } else {
        lbMsg->clear();
        grTrg->SetValues(1, 1, kBlockSamples, m_buffer.data());
        MarkEdges(rates.Edges);
    }
    // A block without a rate keeps the last mean found, which can still be copied.
    if (rates.Found()) m_meanRate = rates.Mean;
    lbFreq->setText(TriggerRateText(rates));
}

void TfmMeasTrg::MarkEdges(const std::vector<int> &Edges)
{
    // Kind 0 takes a tag off the plot. After five edges and then three, tags 1 to 5 are cleared
    // and only 1 to 3 set again.
    for (int tag = 1; tag <= m_markedEdges; ++tag)
        grTrg->SetTagKind(tag, 0);
    m_markedEdges = int(Edges.size());
    for (int n = 0; n < m_markedEdges; ++n) {
        const int tag = n + 1;
        grTrg->SetTagPlot(tag, 1);
        grTrg->SetTagIndex(tag, Edges[size_t(n)]);
        grTrg->SetTagColor(tag, clRed);
        grTrg->SetTagKind(tag, kEdgeTagKind);
    }
}

void TfmMeasTrg::BlockDone(QObject *)
{
    // Once stopped, a task that still reports its end closes the dialog with the result that
    // m_copyRate calls for.
    if (m_running)
        (void)m_devCtrl.StartADU();
    else
        done(m_copyRate ? Accepted : Rejected);
}

void TfmMeasTrg::StopMeasurement()
{
    // Cleared before the ADU is stopped, so that a task ending meanwhile does not start another
    // block.
    m_running = false;
    (void)m_devCtrl.StopInternalTrigger();
    m_devCtrl.StopADU();
}

void TfmMeasTrg::BitBtn1Click()
{
    StopMeasurement();
    done(Rejected);
}

void TfmMeasTrg::btnCbckClick()
{
    // Set before stopping, so that BlockDone would also end the dialog with Accepted.
    m_copyRate = true;
    StopMeasurement();
    done(Accepted);
}

void TfmMeasTrg::reject()
{
    // Closing the window stops the measurement as Abort does.
    if (m_running) StopMeasurement();
    QDialog::reject();
}

// Rate is written only when true is returned, which takes a copy request and a mean above 0; a
// mean that is not a number fails too.
bool MeasureTriggerRate(TDevCtrl &DevCtrl, const TTestSet &Step, double &Rate, QWidget *Parent)
{
    TfmMeasTrg form(DevCtrl, &Step, Parent);
    // These three must be set before RunModal, because FormShow reads them as the dialog appears.
    form.TriggerSource = GTriggerSource();
    form.TriggerOutput = Step.ExtOut;
    form.InternalRate = Step.StimRate();
    (void)RunModal(form);
    // Without a measured rate the step keeps its own: a rate of 0 would stop every later run.
    if (!form.CopyRate() || !(form.MeanRate() > 0)) return false;
    Rate = form.MeanRate();
    return true;
}
