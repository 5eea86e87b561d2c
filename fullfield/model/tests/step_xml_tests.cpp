/*
 * Writes steps through TTestSet::WriteXml into a TXProtocol and checks the element tree that
 * results: the order of the children, the units of the values, and the elements that depend on the
 * stimulus code or on a mode. A test takes a step from the fixture, sets fields, writes it and
 * walks down the returned node by element name. Write goes to one fixed element of the fixture's
 * protocol, so repeated calls within a test meet the same node; tests that need an untouched tree
 * build a protocol of their own.
 */
#include "step_file_fixture.h"

#include "common/xml/xml_protocol.h"
#include "devices/stimulus/stim_sep.h"

namespace {

// Takes direct children only, in document order and with repeats kept, so one list comparison
// catches a wrong order, a missing child and a doubled one.
QStringList ChildNames(const TXmlElement &Element)
{
    QStringList names;
    for (int i = 0; i < Element.ChildCount(); ++i)
        names << Element.Child(i).Name();
    return names;
}

// Inside the body the parameter hides the function's own name. The literals are read as Latin-1,
// which suits the ASCII element names used here.
QStringList Names(std::initializer_list<const char *> Names)
{
    QStringList list;
    for (const char *name : Names)
        list << QLatin1String(name);
    return list;
}

// Counts from 1, as the element names do: Numbered("P", 3) gives P1, P2, P3, and a count of 0
// gives an empty list.
QStringList Numbered(const char *Prefix, int Count)
{
    QStringList list;
    for (int n = 1; n <= Count; ++n)
        list << QLatin1String(Prefix) + QString::number(n);
    return list;
}

class StepXml : public StepFileFixture
{
protected:
    // A plain member, so googletest builds it anew with the fixture object of each test and no
    // nodes carry over from one test to the next.
    TXProtocol Protocol{nullptr, QStringLiteral("exam"), QStringLiteral("1")};

    // Finds Step1 if an earlier call in the same test already made it, which is what makes
    // rewriting testable. Callers keep the returned node and read it after later writes too, so it
    // has to refer to the live element and not to a snapshot.
    TXmlElement Write(TTestSet &Step)
    {
        TXmlElement node = Protocol.Root().FindOrAddChild(QStringLiteral("Step1"));
        Step.WriteXml(Protocol, node);
        return node;
    }
    // Takes a stimulus code, while SetPatternIndex wants a row of the pattern list, hence the
    // conversion. Code 84, for example, belongs to row 12.
    TTestSet &MonitorStep(int Code)
    {
        TTestSet &step = NewStep(kMonitorDev);
        step.SetPatternIndex(StimPatternIndex(Code));
        return step;
    }
};

} // namespace

TEST_F(StepXml, ChildrenInTheirOrder)
{
    TTestSet &step = MonitorStep(84);
    step.CBMod = 1;
    const TXmlElement node = Write(step);
    EXPECT_EQ(ChildNames(node), Names({"Common", "Amplifier", "Channels", "AVG", "Auto", "Stimulator"}));

    // P1 to P12 and V1 to V8 follow Points and Values as siblings; they are not nested in them.
    // MonFreeSpot is here only because the step has code 84.
    const QStringList stimulator =
        Names({"StimCode", "Delay", "FlashProgram", "Flash2", "Flash3", "PatternLocation", "Monitor", "MonFreeSpot",
               "Fixation", "ZQCTRL5", "ZQCTRL100", "CurrentTakeover", "Nidlux", "GF", "G380", "Colors", "Points"}) +
        Numbered("P", 12) + Names({"Values"}) + Numbered("V", 8);
    EXPECT_EQ(ChildNames(node.FindChild(QStringLiteral("Stimulator"))), stimulator);
    // RecSplit is missing from this list because the step still has its default;
    // WritingAgainReusesTheNodes shows it appear and vanish.
    EXPECT_EQ(ChildNames(node.FindChild(QStringLiteral("Common"))),
              Names({"ShortName",    "DescModifier", "AllowImpedanceTest",
                     "RunAfterImp",  "RecVert",      "ArtAbs",
                     "ArtLvl",       "ArtMaxT",      "ArtMinT",
                     "PlotTime",     "ClearTime",    "PreTrigger",
                     "StimRate",     "AutoSmooths",  "AutoDSP",
                     "AllowBioWin",  "AutoBioMode",  "AlarmMinutes",
                     "BlindsBefore", "ElecImg",      "IRCam",
                     "AutoRange",    "Redlight",     "BaselineFlt",
                     "FFT_FreqHigh"}));
    EXPECT_EQ(ChildNames(node.FindChild(QStringLiteral("Stimulator")).FindChild(QStringLiteral("Monitor"))),
              Names({"FlipBackFrames", "FlashFrames", "FlashOnTime", "P300ZPerc", "P300ZFact", "P300ZFrames",
                     "MDartSpeed", "CBMod", "StimDist", "StimHeight", "PatternSecs", "CBFixDimEnbl", "CBFixDim"}));
    // CorrWinTo is not among these children. ValuesInTheirUnits sets AvgMode to 4 before it reads
    // that element.
    EXPECT_EQ(ChildNames(node.FindChild(QStringLiteral("AVG"))), Names({"Mode", "Averages", "Shadow", "PSlots"}));
}

