// The step's node of the examination protocol.

#include "fullfield/model/step/test_set.h"

#include "common/xml/xml_protocol.h"
#include "devices/stimulus/stim_sep.h"
#include "fullfield/model/step/step_codes.h"
#include "platform/delphi/delphi_math.h"

namespace {

// Writes a test step into its XML node of an examination protocol. WriteXml is the entry: it fills
// the common, amplifier, channel, averaging and automation elements, then passes a "Stimulator"
// element to WriteStimulatorXml, which adds the stimulus data and calls the Ganzfeld and points
// helpers. Elements are handles onto the document, so they are passed by value and what a helper
// writes lands in the tree without being handed back. Children are mostly looked up before they
// are added, which lets a step be written again into the same node. Nothing here catches
// exceptions or saves the document.
constexpr double kMsPerSecond = 1000;
constexpr double kUsPerSecond = 1e6;
constexpr double kThousandths = 1000;

// The number follows the name directly, giving "P1" or "FL_T2"; it makes element names as well as
// the names of single entries.
QString Key(const char *Name, int N)
{
    return QLatin1String(Name) + QString::number(N);
}

int64_t Ms(double Seconds)
{
    return Round(Seconds * kMsPerSecond);
}

// Used for positions and radii: 0.125 becomes 125, and the sign is kept.
int64_t Thousandths(double Value)
{
    return Round(Value * kThousandths);
}

} // namespace

// Adds a "Normal" child to the node of a point or value, with an entry of the same name inside it.
// A common link ends there; otherwise the non-empty channel names follow under their own numbers,
// so a missing number stands for an empty name.
void TTestSet::WriteNormalLinkXml(TXmlElement Node, const TExNormal &Link)
{
    TXmlElement normal = Node.FindOrAddChild(QStringLiteral("Normal"));
    normal.WriteBool(QStringLiteral("Common"), Link.Common);
    normal.WriteText(QStringLiteral("Normal"), Link.Normal);
    if (Link.Common) return;
    for (int n = 1; n <= TExNormal::MaxCurves; ++n)
        if (const QString &name = Link.ChanN[size_t(n - 1)]; !name.isEmpty()) normal.WriteText(Key("ChanN_", n), name);
}

