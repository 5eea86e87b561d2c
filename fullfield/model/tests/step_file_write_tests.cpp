/*
 * Saves exam steps to report files and checks both ways out of them: loading the file into a
 * second step, and reading the raw ini text. The round trip fills a step with common settings,
 * lays the settings of one stimulus over them, saves, loads and compares field by field. The other
 * tests pin down number formats, keys that must be absent, the renumbering of flash slots, a
 * failed save and saving on release. Common settings have to be applied before those of a
 * stimulus, because some stimuli replace common values.
 */
#include "step_file_fixture.h"

#include "common/version/version_info.h"
#include "devices/stimulus/stim_sep.h"
#include "platform/delphi/format_settings.h"
#include "platform/testkit/files.h"
#include "platform/ui/message_dialogs.h"

#include <QFile>

namespace {

// Settings of every key the writer writes, away from the reader's defaults.
void SetCommonSettings(TTestSet &s)
{
    // A field left at its default would compare equal after loading even if its key were never
    // written, so a new setting needs a distinct value here as well as a line in
    // ExpectSameSettings.
    s.ShortName = QStringLiteral("Scot");
    s.DescModifier = QStringLiteral("dim");
    s.AllowImpedanceTest = true;
    s.RunAfterImp = 0;
    s.RecSplit = 2;
    s.RecBoth = 3;
    s.RecVert = true;
    s.ArtAbs = true;
    s.ArtLvl = 2e-5f;
    s.ArtMaxT = 150;
    s.ArtMinT = 5;
    // Times are held in seconds but stored in milliseconds: 0.3 is written as 300, and the 0.004
    // below as 4.000E+00.
    s.SetPlotTime(0.3f);
    s.SetClearTime(0.004f);
    s.SetStimRate(2);
    s.Averages = 40;
    s.AutoSmooths = 1;
    s.AutoDSP = QStringLiteral("Low");
    s.AllowBioWin = false;
    s.AutoBioMode = 3;
    s.AlarmMinutes = 9;
    s.BlindsBefore = 2;
    s.AudioChan = 3;
    s.IRCam = 2;
    s.AutoRange = true;
    s.Redlight = true;
    s.BaselineFlt = true;
    s.ElecImg = QStringLiteral("dtl.bmp");

    // The array counts from 0 and the keys from 1, so this entry ends up in Range2 and HPass2.
    TAmplChannel &os = s.AmplChannel[1];
    os = {QStringLiteral("OS"), true, 2e-4f, 0.5f, 200, QStringLiteral("L")};
    s.AmplChannel[6] = {QStringLiteral("Ref"), true, 5e-3f, 1, 30, QStringLiteral("R")};
    // Comes after both channel entries are filled, since the comparison also covers the channel
    // mask.
    s.UpdateChannels();
    s.ChanComment[2] = QStringLiteral("left");
    s.Impedance[0] = QStringLiteral("5 kOhm");
    s.RefImp[1] = QStringLiteral("7 kOhm");
    // In this mode, written as ALTE, the correlation window set below goes into the file; with
    // mode 1 those keys are left out.
    s.AvgMode = 4;
    s.SetSlotCount(2);
    s.CorrWinFr = 0.01f;
    s.CorrWinTo = 0.2f;
    s.CorrThreshold = 70;
    s.Shadow = 2;
    s.ClearBeforeStart = true;
    s.NextStepOnStop = true;
    s.SingleShots = true;
    s.Pause = 10;
    s.Reps = 3;

    // Unlike the other times, the delay is stored in microseconds, so 0.002 s is written as 2000.
    s.Delay = 0.002f;
    s.Distance = 700;
    s.HalfHeight = 120; // as the reader takes it from the system for all but the hand pattern
    s.PatternSecs = 1800;
    s.CBFixDimEnbl = true;
    s.CBFixDim = 4;
    s.CBMod = 0x80;
    s.CBAperture = 75;
    s.FlashProgram = 3;
    s.GF_CameraIR = true;
    s.BackLight = 2;
    s.BackLightNames = {QStringLiteral("Off"), QStringLiteral("White"), QStringLiteral("Red")};
    s.FlashOnTime = 350;
    s.Flash2 = 20;
    s.Flash3 = 30;
    // The casts give both list entries the same base pointer type, which the braced list needs to
    // deduce its element type.
    for (TZQStimSEP *sep : {static_cast<TZQStimSEP *>(&s.SEP5()), static_cast<TZQStimSEP *>(&s.SEP100())}) {
        sep->Enbl1 = false;
        sep->Enbl2 = true;
        sep->MaxCurr = 2000;
        sep->Current = 1500;
        sep->PulseLen = 2;
        sep->PulseCnt = 3;
        sep->PulseDst = 20;
        sep->CurrDelta = 50;
    }
    s.CurrentTakeover = true;
    s.NidluxSettings = {1, 2, 3, 5, 2, 250, false};
    s.SetFlipBackFrames(3);
    s.SetFlashFrames(5);
    s.ZPerc = 20;
    s.ZFact = 3;
    s.ZFrames = 2;
    s.MDartSpeed = 7;
    s.FixType = 5;
    s.FixSize = 6;
    s.FixBold = true;
    s.FixBlink = true;
    s.FixComb = 2;
    // Stored in thousandths, so 0.125 becomes 125.
    s.FixPosX = 0.125f;
    s.FixPosY = -0.25f;
    s.FXColor = 0x00FF00;
    // Three equal bytes make a grey. Saving a step whose on colour is not grey resets Contrast to
    // -1, so the contrast of 30 below depends on grey colours.
    s.OnColor = 0x00E0E0E0;
    s.OffColor = 0x00202020;
    s.BKColor = 0x00808080;
    s.Contrast = 30;
    s.Intensity = QStringLiteral("Custom");

    TTestPoint &p1 = s.Point[0];
    p1.Active = true;
    p1.ID = QStringLiteral("a");
    p1.TMin = 12.5f;
    p1.TMax = 30;
    p1.VRef = 2;
    p1.Op = 3;
    p1.ShowInTable = false;
    p1.Sym = 4;
    // Point 1 uses texts per channel and point 2 a single common text. Each point fills only the
    // form it uses, because the per-channel texts of a point with a common normal are not written
    // and would be missing after loading.
    p1.Normal.Common = false;
    p1.Normal.ChanN[0] = QStringLiteral("n1");
    // The last index used, 23, checks the far end of the numbering: its key is ChanN_24.
    p1.Normal.ChanN[23] = QStringLiteral("n24");
    s.Point[1].Active = true;
    s.Point[1].ID = QStringLiteral("b2");
    s.Point[1].Normal.Common = true;
    s.Point[1].Normal.Normal = QStringLiteral("P2 norm");
    s.SetMajorPoint(2);
    TTestValue &v1 = s.Value[0];
    v1.Active = true;
    v1.ID = QStringLiteral("amp");
    v1.P1Ref = QStringLiteral("P2");
    v1.P2Ref = QStringLiteral("V3");
    v1.Formula = QStringLiteral("P1-P2");
    v1.VOp = 19;
    // An empty unit is stored as "-" and has to come back empty.
    v1.Unit.clear();
    v1.Normal.Common = true;
    v1.Normal.Normal = QStringLiteral("amp norm");
    // This value has a name and references but is not made active here, so the round trip also
    // covers the texts of a value that is not switched on.
    s.Value[1].ID = QStringLiteral("lat");
    s.Value[1].P1Ref = QStringLiteral("P1");
    s.Value[1].P2Ref = QStringLiteral("P1");
    s.Value[1].Unit = QStringLiteral("ms");
    // Starts at 3 because values 1 and 2 are named above. For n = 3 the entry at index 2 gets the
    // name V3, which is also what the second reference of value 1 points to.
    for (int n = 3; n <= TTestSet::MaxValues; ++n) {
        // The reader's names of unnamed values.
        s.Value[size_t(n - 1)].ID = QStringLiteral("V%1").arg(n);
        s.Value[size_t(n - 1)].P1Ref = s.Value[size_t(n - 1)].P2Ref = QStringLiteral("P1");
    }
    s.FFTFreqHigh = 80;
}

void ExpectSameSettings(const TTestSet &a, const TTestSet &b)
{
    // EXPECT rather than ASSERT is used throughout, so one run reports every field that differs
    // instead of stopping at the first.
    EXPECT_EQ(a.ShortName, b.ShortName);
    EXPECT_EQ(a.DescModifier, b.DescModifier);
    EXPECT_EQ(a.AllowImpedanceTest, b.AllowImpedanceTest);
    EXPECT_EQ(a.RunAfterImp, b.RunAfterImp);
    EXPECT_EQ(a.RecSplit, b.RecSplit);
    EXPECT_EQ(a.RecBoth, b.RecBoth);
    EXPECT_EQ(a.RecVert, b.RecVert);
    EXPECT_EQ(a.ArtAbs, b.ArtAbs);
    // Floats pass through decimal text, and some through a change of unit, so they are compared
    // within a few units in the last place rather than bit for bit.
    EXPECT_FLOAT_EQ(a.ArtLvl, b.ArtLvl);
    EXPECT_EQ(a.ArtMaxT, b.ArtMaxT);
    EXPECT_EQ(a.ArtMinT, b.ArtMinT);
    EXPECT_FLOAT_EQ(a.PlotTime(), b.PlotTime());
    EXPECT_FLOAT_EQ(a.ClearTime(), b.ClearTime());
    EXPECT_FLOAT_EQ(a.PreTrigger(), b.PreTrigger());
    EXPECT_FLOAT_EQ(a.StimRate(), b.StimRate());
    EXPECT_EQ(a.Averages, b.Averages);
    EXPECT_EQ(a.AutoSmooths, b.AutoSmooths);
    EXPECT_EQ(a.AutoDSP, b.AutoDSP);
    EXPECT_EQ(a.AllowBioWin, b.AllowBioWin);
    EXPECT_EQ(a.AutoBioMode, b.AutoBioMode);
    EXPECT_EQ(a.AlarmMinutes, b.AlarmMinutes);
    EXPECT_EQ(a.BlindsBefore, b.BlindsBefore);
    EXPECT_EQ(a.AudioChan, b.AudioChan);
    EXPECT_EQ(a.IRCam, b.IRCam);
    EXPECT_EQ(a.AutoRange, b.AutoRange);
    EXPECT_EQ(a.Redlight, b.Redlight);
    EXPECT_EQ(a.BaselineFlt, b.BaselineFlt);
    EXPECT_EQ(a.ElecImg, b.ElecImg);
    EXPECT_EQ(a.MajorPoint(), b.MajorPoint());
    for (size_t n = 0; n < a.AmplChannel.size(); ++n) {
        // Traces count from 1 to match the number in the key: index 1 is reported as 2, the
        // channel of Range2.
        SCOPED_TRACE(n + 1);
        const TAmplChannel &x = a.AmplChannel[n], &y = b.AmplChannel[n];
        EXPECT_EQ(x.Name, y.Name);
        EXPECT_EQ(x.Active, y.Active);
        EXPECT_FLOAT_EQ(x.Range, y.Range);
        EXPECT_FLOAT_EQ(x.HPass, y.HPass);
        EXPECT_FLOAT_EQ(x.LPass, y.LPass);
        EXPECT_EQ(x.RLCode, y.RLCode);
    }
    EXPECT_EQ(a.GetChannelMask(), b.GetChannelMask());
    EXPECT_EQ(a.ChanComment, b.ChanComment);
    EXPECT_EQ(a.Impedance, b.Impedance);
    EXPECT_EQ(a.RefImp, b.RefImp);
    EXPECT_EQ(a.AvgMode, b.AvgMode);
    EXPECT_EQ(a.PSlots(), b.PSlots());
    EXPECT_FLOAT_EQ(a.CorrWinFr, b.CorrWinFr);
    EXPECT_FLOAT_EQ(a.CorrWinTo, b.CorrWinTo);
    EXPECT_EQ(a.CorrThreshold, b.CorrThreshold);
    EXPECT_EQ(a.Shadow, b.Shadow);
    EXPECT_EQ(a.ClearBeforeStart, b.ClearBeforeStart);
    EXPECT_EQ(a.NextStepOnStop, b.NextStepOnStop);
    EXPECT_EQ(a.SingleShots, b.SingleShots);
    EXPECT_EQ(a.Pause, b.Pause);
    EXPECT_EQ(a.Reps, b.Reps);

    EXPECT_EQ(a.StimCode(), b.StimCode());
    EXPECT_EQ(a.StimDevice(), b.StimDevice());
    EXPECT_EQ(a.PatternIndex(), b.PatternIndex());
    EXPECT_FLOAT_EQ(a.Delay, b.Delay);
    // The sequence keys are missing from the file of a plain monitor step, so these fields can
    // only be compared for this stimulus code. The codes themselves were compared just above.
    if (a.StimCode() == 5) {
        EXPECT_EQ(a.Seq_Mask, b.Seq_Mask);
        EXPECT_EQ(a.Seq_GrayFrames, b.Seq_GrayFrames);
        EXPECT_EQ(a.Seq_PattFrames, b.Seq_PattFrames);
    }
    EXPECT_EQ(a.Distance, b.Distance);
    EXPECT_EQ(a.HalfHeight, b.HalfHeight);
    EXPECT_EQ(a.PatternSecs, b.PatternSecs);
    EXPECT_EQ(a.CBFixDimEnbl, b.CBFixDimEnbl);
    EXPECT_EQ(a.CBFixDim, b.CBFixDim);
    EXPECT_EQ(a.CBMod, b.CBMod);
    EXPECT_EQ(a.CBAperture, b.CBAperture);
    EXPECT_EQ(a.PatternLocation, b.PatternLocation);
    EXPECT_EQ(a.FlashProgram, b.FlashProgram);
    EXPECT_EQ(a.GF_CameraIR, b.GF_CameraIR);
    EXPECT_EQ(a.BackLight, b.BackLight);
    EXPECT_EQ(a.BackLightNames, b.BackLightNames);
    EXPECT_EQ(a.FlashOnTime, b.FlashOnTime);
    EXPECT_EQ(a.ExtSrc, b.ExtSrc);
    EXPECT_EQ(a.ExtOut, b.ExtOut);
    EXPECT_EQ(a.Flash2, b.Flash2);
    EXPECT_EQ(a.Flash3, b.Flash3);
    EXPECT_EQ(a.AEPSettings.Program, b.AEPSettings.Program);
    EXPECT_EQ(a.AEPSettings.CorrLen, b.AEPSettings.CorrLen);
    // Walks the two stimulator objects of both steps in parallel. The pair type is spelled out so
    // that both entries share the base pointer type.
    for (const auto &[x, y] : {std::pair<const TZQStimSEP *, const TZQStimSEP *>{&a.SEP5(), &b.SEP5()},
                               std::pair<const TZQStimSEP *, const TZQStimSEP *>{&a.SEP100(), &b.SEP100()}}) {
        EXPECT_EQ(x->Enbl1, y->Enbl1);
        EXPECT_EQ(x->Enbl2, y->Enbl2);
        EXPECT_EQ(x->MaxCurr, y->MaxCurr);
        EXPECT_EQ(x->Current, y->Current);
        EXPECT_EQ(x->PulseLen, y->PulseLen);
        EXPECT_EQ(x->PulseCnt, y->PulseCnt);
        EXPECT_EQ(x->PulseDst, y->PulseDst);
        EXPECT_EQ(x->CurrDelta, y->CurrDelta);
    }
    EXPECT_EQ(a.CurrentTakeover, b.CurrentTakeover);
    EXPECT_EQ(a.NidluxSettings.Mode, b.NidluxSettings.Mode);
    EXPECT_EQ(a.NidluxSettings.Colour, b.NidluxSettings.Colour);
    EXPECT_EQ(a.NidluxSettings.BGColour, b.NidluxSettings.BGColour);
    EXPECT_EQ(a.NidluxSettings.Program, b.NidluxSettings.Program);
    EXPECT_EQ(a.NidluxSettings.BGProgram, b.NidluxSettings.BGProgram);
    EXPECT_EQ(a.NidluxSettings.OnOffTime, b.NidluxSettings.OnOffTime);
    EXPECT_EQ(a.NidluxSettings.ButtonActive, b.NidluxSettings.ButtonActive);
    EXPECT_EQ(a.FlipBackFrames, b.FlipBackFrames);
    EXPECT_EQ(a.FlashFrames(), b.FlashFrames());
    EXPECT_EQ(a.ZPerc, b.ZPerc);
    EXPECT_EQ(a.ZFact, b.ZFact);
    EXPECT_EQ(a.ZFrames, b.ZFrames);
    EXPECT_EQ(a.MDartSpeed, b.MDartSpeed);
    EXPECT_EQ(a.FixType, b.FixType);
    EXPECT_EQ(a.FixSize, b.FixSize);
    EXPECT_EQ(a.FixBold, b.FixBold);
    EXPECT_EQ(a.FixBlink, b.FixBlink);
    EXPECT_EQ(a.FixComb, b.FixComb);
    EXPECT_FLOAT_EQ(a.FixPosX, b.FixPosX);
    EXPECT_FLOAT_EQ(a.FixPosY, b.FixPosY);
    EXPECT_EQ(a.FXColor, b.FXColor);
    EXPECT_EQ(a.OnColor, b.OnColor);
    EXPECT_EQ(a.OffColor, b.OffColor);
    EXPECT_EQ(a.BKColor, b.BKColor);
    EXPECT_EQ(a.Contrast, b.Contrast);
    EXPECT_EQ(a.Intensity, b.Intensity);
    EXPECT_EQ(a.HPFInt, b.HPFInt);
    EXPECT_EQ(a.PatH, b.PatH);
    EXPECT_EQ(a.SpotRes, b.SpotRes);
    EXPECT_EQ(a.Spot, b.Spot);
    EXPECT_EQ(a.SpotDist, b.SpotDist);
    EXPECT_EQ(a.SpotEnum, b.SpotEnum);
    EXPECT_EQ(a.SpotSDist, b.SpotSDist);
    EXPECT_FLOAT_EQ(a.FreeSpotX, b.FreeSpotX);
    EXPECT_FLOAT_EQ(a.FreeSpotY, b.FreeSpotY);
    EXPECT_FLOAT_EQ(a.FreeSpotRad, b.FreeSpotRad);
    EXPECT_EQ(a.PattScaleL, b.PattScaleL);
    EXPECT_EQ(a.PattScaleT, b.PattScaleT);
    EXPECT_EQ(a.PattScaleS, b.PattScaleS);
    EXPECT_EQ(a.G380Mode, b.G380Mode);
    // The settings of a Ganzfeld mode are written in that mode only.
    switch (a.G380Mode) {
    case 2:
        EXPECT_EQ(a.FlickerFreq, b.FlickerFreq);
        EXPECT_EQ(a.FlickerBG, b.FlickerBG);
        EXPECT_EQ(a.FlickerT, b.FlickerT);
        EXPECT_EQ(a.FlickerC, b.FlickerC);
        break;
    case 3:
        EXPECT_EQ(a.FullColFlash, b.FullColFlash);
        EXPECT_EQ(a.FullColPulse, b.FullColPulse);
        EXPECT_EQ(a.FullColBG, b.FullColBG);
        EXPECT_EQ(a.FullColFL, b.FullColFL);
        EXPECT_EQ(a.FullColBG2, b.FullColBG2);
        EXPECT_EQ(a.FullColFL2, b.FullColFL2);
        break;
    case 4:
        // The writer packs used slots together, so these arrays compare equal only if the used
        // slots start at the first one and leave no gap.
        EXPECT_EQ(a.MultiFlashUsed, b.MultiFlashUsed);
        EXPECT_EQ(a.MultiFlashProg, b.MultiFlashProg);
        EXPECT_EQ(a.MultiFlashDist, b.MultiFlashDist);
        break;
    case 5:
        EXPECT_EQ(a.LILSColor, b.LILSColor);
        EXPECT_EQ(a.LILSLuminance, b.LILSLuminance);
        EXPECT_EQ(a.LILSDuration, b.LILSDuration);
        EXPECT_EQ(a.LILSFix, b.LILSFix);
        break;
    case 7:
        EXPECT_EQ(a.MStepCount, b.MStepCount);
        // Only steps below the count are compared; what lies in the entries after it does not
        // matter.
        for (int n = 0; n < a.MStepCount; ++n) {
            EXPECT_EQ(a.MStep[size_t(n)].Colour, b.MStep[size_t(n)].Colour);
            EXPECT_EQ(a.MStep[size_t(n)].Luminance, b.MStep[size_t(n)].Luminance);
            EXPECT_EQ(a.MStep[size_t(n)].Log, b.MStep[size_t(n)].Log);
            EXPECT_EQ(a.MStep[size_t(n)].Duration, b.MStep[size_t(n)].Duration);
        }
        break;
    default: break;
    }
    for (size_t n = 0; n < a.Point.size(); ++n) {
        SCOPED_TRACE(testing::Message() << "point " << n + 1);
        const TTestPoint &x = a.Point[n], &y = b.Point[n];
        EXPECT_EQ(x.Active, y.Active);
        EXPECT_EQ(x.ID, y.ID);
        EXPECT_FLOAT_EQ(x.TMin, y.TMin);
        EXPECT_FLOAT_EQ(x.TMax, y.TMax);
        EXPECT_EQ(x.VRef, y.VRef);
        EXPECT_EQ(x.Op, y.Op);
        EXPECT_EQ(x.ShowInTable, y.ShowInTable);
        EXPECT_EQ(x.Sym, y.Sym);
        EXPECT_EQ(x.Normal.Common, y.Normal.Common);
        EXPECT_EQ(x.Normal.Normal, y.Normal.Normal);
        // Compared even when the point uses a common normal, so such a point must not carry
        // channel texts in the written step.
        EXPECT_EQ(x.Normal.ChanN, y.Normal.ChanN);
    }
    for (size_t n = 0; n < a.Value.size(); ++n) {
        SCOPED_TRACE(testing::Message() << "value " << n + 1);
        const TTestValue &x = a.Value[n], &y = b.Value[n];
        EXPECT_EQ(x.Active, y.Active);
        EXPECT_EQ(x.ID, y.ID);
        EXPECT_EQ(x.P1Ref, y.P1Ref);
        EXPECT_EQ(x.P2Ref, y.P2Ref);
        EXPECT_EQ(x.Formula, y.Formula);
        EXPECT_EQ(x.VOp, y.VOp);
        EXPECT_EQ(x.Unit, y.Unit);
        EXPECT_EQ(x.Normal.Common, y.Normal.Common);
        EXPECT_EQ(x.Normal.Normal, y.Normal.Normal);
        EXPECT_EQ(x.Normal.ChanN, y.Normal.ChanN);
    }
    EXPECT_FLOAT_EQ(a.FFTFreqHigh, b.FFTFreqHigh);
}

// One stimulus of a step and the settings only it writes.
struct TRoundTrip
{
    // Becomes part of the test name once other characters are replaced by underscores, so two
    // entries must still differ after that replacement.
    const char *Name;
    int Device;
    // Applied only when Device is the monitor; the other entries carry 0, which is not used.
    int PatternRow; // for the monitor
    // Runs after the common settings and may therefore override them, as the hand pattern does
    // with HalfHeight and Distance.
    std::function<void(TTestSet &)> Set;
};

void SetG380(TTestSet &s, uint8_t Mode)
{
    // The mode decides which group of keys is written and which branch of the comparison runs, so
    // each G380 entry pairs its mode with the fields of that mode.
    s.G380Mode = Mode;
    s.SetPreTrigger(0.1f);
}

const std::vector<TRoundTrip> kRoundTrips = {
    {"pattern reversal", StepFileFixture::kMonitorDev, 0,
     [](TTestSet &s) {
         s.PatternLocation = 4;
         s.SetPreTrigger(0.05f);
     }},
    {"sequence stimulation", StepFileFixture::kMonitorDev, 4,
     [](TTestSet &s) {
         s.Seq_Mask = 0x0F;
         s.Seq_GrayFrames = 2;
         s.Seq_PattFrames = 3;
     }},
    {"focal spot", StepFileFixture::kMonitorDev, 11,
     [](TTestSet &s) {
         s.SpotRes = 3;
         s.Spot = 5;
         s.SpotDist = 4;
         s.SpotEnum = true;
         s.SpotSDist = true;
         // Replaces the common value of 2, which would not survive loading here: (37 + 1) / 2 =
         // 19.
         s.FixComb = 19; // the middle of 37 segments, which the reader sets
         s.CRTZoom = 100;
         s.PattScaleL = 10;
         s.PattScaleT = 20;
         s.PattScaleS = 50;
     }},
    {"free spot", StepFileFixture::kMonitorDev, 12,
     [](TTestSet &s) {
         s.FreeSpotX = 0.1f;
         s.FreeSpotY = -0.2f;
         s.FreeSpotRad = 0.3f;
         s.CRTZoom = 100;
         s.PattScaleL = 90;
         s.PattScaleT = 0;
         s.PattScaleS = 10;
     }},
    {"G380 program", StepFileFixture::kG380Dev, 0, [](TTestSet &s) { SetG380(s, 1); }},
    {"G380 flicker", StepFileFixture::kG380Dev, 0,
     [](TTestSet &s) {
         SetG380(s, 2);
         s.FlickerFreq = 40;
         s.FlickerBG = true;
         s.FlickerT = {1, 2, 3, 4, 5, 6};
         // Each text differs only in its third part, so a mix-up between entries shows: n = 0
         // gives R,S,0,000,500 and n = 5 gives R,S,5,000,500. The commas have to survive as part
         // of one value.
         for (int n = 0; n < 6; ++n)
             s.FlickerC[size_t(n)] = QStringLiteral("R,S,%1,000,500").arg(n);
     }},
    {"G380 full colour", StepFileFixture::kG380Dev, 0,
     [](TTestSet &s) {
         SetG380(s, 3);
         s.FullColFlash = 2;
         s.FullColPulse = 3;
         // The four lists hold different numbers in different orders, so swapping two lists, or
         // reversing one, fails the comparison.
         s.FullColBG = {1, 2, 3, 4, 5, 6, 7};
         s.FullColFL = {10, 20, 30, 40, 50, 60, 70};
         s.FullColBG2 = {7, 6, 5, 4, 3, 2, 1};
         s.FullColFL2 = {70, 60, 50, 40, 30, 20, 10};
     }},
    {"G380 multi-flash", StepFileFixture::kG380Dev, 0,
     [](TTestSet &s) {
         SetG380(s, 4);
         // The first two slots are used without a gap because the writer renumbers;
         // MultiFlashSlotsAreRenumbered covers slots with gaps.
         s.MultiFlashUsed[0] = s.MultiFlashUsed[1] = true;
         s.MultiFlashProg[0] = -7;
         s.MultiFlashProg[1] = 12;
         s.MultiFlashDist[0] = 250;
         s.MultiFlashDist[1] = 400;
     }},
    {"G380 LILS", StepFileFixture::kG380Dev, 0,
     [](TTestSet &s) {
         SetG380(s, 5);
         s.LILSColor = 0x30000000;
         s.LILSDuration = 200;
         s.LILSLuminance = 500;
         s.LILSFix = true;
     }},
    {"G380 multistep", StepFileFixture::kG380Dev, 0,
     [](TTestSet &s) {
         SetG380(s, 7);
         // Has to match the number of entries filled below, as the comparison stops at this count.
         s.MStepCount = 3;
         s.MStep[0] = {QStringLiteral("R"), 5, true, 20};
         s.MStep[1] = {QStringLiteral("B"), 6, false, 30};
         s.MStep[2] = {QStringLiteral("G"), 7, true, 40};
     }},
    {"external output", StepFileFixture::kExternDev, 0,
     [](TTestSet &s) {
         s.ExtSrc = 4;
         s.ExtOut = 5;
         s.SetPreTrigger(0.08f);
     }},
    {"hand pattern", StepFileFixture::kHandPatternDev, 0,
     [](TTestSet &s) {
         s.HPFInt = 50;
         s.HalfHeight = 25;
         // The reader derives the check size from the pattern and the distance.
         s.CBFixDimEnbl = false;
         s.CBFixDim = 1;
         // Must equal what the reader works out for this pattern at the distance below; changing
         // the distance alone makes the comparison fail.
         s.PatternSecs = 18514;
         s.Distance = 100;
     }},
    {"acoustic", StepFileFixture::kAEPDev, 0,
     [](TTestSet &s) {
         // Written as eight hexadecimal digits in the Pascal form, $02003004, which the reader has
         // to turn back into the same number.
         s.AEPSettings.Program = 0x02003004;
         s.AEPSettings.CorrLen = 120;
     }},
    {"LED", StepFileFixture::kLedDev, 0, [](TTestSet &s) { s.PatternLocation = 3; }},
};

// GoogleTest finds this overload through the namespace of the type. Without it a failing parameter
// would be printed as raw bytes instead of its name.
void PrintTo(const TRoundTrip &Trip, std::ostream *Out)
{
    *Out << Trip.Name;
}

// Joins the fixture, which supplies the record and the file paths, with the parameter access that
// TEST_P needs.
class StepFileRoundTrip : public StepFileFixture, public testing::WithParamInterface<TRoundTrip>
{
};

} // namespace

