// Writing the program file and the step files of the record.

#include "common/config/general_data.h"
#include "common/files/path_names.h"
#include "common/ini/ext_inifile.h"
#include "common/version/version_info.h"
#include "fullfield/model/acuity/acuity.h"
#include "fullfield/model/program/program_keys.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "platform/delphi/datetime.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/exceptions.h"
#include "platform/delphi/format.h"
#include "platform/delphi/format_settings.h"

#include <QFileInfo>

using namespace ProgramKeys;

namespace {

constexpr double kMicrosPerVolt = 1e6;
// The frame frequency is stored as a whole number of hundredths, so 59.94 Hz becomes 5994.
constexpr double kSyncFreqScale = 100;
constexpr int kDiagramDigits = 7;

// Turns volts into whole microvolts for the integer keys of a group. It has to round: as a float,
// 0.00002 V times a million is slightly under 20, and cutting off the fraction would store 19.
int Micro(float Volts)
{
    return int(Round(Volts * kMicrosPerVolt));
}

QString DiagramNumber(float Value)
{
    return FloatToStrF(Value, TFloatFormat::ffGeneral, kDiagramDigits, 0);
}

// Modes other than 0 and 1 all become T, so an out-of-range value is stored as time.
QString PhaseLetter(uint8_t Mode)
{
    return Mode == 0 ? QStringLiteral("R") : Mode == 1 ? QStringLiteral("D") : QStringLiteral("T");
}

void WriteDiagram(TExtMemInifile &Ini, const QString &Section, const QString &Name, const TVoPDef &Diagram)
{
    Ini.WriteString(Section, QStringLiteral("Name"), Name);
    Ini.WriteString(Section, QStringLiteral("PName"), Diagram.PName);
    Ini.WriteString(Section, QStringLiteral("PRange"),
                    QString::number(Diagram.PExp) + QLatin1Char('/') + Diagram.PUnit);
    Ini.WriteString(Section, QStringLiteral("VRange"),
                    QString::number(Diagram.VExp) + QLatin1Char('/') + Diagram.VUnit);
    Ini.WriteBool(Section, QStringLiteral("Print"), Diagram.Print);
    Ini.WriteInteger(Section, QStringLiteral("SerCnt"), Diagram.SerCnt);
    Ini.WriteInteger(Section, QStringLiteral("ParCnt"), Diagram.ParCnt);
    // Each parameter is one line of the form value/min\max?mean: 1.5 with the range 2 to 8 and
    // mean 5 gives 1.5/2\8?5.
    for (int i = 1; i <= int(Diagram.Params.size()); ++i) {
        const TVoPDef::TParam &p = Diagram.Params[size_t(i - 1)];
        Ini.WriteString(Section, Key("P", i),
                        DiagramNumber(p.Para) + QLatin1Char('/') + DiagramNumber(p.VMin) + QLatin1Char('\\') +
                            DiagramNumber(p.VMax) + QLatin1Char('?') + DiagramNumber(p.Mean));
    }
    for (int s = 1; s <= Diagram.SerCnt; ++s)
        for (int p = 1; p <= Diagram.ParCnt; ++p) {
            // With ParCnt 4, series 2 at parameter 3 is entry (2 - 1) * 4 + (3 - 1) = 6.
            const size_t index = size_t((s - 1) * Diagram.ParCnt + (p - 1));
            // The counts are public fields and can be set apart from the vector, so a pair without
            // an entry is left out rather than read past the end.
            if (index >= Diagram.Series.size()) continue;
            const TVoPDef::TSeriesEntry &entry = Diagram.Series[index];
            Ini.WriteString(Section, QStringLiteral("S%1_%2").arg(s).arg(p),
                            QString::number(entry.Curve) + QLatin1Char('/') + entry.Value);
        }
}

} // namespace