// Expects the step's own node and adds to it in place. StepNode must belong to the document of
// Protocol, since the amplifier element is created through Protocol and then attached under
// StepNode. Times pass through Ms and are stored as whole milliseconds.
void TTestSet::WriteXml(TXProtocol &Protocol, TXmlElement StepNode)
{
    TXmlElement common = StepNode.FindOrAddChild(QStringLiteral("Common"));
    common.WriteText(QStringLiteral("ShortName"), ShortName);
    common.WriteText(QStringLiteral("DescModifier"), DescModifier);
    common.WriteBool(QStringLiteral("AllowImpedanceTest"), AllowImpedanceTest);
    // Stored as 0 while the impedance test is not allowed, even if the member still holds another
    // value.
    common.WriteInteger(QStringLiteral("RunAfterImp"), AllowImpedanceTest ? RunAfterImp : 0);
    // Negative values are raised to 0 first, so -1 and 0 both match the default given as the last
    // argument and are treated alike.
    common.WriteIntegerDef(QStringLiteral("RecSplit"), std::max(RecSplit, 0), 0);
    common.WriteIntegerDef(QStringLiteral("RecBoth"), std::max(RecBoth, 0), 0);
    common.WriteBool(QStringLiteral("RecVert"), RecVert);
    common.WriteBool(QStringLiteral("ArtAbs"), ArtAbs);
    common.WriteSingle(QStringLiteral("ArtLvl"), ArtLvl);
    common.WriteInteger(QStringLiteral("ArtMaxT"), ArtMaxT);
    common.WriteInteger(QStringLiteral("ArtMinT"), ArtMinT);
    common.WriteInteger(QStringLiteral("PlotTime"), Ms(PlotTime()));
    // Rounded to a whole millisecond here, so a clear time with a fraction, such as 12.3 ms, loses
    // it and is stored as 12.
    common.WriteInteger(QStringLiteral("ClearTime"), Ms(ClearTime()));
    common.WriteInteger(QStringLiteral("PreTrigger"), Ms(GetPreTrigger()));
    common.WriteSingle(QStringLiteral("StimRate"), StimRate());
    common.WriteInteger(QStringLiteral("AutoSmooths"), AutoSmooths);
    common.WriteText(QStringLiteral("AutoDSP"), AutoDSP);
    common.WriteBool(QStringLiteral("AllowBioWin"), AllowBioWin);
    common.WriteInteger(QStringLiteral("AutoBioMode"), AutoBioMode);
    // Written in every bio mode, so a reader has to look at AutoBioMode to know whether the
    // minutes apply.
    common.WriteInteger(QStringLiteral("AlarmMinutes"), AlarmMinutes);
    common.WriteInteger(QStringLiteral("BlindsBefore"), BlindsBefore);
    common.WriteText(QStringLiteral("ElecImg"), ElecImg);
    common.WriteInteger(QStringLiteral("IRCam"), IRCam);
    common.WriteBool(QStringLiteral("AutoRange"), AutoRange);
    common.WriteBool(QStringLiteral("Redlight"), Redlight);
    common.WriteBool(QStringLiteral("BaselineFlt"), BaselineFlt);
    common.WriteInteger(QStringLiteral("FFT_FreqHigh"), Round(FFTFreqHigh));

    // A node written before is replaced where it stands.
    TAmplNode amplifier(Protocol, TXmlElement());
    // The amplifier element is filled while it still stands outside the step node. It is then
    // appended if the step has none yet, or swapped in for the old one; appending in both cases
    // would leave two of them after a second write.
    amplifier.WriteChannels(AmplChannel);
    const TXmlElement old = StepNode.FindChild(TAmplNode::ClassElementName());
    if (old.IsNull())
        StepNode.DomElement().appendChild(amplifier.DomElement());
    else
        StepNode.DomElement().replaceChild(amplifier.DomElement(), old.DomElement());

    TXmlElement channels = StepNode.FindOrAddChild(QStringLiteral("Channels"));
    for (int n = 1; n <= MaxChannels; ++n) {
        // Writes one text of the current channel, with the channel number added to the name, and
        // skips empty text: channel 3 with only a comment gives "Comment3" and nothing else. It
        // captures n by reference, so it is made anew inside the loop and used only there. The
        // text is not shortened.
        const auto write = [&](const char *Name, const QString &Text) {
            if (!Text.isEmpty()) channels.WriteText(Key(Name, n), Text);
        };
        write("Comment", ChanComment[size_t(n - 1)]);
        write("Impedance", Impedance[size_t(n - 1)]);
        write("RefImp", RefImp[size_t(n - 1)]);
    }

    TXmlElement avg = StepNode.FindOrAddChild(QStringLiteral("AVG"));
    avg.WriteText(QStringLiteral("Mode"), AvgModeName(AvgMode));
    // The correlation limits have a meaning in the alternating mode only; in the others the three
    // entries are not written by this call.
    if (AvgMode == StepAvgMode::Alternate) {
        avg.WriteInteger(QStringLiteral("CorrWinFr"), Ms(CorrWinFr));
        avg.WriteInteger(QStringLiteral("CorrWinTo"), Ms(CorrWinTo));
        avg.WriteInteger(QStringLiteral("CorrThreshold"), CorrThreshold);
    }
    avg.WriteInteger(QStringLiteral("Averages"), Averages);
    avg.WriteInteger(QStringLiteral("Shadow"), Shadow);
    avg.WriteInteger(QStringLiteral("PSlots"), PSlots());

    TXmlElement automation = StepNode.FindOrAddChild(QStringLiteral("Auto"));
    automation.WriteBool(QStringLiteral("ClearBeforeStart"), ClearBeforeStart);
    automation.WriteBool(QStringLiteral("NextStepOnStop"), NextStepOnStop);
    automation.WriteBool(QStringLiteral("SingleShots"), SingleShots);
    automation.WriteInteger(QStringLiteral("Pause"), Pause);
    automation.WriteInteger(QStringLiteral("Reps"), Reps);

    // Comes last and hands over the element itself; the helper fills it through the shared node,
    // so there is no result to attach.
    WriteStimulatorXml(StepNode.FindOrAddChild(QStringLiteral("Stimulator")));
}

