// Loading a program file and its step files into the record, in two phases.

#include "common/config/general_data.h"
#include "common/convert/text_convert.h"
#include "common/files/path_names.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "fullfield/model/acuity/acuity.h"
#include "fullfield/model/program/program_keys.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/record/stim_report.h"
#include "fullfield/model/step/test_set.h"

#include <QFileInfo>

#include <algorithm>

using namespace ProgramKeys;

namespace {

constexpr int kMaxTechChans = 8;
constexpr int kMaxPrintSpace = 50;
constexpr double kMicro = 1e-6;
constexpr double kSyncFreqScale = 0.01; // SyncFreq holds Hz x 100
constexpr int kDefaultExponent = -6;
constexpr int kAcuityMinSteps = 6;

// "exponent/unit"; without "/" the default -6 and V, an exponent that is no number -6.
void ReadRange(const TExtMemInifile &Ini, const QString &Section, const QString &Key, int &Exponent, QString &Unit)
{
    // The text -3/s gives -3 and s, x/mV gives -6 and mV, and a missing key reads as -6/V.
    const QString text = Ini.ReadString(Section, Key, QStringLiteral("-6/V"));
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        Exponent = kDefaultExponent;
        Unit = QStringLiteral("V");
        return;
    }
    bool ok = false;
    Exponent = text.left(slash).trimmed().toInt(&ok);
    if (!ok) Exponent = kDefaultExponent;
    Unit = text.mid(slash + 1).left(TVoPDef::MaxUnitLength);
}

// "Para/VMin\VMax?Mean" with "," or "." as decimal sign.
TVoPDef::TParam ParseParam(const QString &Text)
{
    TVoPDef::TParam param;
    const qsizetype slash = Text.indexOf(QLatin1Char('/'));
    const qsizetype backslash = Text.indexOf(QLatin1Char('\\'), slash + 1);
    if (slash < 0 || backslash < 0) return param;
    const qsizetype question = Text.indexOf(QLatin1Char('?'), backslash + 1);
    // The text 2/10\50?30 gives Para 2, VMin 10, VMax 50 and Mean 30. The question mark may be
    // missing, in which case VMax takes the rest and Mean keeps its default.
    param.Para = float(StrToFloatAnySep(Text.left(slash).trimmed()));
    param.VMin = float(StrToFloatAnySep(Text.mid(slash + 1, backslash - slash - 1).trimmed()));
    if (question < 0) {
        param.VMax = float(StrToFloatAnySep(Text.mid(backslash + 1).trimmed()));
        return param;
    }
    param.VMax = float(StrToFloatAnySep(Text.mid(backslash + 1, question - backslash - 1).trimmed()));
    param.Mean = float(StrToFloatAnySep(Text.mid(question + 1).trimmed()));
    return param;
}

// "curve/value"; without "/" curve 1 and "P1", a curve that is no number 1.
TVoPDef::TSeriesEntry ParseSeries(const QString &Text)
{
    const qsizetype slash = Text.indexOf(QLatin1Char('/'));
    if (slash < 0) return {QStringLiteral("P1"), 1};
    bool ok = false;
    const int curve = Text.left(slash).trimmed().toInt(&ok);
    // The text 2/P1 gives the value P1 of curve 2, and x/V3 gives V3 of curve 1.
    return {Text.mid(slash + 1), ok ? curve : 1};
}