// Saves the step files first and the program file last, because the program file lists the names
// the steps are given here. ProgramFile and the FileName of the steps change on the way. A
// read-only record writes nothing and still reports success.
bool TPortData::SaveProgramFiles()
{
    if (ReadOnly) return true;
    // New files get lower-case names, so programs stay alike on file systems that tell case
    // apart; a file that exists in another case (carried over from Windows) is replaced under
    // its own name rather than getting a twin. The folder is the operator's and stays as it is.
    const auto existingOrLower = [this](const QString &Name) {
        const QString found = ExistingNameIn(ProgramDir, Name);
        return QFileInfo::exists(found) ? QFileInfo(found).fileName() : Name.toLower();
    };
    ProgramFile = existingOrLower(ProgramFile);
    // The stem is the text before the first dot: TEMP.rpp gives temp, and new step files become
    // temp_1.rpt, temp_2.rpt and so on.
    const QString base = ProgramFile.toLower().section(QLatin1Char('.'), 0, 0);
    bool ok = true;
    int number = 0;
    for (int n = 1; n <= GetStepCount(); ++n) {
        TTestSet *step = GetStep(n);
        // Calculated steps get no file and use up no number. BuildProgramIni counts in the same
        // way, so section Step2 names the file numbered 2; both loops must skip the same steps.
        if (step->IsCalculated) continue;
        step->FileName =
            ProgramDir + existingOrLower(base + QLatin1Char('_') + QString::number(++number) + QStringLiteral(".rpt"));
        // SaveToFile stands before the && so that it still runs after an earlier step has failed.
        // The program file is attempted in the same way, and one failure makes the whole result
        // false.
        ok = step->SaveToFile(step->FileName) && ok;
    }
    return WriteProgramFile(ProgramDir + ProgramFile) && ok;
}

bool TPortData::WriteProgramFile(const QString &Path)
{
    // The content is complete in memory before the file is touched, so a failure while building
    // also leaves the old file as it was.
    const std::unique_ptr<TExtMemInifile> ini = BuildProgramIni(Path);
    if (!ini) return false;
    try {
        // The ini layer replaces the file as a whole: a failed write leaves the old one.
        ini->UpdateFile();
    } catch (const Exception &) {
        return false;
    }
    return true;
}

// Fills the ini without writing it to disk and returns nullptr if an Exception is thrown on the
// way. The steps must already carry their final FileName.
std::unique_ptr<TExtMemInifile> TPortData::BuildProgramIni(const QString &Path)
{
    const QString path = NormalizeSlashes(Path);
    // The ini is rebuilt from nothing, so the Favorite entry is carried over from the file already
    // at this path. Without a file or an entry it stays empty and no key is written.
    QString favorite;
    if (QFileInfo::exists(path))
        favorite = TMemIniFile(path).ReadString(kCommon, QStringLiteral("Favorite"), QString());

    // Held until the function returns, so it also covers the diagram numbers written through
    // WriteGroupSections. With a comma as separator, 2.5 would be stored as 2,5.
    const TDecimalSeparatorGuard point(QLatin1Char('.'));
    auto ini = std::make_unique<TExtMemInifile>(path);
    // Drops what the old file held; otherwise sections of steps or groups that no longer exist
    // would be saved again.
    ini->Clear();
    try {
        ini->WriteString(kProgram, QStringLiteral("SvVersion"), GetFullVersion());
        ini->WriteString(kProgram, QStringLiteral("SvDate"), DateTimeToStr(Now()));

        ini->WriteString(kCommon, QStringLiteral("ShortName"), ShortName);
        ini->WriteString(kCommon, QStringLiteral("Description"), Description);
        ini->WriteInteger(kCommon, QStringLiteral("TechChans"), GeneralData().ChannelCount);
        ini->WriteString(kCommon, QStringLiteral("NormalFile"), NormalFile);
        ini->WriteString(kCommon, QStringLiteral("Modified"), DateTimeToStr(Now()));
        ini->WriteString(kCommon, QStringLiteral("CheckClass"), CheckClass);
        if (!favorite.isEmpty()) ini->WriteString(kCommon, QStringLiteral("Favorite"), favorite);

        ini->WriteBool(kAutomat, QStringLiteral("AutoRestart"), AutoRestart);
        ini->WriteInteger(kAutomat, QStringLiteral("CyclePause"), CyclePause);
        ini->WriteInteger(kAutomat, QStringLiteral("Cycles"), Cycles);

        ini->WriteInteger(kDevice, QStringLiteral("SyncFreq"), int(Round(FrameFrequency() * kSyncFreqScale)));
        ini->WriteString(kDevice, QStringLiteral("Name"), DeviceName);
        ini->WriteInteger(kDevice, QStringLiteral("Version"), DeviceVersion);
        ini->WriteInteger(kDevice, QStringLiteral("MonResX"), MonResX);
        ini->WriteInteger(kDevice, QStringLiteral("MonResY"), MonResY);

        // A record without acuity data gets no VA section. The limit and intercept are stored only
        // in manual mode.
        if (Acuity) {
            ini->WriteBool(kVA, QStringLiteral("Manual"), Acuity->Manual);
            if (Acuity->Manual) {
                ini->WriteFloat(kVA, QStringLiteral("cpd"), Acuity->ManualLimit);
                ini->WriteFloat(kVA, QStringLiteral("y0"), Acuity->ManualIntercept);
            }
        }
        // Zero is expressed by leaving the key out, which works because the ini starts empty.
        if (AnalyseMode > 0) ini->WriteInteger(kCommon, QStringLiteral("AnalyseMode"), AnalyseMode);
        if (PrintSpaceBefore > 0) ini->WriteInteger(kCommon, QStringLiteral("PrintSpaceBefore"), PrintSpaceBefore);

        int number = 0;
        for (int n = 1; n <= GetStepCount(); ++n) {
            const TTestSet &step = *GetStep(n);
            if (step.IsCalculated) continue;
            const QString section = Key("Step", ++number);
            // Only the bare file name is stored, so the entry does not depend on the folder. The
            // slashes are normalized first because QFileInfo splits at a backslash only on
            // Windows.
            ini->WriteString(section, QStringLiteral("File"), QFileInfo(NormalizeSlashes(step.FileName)).fileName());
            ini->WriteInteger(section, QStringLiteral("Group"), step.GroupNo());
        }
        for (int g = 1; g <= GetGroupCount(); ++g)
            WriteGroupSections(*ini, g, *GetGroup(g));
        WritePatParamsToIni(*ini);
    } catch (const Exception &) {
        return nullptr;
    }
    return ini;
}

