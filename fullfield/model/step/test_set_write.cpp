// The writer of a step file.

#include "fullfield/model/step/test_set.h"

#include "common/convert/si_text.h"
#include "common/dialogs/message_routines.h"
#include "common/files/path_names.h"
#include "common/ini/ext_inifile.h"
#include "common/stimdevs/stim_programs.h"
#include "common/translate/translate.h"
#include "common/version/version_info.h"
#include "devices/amplifier/ampl_channels.h"
#include "devices/stimulus/stim_sep.h"
#include "fullfield/model/step/step_codes.h"
#include "platform/delphi/datetime.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"
#include "platform/delphi/format_settings.h"

namespace {

// Turns a test step held in memory into an ini image and, on request, puts that image on disk.
// SaveToFile has WriteToIni build the image and then flushes it, so the image can also be had
// without touching the file. WriteToIni clears the image and runs WriteSections under a fixed
// decimal point; WriteSections writes the common keys itself and hands the stimulus, Ganzfeld and
// result parts to three helpers. Times are held in seconds and scaled on the way out. An exception
// on the way ends in a message and a failed result, not in a throw to the caller.
constexpr double kMsPerSecond = 1000;
constexpr double kUsPerSecond = 1e6;
constexpr double kThousandths = 1000;

const QString kCommon = QStringLiteral("Common");
const QString kStimulus = QStringLiteral("Stimulus");

// Builds a numbered key such as "ChanN_3" from "ChanN_" and 3. The number is not padded, so "T1"
// and "T10" differ in length and sort differently as text than as numbers.
QString Key(const char *Name, int N)
{
    return QLatin1String(Name) + QString::number(N);
}

int Ms(double Seconds)
{
    return int(Round(Seconds * kMsPerSecond));
}

// Writes the link from a point or value to its normal data into the section of that point or
// value. With Common set, the single name covers the curves and the per-channel names are left
// out, even if some are filled in. Otherwise only non-empty names are written and the numbers keep
// their gaps: a lone third name becomes "ChanN_3" with no "ChanN_1" before it.
void WriteNormalLink(TExtMemInifile &Ini, const QString &Section, const TExNormal &Link)
{
    Ini.WriteBool(Section, QStringLiteral("Common"), Link.Common);
    Ini.WriteString(Section, QStringLiteral("Normal"), Link.Normal);
    if (Link.Common) return;
    for (int n = 1; n <= TExNormal::MaxCurves; ++n)
        if (const QString &name = Link.ChanN[size_t(n - 1)]; !name.isEmpty())
            Ini.WriteString(Section, Key("ChanN_", n), name);
}

// Below 1 with two significant digits and an exponent of two digits at least ("1E-09");
// otherwise as the other short value texts.
QString ArtLevelText(double Level)
{
    // The split is at exactly 1: a level of 1 goes through FloatToText2, while 0.25 takes the
    // general format and keeps its two significant digits.
    return Level >= 1 ? FloatToText2(Level) : FloatToStrF(Level, TFloatFormat::ffGeneral, 2, 2);
}

// Shared by both failure paths, building the image and flushing it, so the operator sees the same
// text for either.
void ShowSaveError(const QString &Path)
{
    ShowMessageText(TranslateText(QStringLiteral("Error when saving exam protocol file: ")) + Path);
}

} // namespace

// Returns true only after the file has been flushed. A null image means WriteToIni has already
// shown the error, so the early return adds no second message. The path is normalized once and the
// same form is used for the file and for the message.
bool TTestSet::SaveToFile(const QString &Path)
{
    const QString path = NormalizeSlashes(Path);
    const std::unique_ptr<TExtMemInifile> ini = WriteToIni(path);
    if (!ini) return false;
    try {
        // The ini layer replaces the file as a whole: a failed write leaves the old one.
        ini->UpdateFile();
    } catch (const Exception &) {
        ShowSaveError(path);
        return false;
    }
    return true;
}