// Takes the stimulus code once and uses it for all the choices below. General settings are written
// for any stimulus, while the elements for particular stimuli depend on the code.
void TTestSet::WriteStimulatorXml(TXmlElement Stimulator)
{
    const int code = StimCode();
    Stimulator.WriteInteger(QStringLiteral("StimCode"), code);
    // In microseconds, while the times in the common part are in milliseconds: a delay of 0.002 s
    // is stored as 2000.
    Stimulator.WriteInteger(QStringLiteral("Delay"), Round(Delay * kUsPerSecond));
    Stimulator.WriteInteger(QStringLiteral("FlashProgram"), FlashProgram);
    Stimulator.WriteInteger(QStringLiteral("Flash2"), Flash2);
    Stimulator.WriteInteger(QStringLiteral("Flash3"), Flash3);
    // The member is written unchanged, as an index and not as a code looked up in the location
    // table.
    Stimulator.WriteInteger(QStringLiteral("PatternLocation"), PatternLocation);

    TXmlElement monitor = Stimulator.FindOrAddChild(QStringLiteral("Monitor"));
    monitor.WriteInteger(QStringLiteral("FlipBackFrames"), FlipBackFrames);
    monitor.WriteInteger(QStringLiteral("FlashFrames"), FlashFrames());
    monitor.WriteInteger(QStringLiteral("FlashOnTime"), FlashOnTime);
    monitor.WriteInteger(QStringLiteral("P300ZPerc"), ZPerc);
    monitor.WriteInteger(QStringLiteral("P300ZFact"), ZFact);
    monitor.WriteInteger(QStringLiteral("P300ZFrames"), ZFrames);
    monitor.WriteInteger(QStringLiteral("MDartSpeed"), MDartSpeed);
    // A negative CBMod counts as 0, its default. CBAperture has 100 as its default and is passed
    // on without a limit.
    monitor.WriteIntegerDef(QStringLiteral("CBMod"), std::max(CBMod, 0), 0);
    monitor.WriteIntegerDef(QStringLiteral("CBAperture"), CBAperture, 100);
    monitor.WriteInteger(QStringLiteral("StimDist"), Distance);
    monitor.WriteInteger(QStringLiteral("StimHeight"), HalfHeight);
    monitor.WriteInteger(QStringLiteral("PatternSecs"), PatternSecs);
    monitor.WriteBool(QStringLiteral("CBFixDimEnbl"), CBFixDimEnbl);
    monitor.WriteInteger(QStringLiteral("CBFixDim"), CBFixDim);

    // Stays null unless one of the two spot stimuli is active. The test for null further down
    // relies on this to add the shared grid entries to whichever element was chosen, and to skip
    // them for other stimuli.
    TXmlElement spot;
    if (code == StepCode::FocalSpot) {
        spot = Stimulator.FindOrAddChild(QStringLiteral("MonSpot"));
        spot.WriteInteger(QStringLiteral("Res"), SpotRes);
        spot.WriteInteger(QStringLiteral("Spot"), Spot);
        spot.WriteInteger(QStringLiteral("Dist"), SpotDist);
        spot.WriteBool(QStringLiteral("Enum"), SpotEnum);
        spot.WriteBool(QStringLiteral("SDist"), SpotSDist);
    } else if (code == StepCode::FreeSpot) {
        spot = Stimulator.FindOrAddChild(QStringLiteral("MonFreeSpot"));
        spot.WriteInteger(QStringLiteral("X"), Thousandths(FreeSpotX));
        spot.WriteInteger(QStringLiteral("Y"), Thousandths(FreeSpotY));
        spot.WriteInteger(QStringLiteral("Rad"), Thousandths(FreeSpotRad));
    }
    if (!spot.IsNull()) {
        // The grid over an imaging picture: left and top offsets, scale.
        spot.WriteInteger(QStringLiteral("PScaleDX"), PattScaleL);
        spot.WriteInteger(QStringLiteral("PScaleDY"), PattScaleT);
        spot.WriteInteger(QStringLiteral("PScaleSC"), PattScaleS);
        spot.WriteInteger(QStringLiteral("CRTZoom"), CRTZoom);
    }

    TXmlElement fixation = Stimulator.FindOrAddChild(QStringLiteral("Fixation"));
    // Stored as the plain number of the type, not as a character.
    fixation.WriteInteger(QStringLiteral("Type"), FixType);
    fixation.WriteInteger(QStringLiteral("Size"), FixSize);
    fixation.WriteBool(QStringLiteral("Blink"), FixBlink);
    fixation.WriteBool(QStringLiteral("Bold"), FixBold);
    fixation.WriteInteger(QStringLiteral("Comb"), FixComb);
    fixation.WriteInteger(QStringLiteral("PosX"), Thousandths(FixPosX));
    fixation.WriteInteger(QStringLiteral("PosY"), Thousandths(FixPosY));
    // The colour of the fixation mark is kept with the mark and not in the "Colors" element below.
    fixation.WriteInteger(QStringLiteral("Color"), FXColor);

    // The code can match just one of these, so at most one of the three elements is written. The
    // acoustic program is stored as a plain integer here, without hexadecimal text.
    if (code == StepCode::SequenceStim) {
        TXmlElement sequence = Stimulator.FindOrAddChild(QStringLiteral("SeqStim"));
        sequence.WriteInteger(QStringLiteral("Seq_Mask"), Seq_Mask);
        sequence.WriteInteger(QStringLiteral("Seq_GrayFrames"), Seq_GrayFrames);
        sequence.WriteInteger(QStringLiteral("Seq_PattFrames"), Seq_PattFrames);
    } else if (code == StepCode::ExternalOutput) {
        TXmlElement external = Stimulator.FindOrAddChild(QStringLiteral("Extern"));
        external.WriteInteger(QStringLiteral("Src"), ExtSrc);
        external.WriteInteger(QStringLiteral("Out"), ExtOut);
    } else if (code == StepCode::Acoustic) {
        TXmlElement acoustic = Stimulator.FindOrAddChild(QStringLiteral("AEP"));
        acoustic.WriteInteger(QStringLiteral("Program"), AEPSettings.Program);
        acoustic.WriteInteger(QStringLiteral("CorrLen"), AEPSettings.CorrLen);
    }

    // Both objects write into the stimulator element on each call, whatever the code, and must
    // exist by then.
    m_sep5->WriteToXml(Stimulator);
    m_sep100->WriteToXml(Stimulator);
    Stimulator.WriteBool(QStringLiteral("CurrentTakeover"), CurrentTakeover);
    WriteNidluxSettingsXml(Stimulator, NidluxSettings);

    if (code == StepCode::HandPattern) {
        TXmlElement hand = Stimulator.FindOrAddChild(QStringLiteral("PatternHH"));
        hand.WriteInteger(QStringLiteral("Int"), HPFInt);
        hand.WriteInteger(QStringLiteral("PatH"), PatH);
    }

    TXmlElement ganzfeld = Stimulator.FindOrAddChild(QStringLiteral("GF"));
    ganzfeld.WriteBool(QStringLiteral("GF_CameraIR"), GF_CameraIR);
    // The count goes in beside the names, which are numbered from 0: with a count of 2 the names
    // are "BackLightName_0" and "BackLightName_1".
    ganzfeld.WriteInteger(QStringLiteral("BackLightCnt"), BackLightNames.size());
    ganzfeld.WriteInteger(QStringLiteral("BackLight"), BackLight);
    for (int n = 0; n < BackLightNames.size(); ++n)
        ganzfeld.WriteText(Key("BackLightName_", n), BackLightNames.at(n));

    // Given the stimulator element and not the "GF" one, so the "G380" element becomes a sibling
    // of "GF".
    WriteGanzfeldXml(Stimulator);

    TXmlElement colors = Stimulator.FindOrAddChild(QStringLiteral("Colors"));
    // Contrast is written as the step holds it at this moment; no adjustment for the kind of
    // stimulus is made here.
    colors.WriteInteger(QStringLiteral("Contrast"), Contrast);
    colors.WriteInteger(QStringLiteral("OnColor"), OnColor);
    colors.WriteInteger(QStringLiteral("OffColor"), OffColor);
    colors.WriteInteger(QStringLiteral("BKColor"), BKColor);

    WritePointsXml(Stimulator);
}

