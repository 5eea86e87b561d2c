/*
 * Keeps a numbered list of electrodes with a name and four header values in memory. Reads go
 * through Find, which turns a 1-based number into a pointer or null, and each getter maps null to
 * its own fallback. Writes of a single field copy the electrode with Modify, then hand the whole
 * record to SetEntry, which stores or appends it, so the name limit and the number check hold for
 * them too.
 */
#include "mfcommon/core/signals/elec_config.h"

bool TElecConfig::GetEntry(int N, uint8_t &Tag, int32_t &Z, int32_t &Y, int32_t &X, QString &Name) const
{
    const TElectrode *e = Find(N);
    if (!e) return false;
    Tag = e->Tag;
    Z = e->Z;
    Y = e->Y;
    X = e->X;
    Name = e->Name;
    return true;
}

bool TElecConfig::SetEntry(int N, uint8_t Tag, int32_t Z, int32_t Y, int32_t X, const QString &Name)
{
    // With 3 electrodes, 1 to 3 replace, 4 appends and 5 is refused, so the numbering never gets a
    // gap.
    if (N < 1 || N > GetElectrodeCount() + 1) return false;
    // The fields are listed in the order of TElectrode, X before Z, the reverse of the parameters.
    TElectrode e{Tag, Name.left(kMaxNameLength), X, Y, Z};
    if (N == GetElectrodeCount() + 1)
        m_electrodes.push_back(std::move(e));
    else
        m_electrodes[size_t(N - 1)] = std::move(e);
    return true;
}

uint8_t TElecConfig::GetElectrodeTag(int N) const
{
    const TElectrode *e = Find(N);
    return e ? e->Tag : 0;
}

QString TElecConfig::GetElectrodeName(int N) const
{
    const TElectrode *e = Find(N);
    return e ? e->Name : QString();
}

int32_t TElecConfig::GetElectrodeX(int N) const
{
    const TElectrode *e = Find(N);
    // A stored -1 reads the same as a missing electrode; GetEntry tells them apart.
    return e ? e->X : -1;
}

int32_t TElecConfig::GetElectrodeY(int N) const
{
    const TElectrode *e = Find(N);
    return e ? e->Y : -1;
}

int32_t TElecConfig::GetElectrodeZ(int N) const
{
    const TElectrode *e = Find(N);
    return e ? e->Z : -1;
}

bool TElecConfig::SetElectrodeTag(int N, uint8_t Value)
{
    TElectrode e;
    if (!Modify(N, e)) return false;
    return SetEntry(N, Value, e.Z, e.Y, e.X, e.Name);
}

bool TElecConfig::SetElectrodeName(int N, const QString &Value)
{
    TElectrode e;
    if (!Modify(N, e)) return false;
    return SetEntry(N, e.Tag, e.Z, e.Y, e.X, Value);
}

bool TElecConfig::SetElectrodeX(int N, int32_t Value)
{
    TElectrode e;
    if (!Modify(N, e)) return false;
    return SetEntry(N, e.Tag, e.Z, e.Y, Value, e.Name);
}

bool TElecConfig::SetElectrodeValue2(int N, int32_t Value)
{
    TElectrode e;
    if (!Modify(N, e)) return false;
    return SetEntry(N, e.Tag, e.Z, Value, e.X, e.Name);
}

bool TElecConfig::SetElectrodeZ(int N, int32_t Value)
{
    TElectrode e;
    if (!Modify(N, e)) return false;
    return SetEntry(N, e.Tag, Value, e.Y, e.X, e.Name);
}

void TElecConfig::SetConfigName(const QString &Name)
{
    m_name = Name.left(kMaxNameLength);
}

int32_t TElecConfig::GetHeaderValue(int Index) const
{
    if (Index < 1 || Index > kHeaderValueCount) return 0;
    return m_header[size_t(Index - 1)];
}

void TElecConfig::SetHeaderValue(int Index, int32_t Value)
{
    if (Index < 1 || Index > kHeaderValueCount) return;
    m_header[size_t(Index - 1)] = Value;
}

void TElecConfig::Clear()
{
    m_electrodes.clear();
    m_name.clear();
    m_header.fill(0);
}

void TElecConfig::Assign(const TElecConfig &Other)
{
    // Clear would empty the source too if it were this object.
    if (&Other == this) return;
    Clear();
    m_name = Other.m_name;
    m_header = Other.m_header;
    m_electrodes = Other.m_electrodes;
}

const TElectrode *TElecConfig::Find(int N) const
{
    if (N < 1 || N > GetElectrodeCount()) return nullptr;
    // The pointer goes stale once the list grows or is cleared.
    return &m_electrodes[size_t(N - 1)];
}

bool TElecConfig::Modify(int N, TElectrode &Into) const
{
    if (N < 1 || N > GetElectrodeCount() + 1) return false;
    const TElectrode *e = Find(N);
    Into = e ? *e : TElectrode{};
    return true;
}
