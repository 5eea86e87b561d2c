/*
 * Runs the amplifier dialog for the current step, either to measure electrode impedances or to
 * edit channel settings. The step's channels are copied into the form before it runs modally, and
 * edits are copied back afterwards, followed by the step's channel data and the global channel
 * mask. Measured values take another path: ResetImpedanceTexts hooks the form's callback, so it
 * must have run before a test, and AmplImpedanceMeasured then stores each value in the step and
 * passes it on to the stimulator.
 */
#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/files/path_names.h"
#include "common/log/debug_log.h"
#include "common/translate/translate.h"
#include "devices/amplifier/ampl_gui_form.h"
#include "devices/stimpc/stim_commands.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/port/port_form.h"
#include "platform/wait/wait.h"

#include "common/log/log_levels.h"

#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {
// The first stimulator program that shows the impedance test.
constexpr uint16_t kImpedanceStimVersion = 0x420;
constexpr uint8_t kStateIdle = 2;
// The run control gets this long to stop a biosignal run before an impedance test.
constexpr int kStopBiosignalMs = 5000;
constexpr int kBiosignalAfterTestMs = 1000;
constexpr int kMaxImpedanceText = 10;
constexpr int kNoValueCode = 255;

// Sets a flag for the lifetime of the object.
class TFlagGuard
{
public:
    // Clearing the flag in the destructor covers every way out of the block, exceptions included.
    explicit TFlagGuard(bool &Flag) : m_flag(Flag) { m_flag = true; }
    ~TFlagGuard() { m_flag = false; }
    TFlagGuard(const TFlagGuard &) = delete;
    TFlagGuard &operator=(const TFlagGuard &) = delete;

private:
    bool &m_flag;
};

// The electrode picture of a step: its own file inside the base folder, else the class's.
QString ElectrodeImage(const TTestSet &Step, const QString &CheckClass)
{
    const QString base = GeneralData().BasePath;
    if (!Step.ElecImg.isEmpty()) {
        const QString file = ResolveInsideFolder(base, Step.ElecImg);
        if (!file.isEmpty() && QFileInfo::exists(file)) return file;
    }
    if (CheckClass.contains(QStringLiteral("ERG"))) return QStringLiteral("erg.jpg");
    if (CheckClass.contains(QStringLiteral("VEP"))) return QStringLiteral("vep.jpg");
    return QString();
}
} // namespace

// The button btnCalImp starts an impedance test; any other sender opens the same form to edit the
// channels. Only the edit copies the channels back into the step.
void TfmPort::btnCalImpClick(QObject *Sender)
{
    if (m_session->FSendingCmd) return;
    if (m_session->FBusy) {
        WriteDebugLine(kLogWorkflow, QStringLiteral("Unable to start impedance test - already starting"));
        return;
    }
    TfmAmplGui *form = m_forms.AmplGui;
    TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    if (!form || !step) return;
    // A stopped clock cannot fire while the modal dialog below is processing events.
    m_session->StartBioClock()->stop();
    // Only a biosignal run is ended from here. A recording is left alone, and the operator has to
    // stop it.
    if (m_session->FRunState != kStateIdle) {
        if (!m_session->FBioMode) {
            ShowTranslatedMessage(QStringLiteral("Recording must be stopped for impedance tests"));
            return;
        }
        btnBioClick();
        if (!WaitProcessingMessages(kStopBiosignalMs, [this] { return m_session->FRunState == kStateIdle; })) {
            WriteDebugLine(kLogWorkflow, QStringLiteral("Impedance test not started: the biosignal did not stop"));
            return;
        }
    }
    const bool impedance = Sender == btnCalImp;
    const bool stimShows = impedance && m_session->FStimValues.Version >= kImpedanceStimVersion;
    {
        // Held while the dialog is open, so that a second click ends at the check above. It is
        // released before the recording page is updated.
        const TFlagGuard busy(m_session->FBusy);
        if (stimShows) {
            // The low byte carries the channel count; adding 256 sets the lowest bit of the high
            // byte when there is an amplifier type. Eight channels with such an amplifier give
            // 264, sent as 8 and 1.
            const int count = GeneralData().ChannelCount + (GeneralData().AmplType != 0 ? 256 : 0);
            const uint8_t data[2] = {uint8_t(count & 0xFF), uint8_t(count >> 8)};
            (void)m_session->SendStimCommand(C_IMPCTRL, C_ACK, 0, 2, data);
        }
        for (int c = 1; c <= TTestSet::MaxAmplChannels; ++c)
            form->SetChannelSettings(c, step->AmplChannel[size_t(c - 1)]);
        form->ImageFile = ElectrodeImage(*step, Record()->CheckClass);
        form->ImpedanceMode = impedance;
        // Muted channels are taken out of the test: a step mask of 1111 with 0100 muted leaves
        // 1011.
        form->ImpedanceMask = step->GetChannelMask() & ~m_session->FMuteMask;
        form->DarkMode = FDarkRoom;
        // Cleared before the dialog, since the answer is read after it closes and an old request
        // would be carried out again.
        form->CopyActiveRequest = false;
        form->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        form->setWindowFlag(Qt::FramelessWindowHint, FDarkRoom);
        (void)RunModal(*form);
        // Ends the stimulator's impedance display, and is sent only if that was started above.
        if (stimShows) m_session->SendBreak();
        form->ProgramAmplifier();
        if (!impedance) {
            for (int c = 1; c <= TTestSet::MaxAmplChannels; ++c)
                form->GetChannelSettings(c, step->AmplChannel[size_t(c - 1)]);
            step->UpdateChannels();
            GeneralData().ChannelMask = step->GetChannelMask();
        }
    }
    UpdateRecordingPage();
    // Copies only the on/off state of the channels to the other steps; their ranges and filters
    // stay their own.
    if (form->CopyActiveRequest) {
        int enabled = 0;
        for (int n = 1; n <= Record()->GetStepCount(); ++n) {
            TTestSet *other = Record()->GetStep(n);
            if (!other || other == step) continue;
            for (int c = 1; c <= TTestSet::MaxAmplChannels; ++c)
                other->AmplChannel[size_t(c - 1)].Active = step->AmplChannel[size_t(c - 1)].Active;
            other->UpdateChannels();
        }
        for (int c = 1; c <= TTestSet::MaxChannels; ++c)
            enabled += step->IsChannelActive(c) ? 1 : 0;
        // With exactly one active channel every curve of every group is marked as split. With
        // none, or with two or more, the split stays as it is.
        if (enabled == 1)
            for (int g = 1; g <= Record()->GetGroupCount(); ++g)
                for (int n = 1; n <= Record()->GroupCurveCount(g); ++n)
                    Record()->SetSplitCurve(g, n, n, true);
    }
    // The condition below is never true, so the wait lasts its full second while messages are
    // still processed.
    if (step->RunAfterImp == 1) {
        (void)WaitProcessingMessages(kBiosignalAfterTestMs, [] { return false; });
        btnBioClick();
    }
}