void ReadDiagram(const TExtMemInifile &Ini, const QString &Section, TVoPDef &Diagram)
{
    Diagram.PName = Ini.ReadString(Section, QStringLiteral("PName"), QStringLiteral("ParamName"));
    ReadRange(Ini, Section, QStringLiteral("PRange"), Diagram.PExp, Diagram.PUnit);
    ReadRange(Ini, Section, QStringLiteral("VRange"), Diagram.VExp, Diagram.VUnit);
    Diagram.Print = Ini.ReadBool(Section, QStringLiteral("Print"), false);
    const int series = Ini.ReadInteger(Section, QStringLiteral("SerCnt"), 1);
    const int params = Ini.ReadInteger(Section, QStringLiteral("ParCnt"), 3);
    // Sizes Params and Series before they are filled. The loops below run on what the diagram
    // holds afterwards, not on the numbers of the file.
    Diagram.SetCount(params, series);
    for (int i = 1; i <= int(Diagram.Params.size()); ++i)
        Diagram.Params[size_t(i - 1)] = ParseParam(Ini.ReadString(Section, Key("P", i), QStringLiteral("0/0\\0?0")));
    for (int s = 1; s <= Diagram.SerCnt; ++s)
        for (int p = 1; p <= Diagram.ParCnt; ++p) {
            // Series is one list with a row for each series: with ParCnt 3, the key S2_1 belongs
            // to index (2 - 1) * 3 + 0 = 3.
            const size_t index = size_t((s - 1) * Diagram.ParCnt + (p - 1));
            if (index >= Diagram.Series.size()) continue;
            const QString key = QStringLiteral("S%1_%2").arg(s).arg(p);
            Diagram.Series[index] = ParseSeries(Ini.ReadString(Section, key, QStringLiteral("1/P1")));
        }
}

// A step file named in a program lies in the program's folder: only the last name component
// is taken, found whatever its case.
QString StepFileIn(const QString &ProgramDir, const QString &File)
{
    const QString name = NormalizeSlashes(File).section(QLatin1Char('/'), -1);
    // An empty name, as from an entry that ends with a slash, makes LoadStepFiles pass the step
    // over.
    if (name.isEmpty()) return QString();
    QString dir = ProgramDir;
    if (dir.endsWith(QLatin1Char('/'))) dir.chop(1);
    return ExistingNameIn(dir, name);
}

} // namespace

// Loads in a fixed order: the program text fills the record, the step files fill the steps, and
// FinishProgramLoad reads the keys that need loaded steps. LoadingProgram is set for the first two
// parts and cleared by FinishProgramLoad, so a new early return must not bypass that call.
bool TPortData::LoadProgramFile(const QString &Path)
{
    LoadingProgram = true;
    if (TExtInifile *progIni = GeneralData().ProgIni) {
        try {
            progIni->WriteString(QStringLiteral("Information"), QStringLiteral("LastProg"), Path);
        } catch (const std::exception &) {
            // A read-only program ini keeps its last program; the load goes on.
        }
    }
    bool ok = false;
    {
        TExtMemInifile ini(NormalizeSlashes(Path));
        // Step files are read only after a usable program text; otherwise the record already holds
        // the default program.
        ok = ReadProgramIni(ini) && LoadStepFiles();
    }
    // Runs after a failure too, as the default program also needs its groups finished and
    // LoadingProgram reset.
    FinishProgramLoad();
    if (ok) SetCurrentStep(1);
    return ok;
}

