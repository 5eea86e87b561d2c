/*
 * Checks how TPortData reads and saves program files, which are ini texts that name a file for
 * each step. CopySample() and WriteFile() put files into the fixture's base folder,
 * LoadProgramFile() reads program, steps, groups and diagrams from there, and SaveProgramFiles()
 * or BuildProgramIni() turns the record back into ini text. A stored examination instead runs
 * through ReadProgramIni(), LoadStepFiles() and FinishProgramLoad() in that order, with Stored set
 * beforehand because it decides whether channel count and hidden curves are taken over. Calculated
 * steps are not saved as files but made again from their group's calculated curves.
 */
#include "step_file_fixture.h"

#include "common/log/debug_log.h"
#include "fullfield/model/acuity/acuity.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/stim_report.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// The sample program of tests/data: two steps from two step files in two groups, the first
// group with two packed calculated curves and a diagram.
class ProgramFileTest : public StepFileFixture
{
protected:
    void SetUp() override
    {
        StepFileFixture::SetUp();
        // A group without its own setting takes PrintNormVals from the program ini; the load test
        // relies on this entry.
        UseProgIni("[PrintCtrl]\nNormalTable=1\n");
        ResetDebugLog();
        // The log goes to the base folder and starts empty, since a test below counts the messages
        // in it.
        SetLogBaseFolder(BaseFile(QString()));
        GeneralData().LogMask = 0x8800;
    }
    void TearDown() override
    {
        // The log and its folder outlive the fixture object, so they are put back here before the
        // base fixture ends.
        ResetDebugLog();
        SetLogBaseFolder(QString());
        StepFileFixture::TearDown();
    }

    static QString DataFile(const char *Name) { return QStringLiteral(OSTREL_TEST_DATA_DIR "/") + QLatin1String(Name); }

    // The sample program and its files copied into the base folder.
    QString CopySample()
    {
        // QFile::copy does not overwrite, so a second call in the same test would fail these
        // checks. Tests change the copies and leave the test data as it is.
        for (const char *name : {"sample_program.rpp", "sample_1.rpt", "sample_2.rpt", "sample_normals.ini"})
            EXPECT_TRUE(QFile::copy(DataFile(name), BaseFile(QLatin1String(name))));
        return BaseFile(QStringLiteral("sample_program.rpp"));
    }

    QString WriteFile(const char *Name, const QByteArray &Text)
    {
        QFile file(BaseFile(QLatin1String(Name)));
        // WriteOnly truncates, so writing a name again replaces the old text. The file is closed
        // when it goes out of scope, before a caller loads it.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Text);
        return file.fileName();
    }
};

} // namespace

