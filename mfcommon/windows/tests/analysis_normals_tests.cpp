// The normal references of the analysis window from a real normals table beside the working
// database: the selection for the current channel, what the views show of it, the internal
// normals of the recording and the export of the table.

#include "analysis_fixture.h"
#include "norm_db_fixture.h"

#include "common/controls/color_string_grid.h"
#include "common/dialogs/modal_runner.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/display/fieldmap/legend_colors.h"
#include "mfcommon/windows/normals/internal_normal.h"
#include "mfcommon/windows/normals/norm_db.h"
#include "platform/testkit/env_guard.h"
#include "platform/testkit/files.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace mfwindows;
using namespace anatest;

namespace {

// Drives a real TfmAnalysis window against a normals table and checks which normal set it selects
// for a recording and what its views, menu items and export make of it. SetUp puts an own ini
// file, program directory and switches in place before it builds the window, and TearDown destroys
// the window before it takes them away again. A test fills the table with AddSet, loads a
// recording through Take and reads the outcome from NormalReferenceMode: 1 when a set was found, 0
// when none was. The rows have to be in the table before Take, because the selection runs while
// the recording is loaded.
class AnalysisNormalsDb : public normtest::NormDbFixture
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base ends this SetUp as well. GoogleTest then skips the test
        // body, which would work on a null form, but still calls TearDown, so TearDown has to cope
        // with members that were never filled.
        ASSERT_NO_FATAL_FAILURE(NormDbFixture::SetUp());
        m_progIni.emplace(&TGeneralData::ProgIni, Path("varuvoro.ini"));
        QDir().mkpath(Path("program"));
        m_programDir.emplace("OSTREL_PROGRAM_DIR", QFile::encodeName(Path("program")));
        GeneralData().LineFrequency = 50;
        GeneralData().ChannelCount = 6;
        GeneralData().SLOEnabled = false;
        // The operation modes are global to the process; the old value is kept here so that
        // TearDown can hand it back to the tests that follow.
        m_opModes = MfOpModes();
        SetMfOpModes(kOpModeHarmonics);
        UseSwitches(0);
        GeneralData().ProgIni->WriteInteger("Presets", "NormalizedStartMode", 1); // absolute µV
        form = std::make_unique<TfmAnalysis>(TAnalysisForms{dm.get()});
        form->StartSelectorState = 2;
    }
    void TearDown() override
    {
        // The window goes first, while the ini file, the switches and the program directory it was
        // built with are still in place.
        form.reset();
        // The legend colours are shared by the whole process and one test below loads them with a
        // changed "ColLeg" entry; reading without an ini file drops that entry's effect.
        ReadColorLegendRanges(nullptr);
        m_switches.reset();
        SetMfOpModes(m_opModes);
        GeneralData().SLOEnabled = false;
        m_programDir.reset();
        m_progIni.reset();
        NormDbFixture::TearDown();
    }
    void UseSwitches(uint8_t StudyMode)
    {
        // The previous override ends before the next one starts, so one set of switches is in
        // force at a time, also when a test changes the study mode halfway.
        m_switches.reset();
        m_switches.emplace(TMfSwitches{.StudyMode = StudyMode, .ProgramLongName = QStringLiteral("Mosquel")});
    }
    // A set of 61 segments for the test's recording: mean 4, minimum 3.5, maximum 4.5 and
    // deviation 0.25 µV on every segment.
    void AddSet(normtest::TNormRow Row = {}, float Mean = 4e-6f, float Min = 3.5e-6f, float Max = 4.5e-6f)
    {
        Row.Res = 61;
        const float values[4] = {Mean, Min, Max, 0.25e-6f};
        // One row is stored per statistic, with ValDef 1 to 4 for mean, minimum, maximum and
        // deviation. Row is a copy, so callers can pass a prepared row for sex, channel or device
        // and still reuse their own.
        for (int k = 1; k <= 4; ++k) {
            Row.ValDef = k;
            Row.Data.assign(61, values[k - 1]);
            AddRow(Row);
        }
    }
    // The fixture's recording (P1 amplitude 3 µV x (1 + s / 100) on segment s).
    std::unique_ptr<TScanData> Recording(const QString &ChannelName = {}, int Device = 0)
    {
        auto data = AnalysisFixture::Record(0x1101, 1, 15, Device);
        // A null name keeps the one the fixture gave the channel. The test is isNull and not
        // isEmpty, so an empty but non-null string would still be set as the name.
        if (!ChannelName.isNull()) data->RawData().SetChannelName(1, ChannelName);
        data->CreationDate = EncodeDate(2024, 5, 17);
        return data;
    }
    void Take(std::unique_ptr<TScanData> Data)
    {
        form->SetData(std::move(Data));
        form->DisplayCheck(false);
    }
    void Show()
    {
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void ClickTab(QWidget *Page, QTabWidget *Tabs = nullptr)
    {
        if (!Tabs) Tabs = form->pcView;
        QTabBar *bar = Tabs->tabBar();
        ASSERT_TRUE(ClickVisible(bar, bar->tabRect(Tabs->indexOf(Page)).center()));
    }

    // Left to themselves, members are destroyed in reverse order, which would end the switches and
    // the ini file before the window. TearDown therefore resets them by hand, and a new member the
    // window depends on needs its place there too.
    std::unique_ptr<TfmAnalysis> form;
    std::optional<TScopedConfigIni> m_progIni;
    std::optional<TEnvGuard> m_programDir;
    std::optional<TScopedMfSwitches> m_switches;
    uint32_t m_opModes = 0;
    // Constructed with the fixture object and destroyed with it, so it covers SetUp and TearDown
    // as well as the test body.
    TScopedModeGen m_modeGen;
};