// Returns the filled image without flushing it; the caller owns it and decides whether to call
// UpdateFile. Null means that building failed and that the operator has been told.
std::unique_ptr<TExtMemInifile> TTestSet::WriteToIni(const QString &Path)
{
    auto ini = std::make_unique<TExtMemInifile>(Path);
    // Many keys are written only under a condition, and a reader can tell such a case only by the
    // key being absent. Starting from an empty image keeps a key of an earlier save, such as
    // RecSplit, from surviving after its value went back to 0.
    ini->Clear();
    try {
        // Numbers of the file are written with "." whatever the operator's separator.
        const TDecimalSeparatorGuard point(QLatin1Char('.'));
        // The separator guard lives until the end of the try block, so it covers the number
        // formatting in here and in the helpers called from here, and it is released on an
        // exception too. A half-filled image is dropped by the handler below and never reaches the
        // caller.
        WriteSections(*ini);
    } catch (const Exception &) {
        ShowSaveError(Path);
        return nullptr;
    }
    return ini;
}

// Takes the step over from the caller and destroys it on return, whether or not it was saved.
// Saving needs all three: a step, the Write flag and a modification. The result is discarded on
// purpose, since SaveToFile reports its own failures and the step is gone afterwards either way.
void TTestSet::SaveAndFree(std::unique_ptr<TTestSet> Step, bool Write)
{
    if (Step && Write && Step->Modified()) (void)Step->SaveToFile(Step->FileName);
}

