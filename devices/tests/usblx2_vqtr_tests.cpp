/*
 * Checks how stimulator programs are read from an XML file into steps and light sources, and what
 * stands in when the file, a group or a value is missing. The fixture points the base path at its
 * own directory; a test writes the file there before it first asks GetVQTR, whose object is shared
 * until FreeVQTR. The tests at the end need no file: they cover the step count limits and the
 * decoding of stimulus types and program words.
 */
#include "devices/testkit/devices_fixture.h"
#include "devices/usblx2/vqtr.h"

#include <QFileInfo>

namespace {

// Two entries of device 10 (the later one with three sources), one group with a clamped step
// and a step without name.
const char *const kPrograms = R"(<?xml version="1.0" encoding="UTF-8"?>
<ZQ_VQTRDEVS>
  <Devices>
    <Dev><ID>10</ID><CSourcCnt>5</CSourcCnt></Dev>
    <Dev><ID>11</ID></Dev>
    <Dev><ID>10</ID><CSourcCnt>3</CSourcCnt></Dev>
  </Devices>
  <ProgramGrps>
    <ProgramGrp><ID>10</ID><GID>2</GID><Name>Flicker</Name>
      <Programs>
        <Step><Name>Red</Name>
          <CS1><Fore>5000000</Fore><Back>-4</Back><PWOn>-1</PWOn><PWOff>0</PWOff><PulseCnt>0</PulseCnt><BurstCnt>2000000</BurstCnt><BurstDly>1</BurstDly></CS1>
          <CS2><Fore>100</Fore><Back>20</Back><PWOn>30</PWOn><PWOff>40</PWOff><PulseCnt>5</PulseCnt><BurstCnt>6</BurstCnt><BurstDly>70</BurstDly></CS2>
          <CS3><Fore>7</Fore></CS3>
          <CS4><Fore>999</Fore></CS4>
        </Step>
        <Step><Name></Name></Step>
      </Programs>
    </ProgramGrp>
    <ProgramGrp><ID>11</ID><GID>2</GID><Name>Other</Name><Programs/></ProgramGrp>
  </ProgramGrps>
</ZQ_VQTRDEVS>
)";

// Field order as in the XML: Fore, Back, PWOn, PWOff, PulseCnt, BurstCnt, BurstDly.
const TVQTRSource kDefault{0, 0, 0, 1, 1, 1, 2};

class VqtrTest : public DevicesFixture
{
protected:
    void SetUp() override
    {
        DevicesFixture::SetUp();
        GeneralData().BasePath = Dir();
    }
    void TearDown() override
    {
        // The shared object would otherwise carry its loaded document, with any renamed or added
        // groups, into the next test.
        FreeVQTR();
        DevicesFixture::TearDown();
    }
    void WritePrograms(const char *Name = "vqtrprogs.xml")
    {
        ASSERT_NO_FATAL_FAILURE(WriteBytes(Dir() + QLatin1Char('/') + QLatin1String(Name), kPrograms));
    }
};

// A missing file is no error: the caller still gets a usable program with one step, while the
// empty name and device 0 show that nothing was found.
TEST_F(VqtrTest, WithoutFileEveryProgramIsOneDefaultStep)
{
    TVQTR &vqtr = GetVQTR();
    const auto prog = vqtr.LoadProgram(10, 2);
    EXPECT_EQ(prog->Name, QString());
    EXPECT_EQ(prog->DeviceId, 0);
    ASSERT_EQ(prog->StepCount(), 1);
    EXPECT_EQ(prog->GetStep(0)->Name, QStringLiteral("Program 1"));
    for (const TVQTRSource &source : prog->GetStep(0)->Sources)
        EXPECT_EQ(source, kDefault);
    EXPECT_EQ(vqtr.CurrentSourceCount(10), 1);
    EXPECT_TRUE(vqtr.FindDevice(10).IsNull());
}