TEST_F(AnalysisNormalsDb, AMatchingSetGivesReferenceModeOneAndTheMapsShowIt)
{
    AddSet();
    Take(Recording());
    // The normals hold first-order values, so the rest of the test makes sense only while the
    // recording opens on this data source.
    ASSERT_EQ(form->Data().GetDataSources()[form->Data().GetDataSource()], "FOK");
    EXPECT_EQ(form->NormalReferenceMode, 1);
    EXPECT_TRUE(form->miNormDBOverview->isEnabled());
    EXPECT_TRUE(form->miExportNormDB->isEnabled());
    EXPECT_TRUE(form->miLimitCheck->isEnabled());
    EXPECT_TRUE(form->miDiffNormal->isEnabled());
    EXPECT_TRUE(form->miNormalOnly->isEnabled());
    EXPECT_FALSE(form->NormDB().Active()); // closed again after the selection
    // The table holds volts and the window answers in µV, so 3.5e-6 comes back as 3.5. The index
    // of NormalRefCombValue does not follow ValDef: 2 reads the mean stored under 1, and 3 reads
    // the deviation stored under 4.
    EXPECT_NEAR(form->NormalRefMin(0), 3.5, 1e-5);
    EXPECT_NEAR(form->NormalRefMax(1), 4.5, 1e-5);
    EXPECT_NEAR(form->NormalRefCombValue(2, 61), 4.0, 1e-5);
    EXPECT_NEAR(form->NormalRefCombValue(3, 1), 0.25, 1e-5);
    ASSERT_NO_FATAL_FAILURE(Show());

    // The limit check: segment 1 (3.03) below, 30 (3.9) within, 61 (4.83) above 3.5 .. 4.5.
    ASSERT_TRUE(TriggerAction(form->menuBar(), "miLimitCheck"));
    ClickTab(form->ts2D);
    EXPECT_NEAR(form->cv2DComb->ValMin(), 3.5, 1e-5);
    EXPECT_NEAR(form->cv2DComb->ValMax(), 4.5, 1e-5);
    // The limit check shows a class and not the measured value. Below the range gives 0; within it
    // gives a quarter of the span above the minimum, 3.5 + 0.25 x (4.5 - 3.5) = 3.75; above it
    // gives 3.5 + 0.6 = 4.1.
    EXPECT_NEAR(form->cv2DComb->GetCombValue(1), 0, 1e-5);
    EXPECT_NEAR(form->cv2DComb->GetCombValue(30), 3.5 + 0.25 * 1.0, 1e-5);
    EXPECT_NEAR(form->cv2DComb->GetCombValue(61), 3.5 + 0.6 * 1.0, 1e-5);

    // The difference from the mean 4, absolute within half the maximum either side, then relative.
    ASSERT_TRUE(TriggerAction(form->menuBar(), "miDiffNormal"));
    form->miDifference->setChecked(true);
    // QAction::setChecked emits toggled but not triggered, so the test asks for the recalculation
    // itself instead of relying on the menu handler.
    form->RefreshResults();
    EXPECT_NEAR(form->cv2DComb->GetCombValue(1), 3.03 - 4, 1e-4);
    EXPECT_NEAR(form->cv2DComb->GetCombValue(61), 4.83 - 4, 1e-4);
    EXPECT_NEAR(form->cv2DComb->ValMin(), -2.25, 1e-5);
    EXPECT_NEAR(form->cv2DComb->ValMax(), 2.25, 1e-5);
    // The largest difference goes by magnitude: segment 1 is off by 0.97 and segment 61 by 0.83,
    // so the negative one wins.
    EXPECT_NEAR(form->LargestDifference, 0.97, 1e-4);
    form->miRelative->setChecked(true);
    ClickTab(form->ts3D);
    // Relative means the result as a percentage of the mean, not the deviation from it: 3.03 of 4
    // is 75.75 %, and a result equal to the mean would be 100 %.
    EXPECT_NEAR(form->cv3DComb->GetCombValue(1), 3.03 / 4 * 100, 1e-3);
    EXPECT_FLOAT_EQ(form->cv3DComb->ValMin(), 60);
    EXPECT_FLOAT_EQ(form->cv3DComb->ValMax(), 125);
    // The largest difference 120.75 % (in single precision just below) at segment 61, 96.6 % of
    // the top 125.
    EXPECT_EQ(form->cv3DComb->toolTip(), QString("Max Difference is 120.7") + form->KindUnit[0] + " = 96.6%");

    // Only the normals: the mean on every segment.
    ASSERT_TRUE(TriggerAction(form->menuBar(), "miNormalOnly"));
    ClickTab(form->ts2D);
    EXPECT_NEAR(form->cv2DComb->GetCombValue(1), 4.0, 1e-5);
    EXPECT_NEAR(form->cv2DComb->GetCombValue(61), 4.0, 1e-5);

    // The segment information of the plots page with its Z-score (3.03 - 4) / 0.25.
    ClickTab(form->tsPlots);
    // Two different segments are clicked so that the text has to follow the second click: segment
    // 2 would give (3.06 - 4) / 0.25 = -3.76, segment 1 gives -3.88.
    form->cvPlotsCombClick(Qt::RightButton, 2);
    form->cvPlotsCombClick(Qt::RightButton, 1);
    EXPECT_TRUE(form->mmCombInfo->toPlainText().contains("Z-Score\t-3.88"))
        << form->mmCombInfo->toPlainText().toStdString();
    ExpectLaidOut(*form);
}