// All modes share the single "G380" element, so each entry carries the prefix of its mode, such as
// "FL_" or "MF_", to keep names apart. Only the entries of the active mode are written, and an
// unlisted mode leaves just "Mode".
void TTestSet::WriteGanzfeldXml(TXmlElement Stimulator) const
{
    TXmlElement g380 = Stimulator.FindOrAddChild(QStringLiteral("G380"));
    g380.WriteInteger(QStringLiteral("Mode"), G380Mode);
    switch (G380Mode) {
    case G380StepMode::Flicker:
        g380.WriteInteger(QStringLiteral("FL_Freq"), FlickerFreq);
        g380.WriteBool(QStringLiteral("FL_BG"), FlickerBG);
        // The arrays are fixed by their own size, not by a stored count, so each slot is written,
        // unused ones included.
        for (int n = 1; n <= int(FlickerT.size()); ++n) {
            g380.WriteInteger(Key("FL_T", n), FlickerT[size_t(n - 1)]);
            g380.WriteText(Key("FL_C", n), FlickerC[size_t(n - 1)]);
        }
        break;
    case G380StepMode::FullColour:
        g380.WriteInteger(QStringLiteral("FC_Flash"), FullColFlash);
        g380.WriteInteger(QStringLiteral("FC_Pulse"), FullColPulse);
        for (int n = 1; n <= int(FullColBG.size()); ++n) {
            g380.WriteInteger(Key("FC_BG", n), FullColBG[size_t(n - 1)]);
            g380.WriteInteger(Key("FC_FL", n), FullColFL[size_t(n - 1)]);
            g380.WriteInteger(Key("FC_BG2", n), FullColBG2[size_t(n - 1)]);
            g380.WriteInteger(Key("FC_FL2", n), FullColFL2[size_t(n - 1)]);
        }
        break;
    case G380StepMode::MultiFlash: {
        int count = 0;
        // Packs the used slots. If only slots 1 and 3 are in use they become numbers 1 and 2,
        // "MF_Dist3" is set to 0 as the end mark and "MF_Count" to 2. With no slot in use, only
        // "MF_Dist1" as 0 and a count of 0 are written.
        for (size_t slot = 0; slot < MultiFlashUsed.size(); ++slot) {
            if (!MultiFlashUsed[slot]) continue;
            ++count;
            g380.WriteInteger(Key("MF_Prog", count), MultiFlashProg[slot]);
            g380.WriteInteger(Key("MF_Dist", count), MultiFlashDist[slot]);
        }
        g380.WriteInteger(Key("MF_Dist", count + 1), 0);
        g380.WriteInteger(QStringLiteral("MF_Count"), count);
        break;
    }
    case G380StepMode::LILS:
        g380.WriteInteger(QStringLiteral("LILS_Color"), LILSColor);
        g380.WriteInteger(QStringLiteral("LILS_Duration"), LILSDuration);
        g380.WriteInteger(QStringLiteral("LILS_Luminance"), LILSLuminance);
        g380.WriteBool(QStringLiteral("LILS_Fix"), LILSFix);
        break;
    case G380StepMode::MultiStep:
        g380.WriteInteger(QStringLiteral("MS_Steps"), MStepCount);
        // Bounded by the array as well as by the count, so a count above the array size cannot
        // read past its end; "MS_Steps" still shows the count as set.
        for (int n = 1; n <= std::min(MStepCount, int(MStep.size())); ++n) {
            const TMultiStep &step = MStep[size_t(n - 1)];
            g380.WriteText(Key("MS_Color_", n), step.Colour);
            g380.WriteInteger(Key("MS_Lum_", n), step.Luminance);
            g380.WriteBool(Key("MS_Log_", n), step.Log);
            g380.WriteInteger(Key("MS_Dur_", n), step.Duration);
        }
        break;
    default: break;
    }
}

