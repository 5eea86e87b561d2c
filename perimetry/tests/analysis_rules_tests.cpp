/*
 * Pins down the rules behind the analysis window as plain function calls, with no window involved:
 * device texts, channel names, the kinds and steps on offer, memo lines, group names, help
 * documents and the calculator. Most tests compare a small table of inputs with exact results, so
 * a changed text, order or bit fails here first. The help test builds its own program folder in a
 * temporary directory, and the calculator test relies on the search path of the machine it runs
 * on.
 */
#include "perimetry/analysis/core/analysis_rules.h"

#include "perimetry/record/kind_table.h"
#include "perimetry/record/scan_data.h"
#include "platform/testkit/files.h"
#include "platform/testkit/qstring_printer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace perimetry;

TEST(PerimetryAnalysisRules, DeviceTextsOfHeaderAndParameterPage)
{
    struct TCase
    {
        int Code;
        THeaderDevice Header;
        QString Parameter;
    };
    const TCase cases[] = {
        {0, {"CRT Monitor", true}, "CRT Monitor"},
        {15, {"CRT Monitor", true}, "CRT Monitor"},
        {16, {"SLO Rodenstock", false}, "SLO Rodenstock"},
        {32, {"HRA Heidelberg", false}, "HRA Heidelberg"},
        // Two bits: the header knows no such device, the parameter page takes the first row.
        {48, {"Unknown", true}, "SLO Rodenstock"},
        {256, {"CRT Dartboard", false}, "CRT Dartboard"},
        {512, {"LED Ganzfeld 2", false}, "LED Ganzfeld 2"},
        {0x300, {"Unknown", true}, "CRT Dartboard"},
        // Above 15 with no row sharing a bit.
        {0x400, {"Unknown", true}, "CRT Dartboard"},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(HeaderDeviceText(c.Code), c.Header) << c.Code;
        EXPECT_EQ(ParameterDeviceName(c.Code), c.Parameter) << c.Code;
    }
}

TEST(PerimetryAnalysisRules, ChannelOneIsMarkedWithinTenCharacters)
{
    // A stored name has room for ten characters, three of them the mark: "R_Occip12" keeps its
    // first seven and becomes "OP$R_Occip". A name that holds the mark anywhere, such as "x_OP$",
    // is stored as it is, so marking twice does no harm.
    const std::pair<const char *, const char *> marked[] = {
        {"R_C1", "OP$R_C1"}, {"R_Occip12", "OP$R_Occip"}, {"", "OP$"}, {"OP$R_C1", "OP$R_C1"}, {"x_OP$", "x_OP$"}};
    for (const auto &[name, stored] : marked)
        EXPECT_EQ(MarkedChannelName(QLatin1String(name)), QLatin1String(stored)) << name;
    EXPECT_EQ(UnmarkedChannelName(QStringLiteral("OP$R_Occip")), QStringLiteral("R_Occip"));
    // The bare mark gives a result that holds an empty name, which differs from the missing result
    // for an unmarked name below.
    EXPECT_EQ(UnmarkedChannelName(QStringLiteral("OP$")), QString());
    EXPECT_FALSE(UnmarkedChannelName(QStringLiteral("R_C1")));
    // The mark must lead.
    EXPECT_FALSE(UnmarkedChannelName(QStringLiteral("x_OP$")));
}

TEST(PerimetryAnalysisRules, EyeOfTheFirstChannelName)
{
    EXPECT_EQ(EyeOfChannelName(QStringLiteral("R_Oz")), (TEyeOfName{true, false}));
    EXPECT_EQ(EyeOfChannelName(QStringLiteral("L_Oz")), (TEyeOfName{false, false}));
    // The prefix is case-sensitive: a small "r_" gives the same answer as "L_". Names without a
    // prefix, the empty one included, set both fields.
    EXPECT_EQ(EyeOfChannelName(QStringLiteral("r_Oz")), (TEyeOfName{false, false}));
    EXPECT_EQ(EyeOfChannelName(QStringLiteral("Oz")), (TEyeOfName{true, true}));
    EXPECT_EQ(EyeOfChannelName(QString()), (TEyeOfName{true, true}));
}

TEST(PerimetryAnalysisRules, KindsOfferedByModeAndProgram)
{
    // Goes the whole way from mode and program bits through the hidden items to the names in the
    // table, keeping the order in which they are offered.
    auto names = [](uint32_t OpModes, uint32_t Code) {
        QStringList list;
        for (int k : OfferedKinds(ComputeHiddenItems(OpModes, Code)))
            list << QString::fromUtf8(kKinds[size_t(k)].Name);
        return list;
    };
    const QStringList vep{"Amplitude P1(b)", "Amplitude N1(a)", "Peak Time N1(a)", "Peak Time P1(b)", "SNR",
                          "VEP-Maximum"};
    EXPECT_EQ(names(0, 0x2), vep);
    EXPECT_EQ(names(0x40000, 0x2), vep);
    // Without the VEP bit no VEP maximum.
    EXPECT_EQ(names(0, 0x1),
              (QStringList{"Amplitude P1(b)", "Amplitude N1(a)", "Peak Time N1(a)", "Peak Time P1(b)", "SNR"}));
    // 0x4811 leaves bit 0x2 clear, so the VEP maximum stays out although other bits add further
    // kinds.
    EXPECT_TRUE(names(0, 0x4811).contains(QStringLiteral("Non-Linearity")));
    EXPECT_FALSE(names(0, 0x4811).contains(QStringLiteral("VEP-Maximum")));
    EXPECT_TRUE(names(0x40000, 0x4002).contains(QStringLiteral("DFT 1H Ampl")));
    // The mode differs from the line above by the added bit 0x1000000, which takes the DFT kind
    // away again.
    EXPECT_FALSE(names(0x1040000, 0x4002).contains(QStringLiteral("DFT 1H Ampl")));
    EXPECT_TRUE(ComputeHiddenItems(0x1000000, 0x2).FormulaHidden);
    // The plain DSP step is never offered; without the harmonics no step 8.
    EXPECT_EQ(OfferedSteps(ComputeHiddenItems(0, 0x2)), (std::vector<int>{0, 1, 2, 4, 5, 6, 9}));
}

