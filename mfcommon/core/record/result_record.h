#pragma once

// The analysis record of one segment or group curve that both scan records keep and store: its
// curve, markers, analysis results, RMS and area. The two records differ only in how many
// markers and kinds they hold; the stored form follows from those counts.

#include "mfcommon/display/fieldmap/comb_types.h"

#include <QByteArray>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

// Marker kinds (search modes): what the search looks for. The baseline is the median of the
// curve's first 10 ms, the largest deviation the sample farthest from the curve's median.
inline constexpr uint8_t kMarkerMinimum = 0;
inline constexpr uint8_t kMarkerMaximum = 1;
inline constexpr uint8_t kMarkerBaseline = 2;
inline constexpr uint8_t kMarkerLargestDeviation = 3;

// Byte offsets of the little-endian stored form: tag, curve address (in memory only), length,
// the markers as (float amplitude, int32 sample), their search kinds and manual flags, the
// results from the next 4-byte boundary, then reserved, RMS and area.
template <int NMarkers, int NKinds> struct TResultRecordLayout
{
    static constexpr int Tag = 0;
    static constexpr int CurveRef = 4;
    static constexpr int Length = 8;
    static constexpr int Markers = 12;
    static constexpr int MarkerKinds = Markers + 8 * NMarkers;
    static constexpr int Manual = MarkerKinds + NMarkers;
    static constexpr int Results = (Manual + NMarkers + 3) / 4 * 4;
    static constexpr int Reserved = Results + 4 * NKinds;
    static constexpr int Rms = Reserved + 4;
    static constexpr int Area = Rms + 4;
    static constexpr int ByteSize = Area + 4;
};

