#pragma once

#include <QObject>
#include <Qt>

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <initializer_list>

// The hexagon layouts of the field maps by segment count; the ordinal indexes CombLayouts.
enum TRes { Res1, Res7, Res19, Res37, Res61, Res103, Res241 };

// A segment number 1..241.
using TComb = uint8_t;

// A set of segment numbers 0..247. Dark segments are stored as its 31 bytes: bit n in byte
// n div 8 at bit n mod 8.
class TCombSet
{
public:
    static constexpr int Size = 248;
    static constexpr int ByteCount = Size / 8;

    TCombSet() = default;
    TCombSet(std::initializer_list<int> Combs);

    // Numbers outside 0..247 are ignored.
    void Include(int Comb);
    void Exclude(int Comb);
    bool Contains(int Comb) const { return Comb >= 0 && Comb < Size && m_bits.test(size_t(Comb)); }
    bool IsEmpty() const { return m_bits.none(); }
    int Count() const { return int(m_bits.count()); }

    std::array<uint8_t, ByteCount> ToBytes() const;
    static TCombSet FromBytes(const std::array<uint8_t, ByteCount> &Bytes);

    friend bool operator==(const TCombSet &A, const TCombSet &B) { return A.m_bits == B.m_bits; }
    TCombSet &operator|=(const TCombSet &Other)
    {
        m_bits |= Other.m_bits;
        return *this;
    }

private:
    std::bitset<Size> m_bits;
};

// Flat map, relief in perspective, the 95 GF1 diamonds, the 60 dartboard fields.
enum TCombType { ct2D, ct3D, ctGF1, ctDart };

// The display switches; the ordinal is the bit of TCombShowFlags.
enum TCombShowFlag {
    csfColored,
    csfSolid,
    csfTransparent,
    csfOutlines,
    csfColumns,
    csfGrid,
    csfValues,
    csfMinMax,
    csfPeek,
    csfPlateaus,
    csfNumbers,
    csfPlots,
    csfMarkers,
    csfTwoWave,
    csfVEPGrid,
    csf2dTransp
};

// A set of display switches in 16 bits.
class TCombShowFlags
{
public:
    constexpr TCombShowFlags() = default;
    constexpr explicit TCombShowFlags(uint16_t Bits) : m_bits(Bits) {}
    constexpr TCombShowFlags(std::initializer_list<TCombShowFlag> Flags)
    {
        for (TCombShowFlag F : Flags)
            m_bits = uint16_t(m_bits | (1u << F));
    }

    constexpr bool Contains(TCombShowFlag F) const { return (m_bits >> F) & 1u; }
    constexpr TCombShowFlags With(TCombShowFlag F) const { return TCombShowFlags(uint16_t(m_bits | (1u << F))); }
    constexpr TCombShowFlags Without(TCombShowFlag F) const { return TCombShowFlags(uint16_t(m_bits & ~(1u << F))); }
    constexpr uint16_t Bits() const { return m_bits; }
    friend constexpr bool operator==(TCombShowFlags A, TCombShowFlags B) { return A.m_bits == B.m_bits; }

private:
    uint16_t m_bits = 0;
};

// Comb: -1 no fixation mark, 0 a free point at (X, Y), fractions of the layout's bounding
// box before mirroring; n >= 1 the centre of segment n.
struct TCombFixation
{
    int32_t Comb = -1;
    float X = 0;
    float Y = 0;
};

inline bool operator==(const TCombFixation &A, const TCombFixation &B)
{
    return A.Comb == B.Comb && A.X == B.X && A.Y == B.Y;
}

// Position is a sample number 1..PlotCount, 0 for no marker.
struct TCombMarker
{
    float Value = 0;
    int32_t Position = 0;
};

// Reports a clicked segment, or one newly entered while a button is held.
using TCombEvent = std::function<void(QObject *Sender, Qt::MouseButton Button, TComb Comb, int X, int Y)>;

// 1, 7, 19, 37, 103 and 241 give their layout; every other count gives Res61.
TRes CombCountToRes(int Count);
// The count of the layout from the ordinal's low 7 bits; an ordinal above 6 gives 61.
int ResToCombCount(int Res);
int CenterCombOfRes(int Res);
// The segment at the mirrored place in its row for modes 0 and 1; other modes, and numbers
// beyond the layout, give N.
int MirroredCombOf(TRes Res, int Mode, int N);
