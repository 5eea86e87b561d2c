/*
 * Builds and runs the modal dialog that edits the simulated signals' records in place. Execute
 * stores the controller, shows channel 1 and then connects the channel buttons; a click there
 * reloads the edits through ShowChannel, dropping input not yet applied. Apply goes through
 * ApplyInput, which checks the edits, switches the simulation and then writes one record or those
 * of the configured channels. Button ids count from 0 and channels from 1, while the wave buttons'
 * ids are the stored wave values themselves.
 */
#include "devices/adc/sim/sim_sigs_form.h"

#include "common/config/general_data.h"
#include "common/controls/named_controls.h"
#include "common/dialogs/context_help_hook.h"
#include "common/dialogs/handler_guard.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/dialogs/range_checks.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "devices/adc/sim/sim_signals.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <numbers>

namespace {

// The name must start with a two-letter prefix, which is skipped for the label: "edFreq" gives
// "lblFreq".
QLineEdit *AddEdit(QFormLayout *form, QWidget *parent, const char *name, const QString &label)
{
    QLineEdit *ed = NamedEdit(parent, name);
    // The label's name takes the edit's without its "ed".
    form->addRow(NamedLabel(parent, QLatin1String("lbl") + QLatin1String(name + 2), label), ed);
    return ed;
}

// At least 1, so that button 0 exists for the constructor and Execute, and at most the number of
// records, so that a button's channel has a record.
int ConfiguredChannels()
{
    return std::clamp(GeneralData().ChannelCount, 1, TSimSignals::Channels);
}

// A number outside Min..Max is refused with the range message of the common checks, which
// also gives the edit the focus. A text that is no number is left to the fallback value.
bool NumberInRange(QLineEdit *Edit, float Min, float Max)
{
    double typed = 0;
    // Passing here is not acceptance of the text: ApplyChannel later stores the fallback and shows
    // it in the edit.
    if (!TryStrToFloat(Edit->text(), typed)) return true;
    float value = 0;
    return CheckFloatInput(Edit, QString(), value, Min, Max);
}

} // namespace