TEST_F(StepXml, WritingAgainReusesTheNodes)
{
    TTestSet &step = MonitorStep(1);
    step.ChanComment[0] = QStringLiteral("first");
    Write(step);
    step.ShortName = QStringLiteral("second");
    step.RecSplit = 2;
    const TXmlElement node = Write(step);
    EXPECT_EQ(ChildNames(node), Names({"Common", "Amplifier", "Channels", "AVG", "Auto", "Stimulator"}));
    EXPECT_EQ(node.FindChild(QStringLiteral("Common")).ReadText(QStringLiteral("ShortName")), QStringLiteral("second"));
    EXPECT_EQ(node.FindChild(QStringLiteral("Common")).ReadInteger(QStringLiteral("RecSplit")), 2);
    EXPECT_EQ(ChildNames(node.FindChild(QStringLiteral("Amplifier"))), Numbered("C", 8));
    // Index 0 of ChanComment becomes Comment1, and channels without a comment get no element.
    EXPECT_EQ(ChildNames(node.FindChild(QStringLiteral("Channels"))), Names({"Comment1"}));
    // A write that added nodes without looking for existing ones would leave P1 here twice.
    EXPECT_EQ(ChildNames(node.FindChild(QStringLiteral("Stimulator"))).count(QStringLiteral("P1")), 1);

    // A setting back at its default takes its conditional child away.
    step.RecSplit = 0;
    Write(step);
    // The node comes from the second write but is read after the third, so this sees the removal
    // in the live tree.
    EXPECT_TRUE(node.FindChild(QStringLiteral("Common")).FindChild(QStringLiteral("RecSplit")).IsNull());
}