TEST_F(ProgramFileTest, LoadsTheProgramAndItsSteps)
{
    TPortData &record = Record();
    const QString path = CopySample();
    ASSERT_TRUE(record.LoadProgramFile(path));

    // A successful load also stores the full path in the program ini as the last program.
    EXPECT_EQ(GeneralData().ProgIni->ReadString(QStringLiteral("Information"), QStringLiteral("LastProg"), QString()),
              path);
    EXPECT_EQ(record.ProgramFile, QStringLiteral("sample_program.rpp"));
    EXPECT_EQ(record.ProgramDir, BaseFile(QString()));
    EXPECT_EQ(record.ShortName, QStringLiteral("PERG2"));
    EXPECT_EQ(record.VersionText, QStringLiteral("1.2.3.4, 01.02.2020"));
    EXPECT_EQ(record.Favorite, 3);
    EXPECT_EQ(record.TechChans, 6) << "a program file's channel count counts only for stored examinations";
    EXPECT_EQ(record.CheckClass, QStringLiteral("ERG"));
    EXPECT_EQ(record.ExamSystem, QStringLiteral("Eye"));
    EXPECT_EQ(record.AnalyseMode, 2);
    EXPECT_EQ(record.PrintSpaceBefore, 50);
    EXPECT_TRUE(record.AutoRestart);
    EXPECT_EQ(record.CyclePause, 5);
    EXPECT_EQ(record.Cycles, 2);
    EXPECT_FLOAT_EQ(record.FrameFrequency(), 75);
    EXPECT_EQ(record.DeviceName, QStringLiteral("StimPC"));
    EXPECT_EQ(record.DeviceVersion, 1200);
    EXPECT_EQ(record.MonResX, 1920);
    EXPECT_EQ(record.MonResY, 1080);
    EXPECT_FALSE(record.IsDefaultProgram);
    EXPECT_EQ(record.CurrentStep, 1);

    // Two steps from their files and the calculated step of group 1 after them.
    ASSERT_EQ(record.GetStepCount(), 3);
    EXPECT_EQ(record.GetStepName(1), QStringLiteral("PERG"));
    EXPECT_EQ(record.GetStepName(2), QStringLiteral("PVEP"));
    EXPECT_EQ(record.GetStep(1)->FileName, BaseFile(QStringLiteral("sample_1.rpt"))) << "found whatever its case";
    EXPECT_EQ(record.GetStep(2)->FileName, BaseFile(QStringLiteral("sample_2.rpt"))) << "only the last name component";
    EXPECT_EQ(record.GetStep(1)->DescModifier, QStringLiteral("large checks")) << "the step file wins";
    EXPECT_EQ(record.GetStep(1)->GroupNo(), 1);
    EXPECT_EQ(record.GetStep(2)->GroupNo(), 2);
    const TTestSet &calc = *record.GetStep(3);
    // The group's named calculated curves become the channels of one extra step: Mean and Diff
    // give channels 1 and 2, mask 0b11.
    EXPECT_TRUE(calc.IsCalculated);
    EXPECT_EQ(record.GetStepName(3), QStringLiteral("Calc_1"));
    EXPECT_EQ(calc.GroupNo(), 1);
    EXPECT_EQ(calc.GetChannelMask(), 0b11);
    EXPECT_EQ(calc.AmplChannel[1].Name, QStringLiteral("Diff"));
    EXPECT_FLOAT_EQ(calc.PlotTime(), record.GetStep(1)->PlotTime()) << "master settings copied";

    ASSERT_EQ(record.GetGroupCount(), 2) << "the list ends at the first group without name";
    const TEvalGrp &g = *record.GetGroup(1);
    EXPECT_EQ(record.GetGroupName(1), QStringLiteral("Pattern"));
    EXPECT_EQ(g.Description, QStringLiteral("Pattern responses"));
    EXPECT_EQ(g.MasterStep, 1);
    EXPECT_EQ(g.PhaseMode, 1);
    EXPECT_EQ(record.GetGroup(2)->PhaseMode, 0);
    EXPECT_EQ(g.PCol[0], 0x00FF00);
    EXPECT_EQ(g.PCol[1], 255);
    EXPECT_EQ(g.PCol[2], 0xFF0000);
    EXPECT_FALSE(g.Hide[0]) << "hidden curves only for stored examinations";
    EXPECT_FLOAT_EQ(g.GroupNormal, 20e-6f);
    EXPECT_FLOAT_EQ(g.YPrintGrid, 5e-6f);
    EXPECT_FLOAT_EQ(g.SpecPrintVMax, 3e-6f);
    EXPECT_EQ(g.DimY, 3);
    EXPECT_EQ(g.ScaleType, 2);
    EXPECT_EQ(g.EvalViewPerc, 100);
    EXPECT_EQ(g.PrintViewPerc, 60);
    EXPECT_EQ(g.RightColNm, QStringLiteral("Right"));
    EXPECT_TRUE(g.PrintFFT);
    EXPECT_TRUE(g.PrintNormVals) << "the program ini's default";
    EXPECT_FALSE(g.ValTabByRow);
    EXPECT_TRUE(record.GetGroup(2)->ValTabByRow);
    EXPECT_FLOAT_EQ(record.GetGroup(2)->GroupNormal, 1e-4f) << "0 takes the largest channel range";
    EXPECT_FLOAT_EQ(g.ViewScale, 1e-4f);

    // Splits of the four curves, each once; the curve above the count is dropped.
    EXPECT_EQ(g.SplitL[0], 1);
    EXPECT_EQ(g.SplitR[0], 2);
    EXPECT_EQ(g.SplitL[1], 0);
    EXPECT_EQ(g.SplitL[2], 0);
    EXPECT_EQ(g.TypCurve[0], QStringLiteral("Typ A"));

    EXPECT_TRUE(g.GroupVal[1].Active);
    EXPECT_EQ(g.GroupVal[1].ID, QStringLiteral("Diff"));
    EXPECT_EQ(g.GroupVal[1].Ref1, QStringLiteral("P1x"));
    EXPECT_EQ(g.GroupVal[1].Ref2, QStringLiteral("P0"));
    EXPECT_EQ(g.GroupVal[1].Op, 1);
    EXPECT_EQ(g.GroupVal[1].C2, 2);
    EXPECT_EQ(g.GroupVal[1].Unit, QStringLiteral("%"));
    EXPECT_FALSE(g.GroupVal[2].Active);
    EXPECT_EQ(g.GroupVal[2].ID, QStringLiteral("GV3"));

    EXPECT_EQ(g.CalcPlots[0].Name, QStringLiteral("Mean"));
    EXPECT_EQ(g.CalcPlots[0].ChanMask, 3);
    EXPECT_EQ(g.CalcPlots[1].Name, QStringLiteral("Diff"));
    EXPECT_EQ(g.CalcPlots[1].Formula, QStringLiteral("c1-c2"));
    EXPECT_TRUE(g.CalcPlots[2].Name.isEmpty());
    EXPECT_FALSE(g.SpecView);
    EXPECT_TRUE(g.SpecPrint);
    EXPECT_TRUE(record.GetGroup(2)->SpecView);

    ASSERT_EQ(g.GetDiagCount(), 1);
    // SelectedDiagram is an index from 0; -1 in the second group means that none is selected.
    EXPECT_EQ(g.SelectedDiagram, 0);
    EXPECT_EQ(record.GetGroup(2)->SelectedDiagram, -1);
    const TVoPDef &d = *g.GetDiagram(0);
    EXPECT_EQ(g.GetDiagramName(0), QStringLiteral("Amplitude"));
    EXPECT_EQ(d.PName, QStringLiteral("Contrast"));
    EXPECT_EQ(d.PExp, 3);
    EXPECT_EQ(d.PUnit, QStringLiteral("Hz"));
    EXPECT_EQ(d.VExp, -6);
    EXPECT_EQ(d.VUnit, QStringLiteral("uV"));
    EXPECT_TRUE(d.Print);
    ASSERT_EQ(d.Params.size(), 2u);
    EXPECT_FLOAT_EQ(d.Params[0].Para, 1.5f);
    EXPECT_FLOAT_EQ(d.Params[0].VMin, 2);
    EXPECT_FLOAT_EQ(d.Params[0].VMax, 3);
    EXPECT_FLOAT_EQ(d.Params[0].Mean, 2.5f);
    EXPECT_FLOAT_EQ(d.Params[1].Para, 5);
    EXPECT_FLOAT_EQ(d.Params[1].VMax, 2);
    EXPECT_FLOAT_EQ(d.Params[1].Mean, 0);
    // One series for each of two parameters: the list is flat and holds ParCnt x SerCnt entries.
    ASSERT_EQ(d.Series.size(), 2u);
    EXPECT_EQ(d.Series[0].Curve, 2);
    EXPECT_EQ(d.Series[0].Value, QStringLiteral("V1"));
    EXPECT_EQ(d.Series[1].Curve, 1);
    EXPECT_EQ(d.Series[1].Value, QStringLiteral("P1"));

    EXPECT_EQ(record.GetPatParamValue(QStringLiteral("Electrodes")), QStringLiteral("Gold"));
    EXPECT_EQ(record.GetPatParamMode(QStringLiteral("Eye")), 1);
    EXPECT_EQ(record.NormalFile, BaseFile(QStringLiteral("sample_normals.ini")));
    EXPECT_GT(record.NormalCount, 0);
    // The sample has two measured steps, and an acuity object needs six.
    EXPECT_EQ(record.Acuity, nullptr);
    EXPECT_EQ(record.ProgramText().filter(QStringLiteral("ShortName=PERG2")).size(), 1);
}

