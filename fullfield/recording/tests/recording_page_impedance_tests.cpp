// The impedance test and the amplifier dialog of the Recording page against our stimulation
// computer on a pseudo-terminal; the amplifier form is answered by script.

#include "common/config/general_data.h"
#include "common/dialogs/modal_runner.h"
#include "devices/amplifier/ampl_gui_form.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/tests/vantrel_link_fixture.h"

#include <QDialog>
#include <QPushButton>

namespace {
// The two versions are neighbouring numbers, so the test pins the exact border at which impedance
// values start to be sent.
constexpr int kVersion420 = 0x420;
constexpr int kVersion41F = 0x41F;
constexpr TColor kGoodValue = 0x008000;
constexpr TColor kNoValue = 0x0000FF; // code 255

class RecordingImpedance : public VantrelLink
{
protected:
    // Starts a stimulator that reports Version, then the program, and brings it to rsIdle. The
    // checks are EXPECT because ASSERT leaves a function with a plain return, which one that
    // returns a reference cannot have.
    TfmPort &IdleAfterAlive(int Version)
    {
        StartStimulator(true, "{\"alive\": {\"version\": " + QByteArray::number(Version) + "}}\n");
        Launch();
        TfmPort &port = Port();
        EXPECT_TRUE(WaitUntil([&] { return port.RunState() == rsStimReady; }));
        // One clock event, given by hand, takes the program from rsStimReady to rsIdle.
        Invoke(&port, "ClockEvent");
        EXPECT_EQ(port.RunState(), rsIdle);
        Step().RunAfterImp = 0;
        return port;
    }

    // Looked up on every call, so it follows the program that the next round of a test starts.
    TTestSet &Step() { return *Port().Record()->GetCurrentStep(); }

    QStringList ReceivedNamed(const char *Name) const { return Received().filter(QLatin1String(Name)); }
};
} // namespace

TEST_F(RecordingImpedance, ValuesGoToTheStimulatorFromVersion420)
{
    for (int version : {kVersion420, kVersion41F}) {
        TfmPort &port = IdleAfterAlive(version);
        // Breaks may have arrived before the dialog opens, so only a rise above this count proves
        // a new one.
        const int before = int(ReceivedNamed("C_BREAK").size());
        bool modal = false;
        {
            // Runs while click() below is held up in the modal dialog. The second argument selects
            // the electrode: 0 fills Impedance, 1 fills RefImp. Channel 7 is out of range and must
            // end in the log only.
            const TScopedModalRunner runner([&](QDialog &Dialog) {
                modal = &Dialog == port.Forms().AmplGui;
                EXPECT_TRUE(port.Forms().AmplGui->ImpedanceMode);
                port.Forms().AmplGui->OnImpedance(1, 0, kGoodValue, QStringLiteral("5 kOhm and more"));
                port.Forms().AmplGui->OnImpedance(2, 1, kNoValue, QStringLiteral("?"));
                port.Forms().AmplGui->OnImpedance(7, 0, kGoodValue, QStringLiteral("x"));
                return int(QDialog::Accepted);
            });
            Child<QPushButton>(port, "btnCalImp")->click();
        }
        EXPECT_TRUE(modal);
        // The texts are cut to ten characters and kept in the step either way.
        EXPECT_EQ(Step().Impedance[0], QStringLiteral("5 kOhm and"));
        EXPECT_EQ(Step().RefImp[1], QStringLiteral("?"));
        EXPECT_TRUE(LogTexts().contains(QStringLiteral("illegal channel from imp.: 7")));
        const QStringList starts = ReceivedNamed("C_IMPCTRL");
        const QStringList values = ReceivedNamed("C_IMPVAL");
        if (version == kVersion420) {
            ASSERT_EQ(starts.size(), 1);
            EXPECT_TRUE(starts[0].endsWith(QStringLiteral(" 63 02 00"))) << starts[0].toStdString();
            // For channel 1 the flags are 1 + 2 = 3, followed by the ten characters kept from the
            // text and a zero byte.
            ASSERT_EQ(values.size(), 2);
            // Channel, flags (1 measured, 2 with a value), the text and its end.
            EXPECT_TRUE(values[0].endsWith(QStringLiteral(" 64 01 03 35 20 6B 4F 68 6D 20 61 6E 64 00")))
                << values[0].toStdString();
            // The reference electrode without a value has both flags clear, but its text is still
            // sent.
            EXPECT_TRUE(values[1].endsWith(QStringLiteral(" 64 02 00 3F 00"))) << values[1].toStdString();
            // The break comes over the line with a delay, so it is waited for instead of being
            // read at once.
            EXPECT_TRUE(WaitUntil([&] { return ReceivedNamed("C_BREAK").size() > before; }));
        } else {
            EXPECT_TRUE(starts.isEmpty());
            EXPECT_TRUE(values.isEmpty());
        }
        // Ends this round's program and releases m_lorvex before the loop starts again with the
        // other version.
        Finish();
        m_lorvex.reset();
    }
}