TfmSimSigs::TfmSimSigs(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmSimSigs"));
    setWindowTitle(QStringLiteral("Signal simulation (Test, Demo)"));
    auto *top = new QVBoxLayout(this);
    top->setSizeConstraint(QLayout::SetFixedSize);

    cbForceSim = new QCheckBox(QStringLiteral("Force ADU simulation mode"), this);
    cbForceSim->setObjectName(QStringLiteral("cbForceSim"));
    top->addWidget(cbForceSim);

    rgChan = new QGroupBox(QStringLiteral("Channel"), this);
    rgChan->setObjectName(QStringLiteral("rgChan"));
    rgChanButtons = new QButtonGroup(this);
    auto *chanRow = new QHBoxLayout(rgChan);
    m_channels = ConfiguredChannels();
    for (int i = 0; i < m_channels; ++i) {
        auto *rb = new QRadioButton(QString::number(i + 1), rgChan);
        rb->setObjectName(QStringLiteral("rgChan%1").arg(i));
        // The id is the channel number less one; SelectedChannel adds the one back.
        rgChanButtons->addButton(rb, i);
        chanRow->addWidget(rb);
    }
    rgChanButtons->button(0)->setChecked(true);
    top->addWidget(rgChan);

    auto *form = new QFormLayout;
    edFreq = AddEdit(form, this, "edFreq", QStringLiteral("Frequency [Hz]"));
    edOnTime = AddEdit(form, this, "edOnTime", QStringLiteral("OnTime [0..1]"));
    edAmpl = AddEdit(form, this, "edAmpl", QStringLiteral("Ampl. [0...1]"));
    edNoise = AddEdit(form, this, "edNoise", QStringLiteral("Noise [%]"));
    edPhase = AddEdit(form, this, "edPhase", QStringLiteral("Phase [0..359 deg]"));
    top->addLayout(form);

    rgWave = new QGroupBox(QStringLiteral("Wave Form"), this);
    rgWave->setObjectName(QStringLiteral("rgWave"));
    rgWaveButtons = new QButtonGroup(this);
    auto *waveCol = new QVBoxLayout(rgWave);
    const QString waves[] = {QStringLiteral("Random"), QStringLiteral("Sinus"), QStringLiteral("Square"),
                             QStringLiteral("Needle")};
    // The id goes into TSimSignal::Wave unchanged, so the order of the texts must follow TSimWave.
    for (int i = 0; i < 4; ++i) {
        auto *rb = new QRadioButton(waves[i], rgWave);
        rb->setObjectName(QStringLiteral("rgWave%1").arg(i));
        rgWaveButtons->addButton(rb, i);
        waveCol->addWidget(rb);
    }
    top->addWidget(rgWave);

    cbAllChans = new QCheckBox(QStringLiteral("Copy setup to all channels"), this);
    cbAllChans->setObjectName(QStringLiteral("cbAllChans"));
    top->addWidget(cbAllChans);

    auto *buttons = new QHBoxLayout;
    btnSetSim = new QPushButton(QStringLiteral("Apply"), this);
    btnSetSim->setObjectName(QStringLiteral("btnSetSim"));
    btnExit = new QPushButton(QStringLiteral("Exit"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    buttons->addWidget(btnSetSim);
    buttons->addWidget(btnExit);
    top->addLayout(buttons);

    connect(btnSetSim, &QPushButton::clicked, this, &TfmSimSigs::btnSetSimClick);
    // Exit closes without applying: whatever was typed since the last Apply is dropped.
    connect(btnExit, &QPushButton::clicked, this, [this] { done(1); });
    InitForm(this);
}

TfmSimSigs::~TfmSimSigs()
{
    UnregisterForm(this);
}

int TfmSimSigs::SelectedChannel() const
{
    // checkedId is -1 when no button is checked; that counts as channel 1.
    return std::max(rgChanButtons->checkedId(), 0) + 1;
}

// The controller is kept by pointer, so it must outlive the modal run.
int TfmSimSigs::Execute(TSimSigsController &Controller)
{
    m_controller = &Controller;
    cbForceSim->setChecked(Controller.Simulate());
    ShowChannel(1);
    {
        // Selecting the button from code must not reach listeners of the group; channel 1 is
        // already shown.
        const QSignalBlocker block(rgChanButtons);
        rgChanButtons->button(0)->setChecked(true);
    }
    // The dialog can be executed again: a second connection would run the slot twice for one
    // click.
    disconnect(rgChanButtons, &QButtonGroup::idClicked, this, nullptr);
    connect(rgChanButtons, &QButtonGroup::idClicked, this, &TfmSimSigs::rgChanClick);
    return RunModal(*this);
}

void TfmSimSigs::rgChanClick()
{
    RunGuarded(kLogADU, QStringLiteral("signal simulation, channel"), [this] { ShowChannel(SelectedChannel()); });
}

// The record is taken by reference, so the values put in for a zero amplitude, frequency or
// on-time change the record itself, not just the display. Without a controller nothing is shown.
void TfmSimSigs::ShowChannel(int Channel)
{
    if (!m_controller) return;
    TSimSignal &r = m_controller->SimSignals().Records[size_t(Channel - 1)];
    // A wave value without a button gives null, and the former selection stays.
    if (QAbstractButton *b = rgWaveButtons->button(r.Wave)) b->setChecked(true);
    if (r.Amplitude == 0) r.Amplitude = 2047;
    if (r.Frequency == 0) r.Frequency = 10;
    if (r.OnTime == 0) r.OnTime = 0.5f;
    // Counts become a fraction of full scale: 1842 / 2047 = 0.8998 is shown as 0.90.
    edAmpl->setText(FormatFloat(QStringLiteral("0.00"), r.Amplitude / 2047.0));
    edFreq->setText(FormatFloat(QStringLiteral("0.00"), r.Frequency));
    edOnTime->setText(FormatFloat(QStringLiteral("0.00"), r.OnTime));
    edNoise->setText(QString::number(r.Noise));
    edPhase->setText(QString::number(Round(double(r.Phase) * 180.0 / std::numbers::pi)));
}

void TfmSimSigs::btnSetSimClick()
{
    RunGuarded(kLogADU, QStringLiteral("signal simulation, apply"), [this] { ApplyInput(); });
}

void TfmSimSigs::ApplyInput()
{
    if (!m_controller) return;
    // A negative amplitude leaves the random wave no valid value, and frequencies and
    // on-times outside their ranges give no useful wave: refused before anything is applied.
    double ampl = 0;
    // Only a readable negative number is refused here; a text that is no number passes on to the
    // fallback in ApplyChannel.
    if (TryStrToFloat(edAmpl->text(), ampl) && ampl < 0) {
        ShowTranslatedMessage(QStringLiteral("The amplitude must not be negative: enter a value from 0 to 1."));
        edAmpl->setFocus();
        return;
    }
    // The second check runs only if the first passes, so one message appears at a time.
    if (!NumberInRange(edFreq, SimMinFrequency, SimMaxFrequency) ||
        !NumberInRange(edOnTime, SimMinOnTime, SimMaxOnTime))
        return;
    // This must come before the records are written: SetSimulate resets the signals, which would
    // put the default records back over the new ones.
    m_controller->SetSimulate(cbForceSim->isChecked());
    // The box shows the state the controller reports, which need not be the one asked for.
    cbForceSim->setChecked(m_controller->Simulate());
    if (cbAllChans->isChecked())
        for (int c = 1; c <= m_channels; ++c)
            ApplyChannel(c);
    else
        ApplyChannel(SelectedChannel());
}

// Takes the fields from the edits, and replaces unreadable amplitude, frequency and on-time texts
// by the fallback. When all channels are set, later calls read the replaced text and get the same
// value: an unreadable amplitude stores 1842 and shows 0.90, and 0.90 * 2047 = 1842.3 rounds to
// 1842 again.
void TfmSimSigs::ApplyChannel(int Channel)
{
    TSimSignal &r = m_controller->SimSignals().Records[size_t(Channel - 1)];
    r.Wave = uint8_t(std::max(rgWaveButtons->checkedId(), 0));

    double v = 0;
    // The bound keeps the rounded product within int32_t; a larger number gets the fallback like
    // an unreadable one.
    if (TryStrToFloat(edAmpl->text(), v) && std::abs(v * 2047) < 2147483647.0) {
        r.Amplitude = int32_t(Round(v * 2047));
    } else {
        r.Amplitude = 1842;
        edAmpl->setText(FormatFloat(QStringLiteral("0.00"), 0.9));
    }
    if (TryStrToFloat(edFreq->text(), v)) {
        r.Frequency = float(v);
    } else {
        r.Frequency = 10;
        edFreq->setText(QStringLiteral("10"));
    }
    if (TryStrToFloat(edOnTime->text(), v)) {
        r.OnTime = float(v);
    } else {
        r.OnTime = 0.5f;
        edOnTime->setText(FormatFloat(QStringLiteral("0.00"), 0.5));
    }
    int noise = StrToIntDef(edNoise->text(), 0);
    // A value out of range becomes 0, not the nearest limit: 250 gives no noise.
    if (noise < 0 || noise > SimMaxNoise) noise = 0;
    r.Noise = noise;
    edNoise->setText(QString::number(noise));
    // Negative angles become 0 and full turns are dropped: 450 is stored as 90 degrees, 1.5708
    // rad. The edit keeps the typed text.
    int phase = std::max(StrToIntDef(edPhase->text(), 0), 0) % 360;
    r.Phase = float(phase * std::numbers::pi / 180.0);
}

void TfmSimSigs::keyPressEvent(QKeyEvent *event)
{
    // F1 ends here; other keys go on to QDialog, which closes the dialog on Escape.
    if (event->key() == Qt::Key_F1) {
        RunGuarded(kLogADU, QStringLiteral("signal simulation, help"), [this] { RequestContextHelp(this); });
        return;
    }
    QDialog::keyPressEvent(event);
}