// Runs once per entry of kRoundTrips. The step is set up in a fixed order: pattern row, device,
// common settings, then the settings of the stimulus, so that the last ones win.
TEST_P(StepFileRoundTrip, WrittenStepReadsBackEqual)
{
    const TRoundTrip &trip = GetParam();
    Record().Stored = true; // keeps the delay and the colours as written
    TTestSet &written = *Record().AddStep(QString());
    if (trip.Device == kMonitorDev) written.SetPatternIndex(trip.PatternRow);
    written.SetStimDevice(trip.Device);
    SetCommonSettings(written);
    trip.Set(written);
    const QString path = StepPath("trip.rpt");
    // A failed save ends the test here, as loading and comparing would only add misleading
    // failures.
    ASSERT_TRUE(written.SaveToFile(path));

    // A fresh step is loaded so that its values come from the file and not from the setup. The
    // reference to the first step is still used afterwards, so adding a step must leave earlier
    // ones in place.
    TTestSet &read = *Record().AddStep(QString());
    ASSERT_TRUE(read.LoadFromFile(path));
    // The written step is compared as it stands after saving, so anything the save changes in it,
    // such as the contrast, must be in the file too.
    ExpectSameSettings(written, read);
}

INSTANTIATE_TEST_SUITE_P(Stimuli, StepFileRoundTrip, testing::ValuesIn(kRoundTrips),
                         [](const testing::TestParamInfo<TRoundTrip> &Info) {
                             // GoogleTest accepts only letters, digits and underscores here: "G380
                             // multi-flash" becomes G380_multi_flash.
                             std::string name = Info.param.Name;
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

using StepFileWriter = StepFileFixture;

TEST_F(StepFileWriter, WritesEveryNumberInItsTextForm)
{
    // The operator's separator stays out of the file.
    const TDecimalSeparatorGuard comma(QLatin1Char(','));
    // The acoustic device is chosen so that the AEP_A section is written and its hexadecimal form
    // can be checked.
    TTestSet &step = NewStep(kAEPDev);
    SetCommonSettings(step);
    step.AEPSettings.Program = 0x02003004;
    step.OnColor = 0x000000FF; // not grey
    step.Value[2].Unit = QStringLiteral("V");
    const QString path = StepPath("text.rpt");
    ASSERT_TRUE(step.SaveToFile(path));
    // The save changes the step in memory as well as the file, so a caller sees the new contrast
    // afterwards.
    EXPECT_EQ(step.Contrast, -1);

    // The file is opened as a plain ini file rather than through LoadFromFile, so a writer and
    // reader that share the same mistake cannot hide it.
    const TMemIniFile file(path);
    // The marker keeps an absent key apart from one that is present but empty, which matters for
    // the G370N file name below.
    const auto text = [&file](const char *Section, const char *Key) {
        return file.ReadString(QLatin1String(Section), QLatin1String(Key), QStringLiteral("<missing>"));
    };
    EXPECT_EQ(text("_Program", "SvVersion"), GetFullVersion());
    // Only the presence of the date is checked, since its value changes from run to run.
    EXPECT_NE(text("_Program", "SvDate"), QStringLiteral("<missing>"));
    EXPECT_EQ(text("Common", "ArtLvl"), QStringLiteral("2E-05"));
    EXPECT_EQ(text("Common", "PlotTime"), QStringLiteral("300"));
    EXPECT_EQ(text("Common", "ClearTime"), QStringLiteral("4.000E+00"));
    EXPECT_EQ(text("Common", "StimRate"), QStringLiteral("2"));
    EXPECT_EQ(text("Common", "RunAfterImp"), QStringLiteral("0"));
    EXPECT_EQ(text("Common", "AllowImpedanceTest"), QStringLiteral("1"));
    EXPECT_EQ(text("Amplifier", "Range2"), QStringLiteral("0.0002"));
    EXPECT_EQ(text("Amplifier", "HPass2"), QStringLiteral("0.5"));
    EXPECT_EQ(text("AVG", "Mode"), QStringLiteral("ALTE"));
    EXPECT_EQ(text("AVG", "CorrWinTo"), QStringLiteral("200"));
    EXPECT_EQ(text("Stimulus", "Delay"), QStringLiteral("2000"));
    // These names count from 0 in the file, unlike channels, points and values: key 2 is the third
    // name in the list.
    EXPECT_EQ(text("Stimulus", "BackLightName_2"), QStringLiteral("Red"));
    EXPECT_EQ(text("AEP_A", "Program"), QStringLiteral("$02003004"));
    EXPECT_EQ(text("Fixation", "Type"), QStringLiteral("P"));
    EXPECT_EQ(text("Fixation", "PosX"), QStringLiteral("125"));
    EXPECT_EQ(text("Colors", "Contrast"), QStringLiteral("-1"));
    EXPECT_EQ(text("G370N", "File"), QString());
    EXPECT_EQ(text("Point1", "TMin"), QStringLiteral("1.250E+01"));
    EXPECT_EQ(text("Point1", "ChanN_24"), QStringLiteral("n24"));
    EXPECT_EQ(text("Value1", "Unit"), QStringLiteral("-"));
    EXPECT_EQ(text("Value3", "Unit"), QStringLiteral("V"));
    EXPECT_EQ(text("Results", "ChanComment3"), QStringLiteral("left"));
    EXPECT_EQ(text("FFT", "FreqHigh"), QStringLiteral("80"));
}

TEST_F(StepFileWriter, ArtifactLevelAsShortText)
{
    // The comma is active while the texts are built, so every expected point below also shows that
    // the operator's setting has no effect.
    const TDecimalSeparatorGuard comma(QLatin1Char(','));
    // The text keeps at most two significant digits: 0.123 becomes 0.12. A plain 5 is padded to
    // 5.0 while 12 has no decimals, and the very small levels use an exponent without padding, as
    // 1E-09 shows.
    const std::vector<std::pair<float, const char *>> levels = {
        {1e-9f, "1E-09"}, {0.95f, "0.95"}, {0.123f, "0.12"}, {5, "5.0"}, {12, "12"}, {2.5e-6f, "2.5E-06"}};
    for (const auto &[level, text] : levels) {
        TTestSet &step = NewStep();
        step.ArtLvl = level;
        const auto ini = step.WriteToIni(StepPath("level.rpt"));
        // Stops before a null result would be dereferenced in the next statement.
        ASSERT_TRUE(ini);
        EXPECT_EQ(ini->ReadString(QStringLiteral("Common"), QStringLiteral("ArtLvl"), QString()), QLatin1String(text))
            << level;
    }
}

TEST_F(StepFileWriter, LeavesOutTheKeysOfOtherSettings)
{
    TTestSet &step = NewStep(kMonitorDev);
    step.AutoBioMode = 1;
    // Mode 1 drops the three correlation keys listed below, in contrast to mode 4 in the common
    // settings.
    step.AvgMode = 1;
    step.Point[0].Normal.Common = true;
    // Filled on purpose: with a common normal, ChanN_1 must stay out even though there is a text
    // to write.
    step.Point[0].Normal.ChanN[0] = QStringLiteral("unused");
    const auto ini = step.WriteToIni(StepPath("plain.rpt"));
    ASSERT_TRUE(ini);
    // Most of these keys belong to another device, pattern or mode than the one set up here; a key
    // that becomes unconditional in the writer has to leave this list.
    const std::vector<std::pair<const char *, const char *>> absent = {
        {"Common", "RecSplit"},      {"Common", "RecBoth"},
        {"Common", "IRCam"},         {"Common", "AlarmMinutes"},
        {"Stimulus", "CBMod"},       {"Stimulus", "CBAperture"},
        {"Stimulus", "Seq_Mask"},    {"AVG", "CorrWinFr"},
        {"AVG", "CorrWinTo"},        {"AVG", "CorrThreshold"},
        {"P300", "ZPerc"},           {"EXT", "Src"},
        {"AEP_A", "Program"},        {"HPF", "Int"},
        {"Stim_FS", "Res"},          {"Stim_FreeFS", "X"},
        {"PattScale", "L"},          {"Flimmer", "Freq"},
        {"G380FullCol", "Flash"},    {"G380MultiFlash", "Count"},
        {"G380LILS", "Color"},       {"G380MStep", "Steps"},
        {"Point1", "Sym"},           {"Point1", "ChanN_1"},
        {"Results", "ChanComment1"}, {"Monitor", "ScreenHeight"},
    };
    for (const auto &[section, key] : absent)
        EXPECT_FALSE(ini->ValueExists(QLatin1String(section), QLatin1String(key))) << section << "/" << key;
    // Sections run up to Point12 and at least Value8, including points this test does not set up;
    // the check for Point13 fixes the upper end.
    EXPECT_TRUE(ini->ValueExists(QStringLiteral("Point12"), QStringLiteral("Active")));
    EXPECT_FALSE(ini->ValueExists(QStringLiteral("Point13"), QStringLiteral("Active")));
    EXPECT_TRUE(ini->ValueExists(QStringLiteral("Value8"), QStringLiteral("Active")));
}

TEST_F(StepFileWriter, MultiFlashSlotsAreRenumbered)
{
    TTestSet &step = NewStep(kG380Dev);
    step.G380Mode = 4;
    // Indexes 2 and 5 leave gaps before and between them, so the file must show them as numbers 1
    // and 2.
    step.MultiFlashUsed[2] = step.MultiFlashUsed[5] = true;
    step.MultiFlashProg[2] = 3;
    step.MultiFlashProg[5] = 6;
    step.MultiFlashDist[5] = 60;
    const QString path = StepPath("multi.rpt");
    // Keys of an older content of the file do not survive.
    ASSERT_NO_FATAL_FAILURE(WriteBytes(path, "[G380MultiFlash]\nProg7=1\n"));
    ASSERT_TRUE(step.SaveToFile(path));
    const TMemIniFile file(path);
    QStringList keys;
    file.ReadSectionValues(QStringLiteral("G380MultiFlash"), keys);
    // Slot index 2 gives Prog1=3 with its unset distance as 0, and index 5 gives Prog2=6 and
    // Dist2=60. A third distance of 0 follows, then the count. The list comparison also fixes the
    // order of the keys, and the old Prog7 must be gone.
    EXPECT_EQ(keys, QStringList({QStringLiteral("Prog1=3"), QStringLiteral("Dist1=0"), QStringLiteral("Prog2=6"),
                                 QStringLiteral("Dist2=60"), QStringLiteral("Dist3=0"), QStringLiteral("Count=2")}));
}

TEST_F(StepFileWriter, FailedWriteKeepsTheOldFile)
{
    std::vector<QString> messages;
    // Answers the error message in place of a user, so the test does not wait for a dialog, and
    // keeps the text for the check at the end.
    const TScopedMessageResponder responder([&messages](const TMessageRequest &Request) {
        messages.push_back(Request.Text);
        return int(mrOk);
    });
    const QString path = StepPath("protected.rpt");
    const QByteArray old = "[Common]\nShortName=old\n";
    ASSERT_NO_FATAL_FAILURE(WriteBytes(path, old));
    // Makes the save fail by taking away write permission, so the test relies on running under an
    // account that is bound by these bits.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
    TTestSet &step = NewStep();
    step.ShortName = QStringLiteral("new");
    EXPECT_FALSE(step.SaveToFile(path));
    EXPECT_EQ(ReadBytes(path), old);
    // Comparing the whole list requires exactly one message, with the path at its end.
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("Error when saving exam protocol file: ") + path});
}

TEST_F(StepFileWriter, SaveAndFreeWritesOnlyAModifiedStep)
{
    // Builds a step outside the record's list but tied to the record. Changing the stimulation
    // rate is what marks it as modified; setting the file name alone does not, as unchanged.rpt
    // shows.
    const auto make = [this](const char *Name, bool Modify) {
        auto step = std::make_unique<TTestSet>(&Record());
        step->FileName = StepPath(Name);
        if (Modify) step->SetStimRate(5);
        return step;
    };
    // The step is handed over with its ownership, so only the files can be checked afterwards. The
    // three calls cover modified with saving on, unmodified with saving on, and modified with
    // saving off; only the first may leave a file.
    TTestSet::SaveAndFree(make("modified.rpt", true), true);
    TTestSet::SaveAndFree(make("unchanged.rpt", false), true);
    TTestSet::SaveAndFree(make("kept.rpt", true), false);
    EXPECT_TRUE(QFile::exists(StepPath("modified.rpt")));
    EXPECT_FALSE(QFile::exists(StepPath("unchanged.rpt")));
    EXPECT_FALSE(QFile::exists(StepPath("kept.rpt")));
}