TEST_F(AnalysisNormalsDb, GroupTablesShowTheNormalRangesOfAreaNormalisedValues)
{
    // Replaces the 1 written by SetUp although the window already exists. The assertion on
    // GetNormalized below confirms that the recording really opens normalised to area.
    GeneralData().ProgIni->WriteInteger("Presets", "NormalizedStartMode", 0);
    struct Case
    {
        float Min, Max;
        const char *Ending;
    };
    // Far below every result, or around all of them.
    for (const Case &c : {Case{0, 1e-12f, " !)"}, Case{-1, 1, ")"}}) {
        // Each case starts from an empty table; otherwise the set of the first case would still
        // match the recording in the second.
        TTable t;
        t.SetDatabaseName("REDIVEDI");
        t.SetTableName("normals.db");
        t.EmptyTable();
        AddSet({}, (c.Min + c.Max) / 2, c.Min, c.Max);
        Take(Recording());
        ASSERT_TRUE(form->Data().GetNormalized());
        ASSERT_EQ(form->NormalReferenceMode, 1);
        // The database holds values per segment; the window compares them per unit area.
        for (int s : {1, 30, 61})
            EXPECT_FLOAT_EQ(form->NormDB().SegScale[size_t(s - 1)], form->Data().GetCombValue(1, s)) << s;
        ASSERT_NO_FATAL_FAILURE(Show());
        ClickTab(form->tsGrps);
        // A tab bar reports a change only when the current tab really changes. In the second round
        // the quadrants are still in front from the first, so the test steps to the rings and back
        // to have the table filled again.
        if (form->pcBlocks->currentWidget() == form->tsQuadrants) ClickTab(form->tsRings, form->pcBlocks);
        ClickTab(form->tsQuadrants, form->pcBlocks);
        for (int row = 1; row <= 4; ++row) {
            const QString text = form->sgQuads->Cells(1, row);
            EXPECT_TRUE(text.endsWith(QLatin1String(c.Ending))) << text.toStdString();
            // For the ending ")" index 1 is the terminating zero of the string, so the comparison
            // is valid and simply false. The mark has to appear for results outside the range and
            // be absent for those within it.
            EXPECT_EQ(text.contains('!'), c.Ending[1] == '!') << text.toStdString();
        }
    }
    // A peak time divides by nothing.
    form->SetAnalyse(4, true);
    EXPECT_FLOAT_EQ(form->NormDB().SegScale[0], 1.0f);
}