// The step holds times in seconds. The file takes PlotTime, PreTrigger and CorrWinTo in
// milliseconds, Delay in microseconds and the fixation position in thousandths, written as whole
// numbers.
TEST_F(StepXml, ValuesInTheirUnits)
{
    TTestSet &step = MonitorStep(1);
    step.SetPlotTime(0.3f);
    step.SetPreTrigger(0.05f);
    step.Delay = 0.0025f;
    step.AvgMode = 4;
    step.CorrWinTo = 0.2f;
    step.FixPosX = -0.125f;
    step.Value[0].Unit.clear();
    step.Value[1].Unit = QStringLiteral("ms");
    step.Point[0].Normal.Common = false;
    step.Point[0].Normal.ChanN[2] = QStringLiteral("n3");
    step.Point[1].Normal.Common = true;
    step.Point[1].Normal.ChanN[2] = QStringLiteral("unused");
    // The two stimulators get different currents, but the checks at the end ask only whether both
    // elements exist.
    step.SEP5().Current = 500;
    step.SEP100().Current = 20000;
    const TXmlElement node = Write(step);
    const TXmlElement stimulator = node.FindChild(QStringLiteral("Stimulator"));
    EXPECT_EQ(node.FindChild(QStringLiteral("Common")).ReadText(QStringLiteral("PlotTime")), QStringLiteral("300"));
    EXPECT_EQ(node.FindChild(QStringLiteral("Common")).ReadText(QStringLiteral("PreTrigger")), QStringLiteral("50"));
    // 0.0025 s is 2500 microseconds; in milliseconds it would lose its fraction as a whole number.
    EXPECT_EQ(stimulator.ReadText(QStringLiteral("Delay")), QStringLiteral("2500"));
    EXPECT_EQ(node.FindChild(QStringLiteral("AVG")).ReadText(QStringLiteral("CorrWinTo")), QStringLiteral("200"));
    EXPECT_EQ(stimulator.FindChild(QStringLiteral("Fixation")).ReadText(QStringLiteral("PosX")),
              QStringLiteral("-125"));
    // A cleared unit is written as a dash, not as empty text.
    EXPECT_EQ(stimulator.FindChild(QStringLiteral("V1")).ReadText(QStringLiteral("Unit")), QStringLiteral("-"));
    EXPECT_EQ(stimulator.FindChild(QStringLiteral("V2")).ReadText(QStringLiteral("Unit")), QStringLiteral("ms"));
    const TXmlElement normal = stimulator.FindChild(QStringLiteral("P1")).FindChild(QStringLiteral("Normal"));
    // Without a common normal the filled channel entries are written, index 2 as ChanN_3; the
    // empty ones are left out.
    EXPECT_EQ(ChildNames(normal), Names({"Common", "Normal", "ChanN_3"}));
    // With a common normal the channel entries are dropped, even though ChanN[2] holds text.
    EXPECT_EQ(ChildNames(stimulator.FindChild(QStringLiteral("P2")).FindChild(QStringLiteral("Normal"))),
              Names({"Common", "Normal"}));
    // Each stimulator in its own element.
    EXPECT_FALSE(stimulator.FindChild(QStringLiteral("ZQCTRL5")).IsNull());
    EXPECT_FALSE(stimulator.FindChild(QStringLiteral("ZQCTRL100")).IsNull());
    EXPECT_TRUE(stimulator.FindChild(QStringLiteral("ZQCTRL")).IsNull());
}

TEST_F(StepXml, ElementsOfTheStimulusCodes)
{
    struct TCase
    {
        const char *Name;
        int Device;
        // The code the step must end up with. For the monitor it also picks the pattern; for the
        // other devices it follows from the device alone.
        int Code;
        std::function<void(TTestSet &)> Set;
        const char *Element;
        QStringList Children;
    };
    const std::vector<TCase> cases = {
        {"sequence", kMonitorDev, 5, [](TTestSet &s) { s.Seq_Mask = 7; }, "SeqStim",
         Names({"Seq_Mask", "Seq_GrayFrames", "Seq_PattFrames"})},
        {"external output", kExternDev, 42, [](TTestSet &s) { s.ExtOut = 3; }, "Extern", Names({"Src", "Out"})},
        {"hand pattern", kHandPatternDev, 46, [](TTestSet &s) { s.HPFInt = 70; }, "PatternHH", Names({"Int", "PatH"})},
        {"acoustic", kAEPDev, 51, [](TTestSet &s) { s.AEPSettings.Program = 0x2003; }, "AEP",
         Names({"Program", "CorrLen"})},
        {"focal spot", kMonitorDev, 81, [](TTestSet &s) { s.PattScaleL = 12; }, "MonSpot",
         Names({"Res", "Spot", "Dist", "Enum", "SDist", "PScaleDX", "PScaleDY", "PScaleSC", "CRTZoom"})},
        {"free spot", kMonitorDev, 84, [](TTestSet &s) { s.FreeSpotRad = 0.25f; }, "MonFreeSpot",
         Names({"X", "Y", "Rad", "PScaleDX", "PScaleDY", "PScaleSC", "CRTZoom"})},
    };
    // Has to name the Element of all cases above. One that is missing here would not be noticed
    // when it turns up under a foreign code.
    const QStringList codeElements = Names({"SeqStim", "Extern", "PatternHH", "AEP", "MonSpot", "MonFreeSpot"});
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TTestSet &step = NewStep(c.Device);
        if (c.Device == kMonitorDev) step.SetPatternIndex(StimPatternIndex(c.Code));
        // Stops the whole test when a device or pattern leads to another code, since the element
        // checks would then mean nothing.
        ASSERT_EQ(step.StimCode(), c.Code);
        c.Set(step);
        // A fresh protocol per case, so an element of the previous code cannot be found in this
        // one.
        TXProtocol protocol(nullptr, QStringLiteral("exam"), QStringLiteral("1"));
        TXmlElement node = protocol.Root().AddChild(QStringLiteral("Step"));
        step.WriteXml(protocol, node);
        const TXmlElement stimulator = node.FindChild(QStringLiteral("Stimulator"));
        EXPECT_EQ(ChildNames(stimulator.FindChild(QLatin1String(c.Element))), c.Children);
        for (const QString &other : codeElements) {
            if (other == QLatin1String(c.Element)) continue;
            EXPECT_TRUE(stimulator.FindChild(other).IsNull()) << other.toStdString();
        }
    }
}

