#pragma once

#include "common/geometry/dart_segments.h"
#include "platform/delphi/tcolor.h"

#include <QObject>
#include <Qt>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>

enum TDartViewMode { dvmPlots, dvmValues, dvmBlank };
enum TDartShowFlag {
    dsfColored,
    dsfTransparent,
    dsfVColors,
    dsfNumbers,
    dsfOutlines,
    dsfAngle,
    dsfThreshold,
    dsfTags,
    dsfPlotVal,
    dsfPlotNum
};

class TDartShowFlags
{
public:
    constexpr TDartShowFlags() = default;
    constexpr TDartShowFlags(std::initializer_list<TDartShowFlag> Flags)
    {
        for (TDartShowFlag F : Flags)
            m_bits = uint16_t(m_bits | (1u << F));
    }
    constexpr bool Contains(TDartShowFlag F) const { return (m_bits >> F) & 1u; }
    constexpr TDartShowFlags With(TDartShowFlag F) const { return FromBits(uint16_t(m_bits | (1u << F))); }
    constexpr TDartShowFlags Without(TDartShowFlag F) const { return FromBits(uint16_t(m_bits & ~(1u << F))); }
    friend constexpr bool operator==(TDartShowFlags A, TDartShowFlags B) { return A.m_bits == B.m_bits; }

private:
    static constexpr TDartShowFlags FromBits(uint16_t Bits)
    {
        TDartShowFlags F;
        F.m_bits = Bits;
        return F;
    }
    uint16_t m_bits = 0;
};

// Segment numbers 1..63 in 64 bits; no other number is ever a member.
class TDartSegSet
{
public:
    constexpr TDartSegSet() = default;
    TDartSegSet(std::initializer_list<int> Segs)
    {
        for (int S : Segs)
            Include(S);
    }
    // Includes First..Last.
    static TDartSegSet Range(int First, int Last)
    {
        TDartSegSet R;
        for (int S = First; S <= Last; ++S)
            R.Include(S);
        return R;
    }
    void Include(int Seg)
    {
        if (Valid(Seg)) m_bits |= uint64_t(1) << Seg;
    }
    void Exclude(int Seg)
    {
        if (Valid(Seg)) m_bits &= ~(uint64_t(1) << Seg);
    }
    bool Contains(int Seg) const { return Valid(Seg) && ((m_bits >> Seg) & 1u); }
    bool IsEmpty() const { return m_bits == 0; }
    int Count() const { return __builtin_popcountll(m_bits); }
    uint64_t Bits() const { return m_bits; }
    TDartSegSet &operator|=(const TDartSegSet &Other)
    {
        m_bits |= Other.m_bits;
        return *this;
    }
    friend bool operator==(const TDartSegSet &A, const TDartSegSet &B) { return A.m_bits == B.m_bits; }

private:
    static bool Valid(int Seg) { return Seg >= 1 && Seg <= 63; }
    uint64_t m_bits = 0;
};

// One segment as callers write it and the drawing leaves it: the label point of the last
// drawing, the fixed colour, the value, the caller's curve of PlotCount samples (only read)
// and three curve marks as sample numbers (0 = none; index 0 is unused).
struct TDartSegment
{
    int X = 0;
    int Y = 0;
    TColor Color = clWhite;
    float Value = 0;
    const float *Plot = nullptr;
    std::array<int, 4> Tags{};
};

// A segment clicked, or newly entered while a button is held.
using TDartEvent = std::function<void(QObject *Sender, Qt::MouseButton Button, int Seg, int X, int Y)>;