bool TPortData::ReadProgramIni(TExtMemInifile &Ini)
{
    // The former program is dropped before the new text is checked, so a failed load does not
    // bring it back.
    ClearSteps();
    ClearGroups();
    const QFileInfo file(NormalizeSlashes(Ini.FileName()));
    ProgramFile = file.fileName();
    ProgramDir = IncludeBackslash(file.path());
    Ini.GetStrings(m_programText);

    ShortName = Ini.ReadString(kCommon, QStringLiteral("ShortName"), QString());
    // ShortName decides whether the text counts as a program. Without it the default program is
    // created, and the kept text is emptied so that the second phase reads no keys of the rejected
    // file.
    if (ShortName.isEmpty()) {
        WriteDebugLine(kLogDatabase, QStringLiteral("program file contents illegal, create temp. program"));
        m_programText.clear();
        CreateDefaultProgram();
        return false;
    }

    VersionText = Ini.ReadString(kProgram, QStringLiteral("SvVersion"), QString()) + QStringLiteral(", ") +
                  Ini.ReadString(kProgram, QStringLiteral("SvDate"), QString());
    ReadOnly = Ini.ReadBool(kCommon, QStringLiteral("ReadOnly"), false);
    Favorite = Ini.ReadInteger(kCommon, QStringLiteral("Favorite"), 0);
    // The channel count of the general data holds unless a stored examination brings its own: 4
    // gives 4, 12 is cut to 8, and 0 or a missing key changes nothing.
    TechChans = GeneralData().ChannelCount;
    if (Stored) {
        const int chans = std::clamp(Ini.ReadInteger(kCommon, QStringLiteral("TechChans"), 0), 0, kMaxTechChans);
        if (chans > 0) TechChans = chans;
    }
    Description = Ini.ReadString(kCommon, QStringLiteral("Description"), QString());
    ModifiedText = Ini.ReadString(kCommon, QStringLiteral("Modified"), QString());
    NormalFile = Ini.ReadString(kCommon, QStringLiteral("NormalFile"), QString());
    CheckClass = Ini.ReadString(kCommon, QStringLiteral("CheckClass"), QString());
    if (CheckClass.isEmpty()) DeriveCheckClass();
    AnalyseMode = Ini.ReadInteger(kCommon, QStringLiteral("AnalyseMode"), 0);
    PrintSpaceBefore = std::clamp(Ini.ReadInteger(kCommon, QStringLiteral("PrintSpaceBefore"), 0), 0, kMaxPrintSpace);

    const TStimReport &report = StimReport();
    const int syncFreq = Ini.ReadInteger(kDevice, QStringLiteral("SyncFreq"), 0);
    // The file holds a hundred times the frequency, so 6000 gives 60 Hz. With a value below 1 or a
    // missing key, the frequency of StimReport is used.
    SetFrameFrequency(syncFreq < 1 ? report.FrameFrequency : float(syncFreq * kSyncFreqScale));
    DeviceName = Ini.ReadString(kDevice, QStringLiteral("Name"), report.Name);
    DeviceVersion = uint16_t(Ini.ReadInteger(kDevice, QStringLiteral("Version"), report.Version));
    MonResX = uint16_t(Ini.ReadInteger(kDevice, QStringLiteral("MonResX"), report.MonResX));
    MonResY = uint16_t(Ini.ReadInteger(kDevice, QStringLiteral("MonResY"), report.MonResY));

    AutoRestart = Ini.ReadBool(kAutomat, QStringLiteral("AutoRestart"), false);
    CyclePause = Ini.ReadInteger(kAutomat, QStringLiteral("CyclePause"), 0);
    Cycles = Ini.ReadInteger(kAutomat, QStringLiteral("Cycles"), 1);

    // Counts the steps first, as ReadGroupKeys checks MasterStep against their number. Counting
    // ends at the first section without File: Step1, Step2 and Step4 give 2 steps.
    int steps = 0;
    while (!Ini.ReadString(Key("Step", steps + 1), QStringLiteral("File"), QString()).isEmpty())
        ++steps;

    // Groups end at the first one without a name. They are added before the steps, so that
    // AssignStepToGroup below can refer to them.
    for (int g = 1;; ++g) {
        const QString name = Ini.ReadString(Key("Group", g), QStringLiteral("Name"), QString());
        if (name.isEmpty()) break;
        ReadGroupKeys(Ini, g, *AddGroup(name, -1), steps);
    }

    // A program without steps is treated like one without ShortName.
    if (steps == 0) {
        m_programText.clear();
        CreateDefaultProgram();
        return false;
    }

    for (int n = 1; n <= steps; ++n) {
        const QString section = Key("Step", n);
        // Test1, Test2 and so on serve as names until LoadStepFiles puts in the short name of a
        // loaded file.
        TTestSet *step = AddStep(QStringLiteral("Test") + QString::number(n));
        step->FileName = StepFileIn(ProgramDir, Ini.ReadString(section, QStringLiteral("File"), QString()));
        step->DescModifier = Ini.ReadString(section, QStringLiteral("DescModifier"), QString());
        for (int c = 1; c <= TTestSet::MaxChannels; ++c)
            step->AmplChannel[size_t(c - 1)].Name =
                Ini.ReadString(section, Key("ChannelName", c), QString()).left(TTestSet::MaxChannelNameLength);
        step->BuildCurveList();
        AssignStepToGroup(n, Ini.ReadInteger(section, QStringLiteral("Group"), -1));
    }

    ReadPatParams(Ini);
    return true;
}

