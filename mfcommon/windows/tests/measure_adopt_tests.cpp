#include "mfcommon/windows/tests/measure_fixture.h"

#include "mfcommon/core/record/scan_raw_data.h"
#include "platform/delphi/abort.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QTimer>

using namespace measuretest;

namespace {

// The window hidden, as the analysis window has it before a repeated recording, and a stored
// check that was recorded with the window's own settings until a test changes one.
class MeasureAdopt : public MeasureFixture
{
protected:
    void Open()
    {
        ASSERT_NO_FATAL_FAILURE(StartAndOpen(TLink::Scan));
        Window->MClock->stop();
        ASSERT_TRUE(Window->TestInit());
        TScanRawData &raw = Window->RawData();
        raw.SetChannelMask(1);
        raw.SetCurrentTake(raw.AddTake());
        raw.MarkCurrentTakeValid();
        Check.AssignRawData(raw);
        Check.Empty = false;
        // The window stores the sum of both limits, which the upper limit would take whole.
        Source().ArtifactLvl = Window->tbArtLvlMax->value();
        ASSERT_EQ(Source().CountValidTakes(), 1);
        Messages.clear();
    }

    TScanRawData &Source() { return Check.RawData(); }
    QString Shown() const { return Messages.join(QStringLiteral(" | ")); }

    TScanData Check;
};

TEST_F(MeasureAdopt, AnEqualCheckChangesNothingAndShowsNoBox)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const QString mode = Window->rgModeSel->currentText();
    Window->AdoptCheckSettings(Check);
    EXPECT_TRUE(Messages.isEmpty()) << Shown().toStdString();
    EXPECT_EQ(Window->rgModeSel->currentText(), mode);
    EXPECT_EQ(Window->AdoptNesting(), 0);
    EXPECT_FALSE(QApplication::overrideCursor());
}

TEST_F(MeasureAdopt, AnEmptyRecordIsNotTakenOver)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TScanData empty;
    empty.RawData().ArtifactLvl = 10;
    Window->AdoptCheckSettings(empty);
    EXPECT_TRUE(Messages.isEmpty()) << Shown().toStdString();
    EXPECT_NE(Window->tbArtLvlMax->value(), 10);
}

// An mfVEP check switches the operation type before the mode, and both are reported.
TEST_F(MeasureAdopt, AnMfVepCheckSwitchesTypeThenMode)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(Window->cbOpType->currentText(), QStringLiteral("mfERG"));
    QStringList veps;
    ModeGen().ListModeNames(veps, QStringLiteral("mfVEP"));
    ASSERT_FALSE(veps.isEmpty());
    TMfMode mode = Source().GetModeRecord();
    mode.Code = (mode.Code & ~0x7u) | 0x2u;
    mode.Name = veps.last();
    Source().SetModeRecord(mode);
    Window->AdoptCheckSettings(Check);
    EXPECT_EQ(Window->cbOpType->currentText(), QStringLiteral("mfVEP"));
    EXPECT_TRUE(veps.contains(Window->rgModeSel->currentText()));
    ASSERT_FALSE(Messages.isEmpty());
    EXPECT_TRUE(Messages.last().startsWith(QStringLiteral("Change Op-Type to mfVEP\r\n"))) << Shown().toStdString();
    EXPECT_TRUE(Messages.last().endsWith(QStringLiteral("OK"))) << Shown().toStdString();
    EXPECT_EQ(ProgIni().ReadString(QStringLiteral("Measure"), QStringLiteral("OpType"), QString()),
              QStringLiteral("mfVEP"));
}

