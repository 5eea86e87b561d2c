#pragma once

#include "devices/ganzfeld/g380_led_config.h"
#include "devices/ganzfeld/g380_modes.h"
#include "devices/ganzfeld/g380_protocol.h"
#include "devices/usb/usb_cport.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>

// The maker's Ganzfeld stimulator on its USB virtual COM port ("USB_VCP1"): a text protocol of
// "ZQ" commands ended by CR and one reply line each. Identifies the device at Connect, keeps
// its capability word and LED configuration, and programs the stimulation modes. While the
// device is absent every command answers "OK" without being sent; while a port lost during the
// session waits to be reopened, every command fails with "TIMEOUT". GUI thread only.
class TG380Ctrl : public TUSBCPort
{
public:
    static constexpr int ReplyTimeoutMs = 1000;
    static constexpr int OpenSettleMs = 100;
    static constexpr int IdentifyRetryMs = 300;
    static const QString DefaultIdentification;

    explicit TG380Ctrl(QObject *Owner = nullptr, std::unique_ptr<TSerialTransport> Transport = {});
    ~TG380Ctrl() override;

    // Nothing happens while connected.
    void Connect();
    void Disconnect();

    // Sends "ZQ" + the text + CR and gives the reply line, "TIMEOUT", or "ER" for a short
    // write; "OK" unsent while the port is closed, "TIMEOUT" unsent while it is lost.
    QString SendCommand(const QString &Text);
    // The next reply line, or "TIMEOUT" after ReplyTimeoutMs.
    QString ReadReply();
    const QString &LastReply() const { return m_lastReply; }
    int ReceiveState() const { return m_parser.State(); }
    int QueuedReplies() const { return int(m_replies.size()); }

    // "S" up to three times while the reply is "ER"; the reply when it holds "G38", else empty.
    QString ReadIdentification();
    // The reply to "K".
    QString ReadCapabilities();
    void LoadIdentity();
    void LoadLedConfig();

    const QString &Identification() const { return m_identification; }
    int ModelNumber() const { return m_modelNumber; }
    uint32_t Capabilities() const { return m_capabilities; }
    int Variant() const { return m_variant; }
    int FirmwareDate() const { return m_firmwareDate; }

    bool HasXenonFlash() const { return Has(G380Caps::XenonFlash); }
    bool HasAmberLeds() const { return Has(G380Caps::AmberLeds); }
    bool HasRedBlueLeds() const { return Has(G380Caps::RedBlueLeds); }
    bool HasHalogenBackground() const { return Has(G380Caps::HalogenBackground); }
    bool HasNoColourFilter() const { return Has(G380Caps::NoColourFilter); }
    bool HasGreenLeds() const { return Has(G380Caps::GreenLeds); }
    bool HasFullColourMode() const { return Has(G380Caps::FullColourMode); }
    bool HasFlickerMode() const { return Has(G380Caps::FlickerMode); }
    bool HasUVLed() const { return Has(G380Caps::UVLed); }
    bool HasDualColourPrograms() const { return Has(G380Caps::DualColourPrograms); }
    bool HasMultiflashMode() const { return Has(G380Caps::MultiflashMode); }
    bool HasFourthXenonStep() const { return Has(G380Caps::FourthXenonStep); }
    bool HasDimUp() const { return Has(G380Caps::DimUp); }
    bool HasLILSMode() const { return Has(G380Caps::LILSMode); }
    bool HasMultistepMode() const { return Has(G380Caps::MultistepMode); }
    bool IsOldModel() const { return Has(G380Caps::OldModel); }
    bool HasRoyalBlue() const { return m_royalBlue; }

    const TG380LedConfig &LedConfig() const { return m_ledConfig; }
    int IntensityToDevice(TG380RangeKind Kind, int ColourIndex, int Value) const
    {
        return m_ledConfig.IntensityToDevice(Kind, ColourIndex, Value);
    }
    int IntensityFromDevice(TG380RangeKind Kind, int ColourIndex, int Value) const
    {
        return m_ledConfig.IntensityFromDevice(Kind, ColourIndex, Value);
    }

    static QString LedColourName(QChar Letter) { return G380LedColourName(Letter); }
    // The LED colours of this device, translated, "White" first.
    QStringList ListLedColours() const;
    // "White" alone without colour filter wheel, else "Blue", "Green", "Red", "White".
    QStringList ListXenonFilters() const;
    // The untranslated name of the LED colour of a flash word as ListLedColours names it;
    // "White" (the first entry) for a colour this device does not show.
    QString LedColourOfWord(uint32_t FlashWord) const;
    // The entry of ListXenonFilters for a flash word.
    int XenonFilterIndex(uint32_t FlashWord) const;
    QString ReadXenonStepName(const QString &Section, int Step) const;
    QString ReadLedStepName(QChar Letter, int Step) const;
    static int FlashStep(uint32_t FlashWord) { return G380FlashStep(FlashWord); }
    QString DescribeFlash(uint32_t FlashWord) const;
    static TG380Decade SplitDecade(int Value) { return ::SplitDecade(Value); }

    // Each true when the device accepted the whole sequence.
    bool ProgramFlash(uint32_t FlashWord, int FlashOnTime);
    bool ProgramFlicker(const TG380FlickerSettings &Settings, bool VFlag, bool Reset);
    bool ProgramFullColour(const TG380FullColourTable &Table, bool VFlag, bool Reset);
    bool ProgramLILS(const TG380LILSSettings &Settings, bool VFlag, bool Reset);
    bool ProgramMultiflash(uint32_t ProgramWord, const TG380MultiflashTable &Table, bool VFlag, bool Reset);
    bool ProgramMultistep(const TG380MultistepTable &Table, bool VFlag, bool Reset);
    bool ProgramDevice(bool VFlag, bool Reset);
    QString FlashWordCommand(uint32_t FlashWord) const { return ::FlashWordCommand(FlashWord, Traits()); }
    bool SetFlickerRun(int N);
    bool SetFullColourRun(int N);
    QString ResetDevice();
    bool UsesUVLight() const;

    int Mode() const { return m_mode; }
    uint32_t ProgramWord() const { return m_programWord; }
    int FlashOnTime() const { return m_flashOnTime; }
    const TG380FlickerSettings &Flicker() const { return m_flicker; }
    const TG380FullColourTable &FullColour() const { return m_fullColour; }
    TG380Traits Traits() const;

protected:
    void DataReceived(int Count) override;
    void ResetReceiveState() override { m_parser.Reset(); }

private:
    bool Has(uint32_t Bit) const { return (m_capabilities & Bit) != 0; }
    void SetIdentification(const QString &Identification);
    // The commands of the mode after "Z" and "V=".
    TG380Sequence ModeSequence() const;
    bool RunSequence(const TG380Sequence &Sequence);
    bool Refuse();

    std::deque<QString> m_replies;
    TG380LineParser m_parser;
    QString m_lastReply;
    QString m_identification;
    int m_modelNumber = 380;
    uint32_t m_capabilities = 0;
    int m_variant = 0;
    int m_firmwareDate = 0;
    bool m_royalBlue = false;
    TG380LedConfig m_ledConfig;

    int m_mode = g380LedFlash;
    uint32_t m_programWord = 0;
    int m_flashOnTime = 100;
    TG380FlickerSettings m_flicker;
    TG380FullColourTable m_fullColour;
    TG380LILSSettings m_lils;
    TG380MultiflashTable m_multiflash;
    TG380MultistepTable m_multistep;
};

// Writes Text at the Ganzfeld's log level.
void LogG380(const QString &Text);
