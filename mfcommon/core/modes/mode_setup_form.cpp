/*
 * Builds the dialog in which a mode's frame pattern and repeat count are edited or a new user mode
 * is described, and keeps a live summary of the resulting test. The caller sets the frame rate,
 * the user-mode flag and the control texts before the dialog is shown; FormShow then carries the
 * rate and the flag into the controls. Text edits and a change of sequence length lead to
 * ParamsChange, which recomputes the summary from the controls and the frame rate. The dialog
 * changes no mode itself: the caller reads the controls, NewMode and the result code after it
 * closes.
 */
#include "mfcommon/core/modes/mode_setup_form.h"

#include "common/controls/named.h"
#include "common/convert/time_texts.h"
#include "common/dialogs/message_routines.h"
#include "common/translate/translate.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"
#include "platform/ui/message_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace {
constexpr int kNameChars = 16;
// One character per frame; sixteen also fills the 16-bit pattern words a mode definition stores.
constexpr int kFrameChars = 16;
constexpr int kRepeatDigits = 2;
constexpr int kDefaultSeqLen = 511;
constexpr double kDefaultPlotLenMs = 80;
// Seconds added to a sweep for the lead-in and tail around the sequence.
constexpr int kSweepMarginSeconds = 3;
// Keeps absurd inputs inside what the clock text can show.
constexpr double kMaxSweepSeconds = 1e9;
// Ordered from largest to smallest, because ParamsChange takes the first size that fits as the
// maximum.
constexpr std::array<int, 6> kFieldSizes{241, 103, 61, 37, 19, 7};

} // namespace

TfmModeSetup::TfmModeSetup(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmModeSetup"));
    setWindowTitle(QStringLiteral("Mode-Setup"));

    lbName = Named(new QLabel(QStringLiteral("Name"), this), "lbName");
    EName = Named(new QLineEdit(this), "EName");
    EName->setMaxLength(kNameChars);
    lbMGrad = Named(new QLabel(QStringLiteral("Sequence Length"), this), "lbMGrad");
    cbMGrad = Named(new QComboBox(this), "cbMGrad");
    // The item index is the order minus kMinMGrad, which EditMode relies on both ways; an order of
    // 9 shows as (1 << 9) - 1 = 511.
    for (int order = kMinMGrad; order <= kMaxMGrad; ++order)
        cbMGrad->addItem(QString::number((1 << order) - 1));
    lbFrame = Named(new QLabel(QStringLiteral("Frame Sequence"), this), "lbFrame");
    EFrame = Named(new QLineEdit(this), "EFrame");
    EFrame->setMaxLength(kFrameChars);
    lbRepeat = Named(new QLabel(QStringLiteral("Repeat-Count"), this), "lbRepeat");
    ERepeat = Named(new QLineEdit(this), "ERepeat");
    ERepeat->setMaxLength(kRepeatDigits);
    cbFlicker = Named(new QCheckBox(QStringLiteral("Flicker-Stimulation"), this), "cbFlicker");
    cbPattern = Named(new QCheckBox(QStringLiteral("Pattern-Stimulator"), this), "cbPattern");
    lbFFreq = Named(new QLabel(QStringLiteral("Stimulator Frequency [Hz]"), this), "lbFFreq");
    edFFreq = Named(new QLineEdit(this), "edFFreq");
    lbCurrSFreq = Named(new QLabel(this), "lbCurrSFreq");
    lbPlotLen = Named(new QLabel(QStringLiteral("Result Plot Len [ms]"), this), "lbPlotLen");
    edPlotLen = Named(new QLineEdit(QStringLiteral("80"), this), "edPlotLen");
    lbInfo = Named(new QLabel(QStringLiteral("Conditions to meet:"), this), "lbInfo");
    mmInfo = Named(new QPlainTextEdit(this), "mmInfo");
    mmInfo->setReadOnly(true);
    btnSave = Named(new QPushButton(QStringLiteral("Save temporary"), this), "btnSave");
    btnSave->setDefault(true);
    btnNew = Named(new QPushButton(QStringLiteral("&New-Usermode"), this), "btnNew");
    btnDelete = Named(new QPushButton(QStringLiteral("&Delete-UserMode"), this), "btnDelete");
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");

    // A new mode's name, length and kind are chosen only after "New-Usermode".
    for (QWidget *control : std::initializer_list<QWidget *>{EName, cbMGrad, cbFlicker, cbPattern})
        control->setEnabled(false);

    auto *grid = new QGridLayout;
    int row = 0;
    for (auto [label, control] : std::initializer_list<std::pair<QWidget *, QWidget *>>{
             {lbName, EName}, {lbMGrad, cbMGrad}, {lbFrame, EFrame}, {lbRepeat, ERepeat}}) {
        grid->addWidget(label, row, 0);
        grid->addWidget(control, row++, 1);
    }
    grid->addWidget(cbFlicker, row++, 1);
    grid->addWidget(cbPattern, row++, 1);
    grid->addWidget(lbFFreq, row, 0);
    grid->addWidget(edFFreq, row++, 1);
    grid->addWidget(lbCurrSFreq, row++, 1);
    grid->addWidget(lbPlotLen, row, 0);
    grid->addWidget(edPlotLen, row++, 1);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {btnSave, btnNew, btnDelete, btnCancel})
        buttons->addWidget(button);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(lbInfo);
    layout->addWidget(mmInfo);
    layout->addLayout(buttons);

    // Connected after the controls have their first texts, so building the form does not run
    // ParamsChange on half-made controls.
    connect(btnSave, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnNew, &QPushButton::clicked, this, &TfmModeSetup::btnNewClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfmModeSetup::btnDeleteClick);
    // setChecked does not emit clicked, so setting the box from code, as ERepeatExit and EditMode
    // do, leaves the enabled state of ERepeat alone.
    connect(cbFlicker, &QCheckBox::clicked, this, &TfmModeSetup::cbFlickerClick);
    for (QLineEdit *edit : {EName, EFrame, ERepeat, edFFreq, edPlotLen})
        connect(edit, &QLineEdit::textChanged, this, &TfmModeSetup::ParamsChange);
    connect(cbMGrad, &QComboBox::currentIndexChanged, this, &TfmModeSetup::ParamsChange);
    ERepeat->installEventFilter(this);

    InitForm(this);
}

