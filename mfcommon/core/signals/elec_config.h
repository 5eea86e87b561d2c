#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

// One electrode of a recording's 3-D electrode geometry.
struct TElectrode
{
    uint8_t Tag = 0;
    QString Name; // at most TElecConfig::kMaxNameLength characters
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Z = 0;
};

// The electrode geometry stored with every check: a named list of electrodes with four header
// values. Electrode numbers are 1-based; a missing electrode reads as false, 0, -1 or "".
class TElecConfig
{
public:
    static constexpr int kMaxNameLength = 100;
    static constexpr int kHeaderValueCount = 4;

    int GetElectrodeCount() const { return int(m_electrodes.size()); }
    // False, and the outputs untouched, when N is outside 1..count.
    [[nodiscard]] bool GetEntry(int N, uint8_t &Tag, int32_t &Z, int32_t &Y, int32_t &X, QString &Name) const;
    // Replaces electrode N, or appends one for N = count + 1; false for any other N.
    bool SetEntry(int N, uint8_t Tag, int32_t Z, int32_t Y, int32_t X, const QString &Name);

    uint8_t GetElectrodeTag(int N) const;
    QString GetElectrodeName(int N) const;
    int32_t GetElectrodeX(int N) const;
    int32_t GetElectrodeY(int N) const;
    int32_t GetElectrodeZ(int N) const;

    // Each replaces one field of electrode N; N = count + 1 appends an electrode with that
    // field and zero or empty for the others.
    bool SetElectrodeTag(int N, uint8_t Value);
    bool SetElectrodeName(int N, const QString &Value);
    bool SetElectrodeX(int N, int32_t Value);
    bool SetElectrodeValue2(int N, int32_t Value); // Y
    bool SetElectrodeZ(int N, int32_t Value);

    QString GetConfigName() const { return m_name; }
    void SetConfigName(const QString &Name);
    // Header values 1..kHeaderValueCount; 0 outside, and a write outside is ignored.
    int32_t GetHeaderValue(int Index) const;
    void SetHeaderValue(int Index, int32_t Value);

    void Clear();
    void Assign(const TElecConfig &Other);

private:
    const TElectrode *Find(int N) const;
    // Electrode N as it is, or a blank one to be appended; false outside 1..count + 1.
    bool Modify(int N, TElectrode &Into) const;

    std::vector<TElectrode> m_electrodes;
    QString m_name;
    std::array<int32_t, kHeaderValueCount> m_header{};
};