TEST_F(ProgramFileTest, RangesAndDiagramTextsTakeTheirDefaults)
{
    struct TCase
    {
        const char *Range;
        int Exponent;
        const char *Unit;
    };
    // The part before the slash is the exponent and the part after it the unit. A prefix that is
    // no number gives -6, a text without a slash gives -6 and V, and units are cut to 10
    // characters, so candelas_per_m2 becomes candelas_p.
    const TCase cases[] = {
        {"3/Hz", 3, "Hz"}, {"x/Hz", -6, "Hz"}, {"Hz", -6, "V"}, {"2/candelas_per_m2", 2, "candelas_p"}};
    for (const TCase &c : cases) {
        const QByteArray text = "[Common]\nShortName=R\n[Step1]\nFile=none.rpt\n[Group1]\nName=G\n[VP1_1]\nName=D\n"
                                "PRange=" +
                                QByteArray(c.Range) + "\nSyncFreq=0\n";
        ASSERT_TRUE(Record().LoadProgramFile(WriteFile("ranges.rpp", text))) << "a missing step file is no error";
        const TVoPDef &d = *Record().GetGroup(1)->GetDiagram(0);
        EXPECT_EQ(d.PExp, c.Exponent) << c.Range;
        EXPECT_EQ(d.PUnit, QLatin1String(c.Unit)) << c.Range;
        EXPECT_EQ(d.VExp, -6);
        EXPECT_EQ(d.PName, QStringLiteral("ParamName"));
        // Without counts in the text a diagram gets three parameters with one series each.
        ASSERT_EQ(d.Params.size(), 3u);
        EXPECT_EQ(d.Series.size(), 3u);
    }
    // SyncFreq=0 gives no rate, so the stimulus report's frame frequency is taken; resolution and
    // device version are absent from the text and take defaults.
    EXPECT_FLOAT_EQ(Record().FrameFrequency(), StimReport().FrameFrequency);
    EXPECT_EQ(Record().MonResX, 1280);
    EXPECT_EQ(Record().DeviceVersion, 0x436);
}

