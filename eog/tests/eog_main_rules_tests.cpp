/*
 * Checks the rules behind the main window, and one startup rule, as plain function calls with no
 * window opened. Many tests walk a local table of inputs and expected results, so a new case is
 * often just one more row. The tests share no state and can run in any order. Only the picture
 * test touches the disk, in a temporary folder removed when the test ends.
 */
#include "common/convert/time_texts.h"
#include "common/files/oem_picture.h"
#include "eog/core/main_form_rules.h"
#include "eog/record/eog_data.h"
#include "platform/testkit/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(EOGMainRules, CurrentProgramTexts)
{
    const struct
    {
        // Inputs first, then the expected caption and id. STD_DI.EPF shows that folder and letter
        // case don't matter; "ignored" shows that a short name counts for nothing without a file.
        const char *File, *Short, *Caption, *ProgId;
        bool Translated;
        // Rows that end early get false. The flag matters for the empty file name, while
        // User_2.epf gives the user program's texts even with it set.
        bool Loaded = false;
    } cases[] = {
        {"std_nd.epf", "x", "Standard, non dilated pupils", "", true},
        {"/prog/profiles/STD_DI.EPF", "", "Standard, dilated pupils", "", true},
        {"User_3.epf", "Children", "User program", "Children", false},
        {"", "ignored", "none", "", true},
        // A stored examination carries its program's settings, not its file.
        {"", "", "Program of the stored examination", "", true, true},
        {"User_2.epf", "Kids", "User program", "Kids", false, true},
    };
    for (const auto &c : cases) {
        const TCurrentProgramText text = CurrentProgramText(QLatin1String(c.File), QLatin1String(c.Short), c.Loaded);
        EXPECT_EQ(text.Caption, QLatin1String(c.Caption)) << c.File;
        EXPECT_EQ(text.ProgId, QLatin1String(c.ProgId)) << c.File;
        EXPECT_EQ(text.Translated, c.Translated) << c.File;
    }
}

// The pause is added to FO and taken off SO, so it cancels out when both are enabled: 920 + 1780 =
// 2700 s, exactly 45 minutes.
TEST(EOGMainRules, ExaminationTotals)
{
    // FO: 12 x 75 s + 20 s; SO: (15 + 15) min - 20 s; both add up.
    const struct
    {
        bool FO, SO;
        double Seconds;
        const char *Clock;
    } cases[] = {{true, false, 920, "00:15:20"},
                 {false, true, 1780, "00:29:40"},
                 {true, true, 2700, "00:45:00"},
                 {false, false, 0, "00:00:00"}};
    for (const auto &c : cases) {
        TEOGData record;
        record.FOEnabled = c.FO;
        record.SOEnabled = c.SO;
        record.Cycles = 12;
        record.CycleTime = 75;
        record.SOPause = 20;
        record.DarkTime = 15;
        record.LightTime = 15;
        EXPECT_DOUBLE_EQ(ExaminationSeconds(record), c.Seconds);
        EXPECT_EQ(SecondsToClockText(int(c.Seconds), true), QLatin1String(c.Clock));
    }
}

TEST(EOGMainRules, ChannelMapsListOffAndEveryChannel)
{
    // "Off" takes index 0, so channel n sits at index n, and the list isn't empty even without
    // channels.
    EXPECT_EQ(ChannelMapItems(2), (QStringList{"Off", "C1", "C2"}));
    EXPECT_EQ(ChannelMapItems(4), (QStringList{"Off", "C1", "C2", "C3", "C4"}));
    EXPECT_EQ(ChannelMapItems(0), QStringList{"Off"});
}