// Edits the channels without an impedance test. The step is written only after a real change, so
// closing the dialog unchanged neither touches it nor programs the amplifier.
void TfmPort::btnCallAmplClick()
{
    TfmAmplGui *form = m_forms.AmplGui;
    TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    if (!form || !step) return;
    const std::array<TAmplChannel, TTestSet::MaxAmplChannels> before = step->AmplChannel;
    for (int c = 1; c <= TTestSet::MaxAmplChannels; ++c)
        form->SetChannelSettings(c, before[size_t(c - 1)]);
    form->ImpedanceMode = false;
    form->ImpedanceMask = step->GetChannelMask() & ~m_session->FMuteMask;
    form->DarkMode = FDarkRoom;
    (void)RunModal(*form);
    // Starts as a copy of the old settings, so whatever the form does not fill in keeps its value.
    std::array<TAmplChannel, TTestSet::MaxAmplChannels> after = before;
    for (int c = 1; c <= TTestSet::MaxAmplChannels; ++c)
        form->GetChannelSettings(c, after[size_t(c - 1)]);
    // Only these six fields count as a change. A difference in any other field alone is not taken
    // over.
    const bool changed = !std::equal(before.begin(), before.end(), after.begin(), [](const auto &A, const auto &B) {
        return A.Name == B.Name && A.Active == B.Active && A.Range == B.Range && A.HPass == B.HPass &&
               A.LPass == B.LPass && A.RLCode == B.RLCode;
    });
    if (!changed) return;
    step->AmplChannel = after;
    step->UpdateChannels();
    GeneralData().ChannelMask = step->GetChannelMask();
    ShowOperatorAndSteps();
    form->ProgramAmplifier();
}

void TfmPort::ResetImpedanceTexts()
{
    if (m_forms.AmplGui)
        m_forms.AmplGui->OnImpedance = [this](int Channel, int Electrode, TColor Colour, const QString &Text) {
            // Electrode 1 is the reference. The colour itself serves as the value code.
            AmplImpedanceMeasured(Channel, Electrode == 1, int(Colour), Text);
        };
    FImpedanceValues.fill(0);
    TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    if (!step) return;
    // The clamp keeps the index inside the step's arrays, whatever channel count is configured.
    const int channels = std::clamp(GeneralData().ChannelCount, 0, int(TTestSet::MaxChannels));
    for (int c = 1; c <= channels; ++c) {
        // Channel 3 starts as "3: n/a", with the second part translated.
        const QString text = QString::number(c) + QStringLiteral(": ") + TranslateText(QStringLiteral("n/a"));
        step->Impedance[size_t(c - 1)] = text;
        step->RefImp[size_t(c - 1)] = text;
    }
}

void TfmPort::AmplImpedanceMeasured(int Channel, bool IsReference, int ValueCode, const QString &Text)
{
    // Channels are counted from 1, and this check protects the array accesses below.
    if (Channel < 1 || Channel > std::min(GeneralData().ChannelCount, int(TTestSet::MaxChannels))) {
        WriteDebugLine(kLogWorkflow, QStringLiteral("illegal channel from imp.: ") + QString::number(Channel));
        return;
    }
    FImpedanceValues[size_t(Channel - 1)] = ValueCode;
    // The step and the stimulator both get the same text, cut to ten characters.
    const QString text = Text.left(kMaxImpedanceText);
    if (TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr)
        (IsReference ? step->RefImp : step->Impedance)[size_t(Channel - 1)] = text;
    // The value is already stored at this point; only the stimulator's display is skipped.
    if (m_session->FStimValues.Version < kImpedanceStimVersion) return;
    // The first byte is the channel. In the second, 1 marks the electrode that is not the
    // reference and 2 a code other than 255. Channel 3 with such a code gives 3 and 3; its
    // reference with code 255 gives 3 and 0.
    std::vector<uint8_t> data{uint8_t(Channel & 0xF),
                              uint8_t((IsReference ? 0 : 1) + (ValueCode != kNoValueCode ? 2 : 0))};
    const QByteArray bytes = text.toLatin1();
    data.insert(data.end(), bytes.begin(), bytes.end());
    // The zero ends the text, so the message is at most 2 + 10 + 1 = 13 bytes long.
    data.push_back(0);
    (void)m_session->SendStimCommand(C_IMPVAL, C_ACK, 0, int(data.size()), data.data());
}