// Expects an empty image and the "." separator, both set up by WriteToIni. The version and the
// current time are stamped on each run, so two saves of an unchanged step still differ in
// "SvDate".
void TTestSet::WriteSections(TExtMemInifile &Ini)
{
    const QString program = QStringLiteral("_Program");
    Ini.WriteString(program, QStringLiteral("SvVersion"), GetFullVersion());
    Ini.WriteString(program, QStringLiteral("SvDate"), DateTimeToStr(Now()));

    Ini.WriteString(kCommon, QStringLiteral("ShortName"), ShortName);
    Ini.WriteString(kCommon, QStringLiteral("DescModifier"), DescModifier);
    Ini.WriteBool(kCommon, QStringLiteral("AllowImpedanceTest"), AllowImpedanceTest);
    // The follow-up flag has a meaning only with the impedance test allowed; otherwise 0 is stored
    // whatever the member holds, and the member itself stays as it is.
    Ini.WriteInteger(kCommon, QStringLiteral("RunAfterImp"), AllowImpedanceTest ? RunAfterImp : 0);
    // RecSplit and RecBoth are written only when positive, so 0 and negative values both show up
    // as a missing key.
    if (RecSplit > 0) Ini.WriteInteger(kCommon, QStringLiteral("RecSplit"), RecSplit);
    if (RecBoth > 0) Ini.WriteInteger(kCommon, QStringLiteral("RecBoth"), RecBoth);
    Ini.WriteBool(kCommon, QStringLiteral("RecVert"), RecVert);
    Ini.WriteBool(kCommon, QStringLiteral("ArtAbs"), ArtAbs);
    Ini.WriteString(kCommon, QStringLiteral("ArtLvl"), ArtLevelText(ArtLvl));
    Ini.WriteInteger(kCommon, QStringLiteral("ArtMaxT"), ArtMaxT);
    Ini.WriteInteger(kCommon, QStringLiteral("ArtMinT"), ArtMinT);
    Ini.WriteInteger(kCommon, QStringLiteral("PlotTime"), Ms(PlotTime()));
    // Unlike PlotTime and PreTrigger, this time keeps its fraction of a millisecond: 0.0125 s is
    // written as 12.5 and not as a whole number.
    Ini.WriteFloatExp(kCommon, QStringLiteral("ClearTime"), float(ClearTime() * kMsPerSecond));
    Ini.WriteInteger(kCommon, QStringLiteral("PreTrigger"), Ms(GetPreTrigger()));
    Ini.WriteFloat(kCommon, QStringLiteral("StimRate"), StimRate());
    Ini.WriteInteger(kCommon, QStringLiteral("Averages"), Averages);
    Ini.WriteInteger(kCommon, QStringLiteral("AutoSmooths"), AutoSmooths);
    Ini.WriteString(kCommon, QStringLiteral("AutoDSP"), AutoDSP);
    Ini.WriteBool(kCommon, QStringLiteral("AllowBioWin"), AllowBioWin);
    Ini.WriteInteger(kCommon, QStringLiteral("AutoBioMode"), AutoBioMode);
    // The minutes belong to bio mode 3 alone; in the other modes the key is absent.
    if (AutoBioMode == 3) Ini.WriteInteger(kCommon, QStringLiteral("AlarmMinutes"), AlarmMinutes);
    Ini.WriteInteger(kCommon, QStringLiteral("BlindsBefore"), BlindsBefore);
    Ini.WriteInteger(kCommon, QStringLiteral("AudioChan"), AudioChan);
    if (IRCam > 0) Ini.WriteInteger(kCommon, QStringLiteral("IRCam"), IRCam);
    Ini.WriteBool(kCommon, QStringLiteral("AutoRange"), AutoRange);
    Ini.WriteBool(kCommon, QStringLiteral("Redlight"), Redlight);
    Ini.WriteBool(kCommon, QStringLiteral("BaselineFlt"), BaselineFlt);
    Ini.WriteString(kCommon, QStringLiteral("ElecImg"), ElecImg);
    Ini.WriteInteger(kCommon, QStringLiteral("MajorPoint"), MajorPoint());

    WriteAmplChannels(Ini, QStringLiteral("Amplifier"), AmplChannel);
    // Channels count from 1 in the keys and from 0 in the arrays. Comments are written only where
    // there is text, whereas both impedance sections get an entry for each channel, an empty one
    // included, cut to its first ten characters.
    for (int n = 1; n <= MaxChannels; ++n) {
        if (const QString &comment = ChanComment[size_t(n - 1)]; !comment.isEmpty())
            Ini.WriteString(QStringLiteral("Results"), Key("ChanComment", n), comment);
        Ini.WriteString(QStringLiteral("Impedance"), QString::number(n), Impedance[size_t(n - 1)].left(10));
        Ini.WriteString(QStringLiteral("RefImp"), QString::number(n), RefImp[size_t(n - 1)].left(10));
    }

    const QString avg = QStringLiteral("AVG");
    Ini.WriteString(avg, QStringLiteral("Mode"), AvgModeName(AvgMode));
    // The correlation window and its threshold are stored for the alternating mode only. The
    // window limits are held in seconds and written in milliseconds, so 0.05 becomes 50.
    if (AvgMode == StepAvgMode::Alternate) {
        Ini.WriteInteger(avg, QStringLiteral("CorrWinFr"), Ms(CorrWinFr));
        Ini.WriteInteger(avg, QStringLiteral("CorrWinTo"), Ms(CorrWinTo));
        Ini.WriteInteger(avg, QStringLiteral("CorrThreshold"), CorrThreshold);
    }
    Ini.WriteInteger(avg, QStringLiteral("Shadow"), Shadow);
    Ini.WriteInteger(avg, QStringLiteral("PSlots"), PSlots());

    const QString automation = QStringLiteral("Auto");
    Ini.WriteBool(automation, QStringLiteral("ClearBeforeStart"), ClearBeforeStart);
    Ini.WriteBool(automation, QStringLiteral("NextStepOnStop"), NextStepOnStop);
    Ini.WriteBool(automation, QStringLiteral("SingleShots"), SingleShots);
    Ini.WriteInteger(automation, QStringLiteral("Pause"), Pause);
    Ini.WriteInteger(automation, QStringLiteral("Reps"), Reps);

    WriteStimulusSections(Ini);
    WriteGanzfeldSections(Ini);
    WritePointsAndValues(Ini);
    Ini.WriteInteger(QStringLiteral("FFT"), QStringLiteral("FreqHigh"), int(Round(FFTFreqHigh)));
}