TEST(PerimetryAnalysisRules, ChannelMemoLines)
{
    EXPECT_EQ(ChannelMemoLine({1, "R_Oz", true, 0.0002, 1, 100}),
              QStringLiteral("1 R_Oz       Yes    +/-200\u00b5V 1-100Hz"));
    // Numbers keep three significant digits, so 30.25 is written as 30.3 while 0.125 stays whole;
    // 0.5 V is scaled to 500mV. The name is padded to ten characters.
    EXPECT_EQ(ChannelMemoLine({2, "R_O1", true, 0.5, 0.125, 30.25}),
              QStringLiteral("2 R_O1       Yes    +/-500mV 0.125-30.3Hz"));
    // A channel that is off ends after "No": its zero range and filter limits are not written.
    EXPECT_EQ(ChannelMemoLine({3, "LongName10", false, 0, 0, 0}), QStringLiteral("3 LongName10 No"));
}

TEST(PerimetryAnalysisRules, TheNineteenGroupsAndTheKindsAnExportNames)
{
    const QStringList names = TScanData::GetGroupNames();
    ASSERT_EQ(names.size(), kGroupCount);
    // Two constants state the number of groups, and both have to follow the list of names.
    ASSERT_EQ(names.size(), kGroups);
    EXPECT_EQ(names.first(), QStringLiteral("Sum"));
    EXPECT_EQ(names.at(6), QStringLiteral("Ring 6"));
    EXPECT_EQ(names.at(7), QStringLiteral("Quadrant 1"));
    // kFirstUserGroup counts from 1 and the list from 0, hence the minus one.
    EXPECT_EQ(names.at(kFirstUserGroup - 1), QStringLiteral("Group 1"));
    EXPECT_EQ(names.last(), QStringLiteral("Group 8"));
    const QStringList kinds = TScanData::GetKindNames();
    ASSERT_EQ(kinds.size(), kKindCount);
    EXPECT_EQ(kinds.at(17), QStringLiteral("VEP-Maximum"));
}

TEST(PerimetryAnalysisRules, HelpDocumentsStayInsideTheProgramFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The program folder is a subfolder, so that outside.txt really exists next to it and
    // "../outside.txt" is refused for its place, not for being absent.
    const QString prog = dir.filePath(QStringLiteral("prog"));
    ASSERT_TRUE(QDir().mkpath(prog + QStringLiteral("/docs")));
    WriteText(prog + QStringLiteral("/docs/Manual.doc"), QStringLiteral("manual"));
    WriteText(prog + QStringLiteral("/docs/Manual.txt"), QStringLiteral("manual"));
    WriteText(dir.filePath(QStringLiteral("outside.txt")), QStringLiteral("outside"));
    // Found paths come back canonical; the temporary directory may itself be reached through a
    // link, which would make a plain comparison fail.
    const QString canonical = QDir(prog).canonicalPath();

    // No entry: the first existing extension.
    THelpDocument doc = FindHelpDocument(prog, QStringLiteral("Manual"), QString());
    EXPECT_EQ(doc.Path, canonical + QStringLiteral("/docs/Manual.doc"));
    EXPECT_EQ(doc.Stored, QStringLiteral("docs/Manual.doc"));
    doc = FindHelpDocument(prog, QStringLiteral("Whatsnew"), QString());
    EXPECT_EQ(doc.Path, QString());
    // The missing document is named by its plain path without an extension, since several
    // extensions were tried.
    EXPECT_EQ(doc.Missing, QDir(prog).filePath(QStringLiteral("docs/Whatsnew")));
    // An entry names a file of the folder, nothing else.
    doc = FindHelpDocument(prog, QStringLiteral("Manual"), QStringLiteral("docs/Manual.txt"));
    EXPECT_EQ(doc.Path, canonical + QStringLiteral("/docs/Manual.txt"));
    // A refused entry gives neither a path nor a missing name, and the search does not fall back
    // to Manual.doc, which exists.
    for (const char *entry : {"x; rm -rf ~", "../outside.txt", "/etc/passwd", "start docs/Manual.doc"}) {
        doc = FindHelpDocument(prog, QStringLiteral("Manual"), QLatin1String(entry));
        EXPECT_EQ(doc.Path, QString()) << entry;
        EXPECT_EQ(doc.Missing, QString()) << entry;
    }
}

TEST(PerimetryAnalysisRules, CalculatorIsTheFirstOnThePath)
{
    EXPECT_EQ(FindCalculator({QStringLiteral("no-such-calculator-here")}), QString());
    // The first candidate is skipped because it is not found; "sh" stands for a program that a
    // Unix search path is expected to hold.
    EXPECT_FALSE(FindCalculator({QStringLiteral("no-such-calculator-here"), QStringLiteral("sh")}).isEmpty());
}
