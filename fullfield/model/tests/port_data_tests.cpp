/*
 * Checks what a TPortData record holds before a program file is loaded and how it numbers its
 * steps and groups. Tests that change the system ini or the program folder build their own record
 * afterwards, since those settings must be in place at construction; the others use the fixture's
 * Record(). Steps and groups are addressed from 1 while arrays inside a group are indexed from 0,
 * so the expected values mix both ways of counting. Steps in turn depend on their record, whose
 * frame frequency rounds their stimulus rate.
 */
#include "fullfield/model/testkit/model_fixture.h"

#include "fullfield/model/record/eval_grp.h"
#include "platform/paths/paths.h"
#include "platform/testkit/env_guard.h"

#include <QDir>
#include <QTemporaryDir>

using PortDataTest = ModelFixture;

TEST_F(PortDataTest, NewRecordHoldsTheDefaultProgram)
{
    // Set before the record is first asked for, because TechChans is expected to carry the
    // configured 4.
    GeneralData().ChannelCount = 4;
    TPortData &record = Record();
    EXPECT_EQ(record.CheckType, QStringLiteral("RURI"));
    EXPECT_EQ(record.CheckTableVersion, QStringLiteral("1.6"));
    EXPECT_EQ(record.DataVersion, QStringLiteral("2.0"));
    EXPECT_EQ(record.TechChans, 4);
    // A frame frequency of 1 means frames of 1 s, which holds until a monitor frequency is set.
    EXPECT_FLOAT_EQ(record.FrameFrequency(), 1.0f);
    EXPECT_FALSE(record.Stored);
    EXPECT_TRUE(record.Empty);
    EXPECT_EQ(record.Patient.Sex, QStringLiteral(" "));
    EXPECT_EQ(record.ProgramFile, QStringLiteral("TEMP.rpp"));
    EXPECT_EQ(record.ShortName, QStringLiteral("TEMP"));
    EXPECT_EQ(record.Description, QStringLiteral("default init data, 1 temp step"));
    EXPECT_TRUE(record.DBProgsDir.endsWith(QStringLiteral("/DBProgs/")));
    EXPECT_NE(record.DBProgsDir, ProgramDir() + QLatin1Char('/'));
    EXPECT_EQ(record.GetPatParamValue(QStringLiteral("Electrodes")), QStringLiteral("DTL Thread"));
    EXPECT_EQ(record.GetPatParamValue(QStringLiteral("Dilated")), QStringLiteral("No"));
    EXPECT_EQ(record.GetPatParamMode(QStringLiteral("Pupilsize")), 2);
    ASSERT_EQ(record.GetStepCount(), 1);
    EXPECT_EQ(record.GetStepName(1), QStringLiteral("TEMP"));
    ASSERT_EQ(record.GetGroupCount(), 1);
    EXPECT_EQ(record.GetGroup(1)->Description, QStringLiteral("DMY_GRP"));
    EXPECT_EQ(record.GetGroup(1)->MasterStep, 1);
    EXPECT_EQ(record.GetStep(1)->GroupNo(), 1);
    EXPECT_EQ(record.CurrentGroup, 1);
    EXPECT_EQ(record.CurrentStep, 1);
    EXPECT_TRUE(record.IsDefaultProgram);
}

// The one step of the default program records and shows its stimulus: its artifact level is
// the delivered programs' 90 % of the range, not a limit of 0 V, and its checks have a size
// from the configured viewing distance and screen height.
TEST_F(PortDataTest, TheDefaultStepRejectsOnlyArtifactsAndHasItsCheckSize)
{
    const struct
    {
        const char *SysIni; // empty: none
        int Distance, HalfHeight;
        int Pixels; // 5 degrees on a screen half 512 pixels high
    } cases[] = {
        // tan(5 deg) x 512 x 1000 / 120 = 373.3
        {"", 1000, 120, 373},
        // tan(5 deg) x 512 x 800 / 150 = 238.9
        {"[Monitor]\nDistance=800\nScreenHeight=300\n", 800, 150, 239},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.SysIni);
        if (*c.SysIni) UseSysIni(c.SysIni);
        // Built after UseSysIni, so that the default step takes distance and screen height from
        // this case's ini; ScreenHeight=300 becomes a HalfHeight of 150.
        const TPortData record;
        const TTestSet &step = *record.GetStep(1);
        EXPECT_FALSE(step.ArtAbs);
        EXPECT_FLOAT_EQ(step.ArtLvl, 0.9f);
        // Seconds of arc: 5 x 3600 = 18000 are the 5 degrees of the table.
        EXPECT_EQ(step.PatternSecs, 5 * 3600);
        EXPECT_EQ(step.Distance, c.Distance);
        EXPECT_EQ(step.HalfHeight, c.HalfHeight);
        // Rounded to the nearest pixel: 238.9 gives 239, where cutting off would give 238.
        EXPECT_EQ(step.VisualAngleToPixels(float(step.PatternSecs), 512), c.Pixels);
    }
}