// First phase of a group: the keys that do not need the step files. Split lists, curve types, view
// scale and diagrams follow in ReadGroupSecondPhase.
void TPortData::ReadGroupKeys(const TExtMemInifile &Ini, int G, TEvalGrp &Group, int Steps)
{
    const QString section = Key("Group", G);
    const auto text = [&](const char *Name, const QString &Default = QString()) {
        return Ini.ReadString(section, QLatin1String(Name), Default);
    };
    const auto integer = [&](const char *Name, int Default) {
        return Ini.ReadInteger(section, QLatin1String(Name), Default);
    };
    const auto boolean = [&](const char *Name, bool Default) {
        return Ini.ReadBool(section, QLatin1String(Name), Default);
    };
    // A value out of range is replaced and not clamped: with 4 steps a MasterStep of 9 becomes 0
    // and not 4, and an EvalViewPerc below its minimum becomes the maximum.
    const auto inRange = [](int Value, int Min, int Max, int Otherwise) {
        return Value < Min || Value > Max ? Otherwise : Value;
    };

    Group.Description = text("Description");
    Group.MasterStep = inRange(integer("MasterStep", 1), 0, Steps, 0);
    const QString phase = text("PhaseMode", QStringLiteral("T"));
    // Only the first letter counts, and its case matters: R gives 0, D gives 1, and any other text
    // or a missing key gives 2.
    Group.PhaseMode = phase.startsWith(QLatin1Char('R')) ? 0 : phase.startsWith(QLatin1Char('D')) ? 1 : 2;
    for (int n = 1; n <= TEvalGrp::MaxCurves; ++n) {
        Group.PCol[size_t(n - 1)] = Ini.ReadInteger(section, Key("PCol_", n), TEvalGrp::DefaultPrintColour);
        // The Hide keys count only when Stored is set; otherwise each curve starts as not hidden.
        Group.Hide[size_t(n - 1)] = Stored && Ini.ReadBool(section, Key("Hide_", n), false);
    }
    // The file holds whole millionths, so 50 gives 0.00005. A GroupNormal of 0 is replaced in the
    // second phase.
    Group.GroupNormal = float(integer("GroupNormal", 0) * kMicro);
    Group.YPrintGrid = float(integer("YPrintGrid", 0) * kMicro);
    Group.SpecPrintVMax = float(integer("SpecPrintVMax", 0) * kMicro);
    Group.DimX = integer("DimX", 0);
    Group.DimY = integer("DimY", 0);
    Group.SDimX = integer("SDimX", 0);
    Group.SDimY = integer("SDimY", 0);
    Group.ScaleType = inRange(integer("ScaleType", 2), 0, 2, 2);
    Group.PrintGrid = integer("PrintGrid", 0);
    Group.SpecLayout = integer("SpecLayout", 0);
    Group.EqualScale = boolean("EqualScale", false);
    Group.EvalViewPerc = inRange(integer("EvalViewPerc", TEvalGrp::MaxViewPerc), TEvalGrp::MinViewPerc,
                                 TEvalGrp::MaxViewPerc, TEvalGrp::MaxViewPerc);
    Group.PrintViewPerc = inRange(integer("PrintViewPerc", TEvalGrp::MaxViewPerc), TEvalGrp::MinViewPerc,
                                  TEvalGrp::MaxViewPerc, TEvalGrp::MaxViewPerc);
    Group.LeftColNm = text("LeftColNm");
    Group.RightColNm = text("RightColNm");
    const TExtInifile *progIni = GeneralData().ProgIni;
    // The program ini supplies the default for a group without the key PrintNormVals; without that
    // ini the default is false.
    const bool normalTable =
        progIni && progIni->ReadBool(QStringLiteral("PrintCtrl"), QStringLiteral("NormalTable"), false);
    Group.PrintNormVals = boolean("PrintNormVals", normalTable);
    Group.PrintParams = boolean("PrintParams", false);
    Group.PrintFFT = boolean("PrintFFT", false);
    Group.PageBreak = boolean("PageBreak", false);
    Group.RefPlots = boolean("RefPlots", false);
    Group.RefTags = boolean("RefTags", false);
    Group.ShowSNR = boolean("ShowSNR", false);
    Group.ValTabByRow = boolean("ValTabByRow", true);

    for (int n = 1; n <= TEvalGrp::MaxGroupValues; ++n) {
        const QString vs = QStringLiteral("GroupVal%1_%2").arg(G).arg(n);
        // Each slot starts from a fresh value, so an inactive one ends with defaults and an ID
        // such as GV3, even if its section holds other keys.
        TGrpValDef value;
        value.ID = QStringLiteral("GV") + QString::number(n);
        value.Active = Ini.ReadBool(vs, QStringLiteral("Active"), false);
        if (value.Active) {
            value.ID = Ini.ReadString(vs, QStringLiteral("ID"), value.ID);
            value.Ref1 = Ini.ReadString(vs, QStringLiteral("Ref1"), value.Ref1).left(kRefLength);
            value.Ref2 = Ini.ReadString(vs, QStringLiteral("Ref2"), value.Ref2).left(kRefLength);
            value.Op = uint8_t(Ini.ReadInteger(vs, QStringLiteral("Op"), 0));
            value.C1 = Ini.ReadInteger(vs, QStringLiteral("C1"), 0);
            value.C2 = Ini.ReadInteger(vs, QStringLiteral("C2"), 0);
            value.Normal = Ini.ReadString(vs, QStringLiteral("Normal"), QString());
            value.Unit = Ini.ReadString(vs, QStringLiteral("Unit"), value.Unit);
            value.Formula = Ini.ReadString(vs, QStringLiteral("Formula"), QString());
        }
        Group.GroupVal[size_t(n - 1)] = value;
    }

    // Named curves are packed from channel 1 on, whatever gaps the file has.
    size_t packed = 0;
    Group.CalcPlots.fill(TCalcPlotData());
    for (int n = 1; n <= TEvalGrp::MaxCalcPlots; ++n) {
        const QString cs = QStringLiteral("CalcPlots_%1_%2").arg(G).arg(n);
        const QString name = Ini.ReadString(cs, QStringLiteral("Name"), QString());
        if (name.isEmpty()) continue;
        // Names at 1 and 3 fill the slots 0 and 1. Here packed is at most n - 1, so it cannot run
        // past MaxCalcPlots entries.
        TCalcPlotData &plot = Group.CalcPlots[packed++];
        plot.Name = name;
        plot.Formula = Ini.ReadString(cs, QStringLiteral("Formula"), QString());
        plot.ChanMask = Ini.ReadInteger(cs, QStringLiteral("ChanMask"), 1);
    }
    const QString calc = QStringLiteral("CalcPlots_%1").arg(G);
    Group.SpecView = Ini.ReadBool(calc, QStringLiteral("SpecView"), true);
    Group.SpecPrint = Ini.ReadBool(calc, QStringLiteral("SpecPrint"), false);
}