TEST(EOGMainRules, G370BitsAndClamps)
{
    // Background bits 0 and 1 move to 0x08 and 0x40; the fixation bits 0x30 stay.
    const std::pair<uint8_t, uint8_t> g370[] = {{0x00, 0x00}, {0x10, 0x10}, {0x20, 0x20}, {0x30, 0x30},
                                                {0x01, 0x08}, {0x02, 0x40}, {0x33, 0x78}, {0xCC, 0x00}};
    // 0x33 traced: 0x30 stays, bit 0 gives 0x08 and bit 1 gives 0x40, together 0x78. 0xCC has none
    // of these four bits set, so nothing is left.
    for (const auto &[code, value] : g370)
        EXPECT_EQ(G370Value(code), value) << int(code);
    EXPECT_EQ(ClampSlowDim(12), 9);
    EXPECT_EQ(ClampSlowDim(-3), 0);
    EXPECT_EQ(ClampSlowDim(4), 4);
    // 21 falls back to 0; it isn't held at the limit as ClampSlowDim does with 12.
    EXPECT_EQ(CameraPreselection(0), 0);
    EXPECT_EQ(CameraPreselection(20), 20);
    EXPECT_EQ(CameraPreselection(21), 0);
    // Both results agree with four thirds of the argument: 50 gives 66.7, rounded to 67, and 3
    // gives exactly 4.
    EXPECT_EQ(BlockLengthFor(50), 67);
    EXPECT_EQ(BlockLengthFor(3), 4);
}

// Without the standard mode its word is missing, but the spaces on both sides stay. The name part
// also appears when only the second name is given, and then the comma has nothing before it.
TEST(EOGMainRules, CaptionInBothModes)
{
    EXPECT_EQ(EOGCaption(false, QStringLiteral("6.1"), QString(), QString()), QStringLiteral("DAVIdidi EOG  6.1"));
    EXPECT_EQ(EOGCaption(true, QStringLiteral("6.1"), QStringLiteral("Smith"), QStringLiteral("Anna")),
              QStringLiteral("DAVIdidi EOG standard 6.1 - Smith, Anna"));
    EXPECT_EQ(EOGCaption(false, QStringLiteral("6.1"), QString(), QStringLiteral("Anna")),
              QStringLiteral("DAVIdidi EOG  6.1 - , Anna"));
}

TEST(EOGMainRules, TraceScaleForRangesAndZooms)
{
    // Signal: +-1.1 r, step of 2 divisions of r; results: -0.1 r .. 1.6 r, step of 4 divisions.
    const struct
    {
        float Range, SignalZoom, ResultZoom;
        // Last row traced: r = 0.0005 with result zoom 0.125 gives a top of 1.6 x 0.0000625 =
        // 0.0001. A quarter of 0.0000625 would be 0.000015625, but the expected step is the round
        // 0.00002; offset (1.4) and height (0.05) stay unrounded.
        float SignalMax, SignalStep, ResultMax, ResultStep, Offset, Height;
    } cases[] = {
        {0.002f, 1, 1, 0.0022f, 0.001f, 0.0032f, 0.0005f, 0.0028f, 0.0001f},
        {0.002f, 0.5f, 2, 0.0011f, 0.0005f, 0.0064f, 0.001f, 0.0056f, 0.0002f},
        {0.0005f, 1, 0.125f, 0.00055f, 0.00025f, 0.0001f, 0.00002f, 0.0000875f, 0.000003125f},
    };
    for (const auto &c : cases) {
        const TTraceScale s = TraceScale(c.Range, c.Range, c.SignalZoom, c.ResultZoom);
        EXPECT_FLOAT_EQ(s.SignalMax, c.SignalMax);
        EXPECT_FLOAT_EQ(s.SignalMin, -c.SignalMax);
        EXPECT_FLOAT_EQ(s.SignalStep, c.SignalStep);
        EXPECT_FLOAT_EQ(s.ResultMax, c.ResultMax);
        EXPECT_FLOAT_EQ(s.ResultMin, -c.ResultMax / 16);
        EXPECT_FLOAT_EQ(s.ResultStep, c.ResultStep);
        EXPECT_FLOAT_EQ(s.PhaseOffset, c.Offset);
        EXPECT_FLOAT_EQ(s.PhaseHeight, c.Height);
    }
}

TEST(EOGMainRules, TheResultPlotsTakeTheirOwnRange)
{
    // Live traces at the amplifier's 2 mV, results fitted to 500 uV.
    const TTraceScale s = TraceScale(0.002f, 0.0005f, 1, 1);
    EXPECT_FLOAT_EQ(s.SignalMax, 0.0022f);
    EXPECT_FLOAT_EQ(s.ResultMax, 0.0008f);
    EXPECT_FLOAT_EQ(s.ResultStep, 0.0001f);
    // The phase line follows the result range: 1.4 x 0.0005, not 1.4 x 0.002.
    EXPECT_FLOAT_EQ(s.PhaseOffset, 0.0007f);
}