TEST_F(AnalysisNormalsDb, TheEyeComesFromTheChannelName)
{
    normtest::TNormRow left;
    left.Channel = "OS";
    AddSet(left);
    struct Case
    {
        const char *Name;
        int Mode;
    };
    // With a left-eye set alone in the table, names that begin with L or OS in either case find
    // it. "Right" asks for the other eye, and "C1" names no eye and finds nothing here.
    for (const Case &c : {Case{"L...", 1}, Case{"os 2", 1}, Case{"Right", 0}, Case{"C1", 0}}) {
        Take(Recording(QString::fromUtf8(c.Name)));
        EXPECT_EQ(form->NormalReferenceMode, c.Mode) << c.Name;
    }
    normtest::TNormRow right;
    right.Channel = "RA"; // an older spelling of the right eye
    AddSet(right);
    // Once a right-eye set is there, "C1" finds normals too, yet its EyeText stays empty: the
    // window uses a set without claiming to know the eye.
    for (const Case &c : {Case{"Right", 1}, Case{"C1", 1}}) {
        Take(Recording(QString::fromUtf8(c.Name)));
        EXPECT_EQ(form->NormalReferenceMode, c.Mode) << c.Name;
        EXPECT_EQ(form->NormDB().Selection.EyeText, c.Name[0] == 'R' ? "OD" : "") << c.Name;
    }
}

TEST_F(AnalysisNormalsDb, KindsWithoutNormalsDartboardsAndIgnoredDatabasesSelectNothing)
{
    AddSet();
    Take(Recording());
    ASSERT_EQ(form->NormalReferenceMode, 1);
    form->Data().SetAnalyseKind(8); // "DFT 1H Phase"
    // Setting the channel again makes the window select its normals anew for the changed kind. A
    // ValType of -1 marks a kind that has no normals.
    form->SetDataChannel(1);
    EXPECT_EQ(form->NormDB().Selection.ValType, -1);
    EXPECT_EQ(form->NormalReferenceMode, 0);
    EXPECT_FALSE(form->miLimitCheck->isEnabled());
    form->Data().SetAnalyseKind(0);
    form->SetDataChannel(1);
    EXPECT_EQ(form->NormalReferenceMode, 1);

    normtest::TNormRow dart;
    // The set carries the same device code as the recording that follows, so mode 0 comes from the
    // dartboard itself and not from a lack of matching rows.
    dart.StimDev = 256;
    AddSet(dart);
    Take(Recording({}, 256));
    EXPECT_EQ(form->NormalReferenceMode, 0);

    GeneralData().ProgIni->WriteBool("Analyse", "IgnoreNormDB", true);
    Take(Recording());
    EXPECT_EQ(form->NormalReferenceMode, 0);
    EXPECT_TRUE(form->miNormDBOverview->isEnabled()); // the table is there, only not used
    UseSwitches(2);                                   // STUDY_N uses the database whatever the key says
    Take(Recording());
    EXPECT_EQ(form->NormalReferenceMode, 1);
}