TfmModeSetup::~TfmModeSetup()
{
    UnregisterForm(this);
}

void TfmModeSetup::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimised window;
    // FormShow would then overwrite a frequency already typed.
    if (!event->spontaneous()) FormShow();
}

bool TfmModeSetup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ERepeat && event->type() == QEvent::FocusOut) ERepeatExit();
    return QDialog::eventFilter(watched, event);
}

// SetFrameRate and SetUserMode must have been called by now, as both values are copied into the
// controls here.
void TfmModeSetup::FormShow()
{
    const QString rate = FloatToStr(m_frameRate);
    edFFreq->setText(rate);
    lbCurrSFreq->setText(TranslateText(QStringLiteral("Current")) + QStringLiteral(": ") + rate);
    ERepeat->setEnabled(cbFlicker->isChecked());
    if (m_userMode) btnSave->setText(TranslateText(QStringLiteral("Save Usermode")));
    btnDelete->setVisible(m_userMode);
    // setText emits textChanged only when the text differs, so the summary is also computed
    // explicitly.
    ParamsChange();
}

void TfmModeSetup::btnNewClick()
{
    // EditMode reads this flag after the dialog closes to choose between adding a mode and
    // changing the current one.
    m_newMode = true;
    for (QWidget *control : std::initializer_list<QWidget *>{EName, cbMGrad, cbFlicker, cbPattern})
        control->setEnabled(true);
    btnSave->setText(TranslateText(QStringLiteral("Save Usermode")));
    // Disabling the button also ensures that the title suffix below is added once.
    btnNew->setEnabled(false);
    btnDelete->setEnabled(false);
    setWindowTitle(windowTitle() + TranslateText(QStringLiteral(" - New Usermode")));
    EName->setText(QStringLiteral("USERx"));
    EName->setFocus();
    EName->selectAll();
}