// The nodes "P1", "P2" and so on, and likewise "V1", "V2", sit directly under the stimulator
// element, beside "Points" and "Values" and not inside them. "Points" itself holds just the major
// point.
void TTestSet::WritePointsXml(TXmlElement Stimulator) const
{
    Stimulator.FindOrAddChild(QStringLiteral("Points")).WriteInteger(QStringLiteral("MajorPoint"), MajorPoint());
    for (int n = 1; n <= NumPoints(); ++n) {
        const TTestPoint &point = Point[size_t(n - 1)];
        TXmlElement node = Stimulator.FindOrAddChild(Key("P", n));
        node.WriteBool(QStringLiteral("Active"), point.Active);
        node.WriteText(QStringLiteral("ID"), point.ID);
        node.WriteSingle(QStringLiteral("TMin"), point.TMin);
        node.WriteSingle(QStringLiteral("TMax"), point.TMax);
        node.WriteInteger(QStringLiteral("VRef"), point.VRef);
        node.WriteInteger(QStringLiteral("Op"), point.Op);
        node.WriteBool(QStringLiteral("ShowInTable"), point.ShowInTable);
        // Written even when 0, so the entry is present for each point.
        node.WriteInteger(QStringLiteral("Sym"), point.Sym);
        WriteNormalLinkXml(node, point.Normal);
    }
    // Makes sure the element exists, even with no values at all; nothing is put into it here.
    Stimulator.FindOrAddChild(QStringLiteral("Values"));
    for (int n = 1; n <= NumValues(); ++n) {
        const TTestValue &value = Value[size_t(n - 1)];
        TXmlElement node = Stimulator.FindOrAddChild(Key("V", n));
        node.WriteBool(QStringLiteral("Active"), value.Active);
        node.WriteText(QStringLiteral("ID"), value.ID);
        node.WriteText(QStringLiteral("P1Ref"), value.P1Ref);
        node.WriteText(QStringLiteral("P2Ref"), value.P2Ref);
        node.WriteText(QStringLiteral("Formula"), value.Formula);
        node.WriteInteger(QStringLiteral("VOp"), value.VOp);
        // An empty unit is replaced by "-", so a reader must take "-" as no unit.
        node.WriteText(QStringLiteral("Unit"), value.Unit.isEmpty() ? QStringLiteral("-") : value.Unit);
        WriteNormalLinkXml(node, value.Normal);
    }
}