// A stimulator the check needs that did not report itself, or one the window does not know,
// abandons the take-over with what was changed so far.
TEST_F(MeasureAdopt, AMissingStimulatorAborts)
{
    struct TCase
    {
        uint16_t Kind;
        bool VepFirst;
        const char *Reason;
    };
    const TCase cases[] = {{0x0010, false, "The following Stimulator is not running: SLO Rodenstock"},
                           {0x0010, true, "The following Stimulator is not running: SLO Rodenstock"},
                           {0x0400, false, "Cannot found the StimDev $0400"}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Reason);
        ASSERT_NO_FATAL_FAILURE(Open());
        Source().StimBlock.SetDevice(c.Kind);
        if (c.VepFirst) {
            QStringList veps;
            ModeGen().ListModeNames(veps, QStringLiteral("mfVEP"));
            TMfMode mode = Source().GetModeRecord();
            mode.Code = (mode.Code & ~0x7u) | 0x2u;
            mode.Name = veps.value(0);
            Source().SetModeRecord(mode);
        }
        const int level = Window->tbArtLvlMax->value();
        Source().ArtifactLvl = level == 10 ? 12 : 10;
        EXPECT_THROW(Window->AdoptCheckSettings(Check), EAbort);
        ASSERT_GE(Messages.size(), 1);
        EXPECT_EQ(Messages.first(),
                  QStringLiteral("ERROR: Cannot setup the requested Stimulator-Settings because:\r\n") +
                      QLatin1String(c.Reason));
        if (c.VepFirst) {
            ASSERT_EQ(Messages.size(), 2) << Shown().toStdString();
            EXPECT_TRUE(Messages.at(1).startsWith(QStringLiteral("Change Op-Type to mfVEP\r\n")));
            EXPECT_TRUE(Messages.at(1).endsWith(QStringLiteral("\r\nFail")));
        } else {
            EXPECT_EQ(Messages.size(), 1) << Shown().toStdString();
        }
        // The steps after the stimulator did not run.
        EXPECT_EQ(Window->tbArtLvlMax->value(), level);
        EXPECT_EQ(Window->AdoptNesting(), 0);
        EXPECT_FALSE(QApplication::overrideCursor());
        Window.reset();
        Messages.clear();
    }
}

// The stored level is the sum of both limits, taken whole by the upper one; beyond the track
// bar only a warning.
TEST_F(MeasureAdopt, ArtifactLevelGoesToTheUpperLimit)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Window->tbArtLvlMax->setValue(5);
    Window->tbArtLvlMin->setValue(5);
    Messages.clear();
    Source().ArtifactLvl = 10;
    Window->AdoptCheckSettings(Check);
    EXPECT_EQ(Window->tbArtLvlMax->value(), 10);
    EXPECT_EQ(ProgIni().ReadInteger(Window->ModeSection(), QStringLiteral("ArtifactLevelMax"), 0), 10);
    EXPECT_EQ(Messages, QStringList{QStringLiteral("Change Artifact-Level to 10%\r\nOK")});

    Messages.clear();
    Source().ArtifactLvl = 60;
    Window->AdoptCheckSettings(Check);
    EXPECT_EQ(Window->tbArtLvlMax->value(), 10);
    EXPECT_EQ(Messages, QStringList{QStringLiteral("Warning: Cannot Change Artifact-Level to 60%\r\nOK")});
}

// Size byte 50 % at a view angle of 3 degrees is 1.5 degrees, within 0.6 of 1.0 but not of 0.8.
TEST_F(MeasureAdopt, FixationSizeChangesOnlyBeyondTheTolerance)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(Window->edFixSize->isEnabled());
    Window->RawData().StimBlock.SetViewAngle(3.0f);
    Source().Fixation.FixSize = 50;
    struct TCase
    {
        const char *Field;
        const char *Shown;
        bool Reported;
    };
    for (const TCase &c : {TCase{"1.0", "1.0", false}, TCase{"0.8", "2", true}}) {
        SCOPED_TRACE(c.Field);
        Messages.clear();
        Window->edFixSize->setText(QLatin1String(c.Field));
        Window->AdoptCheckSettings(Check);
        EXPECT_EQ(Window->edFixSize->text(), QLatin1String(c.Shown));
        EXPECT_EQ(!Messages.isEmpty(), c.Reported) << Shown().toStdString();
        if (c.Reported) {
            EXPECT_EQ(Messages.last(), QStringLiteral("Change Fix-Size to 2°\r\nOK"));
        }
    }
}

// A stimulator answer handled in the wait after a mode change may start the take-over again:
// that call returns at once.
TEST_F(MeasureAdopt, ACallFromInsideItsWaitReturnsAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    QStringList veps;
    ModeGen().ListModeNames(veps, QStringLiteral("mfVEP"));
    TMfMode mode = Source().GetModeRecord();
    mode.Code = (mode.Code & ~0x7u) | 0x2u;
    mode.Name = veps.value(0);
    Source().SetModeRecord(mode);
    int nested = -1;
    qsizetype shownBefore = -1;
    QTimer::singleShot(100, Window.get(), [&] {
        nested = Window->AdoptNesting();
        shownBefore = Messages.size();
        Window->AdoptCheckSettings(Check);
    });
    Window->AdoptCheckSettings(Check);
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(shownBefore, 0);
    // Only the outer call's report.
    ASSERT_EQ(Messages.size(), 1) << Shown().toStdString();
    EXPECT_TRUE(Messages.first().startsWith(QStringLiteral("Change Op-Type to mfVEP")));
    EXPECT_EQ(Window->AdoptNesting(), 0);
}

} // namespace