TEST_F(RecordingImpedance, ElectrodePictureStaysInsideTheBaseFolder)
{
    TfmPort &port = IdleAfterAlive(kVersion41F);
    // Only this picture exists in the base folder. A path that leads out of the folder falls back
    // to the picture of the CheckClass, and the missing one under EOG gives no picture at all.
    WriteBytes(GeneralData().BasePath + QStringLiteral("/own.jpg"), "picture");
    const struct
    {
        const char *ElecImg;
        const char *CheckClass;
        QString Expected;
    } cases[] = {
        {"own.jpg", "ERG", GeneralData().BasePath + QStringLiteral("/own.jpg")},
        {"../own.jpg", "ERG", QStringLiteral("erg.jpg")},
        {"/etc/passwd", "VEP", QStringLiteral("vep.jpg")},
        {"missing.jpg", "EOG", QString()},
    };
    for (const auto &c : cases) {
        Step().ElecImg = QString::fromLatin1(c.ElecImg);
        port.Record()->CheckClass = QString::fromLatin1(c.CheckClass);
        QString shown;
        // The file name is read while the dialog is open. Each click works it out again from the
        // step and record values set just above.
        const TScopedModalRunner runner([&](QDialog &) {
            shown = port.Forms().AmplGui->ImageFile;
            return int(QDialog::Accepted);
        });
        Child<QPushButton>(port, "btnCalImp")->click();
        EXPECT_EQ(shown, c.Expected) << c.ElecImg;
    }
}

TEST_F(RecordingImpedance, RefusedWhileAStepRuns)
{
    TfmPort &port = IdleAfterAlive(kVersion420);
    // The state is set directly, so the refusal is tested without a real recording.
    port.Session().SetRunState(rsAcquiring);
    bool shown = false;
    // Should the dialog open after all, this closes it and records the fact, so the test fails
    // instead of hanging in a modal loop.
    const TScopedModalRunner runner([&](QDialog &) {
        shown = true;
        return int(QDialog::Rejected);
    });
    // Messages from the start of the program would otherwise spoil the exact comparison below.
    ClearBoxes();
    Child<QPushButton>(port, "btnCalImp")->click();
    EXPECT_FALSE(shown);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Recording must be stopped for impedance tests")});
    EXPECT_TRUE(ReceivedNamed("C_IMPCTRL").isEmpty());
    // The state set by hand is taken back before the fixture ends the program.
    port.Session().SetRunState(rsIdle);
}

TEST_F(RecordingImpedance, AmplifierDialogCopiesOnlyAChange)
{
    TfmPort &port = IdleAfterAlive(kVersion420);
    TfmAmplGui *form = port.Forms().AmplGui;
    // Settings the amplifier can take as they stand.
    for (int c = 1; c <= TTestSet::MaxAmplChannels; ++c) {
        // Writing each channel to the form and reading it back leaves in the step what the form
        // itself would return. A later difference can then come only from the dialog.
        form->SetChannelSettings(c, Step().AmplChannel[size_t(c - 1)]);
        form->GetChannelSettings(c, Step().AmplChannel[size_t(c - 1)]);
    }
    const TAmplChannel original = Step().AmplChannel[0];
    {
        // Accepted without touching anything, so the step must keep its values.
        const TScopedModalRunner runner([](QDialog &) { return int(QDialog::Accepted); });
        port.btnCallAmplClick();
    }
    EXPECT_EQ(Step().AmplChannel[0].Range, original.Range);
    EXPECT_EQ(Step().AmplChannel[0].Name, original.Name);

    {
        const TScopedModalRunner runner([&](QDialog &) {
            TAmplChannel changed;
            form->GetChannelSettings(1, changed);
            changed.Name = QStringLiteral("OD");
            form->SetChannelSettings(1, changed);
            return int(QDialog::Accepted);
        });
        port.btnCallAmplClick();
    }
    EXPECT_EQ(Step().AmplChannel[0].Name, QStringLiteral("OD"));
}

TEST_F(RecordingImpedance, SettingsForAllStepsCopyTheEnabledSwitches)
{
    TfmPort &port = IdleAfterAlive(kVersion420);
    TPortData &record = *port.Record();
    // A second step that is not the current one. Its channel 2 starts switched off, so finding it
    // on afterwards proves that the copy reached it.
    TTestSet &other = *record.AddStep(QString());
    other.AmplChannel[1].Active = false;
    TfmAmplGui *form = port.Forms().AmplGui;
    {
        const TScopedModalRunner runner([&](QDialog &) {
            TAmplChannel second;
            form->GetChannelSettings(2, second);
            second.Active = true;
            form->SetChannelSettings(2, second);
            // With this request set, accepting the dialog carries the Active switches to every
            // step, not only to the current one.
            form->CopyActiveRequest = true;
            return int(QDialog::Accepted);
        });
        // Any sender but the impedance button opens the settings.
        port.btnCalImpClick(Child<QPushButton>(port, "btnCallAmpl"));
    }
    EXPECT_TRUE(Step().AmplChannel[1].Active);
    EXPECT_TRUE(other.AmplChannel[1].Active);
    // This stimulator version would receive the command, so its absence shows that the settings
    // path starts no impedance test.
    EXPECT_TRUE(ReceivedNamed("C_IMPCTRL").isEmpty());
}