// A value that is already round stays, as 0.0005 does; the others go up to the next step. The
// amplifier's range is no upper limit: 0.0081 gives 0.01 although the first argument is 0.002.
TEST(EOGMainRules, FittedRangeIsTheNextRoundValue)
{
    const struct
    {
        float Largest, Range;
    } cases[] = {
        {0.00031f, 0.0004f},   {0.0005f, 0.0005f},   {0.00051f, 0.0006f}, {0.0011f, 0.0012f},
        {0.000042f, 0.00005f}, {0.0019f, 0.002f},    {0.0021f, 0.0025f},  {0.0081f, 0.01f},
        {0.0007f, 0.0008f},    {0.00013f, 0.00015f}, {0.0029f, 0.003f},   {0.000055f, 0.00006f},
    };
    for (const auto &c : cases)
        EXPECT_FLOAT_EQ(FittedRange(0.002f, c.Largest), c.Range) << c.Largest;
    // Nothing shown yet: the amplifier's range.
    EXPECT_FLOAT_EQ(FittedRange(0.002f, 0), 0.002f);
    // Comparisons with NaN are false, so a check like Largest <= 0 alone would let it through.
    EXPECT_FLOAT_EQ(FittedRange(0.002f, std::numeric_limits<float>::quiet_NaN()), 0.002f);
}

TEST(EOGMainRules, SOPhaseLineTurnsPositiveAtTheFirstLightBlock)
{
    // 15 dark minutes of 5 blocks: blocks 1..75 dark, 76.. light.
    const std::vector<float> line = SOPhaseLine(150, 75, 0.5f);
    ASSERT_EQ(line.size(), 150u);
    EXPECT_EQ(line[0], -0.5f);
    EXPECT_EQ(line[74], -0.5f);
    EXPECT_EQ(line[75], 0.5f);
    EXPECT_EQ(line[149], 0.5f);
    // No dark phase: light from the first block on.
    EXPECT_EQ(SOPhaseLine(3, 0, 1.0f), (std::vector<float>{1, 1, 1}));
    EXPECT_TRUE(SOPhaseLine(0, 75, 1.0f).empty());
}

// The line's length is the smaller of the sample count and phases x samples per phase: min(6, 3 x
// 2) = 6, min(3, 6) = 3, min(10, 2 x 2) = 4.
TEST(EOGMainRules, FOPhaseLineStartsDarkAndAlternates)
{
    EXPECT_EQ(FOPhaseLine(6, 3, 2, 1.0f), (std::vector<float>{-1, -1, 1, 1, -1, -1}));
    // Fewer samples than ticks: the line stops at the plot's end.
    EXPECT_EQ(FOPhaseLine(3, 3, 2, 1.0f), (std::vector<float>{-1, -1, 1}));
    // More samples than ticks: the rest keeps no value.
    EXPECT_EQ(FOPhaseLine(10, 2, 2, 2.0f), (std::vector<float>{-2, -2, 2, 2}));
}

TEST(EOGStartupRules, OEMPictureOnlyInsideTheProgramFolder)
{
    QTemporaryDir root;
    const QString prog = root.filePath(QStringLiteral("prog"));
    ASSERT_TRUE(QDir().mkpath(prog + QStringLiteral("/pics")));
    WriteBytes(prog + QStringLiteral("/pics/oem.bmp"), "BM");
    WriteBytes(root.filePath(QStringLiteral("outside.bmp")), "BM");
    // The link lies inside the program folder but its target doesn't, so the path as written is
    // not enough to decide; the link has to be resolved.
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("outside.bmp")), prog + QStringLiteral("/link.bmp")));
    const QString inside = QFileInfo(prog + QStringLiteral("/pics/oem.bmp")).canonicalFilePath();
    // Both kinds of slash reach the same file. An empty result means refused: no name, no such
    // file, a place outside the folder, or a folder instead of a file.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("pics/oem.bmp"), inside},
        {QStringLiteral("pics\\oem.bmp"), inside},
        {QStringLiteral(""), QString()},
        {QStringLiteral("missing.bmp"), QString()},
        {QStringLiteral("../outside.bmp"), QString()},
        {root.filePath(QStringLiteral("outside.bmp")), QString()},
        {QStringLiteral("link.bmp"), QString()},
        {QStringLiteral("pics"), QString()},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(OEMPicturePath(prog, value), expected) << value.toStdString();
}

} // namespace
