#pragma once

#include "common/log/log_levels.h"
#include "common/xml/ampl_channel_record.h"
#include "devices/amplifier/ampl_models.h"
#include "devices/amplifier/ampl_slot.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class TCustomIniFile;

constexpr int AmplMaxChannels = 8;
using TAmplChannels = std::array<TAmplChannel, AmplMaxChannels>;

// Hands the 8 setting bytes of module Module (1-based) of ModuleCount to the hardware; BitCount
// is 64. The models never write to hardware themselves.
using TAmplWriteCallback = std::function<void(int Module, int ModuleCount, int BitCount, const uint8_t *Data)>;

// Turns the channel table (range, corners, on/off) into the setting words of the two-channel
// amplifier modules. Channels are numbered 1..8. The lists and lookups answer from the model's
// values; the models differ only in how they load them and program the modules.
class TAmplCtrl
{
public:
    explicit TAmplCtrl(int Model);
    virtual ~TAmplCtrl();
    TAmplCtrl(const TAmplCtrl &) = delete;
    TAmplCtrl &operator=(const TAmplCtrl &) = delete;

    int GetHighPassCount() const { return int(m_values.HighPasses.size()); }
    int GetLowPassCount() const { return int(m_values.LowPasses.size()); }
    int GetRangeCount() const { return int(m_values.Ranges.size()); }
    // Gain that maps Range onto the A/D input.
    virtual float RangeToGain(float Range) const;
    virtual void LoadSettings();
    // Channels 1..Count (at most 8) are programmed, in modules of two.
    void SetChannelCount(int Count);
    void ListRanges(QStringList &Strings) const;
    void ListHighPasses(QStringList &Strings) const;
    void ListLowPasses(QStringList &Strings) const;
    // The index setters change only a configured channel; an index beyond the table is clamped.
    void SetRangeIndex(int Channel, int Index);
    void SetHighPassIndex(int Channel, int Index);
    void SetLowPassIndex(int Channel, int Index);
    // 1-based index of the first value not below Value, the last index when all lie below, 0
    // for an empty table.
    int RangeIndexOf(float Value) const;
    int HighPassIndexOf(float Value) const;
    int LowPassIndexOf(float Value) const;
    // The value at the clamped Index; 0 for an empty table or a channel the model does not
    // answer for.
    float GetRangeValue(int Channel, int Index) const;
    float GetGainValue(int Channel, int Index) const;
    float GetHighPassValue(int Channel, int Index) const;
    float GetLowPassValue(int Channel, int Index) const;
    virtual void ProgramChannels(const TAmplChannels &Channels) = 0;
    virtual void ProgramImpedanceCheck(int Channel, bool Reference) = 0;

    bool GetChannelActive(int Channel) const;
    void SetChannelActive(int Channel, bool Active);
    void GetChannel(int Channel, TAmplChannel &Record) const;
    TAmplChannel *ChannelRecord(int Channel);
    TAmplChannels *GetChannels() { return &m_channels; }
    int ChannelMask() const;
    void ProgramAmplifier();
    static QString FormatRange(float Value);

    int ChannelCount() const { return m_channelCount; }
    int ModuleChannelCount() const { return m_moduleChannelCount; }
    const QString &SettingsFileName() const { return m_settingsFileName; }
    void SetWriteCallback(TAmplWriteCallback Callback) { m_writeCallback = std::move(Callback); }
    bool HasWriteCallback() const { return bool(m_writeCallback); }

protected:
    int ClampedChannel(int Channel) const;
    bool ValidChannel(int Channel) const { return Channel >= 1 && Channel <= m_channelCount; }
    // The table has values and the model answers for Channel.
    bool Answers(int Channel, const std::vector<float> &Table) const;
    void Write(int Module, const uint8_t *Data) const;
    int ModuleCount() const { return m_moduleChannelCount / 2; }

    TAmplValues m_values;
    int m_channelCount = AmplMaxChannels;
    int m_moduleChannelCount = AmplMaxChannels;
    QString m_settingsFileName;
    TAmplChannels m_channels;
    TAmplWriteCallback m_writeCallback;
};

// The board with a tunable gain chain and low-pass filter: tables from "amplctrl.ini" of the
// base folder, trimmed per module by "amplcorr<m>.ini".
class TAmplCtrl1 : public TAmplCtrl
{
public:
    static constexpr int MaxRanges = 9;
    static constexpr int MaxHighPasses = 15;
    static constexpr int MaxLowPasses = 11;

    struct TRangeEntry
    {
        float Range = 0;
        bool Prex10 = false;
        bool Postx10A = false;
        bool Postx10B = false;
        int PostAmpl = 0;
    };
    struct THighPassEntry
    {
        float HPass = 0;
        bool PreHPEnable = false;
        bool PreHPRaw = false;
        int PreHPFact = 0;
    };
    struct TLowPassEntry
    {
        float LPass = 0;
        bool PostLPRaw = false;
        int PostLPFact = 0;
    };

    TAmplCtrl1();

    void LoadSettings() override;
    void ProgramChannels(const TAmplChannels &Channels) override;
    void ProgramImpedanceCheck(int Channel, bool Reference) override;

    // Without a file the built-in tables.
    void LoadTables(const TCustomIniFile *File);
    void SaveTables(TCustomIniFile &File) const;
    // The tables of FileName, or the current ones written to it when it does not exist.
    void LoadOrWriteTables(const QString &FileName);
    // "amplcorr<Module>.ini" of the base folder, or of Folder.
    void ApplyCorrections(int Module);
    void ApplyCorrections(int Module, const QString &Folder);
    void SetModuleKind(bool Kind) { m_slot.SetModuleKind(Kind); }
    void SetHasAuxFlags(bool Has) { m_slot.SetHasAuxFlags(Has); }

    const TRangeEntry &RangeEntry(int Channel, int Index) const;
    const THighPassEntry &HighPassEntry(int Channel, int Index) const;
    const TLowPassEntry &LowPassEntry(int Channel, int Index) const;
    const TAmplSlot &Slot() const { return m_slot; }

private:
    void SetChannelSide(int Side, const TAmplChannel &Channel, int ChannelNo);

    TAmplSlot m_slot;
    std::array<std::array<TRangeEntry, MaxRanges>, AmplMaxChannels> m_ranges{};
    std::array<std::array<THighPassEntry, MaxHighPasses>, AmplMaxChannels> m_highPasses{};
    std::array<std::array<TLowPassEntry, MaxLowPasses>, AmplMaxChannels> m_lowPasses{};
};

// The board with fixed switch settings and built-in tables.
class TAmplCtrl2 : public TAmplCtrl
{
public:
    TAmplCtrl2();

    void ProgramChannels(const TAmplChannels &Channels) override;
    void ProgramImpedanceCheck(int Channel, bool Reference) override;

    const std::array<uint8_t, 8> &Image() const { return m_image; }

private:
    void SetInputMode(int Side, int Mode);
    void SetRangeBits(int Side, int Index);
    void SetHighPassBits(int Side, int Index);
    void SetLowPassBits(int Side, int Index);
    void PutBit(int Byte, int BitNo, bool Value);
    void WriteComplemented(int Module);

    std::array<uint8_t, 8> m_image{};
};

// "amplctrl.ini" of the base folder: the tunable board's tables, and the file where the form
// keeps its defaults for either model (the fixed board has no settings file of its own).
QString AmplCtrlIniFileName();

// Model by the configured amplifier type: 2 the fixed board, every other type the tunable one.
std::unique_ptr<TAmplCtrl> CreateAmplCtrl(int AmplType);