// The source count of the device, 3, decides how many CS elements are read. CS4 stands in the file
// with Fore 999 but is ignored.
TEST_F(VqtrTest, LoadsSourcesOfTheDeviceClampedAndKeepsTheRestDefault)
{
    WritePrograms("VQTRProgs.XML"); // found whatever its case
    TVQTRProg prog;
    GetVQTR().LoadProgram(10, 2, prog);
    EXPECT_EQ(prog.Name, QStringLiteral("Flicker"));
    EXPECT_EQ(prog.DeviceId, 10);
    EXPECT_EQ(prog.GroupId, 2);
    EXPECT_EQ(prog.SourceCount, 3);
    ASSERT_EQ(prog.StepCount(), 2);
    const TVQTRStep &red = *prog.GetStep(0);
    EXPECT_EQ(red.Name, QStringLiteral("Red"));
    // Each value of CS1 except its burst delay and pulse fields was cut at an end of its range:
    // Fore 5000000 to 4000000, BurstCnt 2000000 to 1000000, Back -4 and PWOn -1 to 0. PWOff and
    // PulseCnt rise from 0 to 1, BurstDly from 1 to 2.
    EXPECT_EQ(red.Sources[0], (TVQTRSource{4000000, 0, 0, 1, 1, 1000000, 2}));
    EXPECT_EQ(red.Sources[1], (TVQTRSource{100, 20, 30, 40, 5, 6, 70}));
    // CS3 names only Fore; the absent fields take their defaults.
    EXPECT_EQ(red.Sources[2], (TVQTRSource{7, 0, 0, 1, 1, 1, 2}));
    for (int s = 3; s < VQTRMaxSources; ++s)
        EXPECT_EQ(red.Sources[size_t(s)], kDefault) << s;
    // An empty name is replaced by the step's number, counted from 1, while GetStep counts from 0
    // and returns null outside the range.
    EXPECT_EQ(prog.GetStep(1)->Name, QStringLiteral("Program 2"));
    EXPECT_EQ(prog.GetStep(2), nullptr);
    EXPECT_EQ(prog.GetStep(-1), nullptr);
}

// Device 10 is listed with 5 and later with 3 sources; the later entry wins both in the count and
// in FindDevice.
TEST_F(VqtrTest, TheLastEntryOfAnIdCounts)
{
    WritePrograms();
    TVQTR &vqtr = GetVQTR();
    EXPECT_EQ(vqtr.CurrentSourceCount(10), 3);
    EXPECT_EQ(vqtr.CurrentSourceCount(11), 1); // listed without a count
    EXPECT_EQ(vqtr.CurrentSourceCount(12), 1); // not listed
    EXPECT_EQ(vqtr.FindDevice(10).ReadInteger(QStringLiteral("CSourcCnt")), 3);
}

// An existing group without steps keeps its name and device. Only the steps are filled up, so that
// a program has at least one.
TEST_F(VqtrTest, AGroupWithoutStepsAndAMissingGroupGetOneDefaultStep)
{
    WritePrograms();
    TVQTR &vqtr = GetVQTR();
    const auto empty = vqtr.LoadProgram(11, 2);
    EXPECT_EQ(empty->Name, QStringLiteral("Other"));
    EXPECT_EQ(empty->DeviceId, 11);
    ASSERT_EQ(empty->StepCount(), 1);
    EXPECT_EQ(empty->GetStep(0)->Name, QStringLiteral("Program 1"));

    TVQTRProg prog;
    // Loads two steps first, so that the second call meets a program that is already filled.
    vqtr.LoadProgram(10, 2, prog);
    vqtr.LoadProgram(10, 9, prog); // a missing group clears name and device but keeps the steps
    EXPECT_EQ(prog.Name, QString());
    EXPECT_EQ(prog.DeviceId, 0);
    EXPECT_EQ(prog.StepCount(), 2);
}

