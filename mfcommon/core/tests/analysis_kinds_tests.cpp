/*
 * Pins the texts that belong to the numeric codes of analysis kinds, processing steps, stimulus
 * kinds and resolutions. Each code is an index, so the tables here fix the order as well as the
 * wording, and codes outside a range must give an empty string.
 */
#include "mfcommon/core/record/analysis_kinds.h"

#include "platform/testkit/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

TEST(AnalysisKinds, NamesAndUnitsOfEveryKind)
{
    struct TCase
    {
        int Kind;
        // Normalized is the unit when AnalysisKindUnit is passed true, Plain when it is passed
        // false; they differ only for amplitudes and the scalar product.
        const char *Name, *Short, *Normalized, *Plain;
    };
    // The order is not uniform: amplitudes begin with P1, peak times with N1. The DFT kinds come
    // in threes per harmonic, amplitude, phase in degrees and phase in ms, so the second
    // harmonic's phase in degrees is 7 + 3 + 1 = 11.
    const TCase cases[] = {
        {0, "Amplitude P1", "Amp.P1", "nV/deg²", "µV"},
        {1, "Amplitude N1", "Amp.N1", "nV/deg²", "µV"},
        {2, "Amplitude N2", "Amp.N2", "nV/deg²", "µV"},
        {3, "Peak Time N1", "PeT.N1", "ms", "ms"},
        {4, "Peak Time P1", "PeT.P1", "ms", "ms"},
        {5, "Peak Time N2", "PeT.N2", "ms", "ms"},
        {6, "Scalar Prod.", "Scalar", "nV/deg²", "µV"},
        {7, "DFT 1H Ampl", "DFT 1H", "nV/deg²", "µV"},
        {8, "DFT 1H Phase", "DFT 1H P", "°", "°"},
        {9, "DFT 1H Ph.", "DFT 1H PT", "ms", "ms"},
        {10, "DFT 2H Ampl", "DFT 2H", "nV/deg²", "µV"},
        {11, "DFT 2H Phase", "DFT 2H P", "°", "°"},
        {12, "DFT 2H Ph.", "DFT 2H PT", "ms", "ms"},
        {13, "DFT 3H Ampl", "DFT 3H", "nV/deg²", "µV"},
        {14, "DFT 3H Phase", "DFT 3H P", "°", "°"},
        {15, "DFT 3H Ph.", "DFT 3H PT", "ms", "ms"},
        {16, "Quot DFT 2H/1H", "Quot 2H/1H", "", ""},
        {17, "VEP-Maximum", "MaxVEP", "", ""},
        {18, "Non-Linearity", "NL", "%", "%"},
        {19, "off", "none", "", ""},
        {20, "", "", "", ""},
        {-1, "", "", "", ""},
    };
    for (const TCase &c : cases) {
        // The expected texts hold characters such as ², µ and °, so they are decoded as UTF-8; the
        // kind is printed on failure because the loop sets no trace.
        EXPECT_EQ(AnalysisKindName(c.Kind), QString::fromUtf8(c.Name)) << c.Kind;
        EXPECT_EQ(AnalysisKindShortName(c.Kind), QString::fromUtf8(c.Short)) << c.Kind;
        EXPECT_EQ(AnalysisKindUnit(c.Kind, true), QString::fromUtf8(c.Normalized)) << c.Kind;
        EXPECT_EQ(AnalysisKindUnit(c.Kind, false), QString::fromUtf8(c.Plain)) << c.Kind;
    }
}

TEST(AnalysisKinds, ProcessingStepsStimulusKindsAndResolutions)
{
    const char *names[] = {"Smooth", "Neighb. Avg", "Ring neighb. avg", "50Hz",     "100Hz",       "DSP",
                           "Invert", "Mark < 20%",  "Check Peaks",      "BaseWave", "BaseWave 1H", "VEP-Finder"};
    // Must come before the loop: with 50 Hz mains, steps 3 and 4 are named 50Hz and 100Hz.
    SetMainsProcessingNames(50);
    for (int s = 0; s < 12; ++s)
        EXPECT_EQ(ProcessingShortName(s), QString::fromUtf8(names[s])) << s;
    EXPECT_EQ(ProcessingDescription(0), QStringLiteral("Smooth curves of all segments."));
    EXPECT_EQ(ProcessingDescription(5), QStringLiteral("Digital Signal Prozessor"));
    EXPECT_EQ(ProcessingDescription(10), QStringLiteral("Create Basewave first Harmonie"));
    EXPECT_EQ(ProcessingDescription(11), QStringLiteral("Create VEP-Finder-Curve"));
    // The last step is 11, so 12 is the first code past the end.
    EXPECT_EQ(ProcessingDescription(12), QString());
    EXPECT_EQ(ProcessingShortName(-1), QString());

    const char *stimuli[] = {"Pattern reversal", "Pattern On", "Pattern Off", "Flash"};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(StimulusKindName(k), QString::fromUtf8(stimuli[k]));
    EXPECT_EQ(StimulusKindName(4), QString());
    // The code is a position in this list, not a number of segments: 2 stands for 19 segments.
    const char *resolutions[] = {"1 Seg", "7 Segs", "19 Segs", "37 Segs", "61 Segs", "103 Segs", "241 Segs"};
    for (int r = 0; r < 7; ++r)
        EXPECT_EQ(ResolutionName(r), QString::fromUtf8(resolutions[r]));
    EXPECT_EQ(ResolutionName(7), QString());
}

} // namespace