// Not const, because writing a stimulus that is not grey also sets Contrast to -1 in the step
// itself. The stimulus code is fetched once and decides which of the optional sections appear; the
// remaining keys are written for any stimulus.
void TTestSet::WriteStimulusSections(TExtMemInifile &Ini)
{
    const int code = StimCode();
    Ini.WriteInteger(kStimulus, QStringLiteral("Type"), code);
    // Microseconds here, not the milliseconds of the other times: 0.0005 s becomes 500. As a
    // 32-bit count this reaches to about 2147 s.
    Ini.WriteInteger(kStimulus, QStringLiteral("Delay"), int(Round(Delay * kUsPerSecond)));
    if (code == StepCode::SequenceStim) {
        Ini.WriteInteger(kStimulus, QStringLiteral("Seq_Mask"), Seq_Mask);
        Ini.WriteInteger(kStimulus, QStringLiteral("Seq_GrayFrames"), Seq_GrayFrames);
        Ini.WriteInteger(kStimulus, QStringLiteral("Seq_PattFrames"), Seq_PattFrames);
    }
    Ini.WriteInteger(kStimulus, QStringLiteral("Distance"), Distance);
    Ini.WriteInteger(kStimulus, QStringLiteral("HalfHeight"), HalfHeight);
    Ini.WriteInteger(kStimulus, QStringLiteral("PatternSecs"), PatternSecs);
    Ini.WriteBool(kStimulus, QStringLiteral("CBFixDimEnbl"), CBFixDimEnbl);
    Ini.WriteInteger(kStimulus, QStringLiteral("CBFixDim"), CBFixDim);
    // Keys at their neutral value are left out: CBMod when it is not positive, CBAperture when it
    // is exactly 100.
    if (CBMod > 0) Ini.WriteInteger(kStimulus, QStringLiteral("CBMod"), CBMod);
    if (CBAperture != 100) Ini.WriteInteger(kStimulus, QStringLiteral("CBAperture"), CBAperture);
    // For the LED stimulus the member is stored as it is. For the others it is an index into
    // PatternLocationTable and the file gets the table's code instead, so the table can be
    // reordered without changing the meaning of old files as long as the codes stay. An index
    // outside the table is stored as 0.
    int location = PatternLocation;
    if (code != StepCode::Led)
        location = PatternLocation >= 0 && PatternLocation < int(PatternLocationTable.size())
                       ? PatternLocationTable[size_t(PatternLocation)].Code
                       : 0;
    Ini.WriteInteger(kStimulus, QStringLiteral("PatternLocation"), location);
    Ini.WriteInteger(kStimulus, QStringLiteral("FlashProgram"), FlashProgram);
    Ini.WriteBool(kStimulus, QStringLiteral("GF_CameraIR"), GF_CameraIR);
    Ini.WriteInteger(kStimulus, QStringLiteral("BackLight"), BackLight);
    // These names are numbered from 0, unlike the other numbered keys here, and no count goes with
    // them: two names give "BackLightName_0" and "BackLightName_1".
    for (int n = 0; n < BackLightNames.size(); ++n)
        Ini.WriteString(kStimulus, Key("BackLightName_", n), BackLightNames.at(n));
    Ini.WriteInteger(kStimulus, QStringLiteral("FlashOnTime"), FlashOnTime);

    if (code == StepCode::ExternalOutput) {
        Ini.WriteInteger(QStringLiteral("EXT"), QStringLiteral("Src"), ExtSrc);
        Ini.WriteInteger(QStringLiteral("EXT"), QStringLiteral("Out"), ExtOut);
    }
    Ini.WriteInteger(QStringLiteral("FSeq"), QStringLiteral("Flash2"), Flash2);
    Ini.WriteInteger(QStringLiteral("FSeq"), QStringLiteral("Flash3"), Flash3);
    if (code == StepCode::Acoustic) {
        // Stored as text in the Delphi notation for hexadecimal, a "$" and eight digits: program
        // 31 becomes "$0000001F".
        Ini.WriteString(QStringLiteral("AEP_A"), QStringLiteral("Program"),
                        QLatin1Char('$') + IntToHex(AEPSettings.Program, 8));
        Ini.WriteInteger(QStringLiteral("AEP_A"), QStringLiteral("CorrLen"), AEPSettings.CorrLen);
    }
    // Both stimulator objects write their own section whatever the stimulus code is, so they must
    // exist before a step is written.
    m_sep5->WriteToIni(Ini, QStringLiteral("SEP5"));
    m_sep100->WriteToIni(Ini, QStringLiteral("SEP100"));
    Ini.WriteBool(QStringLiteral("SEP"), QStringLiteral("CurrentTakeover"), CurrentTakeover);
    WriteNidluxSettings(Ini, NidluxSettings);
    Ini.WriteInteger(QStringLiteral("OnOffResponse"), QStringLiteral("FlipBackFrames"), FlipBackFrames);
    Ini.WriteInteger(QStringLiteral("CRTFlash"), QStringLiteral("FlashFrames"), FlashFrames());
    if (ZPerc > 0) {
        Ini.WriteInteger(QStringLiteral("P300"), QStringLiteral("ZPerc"), ZPerc);
        Ini.WriteInteger(QStringLiteral("P300"), QStringLiteral("ZFact"), ZFact);
        Ini.WriteInteger(QStringLiteral("P300"), QStringLiteral("ZFrames"), ZFrames);
    }
    Ini.WriteInteger(QStringLiteral("MDart"), QStringLiteral("Speed"), MDartSpeed);

    const QString fixation = QStringLiteral("Fixation");
    // The file holds a character, not the number, so FixType serves as an index into
    // FixationTypeChars. A type at or above the count falls back to the first character.
    const int type = FixType < FixationTypeCount ? FixType : 0;
    Ini.WriteString(fixation, QStringLiteral("Type"), QString(QLatin1Char(FixationTypeChars[type])));
    Ini.WriteInteger(fixation, QStringLiteral("Size"), FixSize);
    Ini.WriteBool(fixation, QStringLiteral("Bold"), FixBold);
    Ini.WriteBool(fixation, QStringLiteral("Blink"), FixBlink);
    Ini.WriteInteger(fixation, QStringLiteral("Comb"), FixComb);
    // Positions are kept as whole thousandths, which needs no decimal separator: 1.25 becomes 1250
    // and -0.5 becomes -500.
    Ini.WriteInteger(fixation, QStringLiteral("PosX"), int(Round(FixPosX * kThousandths)));
    Ini.WriteInteger(fixation, QStringLiteral("PosY"), int(Round(FixPosY * kThousandths)));

    // A contrast names grey levels only.
    if (!IsGreyStimulus()) Contrast = -1;
    const QString colors = QStringLiteral("Colors");
    Ini.WriteInteger(colors, QStringLiteral("FXColor"), int(FXColor));
    Ini.WriteString(colors, QStringLiteral("Intensity"), Intensity);
    Ini.WriteInteger(colors, QStringLiteral("Contrast"), Contrast);
    Ini.WriteInteger(colors, QStringLiteral("BKColor"), int(BKColor));
    Ini.WriteInteger(colors, QStringLiteral("OnColor"), int(OnColor));
    Ini.WriteInteger(colors, QStringLiteral("OffColor"), int(OffColor));
    Ini.WriteString(QStringLiteral("G370N"), QStringLiteral("File"), QString());

    if (code == StepCode::HandPattern) {
        Ini.WriteInteger(QStringLiteral("HPF"), QStringLiteral("Int"), HPFInt);
        Ini.WriteInteger(QStringLiteral("HPF"), QStringLiteral("PatH"), PatH);
    }
    if (code == StepCode::FocalSpot) {
        const QString fs = QStringLiteral("Stim_FS");
        Ini.WriteInteger(fs, QStringLiteral("Res"), SpotRes);
        Ini.WriteInteger(fs, QStringLiteral("Spot"), Spot);
        Ini.WriteInteger(fs, QStringLiteral("Dist"), SpotDist);
        Ini.WriteBool(fs, QStringLiteral("Enum"), SpotEnum);
        Ini.WriteBool(fs, QStringLiteral("SDist"), SpotSDist);
    }
    if (code == StepCode::FreeSpot) {
        const QString fs = QStringLiteral("Stim_FreeFS");
        Ini.WriteInteger(fs, QStringLiteral("X"), int(Round(FreeSpotX * kThousandths)));
        Ini.WriteInteger(fs, QStringLiteral("Y"), int(Round(FreeSpotY * kThousandths)));
        Ini.WriteInteger(fs, QStringLiteral("Rad"), int(Round(FreeSpotRad * kThousandths)));
    }
    // The picture scale is common to both spot stimuli, so it has a section of its own beside the
    // one that each of them writes above.
    if (code == StepCode::FocalSpot || code == StepCode::FreeSpot) {
        const QString scale = QStringLiteral("PattScale");
        Ini.WriteInteger(scale, QStringLiteral("L"), PattScaleL);
        Ini.WriteInteger(scale, QStringLiteral("T"), PattScaleT);
        Ini.WriteInteger(scale, QStringLiteral("S"), PattScaleS);
    }
}