TEST_F(ProgramFileTest, ATempProgramWithoutItsStepFileStillLoads)
{
    TPortData &record = Record();
    const QString path = WriteFile("temp.rpp", "[Common]\nShortName=TEMP\n[Step1]\nFile=TEMP.rpt\nGroup=1\n"
                                               "[Group1]\nName=Only\n");
    EXPECT_TRUE(record.LoadProgramFile(path));
    // The default program is called TEMP too, but the flag tells them apart: this one was loaded
    // from a file.
    EXPECT_FALSE(record.IsDefaultProgram);
    ASSERT_EQ(record.GetStepCount(), 1);
    // With no step file to read, the step has the names Test1 and clear, while the group still
    // comes from the program text.
    EXPECT_EQ(record.GetStepName(1), QStringLiteral("Test1"));
    EXPECT_EQ(record.GetStep(1)->ShortName, QStringLiteral("clear"));
    EXPECT_EQ(record.GetGroupName(1), QStringLiteral("Only"));
}

TEST_F(ProgramFileTest, AnIllegalProgramBecomesTheDefaultProgram)
{
    const char *const illegal = "program file contents illegal, create temp. program";
    const struct
    {
        const char *Name;
        const char *Text;
        // Whether the rejection is logged: a missing name or file is, a program without steps is
        // not.
        bool Logged;
    } cases[] = {
        {"no_name.rpp", "[Common]\nDescription=x\n[Step1]\nFile=sample_1.rpt\n", true},
        {"no_step.rpp", "[Common]\nShortName=X\n[Group1]\nName=G\n", false},
        {"missing.rpp", nullptr, true},
    };
    for (const auto &c : cases) {
        // Emptied per case, as the check at the end counts this case's message alone.
        ResetDebugLog();
        const QString path = c.Text ? WriteFile(c.Name, c.Text) : BaseFile(QLatin1String(c.Name));
        TPortData &record = Record();
        // Set to a number no step has, so that finding 1 later shows that the load put it right.
        record.CurrentStep = 0;
        // A failed load returns false but leaves a complete default program behind, one step in
        // one group, and not the remains of the file or of the previous case.
        EXPECT_FALSE(record.LoadProgramFile(path)) << c.Name;
        EXPECT_TRUE(record.IsDefaultProgram) << c.Name;
        EXPECT_EQ(record.GetStepCount(), 1) << c.Name;
        EXPECT_EQ(record.GetStepName(1), QStringLiteral("TEMP")) << c.Name;
        EXPECT_EQ(record.GetGroup(1)->Description, QStringLiteral("DMY_GRP")) << c.Name;
        EXPECT_EQ(record.CurrentStep, 1) << c.Name;
        EXPECT_EQ(DebugLog().filter(QLatin1String(illegal)).size(), c.Logged ? 1 : 0) << c.Name;
    }
}

TEST_F(ProgramFileTest, AnAcuityProgramGetsItsAcuityObject)
{
    // The steps all name the same va.rpt, so one written step file serves any count. The limit is
    // given with a decimal comma: 12,5 must be read as 12.5.
    const auto program = [](int Steps) {
        QByteArray text = "[Common]\nShortName=VA\n[VA]\nManual=1\ncpd=12,5\ny0=3\n[Group1]\nName=G\n";
        for (int n = 1; n <= Steps; ++n)
            text += "[Step" + QByteArray::number(n) + "]\nFile=va.rpt\nGroup=1\n";
        return text;
    };
    struct TCase
    {
        int Steps;
        const char *Type;
        const char *VOp1;
        const char *Enbl2;
        bool Acuity;
    };
    // The first case alone gets the object: six steps, type 3, operation 6 for the first value and
    // Enbl2 off. The second has only five steps, the third another type, and the last two differ
    // in more than one point.
    const TCase cases[] = {
        {6, "3", "6", "0", true},  {5, "3", "6", "0", false}, {6, "2", "6", "0", false},
        {6, "1", "8", "0", false}, {6, "4", "7", "1", false},
    };
    for (const TCase &c : cases) {
        // The step text comes from a sample step with this case's entries changed; it is written
        // out here and read back by way of the program file.
        const auto step = Sample({{"Stimulus", "Type", c.Type},
                                  {"Value1", "VOp", c.VOp1},
                                  {"Value2", "VOp", "11"},
                                  {"Amplifier", "Enbl2", c.Enbl2}});
        QStringList lines;
        step->GetStrings(lines);
        WriteFile("va.rpt", lines.join(QLatin1Char('\n')).toUtf8());
        TPortData &record = Record();
        ASSERT_TRUE(record.LoadProgramFile(WriteFile("va.rpp", program(c.Steps))));
        ASSERT_EQ(record.Acuity != nullptr, c.Acuity) << c.Steps << " steps, type " << c.Type << " op " << c.VOp1;
        // The remaining checks read the acuity object, which is null in the other cases.
        if (!c.Acuity) continue;
        EXPECT_EQ(record.Acuity->Record, &record);
        EXPECT_EQ(record.Acuity->Count, c.Steps);
        EXPECT_TRUE(record.Acuity->Manual);
        EXPECT_FLOAT_EQ(record.Acuity->ManualLimit, 12.5f);
        EXPECT_FLOAT_EQ(record.Acuity->ManualIntercept, 3);
    }
}