// Spreads one group over several sections: its settings in Group2, then for the same group
// GroupVal2_n, CalcPlots_2, CalcPlots_2_n and VP2_n. The group number is part of each name, so
// groups do not overwrite each other.
void TPortData::WriteGroupSections(TExtMemInifile &Ini, int G, const TEvalGrp &Group) const
{
    const QString section = Key("Group", G);
    const auto text = [&](const char *Name, const QString &Value) {
        Ini.WriteString(section, QLatin1String(Name), Value);
    };
    const auto integer = [&](const char *Name, int Value) { Ini.WriteInteger(section, QLatin1String(Name), Value); };
    const auto boolean = [&](const char *Name, bool Value) { Ini.WriteBool(section, QLatin1String(Name), Value); };

    text("Name", GetGroupName(G));
    text("Description", Group.Description);
    integer("MasterStep", Group.MasterStep);
    text("PhaseMode", PhaseLetter(Group.PhaseMode));
    integer("GroupNormal", Micro(Group.GroupNormal));
    integer("YPrintGrid", Micro(Group.YPrintGrid));
    integer("SpecPrintVMax", Micro(Group.SpecPrintVMax));
    integer("DimX", Group.DimX);
    integer("DimY", Group.DimY);
    integer("SDimX", Group.SDimX);
    integer("SDimY", Group.SDimY);
    integer("ScaleType", Group.ScaleType);
    integer("PrintGrid", Group.PrintGrid);
    integer("SpecLayout", Group.SpecLayout);
    boolean("EqualScale", Group.EqualScale);
    integer("EvalViewPerc", Group.EvalViewPerc);
    integer("PrintViewPerc", Group.PrintViewPerc);
    text("LeftColNm", Group.LeftColNm);
    text("RightColNm", Group.RightColNm);
    boolean("PrintNormVals", Group.PrintNormVals);
    boolean("PrintParams", Group.PrintParams);
    boolean("PrintFFT", Group.PrintFFT);
    boolean("PageBreak", Group.PageBreak);
    boolean("RefPlots", Group.RefPlots);
    boolean("RefTags", Group.RefTags);
    boolean("ShowSNR", Group.ShowSNR);
    boolean("ValTabByRow", Group.ValTabByRow);
    for (int n = 1; n <= TEvalGrp::MaxCurves; ++n) {
        const size_t i = size_t(n - 1);
        // Empty split positions and curve types are left out, while colour and visibility are
        // written for all curve numbers because there 0 and false are real values.
        if (Group.SplitR[i] > 0) Ini.WriteInteger(section, Key("Split_R_", n), Group.SplitR[i]);
        if (Group.SplitL[i] > 0) Ini.WriteInteger(section, Key("Split_L_", n), Group.SplitL[i]);
        if (!Group.TypCurve[i].isEmpty()) Ini.WriteString(section, Key("TypCurve_", n), Group.TypCurve[i]);
        Ini.WriteInteger(section, Key("PCol_", n), Group.PCol[i]);
        Ini.WriteBool(section, Key("Hide_", n), Group.Hide[i]);
    }

    for (int n = 1; n <= TEvalGrp::MaxGroupValues; ++n) {
        const TGrpValDef &value = Group.GroupVal[size_t(n - 1)];
        // An inactive definition gets no section but keeps its number: with only 1 and 3 active,
        // the sections end in _1 and _3.
        if (!value.Active) continue;
        const QString vs = QStringLiteral("GroupVal%1_%2").arg(G).arg(n);
        Ini.WriteBool(vs, QStringLiteral("Active"), true);
        Ini.WriteString(vs, QStringLiteral("ID"), value.ID);
        Ini.WriteString(vs, QStringLiteral("Ref1"), value.Ref1.left(kRefLength));
        Ini.WriteString(vs, QStringLiteral("Ref2"), value.Ref2.left(kRefLength));
        Ini.WriteInteger(vs, QStringLiteral("Op"), value.Op);
        Ini.WriteInteger(vs, QStringLiteral("C1"), value.C1);
        Ini.WriteInteger(vs, QStringLiteral("C2"), value.C2);
        Ini.WriteString(vs, QStringLiteral("Normal"), value.Normal);
        Ini.WriteString(vs, QStringLiteral("Unit"), value.Unit);
        Ini.WriteString(vs, QStringLiteral("Formula"), value.Formula);
    }

    const QString calc = QStringLiteral("CalcPlots_%1").arg(G);
    // Erased first so that, when no plot is written below, an ini that already had this section
    // does not keep its old SpecView and SpecPrint.
    Ini.EraseSection(calc);
    int written = 0;
    for (const TCalcPlotData &plot : Group.CalcPlots) {
        // The first unnamed plot ends the list, so plots must fill the array from the front to be
        // stored.
        if (plot.Name.isEmpty()) break;
        const QString cs = QStringLiteral("CalcPlots_%1_%2").arg(G).arg(++written);
        Ini.WriteString(cs, QStringLiteral("Name"), plot.Name);
        Ini.WriteString(cs, QStringLiteral("Formula"), plot.Formula);
        Ini.WriteInteger(cs, QStringLiteral("ChanMask"), plot.ChanMask);
    }
    if (written > 0) {
        Ini.WriteBool(calc, QStringLiteral("SpecView"), Group.SpecView);
        Ini.WriteBool(calc, QStringLiteral("SpecPrint"), Group.SpecPrint);
    }

    for (int n = 1; n <= Group.GetDiagCount(); ++n) {
        const QString vp = QStringLiteral("VP%1_%2").arg(G).arg(n);
        // WriteDiagram sets only the P and S keys that exist now, so keys from a formerly larger
        // diagram have to go first.
        Ini.EraseSection(vp);
        WriteDiagram(Ini, vp, Group.GetDiagramName(n - 1), *Group.GetDiagram(n - 1));
    }
    // Clears the section after the last diagram, so the numbered run ends there even if the ini
    // held a longer one.
    Ini.EraseSection(QStringLiteral("VP%1_%2").arg(G).arg(Group.GetDiagCount() + 1));
}