TEST_F(StepXml, SpotValuesAndGanzfeldModes)
{
    TTestSet &spot = MonitorStep(84);
    spot.FreeSpotX = 0.5f;
    spot.FreeSpotRad = 0.25f;
    spot.PattScaleL = 11;
    spot.PattScaleT = 22;
    spot.PattScaleS = 33;
    spot.CRTZoom = 80;
    const TXmlElement free =
        Write(spot).FindChild(QStringLiteral("Stimulator")).FindChild(QStringLiteral("MonFreeSpot"));
    // X and Rad are stored in thousandths: 0.5 gives 500 and 0.25 gives 250.
    EXPECT_EQ(free.ReadInteger(QStringLiteral("X")), 500);
    EXPECT_EQ(free.ReadInteger(QStringLiteral("Rad")), 250);
    // Three different numbers show a swap: PattScaleL goes to DX, PattScaleT to DY and PattScaleS
    // to SC.
    EXPECT_EQ(free.ReadInteger(QStringLiteral("PScaleDX")), 11);
    EXPECT_EQ(free.ReadInteger(QStringLiteral("PScaleDY")), 22);
    EXPECT_EQ(free.ReadInteger(QStringLiteral("PScaleSC")), 33);
    EXPECT_EQ(free.ReadInteger(QStringLiteral("CRTZoom")), 80);

    TTestSet &ganzfeld = NewStep(kG380Dev);
    ganzfeld.G380Mode = 4;
    // Used flashes are numbered without gaps: index 1 becomes flash 1 and index 4 becomes flash 2,
    // so the program 9 of index 4 is read back as MF_Prog2. The distances run one further than the
    // programs, to MF_Dist3.
    ganzfeld.MultiFlashUsed[1] = ganzfeld.MultiFlashUsed[4] = true;
    ganzfeld.MultiFlashProg[4] = 9;
    TXProtocol protocol(nullptr, QStringLiteral("exam"), QStringLiteral("1"));
    TXmlElement node = protocol.Root().AddChild(QStringLiteral("Step"));
    ganzfeld.WriteXml(protocol, node);
    const TXmlElement g380 = node.FindChild(QStringLiteral("Stimulator")).FindChild(QStringLiteral("G380"));
    EXPECT_EQ(ChildNames(g380),
              Names({"Mode", "MF_Prog1", "MF_Dist1", "MF_Prog2", "MF_Dist2", "MF_Dist3", "MF_Count"}));
    EXPECT_EQ(g380.ReadInteger(QStringLiteral("MF_Prog2")), 9);
    EXPECT_EQ(g380.ReadInteger(QStringLiteral("MF_Count")), 2);

    // Mode 7 swaps the MF elements for a group of four per step. MStepCount limits the groups to
    // 2, and MStep[1] is written with the suffix 2.
    ganzfeld.G380Mode = 7;
    ganzfeld.MStepCount = 2;
    ganzfeld.MStep[1].Colour = QStringLiteral("R");
    // Goes to a new element, so the comparison sees what mode 7 writes by itself, without the
    // children of mode 4.
    TXmlElement again = protocol.Root().AddChild(QStringLiteral("Step2"));
    ganzfeld.WriteXml(protocol, again);
    const TXmlElement steps = again.FindChild(QStringLiteral("Stimulator")).FindChild(QStringLiteral("G380"));
    EXPECT_EQ(ChildNames(steps), Names({"Mode", "MS_Steps", "MS_Color_1", "MS_Lum_1", "MS_Log_1", "MS_Dur_1",
                                        "MS_Color_2", "MS_Lum_2", "MS_Log_2", "MS_Dur_2"}));
    EXPECT_EQ(steps.ReadText(QStringLiteral("MS_Color_2")), QStringLiteral("R"));
}