TEST_F(ProgramFileTest, AProgramSavedLoadsBackTheSame)
{
    TPortData &record = Record();
    ASSERT_TRUE(record.LoadProgramFile(CopySample()));
    // The sample had 2. 0 is what a load falls back to, so the key is left out when saving and
    // still reads back as 0.
    record.AnalyseMode = 0;
    // Differs from the 7 in the file on disk: saving keeps the file's own Favorite and not the
    // record's 9.
    record.Favorite = 9;
    record.GetGroup(1)->Hide[3] = true;
    // Seven digits test that a float is written precisely enough to come back equal.
    record.GetGroup(1)->GetDiagram(0)->Params[1].Mean = 0.1234567f;
    // Spelled in another case than the existing copy.rpp, which must be found and its spelling
    // taken over.
    record.ProgramFile = QStringLiteral("Copy.RPP");
    WriteFile("copy.rpp", "[Common]\nFavorite=7\n");
    ASSERT_TRUE(record.SaveProgramFiles());

    EXPECT_EQ(record.ProgramFile, QStringLiteral("copy.rpp"));
    for (const char *name : {"copy.rpp", "copy_1.rpt", "copy_2.rpt"})
        EXPECT_TRUE(QFileInfo::exists(BaseFile(QLatin1String(name)))) << name;
    EXPECT_FALSE(QFileInfo::exists(BaseFile(QStringLiteral("copy_3.rpt")))) << "no file for the calculated step";
    const TMemIniFile written(BaseFile(QStringLiteral("copy.rpp")));
    EXPECT_EQ(written.ReadString(QStringLiteral("Common"), QStringLiteral("Favorite"), QString()), QStringLiteral("7"));
    EXPECT_FALSE(written.ValueExists(QStringLiteral("Common"), QStringLiteral("AnalyseMode")));
    EXPECT_EQ(written.ReadString(QStringLiteral("Common"), QStringLiteral("PrintSpaceBefore"), QString()),
              QStringLiteral("50"));
    // The frame frequency is written in hundredths of a hertz: 75 becomes 7500.
    EXPECT_EQ(written.ReadString(QStringLiteral("Device"), QStringLiteral("SyncFreq"), QString()),
              QStringLiteral("7500"));
    EXPECT_EQ(written.ReadString(QStringLiteral("Step2"), QStringLiteral("File"), QString()),
              QStringLiteral("copy_2.rpt"));
    EXPECT_FALSE(written.SectionExists(QStringLiteral("Step3")));
    // The second split of this group is 0, and such a split gets no key.
    EXPECT_FALSE(written.ValueExists(QStringLiteral("Group1"), QStringLiteral("Split_L_2")));
    EXPECT_EQ(written.ReadString(QStringLiteral("CalcPlots_1_2"), QStringLiteral("Name"), QString()),
              QStringLiteral("Diff"));
    // Para, VMin, VMax and Mean share one text, parted by a slash, a backslash and a question
    // mark: 1.5, 2, 3 and 2.5.
    EXPECT_EQ(written.ReadString(QStringLiteral("VP1_1"), QStringLiteral("P1"), QString()),
              QStringLiteral("1.5/2\\3?2.5"));
    EXPECT_EQ(written.ReadString(QStringLiteral("VP1_1"), QStringLiteral("P2"), QString()),
              QStringLiteral("5/1\\2?0.1234567"));
    EXPECT_FALSE(written.SectionExists(QStringLiteral("VP1_2")));
    EXPECT_FALSE(written.SectionExists(QStringLiteral("VA"))) << "not an acuity program";

    auto copy = std::make_unique<TPortData>();
    copy->Stored = true; // so that the hidden curves are read back too
    ASSERT_TRUE(copy->LoadProgramFile(BaseFile(QStringLiteral("copy.rpp"))));
    // Two steps come from files; the third is made again from the saved calculated curves.
    ASSERT_EQ(copy->GetStepCount(), 3);
    ASSERT_EQ(copy->GetGroupCount(), 2);
    EXPECT_EQ(copy->ShortName, record.ShortName);
    EXPECT_EQ(copy->Favorite, 7);
    EXPECT_EQ(copy->AnalyseMode, 0);
    EXPECT_FLOAT_EQ(copy->FrameFrequency(), 75);
    EXPECT_EQ(copy->MonResX, 1920);
    EXPECT_EQ(copy->MonResY, 1080);
    EXPECT_EQ(copy->DeviceName, QStringLiteral("StimPC"));
    EXPECT_EQ(copy->GetStepName(2), QStringLiteral("PVEP"));
    // The groups are compared field by field with those they were saved from, the Hide[3] set
    // above included.
    for (int g = 1; g <= 2; ++g) {
        const TEvalGrp &a = *record.GetGroup(g);
        const TEvalGrp &b = *copy->GetGroup(g);
        EXPECT_EQ(copy->GetGroupName(g), record.GetGroupName(g));
        EXPECT_EQ(b.Description, a.Description);
        EXPECT_EQ(b.PhaseMode, a.PhaseMode);
        EXPECT_EQ(b.PCol, a.PCol);
        EXPECT_EQ(b.Hide, a.Hide);
        EXPECT_EQ(b.SplitL, a.SplitL);
        EXPECT_EQ(b.SplitR, a.SplitR);
        EXPECT_EQ(b.TypCurve, a.TypCurve);
        EXPECT_FLOAT_EQ(b.GroupNormal, a.GroupNormal);
        EXPECT_EQ(b.PrintViewPerc, a.PrintViewPerc);
        EXPECT_EQ(b.ValTabByRow, a.ValTabByRow);
        EXPECT_EQ(b.SpecView, a.SpecView);
        EXPECT_EQ(b.SpecPrint, a.SpecPrint);
        EXPECT_EQ(b.GetDiagCount(), a.GetDiagCount());
        for (int n = 0; n < TEvalGrp::MaxGroupValues; ++n) {
            EXPECT_EQ(b.GroupVal[size_t(n)].Active, a.GroupVal[size_t(n)].Active);
            EXPECT_EQ(b.GroupVal[size_t(n)].ID, a.GroupVal[size_t(n)].ID);
            EXPECT_EQ(b.GroupVal[size_t(n)].Unit, a.GroupVal[size_t(n)].Unit);
        }
        for (int n = 0; n < TEvalGrp::MaxCalcPlots; ++n) {
            EXPECT_EQ(b.CalcPlots[size_t(n)].Name, a.CalcPlots[size_t(n)].Name);
            EXPECT_EQ(b.CalcPlots[size_t(n)].Formula, a.CalcPlots[size_t(n)].Formula);
            EXPECT_EQ(b.CalcPlots[size_t(n)].ChanMask, a.CalcPlots[size_t(n)].ChanMask);
        }
    }
    const TVoPDef &a = *record.GetGroup(1)->GetDiagram(0);
    const TVoPDef &b = *copy->GetGroup(1)->GetDiagram(0);
    EXPECT_EQ(b.PExp, a.PExp);
    EXPECT_EQ(b.VUnit, a.VUnit);
    EXPECT_FLOAT_EQ(b.Params[1].Mean, a.Params[1].Mean);
    EXPECT_EQ(b.Series[0].Value, a.Series[0].Value);
    EXPECT_EQ(copy->GetPatParamValue(QStringLiteral("Eye")), QStringLiteral("OD"));
}