// In the normal-collection study "Normal Generation" and "Gen Norm" open the generation dialog.
TEST_F(AnalysisNormalsDb, NormalGenerationIsReachedFromTheWindow)
{
    UseSwitches(2);
    // The window from SetUp was built under study mode 0, so a new one is built with mode 2
    // already in force. The new window is complete before the assignment destroys the old one.
    form = std::make_unique<TfmAnalysis>(TAnalysisForms{dm.get()});
    form->StartSelectorState = 2;
    Take(Recording());
    form->resize(1280, 1024);
    ASSERT_NO_FATAL_FAILURE(Show());
    QStringList opened;
    // Answers each dialog with Rejected as soon as it opens, which keeps the modal call from
    // waiting for a user. The two recorded names stand for the two ways in, menu item and button.
    TScopedModalRunner runner([&](QDialog &Dialog) {
        opened << Dialog.objectName();
        return int(QDialog::Rejected);
    });
    ASSERT_TRUE(TriggerAction(form->menuBar(), "miNormalGeneration"));
    ASSERT_TRUE(ClickVisible(form->btnGenNormals));
    EXPECT_EQ(opened, (QStringList{"fmDlgNormGen", "fmDlgNormGen"}));
}

// The overview and the export only read the normals database: they are offered whatever
// response type the check shows, here a second-order check on its "SOK" curves.
TEST_F(AnalysisNormalsDb, TheOverviewAndExportAreOfferedForEveryResponseType)
{
    AddSet();
    auto data = AnalysisFixture::Record(0x1201, 1, 15);
    Take(std::move(data));
    ASSERT_EQ(form->Data().GetDataSources().value(form->Data().GetDataSource()), "SOK");
    EXPECT_TRUE(form->miNormDBOverview->isEnabled());
    EXPECT_TRUE(form->miExportNormDB->isEnabled());
    EXPECT_EQ(form->NormalReferenceMode, 0); // the normal values themselves are of first order
}

TEST_F(AnalysisNormalsDb, QuotesAndSqlWordsOnlySelect)
{
    normtest::TNormRow female;
    female.Sex = "F";
    AddSet(female);
    // The count is taken after the set was added and compared after each record: the mode tells
    // whether a set was found, the count that searching left the table as it was.
    const int rows = RowCount();
    form->miRestrictSex->setChecked(true);
    struct Case
    {
        const char *Sex;
        const char *Channel;
        int Mode;
    };
    const Case cases[] = {
        {"f' OR '1'='1", "R'); DROP TABLE normals; --", 1}, // "F" of the right eye
        {"M\" OR 1=1 --", "Right", 0},
        {"'; DELETE FROM normals; --", "OD", 0}, // "'" matches no row
        {"", "O'Brien", 0},
    };
    for (const Case &c : cases) {
        auto data = Recording(QString::fromUtf8(c.Channel));
        data->Patient.Sex = QString::fromUtf8(c.Sex);
        Take(std::move(data));
        EXPECT_EQ(form->NormalReferenceMode, c.Mode) << c.Sex;
        EXPECT_EQ(RowCount(), rows) << c.Sex;
    }
}