TEST_F(PortDataTest, TheFolderOfStoredProgramsIsFoundWhateverItsCase)
{
    for (const char *existing : {"DBPROGS", "dbprogs", ""}) {
        SCOPED_TRACE(existing);
        QTemporaryDir program;
        ASSERT_TRUE(program.isValid());
        const TEnvGuard env("OSTREL_PROGRAM_DIR", QFile::encodeName(program.path()));
        // Without an existing folder the name falls back to DBProgs, which the record has to
        // create itself.
        const QString name = *existing ? QLatin1String(existing) : QStringLiteral("DBProgs");
        if (*existing) {
            ASSERT_TRUE(QDir(program.path()).mkdir(name));
        }
        const TPortData record;
        EXPECT_EQ(record.DBProgsDir, program.path() + QLatin1Char('/') + name + QLatin1Char('/'));
        // A single entry shows both that a folder in another case is reused without a twin and
        // that a missing one is made.
        EXPECT_EQ(QDir(program.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{name});
    }
}

TEST_F(PortDataTest, StepsAreNumberedAndNamedInProgramOrder)
{
    TPortData &record = Record();
    record.ClearSteps();
    TTestSet *first = record.AddStep(QString());
    TTestSet *second = record.AddStep(QStringLiteral("Flash"));
    EXPECT_EQ(record.GetStepCount(), 2);
    EXPECT_EQ(record.GetStep(1), first);
    EXPECT_EQ(record.GetStep(2), second);
    EXPECT_EQ(second->StepNo, 2);
    EXPECT_EQ(second->Owner(), &record);
    EXPECT_EQ(record.GetStepName(1), QStringLiteral("Step1"));
    EXPECT_EQ(record.GetStepName(2), QStringLiteral("Flash"));
    // Numbers run from 1 to the step count; 0, 3 and -1 lie outside and give a null pointer.
    for (int n : {0, 3, -1})
        EXPECT_EQ(record.GetStep(n), nullptr) << n;
}

TEST_F(PortDataTest, StepsQuantiseAgainstTheFrameFrequencyOfTheirRecord)
{
    TTestSet &step = NewStep(kMonitor);
    // 1 s frames before the monitor is known: a period of 3.3 s becomes 3 frames.
    step.SetStimRate(0.3f);
    EXPECT_FLOAT_EQ(step.StimRate(), float(1.0 / 3));
    Record().SetFrameFrequency(75);
    // At 75 Hz, 75 / 2.9 = 25.9 frames round to 26, so the rate becomes 75 / 26 = 2.885 Hz.
    step.SetStimRate(2.9f);
    EXPECT_FLOAT_EQ(step.StimRate(), float(75.0 / 26));
}

TEST_F(PortDataTest, GroupNumbersOfStepsRebuildTheGroups)
{
    TPortData &record = Record();
    record.ClearSteps();
    record.ClearGroups();
    for (int n = 0; n < 3; ++n)
        record.AddStep(QString());
    TEvalGrp *first = record.AddGroup(QString(), -1);
    TEvalGrp *second = record.AddGroup(QStringLiteral("Scotopic"), -1);
    EXPECT_EQ(record.GetGroupName(1), QStringLiteral("Group_1"));
    EXPECT_EQ(second->Description, QStringLiteral("Groupdescr_2"));

    TTestSet &step2 = *record.GetStep(2);
    // Only groups 1 and 2 exist, so index 3 leaves the step without a group.
    step2.SetGroupIndex(3);
    EXPECT_EQ(step2.GroupNo(), -1) << "no group 3";
    step2.SetGroup(2);
    EXPECT_EQ(step2.GroupNo(), 2);
    // Steps in no group go to group 1.
    EXPECT_EQ(first->StepCount, 2);
    // StepNo is indexed from 0 but holds step numbers from 1: steps 1 and 3, as step 2 sits in the
    // second group.
    EXPECT_EQ(first->StepNo[0], 1);
    EXPECT_EQ(first->StepNo[1], 3);
    EXPECT_EQ(first->MasterStep, 1);
    EXPECT_EQ(second->StepCount, 1);
    EXPECT_EQ(second->MasterStep, 2);
    EXPECT_EQ(second->SplitL[0], 1);
    EXPECT_EQ(second->SplitL[1], 0);
}
