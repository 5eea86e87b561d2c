#pragma once

#include <array>
#include <cstdint>
#include <optional>

// Register image of one two-channel module of the tunable amplifier board: side 1 is the odd
// channel, side 2 the even one. Getters return logical values (a stage that is on reads true,
// codes read as numbers); a side other than 1 or 2 changes nothing and reads as 0.
class TAmplSlot
{
public:
    TAmplSlot();

    const std::array<uint8_t, 8> &Bytes() const { return m_bytes; }
    const uint8_t *Data() const { return m_bytes.data(); }

    // Input switch by the callers' mode (0 off, 1 on, 2 and 3 impedance check); the code
    // depends on the module kind. Other modes change nothing.
    void SetInputMode(int Side, int Mode);
    // Kind 1 modules wire the impedance electrodes to other switch positions. Until it is set
    // the kind follows the configured amplifier type (1 or not).
    void SetModuleKind(bool Kind) { m_moduleKind = Kind; }
    bool ModuleKind() const;
    // Nearest realisable gain of the chain 40 x 10^k x 1023 / n.
    void SetGain(int Side, double Gain);
    // Nearest of the board's high-pass corners; the lowest switches the stage off.
    void SetHighPass(int Side, double Frequency);
    // Nearest divider on the 452 Hz or the 9947 Hz scale.
    void SetLowPass(int Side, double Frequency);

    int GetInputCode(int Side) const;
    void SetInputCode(int Side, int Code);
    bool GetPrex10(int Side) const;
    void SetPrex10(int Side, bool On);
    bool GetPreHPRaw(int Side) const;
    void SetPreHPRaw(int Side, bool Value);
    bool GetPreHPEnable(int Side) const;
    void SetPreHPEnable(int Side, bool Value);
    int GetPreHPFact(int Side) const;
    void SetPreHPFact(int Side, int Value);
    bool GetPostx10A(int Side) const;
    void SetPostx10A(int Side, bool On);
    bool GetPostx10B(int Side) const;
    void SetPostx10B(int Side, bool On);
    int GetPostAmpl(int Side) const;
    void SetPostAmpl(int Side, int Value);
    bool GetPostLPRaw(int Side) const;
    void SetPostLPRaw(int Side, bool Value);
    int GetPostLPFact(int Side) const;
    void SetPostLPFact(int Side, int Value);
    // The two auxiliary flags (1 = b5 bit 0, 2 = b5 bit 1); other numbers do nothing.
    bool GetAuxFlag(int Flag) const;
    void SetAuxFlag(int Flag, bool Value);
    // Clears both flags on a module that has them; the multifocal modules have none, and
    // their two bits keep the image's initial value.
    void ClearAuxFlags();
    void SetHasAuxFlags(bool Has) { m_hasAuxFlags = Has; }

private:
    bool Bit(int Byte, int BitNo) const;
    void PutBit(int Byte, int BitNo, bool Value);
    int Get10(int HighByte, int HighShift, int LowByte, int LowShift, int HighBits) const;
    void Put10(int HighByte, int HighShift, int LowByte, int LowShift, int HighBits, int Value);

    std::array<uint8_t, 8> m_bytes;
    std::optional<bool> m_moduleKind;
    bool m_hasAuxFlags = true;
};