void TfmModeSetup::btnDeleteClick()
{
    if (!m_userMode) return;
    // Nothing is deleted here; the separate result code lets EditMode tell deletion from OK and
    // Cancel.
    if (ConfirmYesNo(QStringLiteral("Do you really want to delete the current user mode?")) == mrYes)
        done(kModeSetupDelete);
}

void TfmModeSetup::cbFlickerClick()
{
    ERepeat->setEnabled(cbFlicker->isChecked());
}

void TfmModeSetup::ERepeatExit()
{
    // An empty or unreadable count is taken as 1 and ticks the box; 0 or less clears it.
    cbFlicker->setChecked(StrToIntDef(ERepeat->text(), 1) > 0);
}

void TfmModeSetup::ParamsChange()
{
    double frequency = 0;
    // Written as !(frequency > 0) so that NaN falls back to the frame rate together with zero and
    // negative input.
    if (!TryStrToFloat(edFFreq->text(), frequency) || !(frequency > 0)) frequency = m_frameRate;
    mmInfo->clear();
    // Without a frequency there is no step length to speak of.
    if (!(frequency > 0) || !std::isfinite(frequency)) return;
    const double period = 1.0 / frequency;
    const int repeat = StrToIntDef(ERepeat->text(), 1);
    int frames = int(EFrame->text().trimmed().length());
    if (frames == 0) {
        // Blocking the signal keeps setText from re-entering this method; the count of 2 below is
        // the length of the pattern written here.
        const QSignalBlocker blocker(EFrame);
        EFrame->setText(QStringLiteral("10"));
        frames = 2;
    }
    // Seconds per sequence step: two frames at 60 Hz with a repeat of 1 last 2 / 60 = 0.0333 s. A
    // repeat of zero or less gives no positive step, and minDelta and maxResolution then stay at
    // 1.
    const double step = frames * period * repeat;
    const int seqLen = StrToIntDef(cbMGrad->currentText(), kDefaultSeqLen);
    double plotLenMs = kDefaultPlotLenMs;
    if (!TryStrToFloat(edPlotLen->text(), plotLenMs)) plotLenMs = kDefaultPlotLenMs;
    const double plotLen = plotLenMs / 1000;
    {
        // The rounded length goes back with signals blocked, since textChanged would otherwise run
        // this method again from within.
        const QSignalBlocker blocker(edPlotLen);
        const QString rounded = IntToStr(Round(std::clamp(plotLen * 1000, -kMaxSweepSeconds, kMaxSweepSeconds)));
        if (edPlotLen->text() != rounded) edPlotLen->setText(rounded);
    }
    int minDelta = 1;
    int maxResolution = 1;
    if (step > 0) {
        // Whole steps needed to outlast the plotted response: 0.08 s / 0.0333 s = 2.4, truncated
        // to 2, plus 1 gives 3. Clamping first keeps the value inside an int.
        minDelta = int(Trunc(std::clamp(plotLen / step, -kMaxSweepSeconds, kMaxSweepSeconds))) + 1;
        for (int size : kFieldSizes) {
            // Integer division gives the steps each field gets when the sequence is shared evenly.
            // With 511 steps and a delta of 3, 241 fields get 2 and fail, while 103 get 4 and are
            // chosen.
            if (seqLen / size >= minDelta) {
                maxResolution = size;
                break;
            }
        }
    }
    // 511 steps of 0.0333 s round to 17 s, and the margin makes 20.
    const int sweep = int(Round(std::clamp(seqLen * step, -kMaxSweepSeconds, kMaxSweepSeconds))) + kSweepMarginSeconds;
    const QString separator = QStringLiteral(": ");
    mmInfo->appendPlainText(TranslateText(QStringLiteral("Resulting test parameters for")) + separator + EName->text());
    mmInfo->appendPlainText(TranslateText(QStringLiteral("Sweep Time [s]")) + separator +
                            SecondsToClockText(sweep, true));
    mmInfo->appendPlainText(TranslateText(QStringLiteral("Max. Resolution")) + separator +
                            QString::number(maxResolution));
    mmInfo->appendPlainText(TranslateText(QStringLiteral("Min. M-Step delta between segs")) + separator +
                            QString::number(minDelta));
}