// Only the section of the active mode is written. Settings that the step still holds for another
// mode are not stored and so do not come back from the file; a mode without a case leaves just the
// "Mode" key.
void TTestSet::WriteGanzfeldSections(TExtMemInifile &Ini) const
{
    Ini.WriteInteger(QStringLiteral("G380"), QStringLiteral("Mode"), G380Mode);
    switch (G380Mode) {
    case G380StepMode::Flicker: {
        const QString flicker = QStringLiteral("Flimmer");
        Ini.WriteInteger(flicker, QStringLiteral("Freq"), FlickerFreq);
        Ini.WriteBool(flicker, QStringLiteral("BG"), FlickerBG);
        for (int n = 1; n <= int(FlickerT.size()); ++n) {
            Ini.WriteInteger(flicker, Key("T", n), FlickerT[size_t(n - 1)]);
            Ini.WriteString(flicker, Key("C", n), FlickerC[size_t(n - 1)]);
        }
        break;
    }
    case G380StepMode::FullColour: {
        const QString fullColour = QStringLiteral("G380FullCol");
        Ini.WriteInteger(fullColour, QStringLiteral("Flash"), FullColFlash);
        Ini.WriteInteger(fullColour, QStringLiteral("Pulse"), FullColPulse);
        for (int n = 1; n <= int(FullColBG.size()); ++n) {
            Ini.WriteInteger(fullColour, Key("BG", n), FullColBG[size_t(n - 1)]);
            Ini.WriteInteger(fullColour, Key("FL", n), FullColFL[size_t(n - 1)]);
            Ini.WriteInteger(fullColour, Key("BG2", n), FullColBG2[size_t(n - 1)]);
            Ini.WriteInteger(fullColour, Key("FL2", n), FullColFL2[size_t(n - 1)]);
        }
        break;
    }
    case G380StepMode::MultiFlash: {
        const QString multiFlash = QStringLiteral("G380MultiFlash");
        // The pairs are numbered anew from 1, so emptying the section first keeps the tail of a
        // longer list from staying behind a shorter one.
        Ini.EraseSection(multiFlash);
        int count = 0;
        // Used slots are packed without gaps. With slots 0 and 2 in use, slot 0 becomes "Prog1"
        // and "Dist1", slot 2 becomes "Prog2" and "Dist2", then "Dist3" is written as 0 to close
        // the list and "Count" as 2. The original slot numbers are not kept.
        for (size_t slot = 0; slot < MultiFlashUsed.size(); ++slot) {
            if (!MultiFlashUsed[slot]) continue;
            ++count;
            Ini.WriteInteger(multiFlash, Key("Prog", count), MultiFlashProg[slot]);
            Ini.WriteInteger(multiFlash, Key("Dist", count), MultiFlashDist[slot]);
        }
        Ini.WriteInteger(multiFlash, Key("Dist", count + 1), 0);
        Ini.WriteInteger(multiFlash, QStringLiteral("Count"), count);
        break;
    }
    case G380StepMode::LILS: {
        const QString lils = QStringLiteral("G380LILS");
        Ini.WriteInteger(lils, QStringLiteral("Color"), LILSColor);
        Ini.WriteInteger(lils, QStringLiteral("Duration"), LILSDuration);
        Ini.WriteInteger(lils, QStringLiteral("Luminance"), LILSLuminance);
        Ini.WriteBool(lils, QStringLiteral("Fix"), LILSFix);
        break;
    }
    case G380StepMode::MultiStep: {
        const QString multiStep = QStringLiteral("G380MStep");
        Ini.WriteInteger(multiStep, QStringLiteral("Steps"), MStepCount);
        // "Steps" carries the count as set, while the loop also stops at the size of the array, so
        // there may be fewer numbered entries than the count says.
        for (int n = 1; n <= std::min(MStepCount, int(MStep.size())); ++n) {
            const TMultiStep &step = MStep[size_t(n - 1)];
            Ini.WriteString(multiStep, Key("Color_", n), step.Colour);
            Ini.WriteInteger(multiStep, Key("Lum_", n), step.Luminance);
            Ini.WriteBool(multiStep, Key("Log_", n), step.Log);
            Ini.WriteInteger(multiStep, Key("Dur_", n), step.Duration);
        }
        break;
    }
    default: break;
    }
}