TEST_F(ProgramFileTest, AProgramIsSavedOverItsOwnFileWhateverItsCase)
{
    CopySample();
    // Mixed case on disk shows whether saving uses the existing names or adds lower-case ones next
    // to them.
    ASSERT_TRUE(QFile::rename(BaseFile(QStringLiteral("sample_program.rpp")), BaseFile(QStringLiteral("Perg.RPP"))));
    // This is the target name perg_1.rpt of step 1 in another case, so the save must write into
    // this file.
    const QString oldStep = WriteFile("PERG_1.RPT", "[Common]\nShortName=OLD\n");
    TPortData &record = Record();
    ASSERT_TRUE(record.LoadProgramFile(BaseFile(QStringLiteral("Perg.RPP"))));
    ASSERT_TRUE(record.SaveProgramFiles());

    EXPECT_EQ(record.ProgramFile, QStringLiteral("Perg.RPP"));
    EXPECT_EQ(record.GetStep(1)->FileName, oldStep);
    EXPECT_EQ(record.GetStep(2)->FileName, BaseFile(QStringLiteral("perg_2.rpt"))) << "a new file is lower case";
    // On a file system that tells upper from lower case, a second file would show here.
    for (const char *twin : {"perg.rpp", "perg_1.rpt"})
        EXPECT_FALSE(QFileInfo::exists(BaseFile(QLatin1String(twin)))) << twin;
    const TMemIniFile written(BaseFile(QStringLiteral("Perg.RPP")));
    EXPECT_EQ(written.ReadString(QStringLiteral("Common"), QStringLiteral("Favorite"), QString()), QStringLiteral("3"));
    EXPECT_EQ(written.ReadString(QStringLiteral("Step1"), QStringLiteral("File"), QString()),
              QStringLiteral("PERG_1.RPT"));
    // The old step file has been rewritten: its ShortName is now that of the loaded step.
    EXPECT_EQ(TMemIniFile(oldStep).ReadString(QStringLiteral("Common"), QStringLiteral("ShortName"), QString()),
              record.GetStep(1)->ShortName);
}