TEST_F(AnalysisNormalsDb, InternalNormalsOfTheAgeAtTheExaminationAndTheirKey)
{
    // Two age ranges, 0-39 and from 40, with their own curve scale for 61 segments.
    TInternalNormal n;
    n.AgeRanges = {TNormAgeRange{"R1", 0, 39}, TNormAgeRange{"R2", 40, 999}};
    QString error;
    ASSERT_TRUE(SaveAgeTable(QString(), n, error)) << error.toStdString();
    // The same object is saved twice with a different scale. The third argument of SaveNormal
    // counts the age ranges from 0, so ages up to 39 get 1e-6 and ages from 40 get 3e-6.
    n.PlotMax[4] = 1e-6f;
    ASSERT_TRUE(SaveNormal("MON_HX", 4, 0, QString(), n, error)) << error.toStdString();
    n.PlotMax[4] = 3e-6f;
    ASSERT_TRUE(SaveNormal("MON_HX", 4, 1, QString(), n, error)) << error.toStdString();
    ASSERT_TRUE(SaveAgeRelated(QString(), true, error)) << error.toStdString();

    struct Case
    {
        TDateTime Birth, Examination;
        double PlotMax;
    };
    const Case cases[] = {
        {EncodeDate(1960, 5, 10), EncodeDate(2024, 5, 17), 3e-6}, // 64 at the examination
        {EncodeDate(1990, 5, 18), EncodeDate(2024, 5, 17), 1e-6}, // 33, a day before 34
        {EncodeDate(1984, 5, 17), EncodeDate(2024, 5, 17), 3e-6}, // 40 on the day
        {EncodeDate(2030, 1, 1), EncodeDate(2024, 5, 17), 1e-6},  // before the birth: 0
    };
    for (const Case &c : cases) {
        auto data = Recording();
        data->Patient.BDate = c.Birth;
        data->CreationDate = c.Examination;
        Take(std::move(data));
        // Both sides are narrowed to float because the scale was stored as one; 3e-6 as a double
        // differs from its float value.
        EXPECT_FLOAT_EQ(float(form->NormalPlotMax()), float(c.PlotMax)) << DateToStr(c.Birth).toStdString();
    }

    struct KeyCase
    {
        bool Slo;
        int Device;
        const char *Key;
    };
    for (const KeyCase &c : {KeyCase{false, 0, "MON_HX"}, KeyCase{false, 256, "MON_DART"}, KeyCase{true, 0, "SLO_HX"},
                             KeyCase{true, 256, "SLO_DART"}}) {
        // DeviceKey follows the global flag and the device of the loaded recording at the moment
        // of the call, so no new Take is needed between the cases. TearDown sets the flag back to
        // false.
        GeneralData().SLOEnabled = c.Slo;
        form->Data().RawData().StimBlock.SetDevice(uint16_t(c.Device));
        EXPECT_EQ(form->DeviceKey(), c.Key);
    }
}

TEST_F(AnalysisNormalsDb, TheExportIsWrittenBesideTheNormalsTable)
{
    AddSet();
    Take(Recording());
    ASSERT_NO_FATAL_FAILURE(Show());
    const QString file = QDir(Work()).filePath("normals.xml");
    // Makes sure that the file found after the menu action was written by that action.
    ASSERT_FALSE(QFile::exists(file));
    ASSERT_TRUE(TriggerAction(form->menuBar(), "miExportNormDB"));
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_TRUE(ReadBytes(file).contains("ZQDBEXP-N"));
    EXPECT_FALSE(form->NormDB().Active());
}

TEST_F(AnalysisNormalsDb, TheLimitCheckColoursWithTheBuiltInRanges)
{
    AddSet();
    Take(Recording());
    ASSERT_NO_FATAL_FAILURE(Show());
    // A user's own range: the 10 turns up as position 0.10 in entry 1 of the legend table. The
    // limit check must ignore it and use 0.05.
    GeneralData().ProgIni->WriteInteger("ColLeg", "R1", 10);
    ClickTab(form->ts3D);
    ASSERT_TRUE(TriggerAction(form->menuBar(), "miLimitCheck"));
    EXPECT_TRUE(form->miLimitCheck->isChecked());
    EXPECT_DOUBLE_EQ(LegendColorTable()[1].Position, 0.05);
    EXPECT_TRUE(form->windowTitle().contains(" - 3D Limit Check with Normal DB")) << form->windowTitle().toStdString();
    ASSERT_TRUE(TriggerAction(form->menuBar(), "miNormalOnly"));
    // The two views exclude each other, so choosing the normals unchecks the limit check, and the
    // user's own range applies again.
    EXPECT_FALSE(form->miLimitCheck->isChecked());
    EXPECT_DOUBLE_EQ(LegendColorTable()[1].Position, 0.10);
    EXPECT_TRUE(form->windowTitle().contains(" - 3D View Of Normal Record")) << form->windowTitle().toStdString();
}

} // namespace