// Changes made through FindProgramGroup live in the loaded document only: later LoadProgram calls
// see them, and FreeVQTR discards them.
TEST_F(VqtrTest, FindProgramGroupRenamesAndCreatesButNeverWritesTheFile)
{
    WritePrograms();
    const QString file = Dir() + QStringLiteral("/vqtrprogs.xml");
    const QDateTime written = QFileInfo(file).lastModified();
    TVQTR &vqtr = GetVQTR();
    EXPECT_TRUE(vqtr.FindProgramGroup(10, 3, false).IsNull());
    const TXmlElement made = vqtr.FindProgramGroup(10, 3, true, QStringLiteral("New"));
    ASSERT_FALSE(made.IsNull());
    EXPECT_EQ(made.ReadInteger(QStringLiteral("GID")), 3);
    // A name passed for an existing group renames it even though creating is switched off.
    vqtr.FindProgramGroup(10, 2, false, QStringLiteral("Renamed"));
    EXPECT_EQ(vqtr.LoadProgram(10, 2)->Name, QStringLiteral("Renamed"));
    EXPECT_EQ(vqtr.LoadProgram(10, 3)->Name, QStringLiteral("New"));
    FreeVQTR();
    EXPECT_EQ(QFileInfo(file).lastModified(), written);
    // Reading the file afresh brings the old name back, which shows unchanged content beyond the
    // time stamp.
    EXPECT_EQ(GetVQTR().LoadProgram(10, 2)->Name, QStringLiteral("Flicker"));
}

// Counts below 1 become 1 and counts above 100 become 100. New steps are named by their number, so
// 42 steps end with Program 42 at index 41.
TEST(VqtrProg, SetStepCountIsLimitedToOneToHundred)
{
    struct Case
    {
        int Count;
        int Expected;
    };
    for (const Case c : {Case{0, 1}, Case{-3, 1}, Case{1, 1}, Case{42, 42}, Case{100, 100}, Case{150, 100}}) {
        TVQTRProg prog;
        prog.SetStepCount(c.Count);
        EXPECT_EQ(prog.StepCount(), c.Expected) << c.Count;
        EXPECT_EQ(prog.GetStep(c.Expected - 1)->Name, QStringLiteral("Program ") + QString::number(c.Expected));
    }
    // Growing keeps the existing steps and appends behind them; shrinking removes from the end, so
    // Program 3 goes and Kept stays.
    TVQTRProg prog;
    prog.AddStep(QStringLiteral("Kept"));
    prog.SetStepCount(3);
    prog.SetStepCount(2);
    ASSERT_EQ(prog.StepCount(), 2);
    EXPECT_EQ(prog.GetStep(0)->Name, QStringLiteral("Kept"));
    EXPECT_EQ(prog.GetStep(1)->Name, QStringLiteral("Program 2"));
}

// Codes 53 to 56 map to the devices 10 to 13, that is code - 43; the neighbours 52 and 57 already
// give 0, no device.
TEST(Vqtr, StimTypesAndProgramWords)
{
    const std::pair<int, int> types[] = {{52, 0}, {53, 10}, {54, 11}, {55, 12}, {56, 13}, {57, 0}, {110, 0}, {0, 0}};
    for (const auto &[code, id] : types)
        EXPECT_EQ(TVQTR::DeviceIdOfStimType(code), id) << code;

    int dev = -1, step = -1, group = -1;
    // The upper 16 bits are the device, 0x000C = 12, the next byte the step, 3, and the lowest
    // byte the group, 5.
    TVQTR::SplitProgramWord(0x000C0305u, dev, step, group);
    EXPECT_EQ(dev, 12);
    EXPECT_EQ(step, 3);
    EXPECT_EQ(group, 5);
    // With all bits set the parts must come out as positive numbers, not as -1 through sign
    // extension.
    TVQTR::SplitProgramWord(0xFFFFFFFFu, dev, step, group);
    EXPECT_EQ(dev, 0xFFFF);
    EXPECT_EQ(step, 0xFF);
    EXPECT_EQ(group, 0xFF);
}

} // namespace