// A step whose file is missing or does not load keeps its name, such as Test2, and the other steps
// are still read. The result is true in that case too, so the program counts as loaded.
bool TPortData::LoadStepFiles()
{
    for (int n = 1; n <= GetStepCount(); ++n) {
        TTestSet *step = GetStep(n);
        if (!step->FileName.isEmpty() && step->LoadFromFile(step->FileName)) SetStepName(n, step->ShortName);
    }
    return true;
}

// Second phase, run for the default program as well. Calculated steps and master settings come
// first, as the groups then take their scale from the channel ranges; the acuity check comes last,
// when steps and groups are complete.
void TPortData::FinishProgramLoad()
{
    LoadingProgram = false;
    for (int g = 1; g <= GetGroupCount(); ++g)
        UpdateCalculatedStep(g);
    CopyMasterSettings();

    // The text the first phase read: a stored examination's own program, not a file of the
    // same name that may belong to another one.
    TExtMemInifile ini(ProgramDir + ProgramFile);
    // After a rejected program the kept text is empty, and the reads below give their defaults.
    ini.SetStrings(m_programText);
    const int current = CurrentGroup;
    for (int g = 1; g <= GetGroupCount(); ++g) {
        // CurrentGroup moves along with the loop, because ValidateSplitLists and
        // GetMaxChannelRange are called without a group; the former number is put back below.
        CurrentGroup = g;
        ReadGroupSecondPhase(ini, g, *GetGroup(g));
    }
    UpdateEmptyFlag();
    LoadNormalFile(NormalFile, true);
    CurrentGroup = current;
    CheckAcuityProgram(ini);
}