TEST_F(ProgramFileTest, AProgramsNormalFileIsOnlyReadFromTheProgramFolders)
{
    const QString program = CopySample();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    // Has no namesake beside the program, so looking for the bare name there finds nothing.
    const QString outside = elsewhere.filePath(QStringLiteral("secret.ini"));
    // Shares its name with the file beside the program, which shows whether the path or just the
    // name is used.
    const QString twin = elsewhere.filePath(QStringLiteral("sample_normals.ini"));
    for (const QString &path : {outside, twin}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The keys mark this content, so that it can be recognised if it turns up in a record.
        file.write("[Normal1]\nKey=SECRET\n[Normal2]\nKey=S2\n[Normal3]\nKey=S3\n[Normal4]\nKey=S4\n");
    }
    const QString beside = BaseFile(QStringLiteral("sample_normals.ini"));
    const struct
    {
        QString Named;
        QString Loaded; // empty: none
    } cases[] = {
        {outside, QString()},
        {twin, beside}, // its bare name, beside the program
        {beside, beside},
    };
    // The original text is read once before the loop, since the cases overwrite the file they
    // start from.
    QFile sample(program);
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray text = sample.readAll();
    sample.close();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Named.toStdString());
        QByteArray changed = text;
        changed.replace("NormalFile=sample_normals.ini", "NormalFile=" + c.Named.toUtf8());
        WriteFile("sample_program.rpp", changed);
        // A new record per case, so that normals loaded earlier cannot blur the result.
        auto record = std::make_unique<TPortData>();
        ASSERT_TRUE(record->LoadProgramFile(program));
        // A normal file that is not accepted does not fail the load; the record just has no
        // normals.
        if (c.Loaded.isEmpty()) {
            EXPECT_EQ(record->NormalCount, 0);
        } else {
            EXPECT_EQ(record->NormalFile, c.Loaded);
            EXPECT_GT(record->NormalCount, 0);
        }
        for (int n = 0; n < record->NormalCount; ++n)
            EXPECT_NE(record->Normals[size_t(n)].Key, QStringLiteral("SECRET"));
    }
}

TEST_F(ProgramFileTest, DiagramCountsAreHeldToWhatTheEditorOffers)
{
    const QString program = CopySample();
    QFile sample(program);
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray text = sample.readAll();
    sample.close();
    const struct
    {
        // Both counts are held to 0 to 50: 2000000000 becomes 50 and -5 becomes 0. The series list
        // has the product of both as its size, so 50 x 50 gives 2500, and no parameters means no
        // series whatever SerCnt says.
        const char *SerCnt, *ParCnt;
        int Series, Params;
    } cases[] = {
        {"1", "2000000000", 1, 50}, {"1", "3000000", 1, 50}, {"50000", "50000", 50, 50},
        {"3", "-5", 0, 0},          {"-7", "4", 0, 4},       {"50", "50", 50, 50},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.SerCnt << " x " << c.ParCnt);
        QByteArray changed = text;
        changed.replace("SerCnt=1\nParCnt=2\n", QByteArray("SerCnt=") + c.SerCnt + "\nParCnt=" + c.ParCnt + "\n");
        // Guards the test itself: if the sample's wording changed, replace would find nothing and
        // the cases would all load the same text.
        ASSERT_NE(changed, text);
        WriteFile("sample_program.rpp", changed);
        auto record = std::make_unique<TPortData>();
        ASSERT_TRUE(record->LoadProgramFile(program));
        const TVoPDef &diagram = *record->GetGroup(1)->GetDiagram(0);
        EXPECT_EQ(diagram.ParCnt, c.Params);
        EXPECT_EQ(diagram.Params.size(), size_t(c.Params));
        EXPECT_EQ(diagram.Series.size(), size_t(c.Params * c.Series));
        // The ini built from the record carries the held count, not the number that stood in the
        // file.
        const auto ini = record->BuildProgramIni(BaseFile(QStringLiteral("out.rpp")));
        ASSERT_NE(ini, nullptr);
        EXPECT_EQ(ini->ReadInteger(QStringLiteral("VP1_1"), QStringLiteral("ParCnt"), -1), c.Params);
    }
}