// Each point and each value gets a section of its own, numbered from 1, up to the current
// NumPoints and NumValues. TMin and TMax are written without scaling, unlike the times in the
// other sections.
void TTestSet::WritePointsAndValues(TExtMemInifile &Ini) const
{
    for (int n = 1; n <= NumPoints(); ++n) {
        const QString section = Key("Point", n);
        const TTestPoint &point = Point[size_t(n - 1)];
        Ini.WriteBool(section, QStringLiteral("Active"), point.Active);
        Ini.WriteString(section, QStringLiteral("ID"), point.ID);
        Ini.WriteFloatExp(section, QStringLiteral("TMin"), point.TMin);
        Ini.WriteFloatExp(section, QStringLiteral("TMax"), point.TMax);
        Ini.WriteInteger(section, QStringLiteral("VRef"), point.VRef);
        Ini.WriteInteger(section, QStringLiteral("Op"), point.Op);
        Ini.WriteBool(section, QStringLiteral("ShowInTable"), point.ShowInTable);
        if (point.Sym != 0) Ini.WriteInteger(section, QStringLiteral("Sym"), point.Sym);
        WriteNormalLink(Ini, section, point.Normal);
    }
    for (int n = 1; n <= NumValues(); ++n) {
        const QString section = Key("Value", n);
        const TTestValue &value = Value[size_t(n - 1)];
        Ini.WriteBool(section, QStringLiteral("Active"), value.Active);
        Ini.WriteString(section, QStringLiteral("ID"), value.ID);
        Ini.WriteString(section, QStringLiteral("P1Ref"), value.P1Ref);
        Ini.WriteString(section, QStringLiteral("P2Ref"), value.P2Ref);
        Ini.WriteString(section, QStringLiteral("Formula"), value.Formula);
        Ini.WriteInteger(section, QStringLiteral("VOp"), value.VOp);
        // An empty unit is stored as "-", so the key always has visible text.
        Ini.WriteString(section, QStringLiteral("Unit"), value.Unit.isEmpty() ? QStringLiteral("-") : value.Unit);
        WriteNormalLink(Ini, section, value.Normal);
    }
}