void TPortData::ReadGroupSecondPhase(const TExtMemInifile &Ini, int G, TEvalGrp &Group)
{
    const QString section = Key("Group", G);
    for (int n = 1; n <= TEvalGrp::MaxCurves; ++n) {
        Group.SplitR[size_t(n - 1)] = Ini.ReadInteger(section, Key("Split_R_", n), 0);
        Group.SplitL[size_t(n - 1)] = Ini.ReadInteger(section, Key("Split_L_", n), 0);
        Group.TypCurve[size_t(n - 1)] = Ini.ReadString(section, Key("TypCurve_", n), QString());
    }
    ValidateSplitLists();
    Group.ViewScale = GetMaxChannelRange();
    // ViewScale must be set before this line: a group without a normal of its own, read as 0 in
    // the first phase, takes it over.
    if (Group.GroupNormal == 0) Group.GroupNormal = Group.ViewScale;
    Group.ClearDiagrams();
    for (int n = 1; n <= TEvalGrp::MaxDiagrams; ++n) {
        const QString vp = QStringLiteral("VP%1_%2").arg(G).arg(n);
        const QString name = Ini.ReadString(vp, QStringLiteral("Name"), QString());
        // Unlike the calculated plots, diagrams end at the first gap: VP1_1 and VP1_3 give one
        // diagram.
        if (name.isEmpty()) break;
        ReadDiagram(Ini, vp, *Group.AddDiagram(name));
    }
    // Counts from 0, and -1 stands for no diagram.
    Group.SelectedDiagram = Group.GetDiagCount() > 0 ? 0 : -1;
}

bool TPortData::IsAcuityProgram() const
{
    // These numbers are positions in kCurveOps of the value dialog: 6 and 7 are the amplitudes of
    // the 1st and 2nd harmonic, 11 and 12 their phases.
    constexpr int kFirstHarmonicOp = 6;
    constexpr int kSecondHarmonicOp = 7;
    constexpr int kAmplitudeOpLow = 11;
    constexpr int kAmplitudeOpHigh = 12;
    if (GetStepCount() < kAcuityMinSteps) return false;
    const int code = GetStep(1)->StimCode();
    if (code != 1 && code != 3 && code != 4) return false;
    // Each step must have the stimulus code of step 1, a channel mask of exactly 1, group 1, a
    // harmonic amplitude as first value and a harmonic phase as second. One step that differs is
    // enough for false.
    for (int n = 1; n <= GetStepCount(); ++n) {
        const TTestSet &step = *GetStep(n);
        const int op1 = step.Value[0].VOp;
        const int op2 = step.Value[1].VOp;
        if (step.StimCode() != code || step.GetChannelMask() != 1 || step.GroupNo() != 1 ||
            (op1 != kFirstHarmonicOp && op1 != kSecondHarmonicOp) ||
            (op2 != kAmplitudeOpLow && op2 != kAmplitudeOpHigh))
            return false;
    }
    return true;
}

void TPortData::CheckAcuityProgram(const TExtMemInifile &Ini)
{
    if (!IsAcuityProgram()) {
        // Removes the object left by a former program, so that Acuity is set only if the loaded
        // program passed the test.
        Acuity.reset();
        return;
    }
    // An existing object is reused. Its limit and intercept are read only in manual mode and are
    // otherwise left as they were.
    if (!Acuity) Acuity = std::make_unique<TAcuity>();
    Acuity->SetRecord(this);
    Acuity->Manual = Ini.ReadBool(kVA, QStringLiteral("Manual"), false);
    if (Acuity->Manual) {
        Acuity->ManualLimit = float(Ini.ReadFloat(kVA, QStringLiteral("cpd"), 1.0));
        Acuity->ManualIntercept = float(Ini.ReadFloat(kVA, QStringLiteral("y0"), 1.0));
    }
}