template <int NMarkers, int NKinds> class TResultRecord
{
public:
    using Layout = TResultRecordLayout<NMarkers, NKinds>;
    static constexpr int kMarkerCount = NMarkers;
    static constexpr int kKindCount = NKinds;
    static constexpr int kByteSize = Layout::ByteSize;
    static constexpr int32_t kTag = 0x29031999;

    int32_t Tag = kTag;
    std::vector<float> Curve;
    int32_t Length = 0; // samples of the curve
    std::array<TCombMarker, NMarkers> Markers = InitialMarkers();
    std::array<uint8_t, NMarkers> MarkerKinds{};
    std::array<uint8_t, NMarkers> Manual{};
    std::array<float, NKinds> Results{};
    float Reserved = 0;
    float Rms = 0;
    float Area = 1.0f;

    // The curve zero-filled to Count samples; Length follows.
    void ResizeCurve(int Count)
    {
        Curve.assign(size_t(std::max(Count, 0)), 0.0f);
        Length = int32_t(Curve.size());
    }

    // The stored form; bytes 4..7 (the curve's place in memory) are written 0.
    QByteArray ToBytes() const
    {
        QByteArray bytes(kByteSize, '\0');
        WriteTo(std::span<uint8_t, kByteSize>(reinterpret_cast<uint8_t *>(bytes.data()), kByteSize));
        return bytes;
    }

    void WriteTo(std::span<uint8_t, kByteSize> Bytes) const
    {
        uint8_t *b = Bytes.data();
        std::fill(Bytes.begin(), Bytes.end(), uint8_t(0));
        qToLittleEndian(uint32_t(Tag), b + Layout::Tag);
        qToLittleEndian(uint32_t(Length), b + Layout::Length);
        for (int k = 0; k < NMarkers; ++k) {
            PutFloat(b + Layout::Markers + 8 * k, Markers[size_t(k)].Value);
            qToLittleEndian(uint32_t(Markers[size_t(k)].Position), b + Layout::Markers + 8 * k + 4);
            b[Layout::MarkerKinds + k] = MarkerKinds[size_t(k)];
            b[Layout::Manual + k] = Manual[size_t(k)];
        }
        for (int k = 0; k < NKinds; ++k)
            PutFloat(b + Layout::Results + 4 * k, Results[size_t(k)]);
        PutFloat(b + Layout::Reserved, Reserved);
        PutFloat(b + Layout::Rms, Rms);
        PutFloat(b + Layout::Area, Area);
    }

    // Every field but the curve; bytes 4..7 are ignored.
    void ReadFields(std::span<const uint8_t, kByteSize> Bytes)
    {
        const uint8_t *b = Bytes.data();
        Tag = qFromLittleEndian<int32_t>(b + Layout::Tag);
        Length = qFromLittleEndian<int32_t>(b + Layout::Length);
        for (int k = 0; k < NMarkers; ++k) {
            Markers[size_t(k)].Value = GetFloat(b + Layout::Markers + 8 * k);
            Markers[size_t(k)].Position = qFromLittleEndian<int32_t>(b + Layout::Markers + 8 * k + 4);
            MarkerKinds[size_t(k)] = b[Layout::MarkerKinds + k];
            Manual[size_t(k)] = b[Layout::Manual + k];
        }
        for (int k = 0; k < NKinds; ++k)
            Results[size_t(k)] = GetFloat(b + Layout::Results + 4 * k);
        Reserved = GetFloat(b + Layout::Reserved);
        Rms = GetFloat(b + Layout::Rms);
        Area = GetFloat(b + Layout::Area);
    }

    // The records of older programs that are not of this layout: the 42- and 44-byte records
    // (baseline, markers 1 and 2 with their manual flags, RMS and area; marker 3 reset, the
    // rest as it was), and shorter tagged records, whose last 8 bytes are RMS and area. False
    // for any other size.
    [[nodiscard]] bool ReadOlderLayout(const uint8_t *Stored, int StoredSize)
    {
        if (StoredSize == 42 || StoredSize == 44) {
            Markers[0] = {GetFloat(Stored + 8), 1};
            Markers[1] = {GetFloat(Stored + 12), qFromLittleEndian<int32_t>(Stored + 16)};
            Markers[2] = {GetFloat(Stored + 20), qFromLittleEndian<int32_t>(Stored + 24)};
            Markers[3] = {0, 1};
            Rms = GetFloat(Stored + 32);
            Area = GetFloat(Stored + 36);
            Manual[0] = 0;
            Manual[1] = Stored[40];
            Manual[2] = Stored[41];
            Manual[3] = 0;
            return true;
        }
        if (StoredSize >= 12 && StoredSize < kByteSize && qFromLittleEndian<int32_t>(Stored) == kTag) {
            std::array<uint8_t, kByteSize> full{};
            std::copy_n(Stored, StoredSize - 8, full.begin());
            std::copy_n(Stored + StoredSize - 8, 8, full.begin() + Layout::Rms);
            ReadFields(full);
            return true;
        }
        return false;
    }

    // Every marker set by hand on a sample of a curve of Length samples (any sample from 1 on
    // while the curve is empty). Only those keep their stored sample: the search places the
    // others anew.
    [[nodiscard]] bool ManualMarkersWithin(int Length) const
    {
        for (int k = 0; k < NMarkers; ++k) {
            const int32_t p = Markers[size_t(k)].Position;
            if (Manual[size_t(k)] && (p < 1 || (Length > 0 && p > Length))) return false;
        }
        return true;
    }

    // Any of markers 1 and up set by hand.
    bool HasManualMarkers() const
    {
        return std::any_of(Manual.begin() + 1, Manual.end(), [](uint8_t m) { return m != 0; });
    }

    // The manual flags of markers 1 and up; false when none changed.
    bool SetMarkersManual(bool On)
    {
        bool changed = false;
        for (int k = 1; k < NMarkers; ++k) {
            changed = changed || bool(Manual[size_t(k)]) != On;
            Manual[size_t(k)] = On ? 1 : 0;
        }
        return changed;
    }

    // Marker k placed by hand.
    void SetMarkerByHand(int Marker, TCombMarker Value)
    {
        Markers[size_t(Marker)] = Value;
        Manual[size_t(Marker)] = 1;
    }

    // False when the area was already Value.
    bool SetArea(float Value)
    {
        if (Area == Value) return false;
        Area = Value;
        return true;
    }

    // 0 for a kind outside the record.
    float ResultOfKind(int Kind) const { return Kind >= 0 && Kind < NKinds ? Results[size_t(Kind)] : 0.0f; }

private:
    static constexpr std::array<TCombMarker, NMarkers> InitialMarkers()
    {
        std::array<TCombMarker, NMarkers> markers{};
        for (TCombMarker &m : markers)
            m = {0, 1};
        return markers;
    }
    static void PutFloat(uint8_t *At, float Value) { qToLittleEndian(std::bit_cast<uint32_t>(Value), At); }
    static float GetFloat(const uint8_t *At) { return std::bit_cast<float>(qFromLittleEndian<uint32_t>(At)); }
};
