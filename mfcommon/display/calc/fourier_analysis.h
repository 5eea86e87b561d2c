#pragma once

#include "mfcommon/display/calc/calc_types.h"
#include "mfcommon/display/calc/singleton.h"

#include <cstdint>

// The discrete Fourier transform of a curve by an in-place radix-2 transform with e^(+i)
// twiddles, the curve extended with zeros to a power of two (and, on request, further for a
// finer bin spacing). Keeps the coefficients of the last analysis. One instance per program.
class TFourierAnalysis : public TBaseSingleton
{
public:
    static QString StaticClassName() { return QStringLiteral("TFourierAnalysis"); }
    QString ClassName() const override { return StaticClassName(); }
    void InitInstance() override;
    void DoneInstance() override;

    // The transform of the curve ValuesReal + i ValuesImag. SampleDistance in s,
    // FrequencyDistance the largest bin spacing wanted in Hz (0: none). Coefficients
    // 0 .. N div Factor - 1 are divided by N div Factor.
    void Analyse(const TDblVector &ValuesReal, const TDblVector &ValuesImag, double SampleDistance,
                 double FrequencyDistance);
    // Count (at most 65535) up to a power of two, times Factor; at most 32768.
    int GetTransformSize(int Count, int &Factor, double SampleDistance, double FrequencyDistance) const;
    void SetSize(int Length);
    // Transforms samples 0..High into Real and Imag (length N, set before); nothing unless N is
    // a power of two of at least 2. Coefficients from High + 1 on are set to 0.
    void Transform(const TDblVector &ValuesReal, int HighReal, const TDblVector &ValuesImag, int HighImag,
                   double Angle);

    void GetReal(TDblVector &V) const { V = m_real; }
    void GetImag(TDblVector &V) const { V = m_imag; }
    void GetMagnitudes(TDblVector &V) const;
    void GetPhases(TDblVector &V) const;
    double GetFrequency(int Index, double SampleDistance) const { return FrequencyOf(Index, m_n, SampleDistance); }
    static double FrequencyOf(int Index, int Size, double SampleDistance);
    // The largest peak above StartIdx whose period spans fewer than N div 2 samples, searched
    // upwards past peaks of longer period; Info is the last search. Raises when the bins run out
    // and for a SampleDistance that is not above 0.
    double GetMainFrequency(int StartIdx, TExtremaInfo &Info, double SampleDistance) const;

    int N() const { return m_n; }

    // The unit's small routines; class members, since the common base has a PhaseAngle of its
    // own with other conventions.
    // True for 2, 4, ... 32768 (1 is none).
    static bool IsPowerOfTwo(int Value);
    // The position of the lowest set bit of a 16-bit value; 1 when none is set.
    static int Log2OfPower(uint16_t Value);
    // The lowest Bits bits of Index in reverse order.
    static int ReverseBits(int Index, int Bits);
    static double Magnitude(double Re, double Im);
    // The angle of (Re, Im) in 0..2 pi.
    static double PhaseAngle(double Re, double Im);

private:
    friend class TBaseSingleton;
    TFourierAnalysis() = default;
    ~TFourierAnalysis() override = default;

    int m_n = 0;
    TDblVector m_real;
    TDblVector m_imag;
};

TFourierAnalysis &FourierAnalysis();