TEST_F(ProgramFileTest, ReadOnlyProgramsAndStoredTextsWriteNothing)
{
    TPortData &record = Record();
    ASSERT_TRUE(record.LoadProgramFile(CopySample()));
    record.ReadOnly = true;
    record.ProgramFile = QStringLiteral("other.rpp");
    // A read-only program reports success although nothing is written, so the result does not tell
    // whether a file exists.
    EXPECT_TRUE(record.SaveProgramFiles());
    EXPECT_FALSE(QFileInfo::exists(BaseFile(QStringLiteral("other.rpp"))));

    // Building the text of a stored examination leaves the file of that name alone.
    const QString temp = WriteFile("TEMP.rpp", "[Common]\nFavorite=4\nShortName=Old\n");
    // Favorite is taken from the file of that name, while the ini itself is only built in memory;
    // the file on disk keeps its old ShortName.
    const auto ini = record.BuildProgramIni(temp);
    ASSERT_NE(ini, nullptr);
    EXPECT_EQ(ini->ReadString(QStringLiteral("Common"), QStringLiteral("Favorite"), QString()), QStringLiteral("4"));
    EXPECT_EQ(TMemIniFile(temp).ReadString(QStringLiteral("Common"), QStringLiteral("ShortName"), QString()),
              QStringLiteral("Old"));
}

TEST_F(ProgramFileTest, AStoredExaminationsTextIsReadInBothPhases)
{
    // The stored text names a program file that holds other settings on disk.
    const QString path = WriteFile("stored.rpp", "[Common]\nShortName=DISK\n[Step1]\nFile=x.rpt\n[Group1]\nName=G\n"
                                                 "Split_R_1=1\n");
    // The path names the file on disk, but SetStrings replaces the content in memory, so the
    // settings must come from there.
    TExtMemInifile ini(path);
    ini.SetStrings({QStringLiteral("[Common]"), QStringLiteral("ShortName=STORED"), QStringLiteral("TechChans=9"),
                    QStringLiteral("[Step1]"), QStringLiteral("File=x.rpt"), QStringLiteral("Group=1"),
                    QStringLiteral("[Group1]"), QStringLiteral("Name=G"), QStringLiteral("Hide_2=1"),
                    QStringLiteral("Split_L_1=1"), QStringLiteral("[VP1_1]"), QStringLiteral("Name=Stored")});
    TPortData &record = Record();
    // Set before reading, because TechChans and Hide_2 count only for stored examinations.
    // LoadingProgram is set by hand, as LoadProgramFile() is bypassed here, and is cleared again
    // by the time FinishProgramLoad() returns.
    record.Stored = true;
    record.LoadingProgram = true;
    ASSERT_TRUE(record.ReadProgramIni(ini));
    ASSERT_TRUE(record.LoadStepFiles());
    record.FinishProgramLoad();

    EXPECT_EQ(record.ShortName, QStringLiteral("STORED"));
    EXPECT_EQ(record.TechChans, 8) << "a stored channel count is clamped to 8";
    const TEvalGrp &g = *record.GetGroup(1);
    EXPECT_TRUE(g.Hide[1]);
    // Split_L_1 stands only in the stored text and Split_R_1 only on disk, so these two checks
    // tell which source was read.
    EXPECT_EQ(g.SplitL[0], 1);
    EXPECT_EQ(g.SplitR[0], 0) << "not the file on disk";
    ASSERT_EQ(g.GetDiagCount(), 1);
    EXPECT_EQ(g.GetDiagramName(0), QStringLiteral("Stored"));
    EXPECT_FALSE(record.LoadingProgram);

    ini.WriteString(QStringLiteral("Common"), QStringLiteral("TechChans"), QStringLiteral("0"));
    ASSERT_TRUE(record.ReadProgramIni(ini));
    EXPECT_EQ(record.TechChans, 6) << "0 is the system's count";
}

TEST_F(ProgramFileTest, StepFileNamesAddressSteps)
{
    TPortData &record = Record();
    ASSERT_TRUE(record.LoadProgramFile(CopySample()));
    // A name counts if S and two digits follow the last slash or backslash; the rest is ignored.
    // S1 has one digit, T01 the wrong letter, Sxy no number, and S04 finds no fourth step, so
    // these four give null.
    const std::pair<const char *, int> cases[] = {{"S02_flash.rpt", 2}, {"/data/S01", 1}, {"C:\\x\\S03.dat", 3},
                                                  {"S04.rpt", 0},       {"S1", 0},        {"T01.rpt", 0},
                                                  {"Sxy.rpt", 0}};
    for (const auto &[name, number] : cases)
        EXPECT_EQ(record.GetStepByFileName(QLatin1String(name)), record.GetStep(number)) << name;
    EXPECT_TRUE(record.StepsCompatible(1, 2));
    // The record has three steps; number 4 names none, which makes the pair incompatible instead
    // of failing.
    EXPECT_FALSE(record.StepsCompatible(1, 4));
    // Switches channel 2 off in one of the two steps, since compatible steps must record the same
    // channels.
    record.GetStep(2)->AmplChannel[1].Active = false;
    EXPECT_FALSE(record.StepsCompatible(1, 2)) << "other channels";
}
