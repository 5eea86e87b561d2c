/*
 * Carries out the stimulator's command dialogue, from finding the baud rate and identity to
 * programming a mode. A Program method stores its settings and mode, ProgramDevice has
 * ModeSequence turn them into commands, and RunSequence passes these to SendCommand. Replies come
 * back through DataReceived, which queues complete lines in m_replies while ReadReply waits and
 * keeps messages running. The capability word gathered by Connect decides which modes, colours and
 * LED configuration apply, so it has to be settled before the configuration is loaded.
 */
#include "devices/ganzfeld/g380_ctrl.h"

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "platform/delphi/format.h"
#include "platform/wait/wait.h"

namespace {
// The top bit of a flash word: set for xenon, clear for LED. It also decides how the bits below
// are read: bits 29 and 30 are the filter for xenon, bits 28 to 30 the colour for LED.
constexpr uint32_t kXenonBit = 0x80000000u;
const QString kDevice = QStringLiteral("USB_VCP1");
const QString kSection = QStringLiteral("G380");
const QString kOK = QStringLiteral("OK");

// The condition is never true, so the wait is not cut short by it; messages are still processed
// and received bytes can arrive meanwhile.
void Pause(int Ms)
{
    (void)WaitProcessingMessages(Ms, [] { return false; });
}

// May be null; callers then go on with their defaults and write nothing.
TExtInifile *SysIni()
{
    return GeneralData().SysIni;
}
} // namespace

const QString TG380Ctrl::DefaultIdentification = QStringLiteral("DOD381,O041001");

void LogG380(const QString &Text)
{
    WriteDebugLine(kLogG380, Text);
}

// Opens no port. The identity comes first because LoadLedConfig picks its file by the capability
// bits that LoadIdentity sets.
TG380Ctrl::TG380Ctrl(QObject *Owner, std::unique_ptr<TSerialTransport> Transport)
    : TUSBCPort(Owner, std::move(Transport))
{
    LoadIdentity();
    LoadLedConfig();
}

// Closes the port while the queue and parser that DataReceived uses still exist; they are gone by
// the time the base destructor runs.
TG380Ctrl::~TG380Ctrl()
{
    Disconnect();
}

// Unread replies go with the port, or the first command of a new session would take one as its
// answer. Identity and capabilities stay.
void TG380Ctrl::Disconnect()
{
    CloseDevice();
    m_replies.clear();
}

void TG380Ctrl::SetIdentification(const QString &Identification)
{
    m_identification = Identification;
    m_modelNumber = G380ModelNumber(Identification);
}

// Gives the identity and capabilities last stored, for use without a device. A capability text
// that is not a number counts as 0, and bits outside DeviceMask are dropped.
void TG380Ctrl::LoadIdentity()
{
    TExtInifile *ini = SysIni();
    SetIdentification(ini ? ini->ReadOrAddString(kSection, QStringLiteral("Ver"), DefaultIdentification)
                          : DefaultIdentification);
    const QString caps = ini ? ini->ReadOrAddString(kSection, QStringLiteral("ZQK"), QStringLiteral("$ffffff"))
                             : QStringLiteral("$ffffff");
    m_capabilities = uint32_t(StrToInt64Def(caps, 0)) & G380Caps::DeviceMask;
}

void TG380Ctrl::LoadLedConfig()
{
    m_ledConfig.Load(GeneralData().BasePath, m_capabilities);
}

// Tries the configured baud rate, then the other of the two rates, and falls back on the stored
// identity when neither brings an answer. With 115200 configured and no identity received, 921600
// is written and tried; if that fails too, the old rate is written back.
void TG380Ctrl::Connect()
{
    if (IsConnected()) return;
    m_replies.clear();
    m_programWord = 0;
    m_flashOnTime = 100;
    m_variant = 0;
    m_firmwareDate = 0;
    TExtInifile *ini = SysIni();
    const QString baudKey = QStringLiteral("Baud");
    const int savedBaud = ini ? ini->ReadInteger(kDevice, baudKey, 115200) : 115200;

    QString identification;
    OpenDevice(kDevice, false);
    if (IsConnected()) {
        // The device gets time to settle after opening, and "Z" is sent before it is asked for its
        // identity.
        Pause(OpenSettleMs);
        (void)SendCommand(QStringLiteral("Z"));
        identification = ReadIdentification();
    }
    // Also reached when the port did not open, as the text is then still empty. The test is
    // stricter than the one in ReadIdentification, which accepts "G38".
    if (!identification.contains(QLatin1String("GFG38"))) {
        // The rate the port was opened with stands in the configuration.
        const int ranAt = ini ? ini->ReadInteger(kDevice, baudKey, 921600) : 921600;
        CloseDevice();
        // The rate goes through the configuration, so it must be written before OpenDevice. A rate
        // other than 921600 leads to 921600.
        if (ini) ini->WriteInteger(kDevice, baudKey, ranAt == 921600 ? 115200 : 921600);
        OpenDevice(kDevice, true);
        if (IsConnected()) {
            Pause(OpenSettleMs);
            identification = ReadIdentification();
        }
        // Closing here makes IsConnected false below, so an unidentified device on the port is
        // treated as absent.
        if (!identification.contains(QLatin1String("GFG38"))) {
            CloseDevice();
            if (ini) ini->WriteInteger(kDevice, baudKey, savedBaud);
        }
    }

    const bool found = IsConnected() && identification.contains(QLatin1String("GFG38"));
    if (IsConnected())
        SetIdentification(identification);
    else
        LoadIdentity();

    // Such a model is not asked with "K": its word starts as OldModel alone and gets further bits
    // from the configuration flags below.
    if (m_modelNumber <= 380) {
        m_capabilities = G380Caps::OldModel;
    } else if (IsConnected()) {
        // Stored under the key LoadIdentity reads, so the device's last word is still known when
        // it is absent. A newer model that is not connected keeps the loaded word.
        m_capabilities = G380ParseCapabilities(ReadCapabilities()) & G380Caps::DeviceMask;
        if (ini) ini->WriteHex(kSection, QStringLiteral("ZQK"), int(m_capabilities), 4);
    }

    // Loaded again because the capabilities may have changed since construction and with them the
    // file. This must come before the old model flags, which are read from that file.
    LoadLedConfig();
    m_royalBlue = false;

    QString prefix;
    if (IsOldModel()) {
        if (m_ledConfig.ReadOldModelFlag(QStringLiteral("XenonFlash"), true)) m_capabilities |= G380Caps::XenonFlash;
        if (m_ledConfig.ReadOldModelFlag(QStringLiteral("NoColorFilter"), true))
            m_capabilities |= G380Caps::NoColourFilter;
        if (m_ledConfig.ReadOldModelFlag(QStringLiteral("ColorLEDS"), false))
            m_capabilities |= G380Caps::AmberLeds | G380Caps::RedBlueLeds;
        if (ini) ini->WriteHex(kSection, QStringLiteral("ZQK"), int(m_capabilities & 0xFF), 2);
        prefix = QStringLiteral("old G380 ");
    } else {
        prefix = QStringLiteral("G") + QString::number(m_modelNumber);
        m_firmwareDate = G380FirmwareDate(m_identification);
        // Must precede the next test, which treats a variant other than 0 like ",C".
        if (m_identification.contains(QLatin1String(",D"))) m_variant = m_firmwareDate == 50525 ? 1 : 2;
        // Only dates after 50117 have royal blue, so 50525 has it and 50117 does not. The default
        // "DOD381,O041001" holds neither ",D" nor ",C" and would take the halogen branch.
        if (m_identification.contains(QLatin1String(",C")) || m_variant != 0)
            m_royalBlue = m_firmwareDate > 50117;
        else
            m_capabilities |= G380Caps::HalogenBackground;
    }

    QString line;
    if (found) {
        line = prefix + QStringLiteral(" found: ") + m_identification;
        // Remembered for LoadIdentity, so that a later start without the device still describes
        // this one.
        if (ini) ini->WriteString(kSection, QStringLiteral("Ver"), m_identification);
    } else {
        line = prefix + QStringLiteral(" not found, CFG: ") + m_identification;
    }
    line += QStringLiteral(", Caps=0x") + IntToHex(int64_t(m_capabilities), 6);
    if (m_variant == 1) line += QStringLiteral(" (special)");
    LogG380(line);
}

// One exchange: clean the text, send it, wait for one line. Lost is tested before not connected
// because the two have opposite results: a lost port must fail, while an absent device lets the
// program run on with "OK".
QString TG380Ctrl::SendCommand(const QString &Text)
{
    const TG380CommandText clean = CleanG380CommandText(Text);
    const QString &text = clean.Text;
    if (!clean.ControlCodes.isEmpty()) {
        QString codes;
        for (const int code : clean.ControlCodes)
            codes += QStringLiteral(" #") + QString::number(code);
        LogG380(QStringLiteral("COMMAND: control characters removed:") + codes);
    }
    if (clean.Cut > 0)
        LogG380(QStringLiteral("COMMAND: ") + QString::number(clean.Cut) + QStringLiteral(" characters cut off"));
    LogG380(QStringLiteral("COMMAND: ZQ") + text + QStringLiteral("<CR>"));
    if (IsLost()) {
        // A device lost during the session must not seem to take its settings.
        LogG380(QStringLiteral("COMMAND: port lost, not sent"));
        m_lastReply = QStringLiteral("TIMEOUT");
        return m_lastReply;
    }
    // m_lastReply is left as it was, so it may hold an older answer; RunSequence therefore also
    // looks at the connection state.
    if (!IsConnected()) return kOK;
    // Bytes of an earlier exchange must not run into this command's reply.
    m_parser.Reset();
    try {
        const QByteArray line = G380CommandLine(text);
        // Latin-1 gives one character per byte, so the count written can be compared with the
        // line's size.
        if (WriteString(QString::fromLatin1(line)) < int(line.size())) {
            LogG380(QStringLiteral("COMMAND: write error"));
            m_lastReply = QStringLiteral("ER");
            return m_lastReply;
        }
        m_lastReply = ReadReply();
        return m_lastReply;
    } catch (const std::exception &) {
        // An exception while writing or waiting ends the session. The reply becomes empty, which
        // ProgramDevice takes as an error and does not retry.
        RaiseMessage(QStringLiteral("G38x disconnected - restart!"));
        Disconnect();
        m_lastReply.clear();
        return m_lastReply;
    }
}

// Takes the oldest queued line and waits only when there is none. The wait also ends when the
// connection goes, so "TIMEOUT" can come before the full time has passed.
QString TG380Ctrl::ReadReply()
{
    if (m_replies.empty())
        (void)WaitProcessingMessages(ReplyTimeoutMs, [this] { return !m_replies.empty() || !IsConnected(); });
    if (m_replies.empty()) {
        LogG380(QStringLiteral("TIMEOUT"));
        return QStringLiteral("TIMEOUT");
    }
    QString reply = std::move(m_replies.front());
    m_replies.pop_front();
    return reply;
}

// Feeds the parser byte by byte. One block can complete several lines, each queued in order, and
// an unfinished line stays in the parser until the next block.
void TG380Ctrl::DataReceived(int Count)
{
    TUSBCPort::DataReceived(Count);
    if (Count <= 0) return;
    const uint8_t *data = CopyBuffer();
    // The dump is built only when the byte stream is being logged.
    if (GeneralData().LogMask & kLogByteStream)
        LogG380(Format(QStringLiteral("G380 recv %d Bytes"), {Count}) + QStringLiteral(": ") +
                G380DumpText(data, Count));
    for (int i = 0; i < Count; ++i) {
        if (!m_parser.Feed(data[i])) continue;
        m_replies.push_back(m_parser.Line());
        LogG380(QStringLiteral("ANSWER : ") + m_parser.Line());
    }
}

// Only "ER" is worth another try; "TIMEOUT" leaves the loop at once, so a silent device costs a
// single reply wait.
QString TG380Ctrl::ReadIdentification()
{
    QString reply = SendCommand(QStringLiteral("S"));
    for (int tries = 1; tries < 3 && reply == QLatin1String("ER"); ++tries) {
        Pause(IdentifyRetryMs);
        reply = SendCommand(QStringLiteral("S"));
    }
    // The identity is followed by a second line. Left in the queue, it would be taken as the reply
    // to the next command, and later replies would lag by one.
    if (!reply.contains(QLatin1String("G38"))) return QString();
    (void)ReadReply(); // the device's "OK"
    return reply;
}

// The second line is taken off the queue here as well, for the same reason as in
// ReadIdentification.
QString TG380Ctrl::ReadCapabilities()
{
    const QString reply = SendCommand(QStringLiteral("K"));
    (void)ReadReply();
    return reply;
}

// Royal blue is listed only together with amber. The names before translation are those
// LedColourOfWord returns, so a change in one needs the same change in the other.
QStringList TG380Ctrl::ListLedColours() const
{
    QStringList list{TranslateText(QStringLiteral("White"))};
    if (HasRedBlueLeds())
        list << TranslateText(G380LedColourName(QLatin1Char('R')))
             << TranslateText(G380LedColourName(QLatin1Char('B')));
    if (HasAmberLeds()) {
        list << TranslateText(G380LedColourName(QLatin1Char('O')));
        if (m_royalBlue) list << TranslateText(G380LedColourName(QLatin1Char('K')));
    }
    if (HasGreenLeds()) list << TranslateText(G380LedColourName(QLatin1Char('G')));
    if (HasUVLed()) list << TranslateText(QStringLiteral("Ultra violet"));
    return list;
}

// With four filters the order is that of the filter bits, since XenonFilterIndex uses them
// directly as the index.
QStringList TG380Ctrl::ListXenonFilters() const
{
    if (HasNoColourFilter()) return {TranslateText(QStringLiteral("White"))};
    return {TranslateText(QStringLiteral("Blue")), TranslateText(QStringLiteral("Green")),
            TranslateText(QStringLiteral("Red")), TranslateText(QStringLiteral("White"))};
}

// Bits 28 to 30 hold the colour: 0x50000000 gives 5, the colour of letter O. Codes 4, 6 and 7
// count only when the device has that light and otherwise end as "White".
QString TG380Ctrl::LedColourOfWord(uint32_t FlashWord) const
{
    switch ((FlashWord >> 28) & 0x7) {
    case 2: return G380LedColourName(QLatin1Char('R'));
    case 3: return G380LedColourName(QLatin1Char('B'));
    case 4:
        if (m_royalBlue) return G380LedColourName(QLatin1Char('K'));
        break;
    case 5: return G380LedColourName(QLatin1Char('O'));
    case 6:
        if (HasGreenLeds()) return G380LedColourName(QLatin1Char('G'));
        break;
    case 7:
        if (HasUVLed()) return QStringLiteral("Ultra violet");
        break;
    default: break;
    }
    return QStringLiteral("White");
}

// For 0xC0000000 the shift gives 6 and the mask 2, the entry "Red". A list of one entry needs
// index 0 whatever the bits say.
int TG380Ctrl::XenonFilterIndex(uint32_t FlashWord) const
{
    return HasNoColourFilter() ? 0 : int((FlashWord >> 29) & 0x3);
}

QString TG380Ctrl::ReadXenonStepName(const QString &Section, int Step) const
{
    return m_ledConfig.ReadXenonStepName(Section, Step);
}

QString TG380Ctrl::ReadLedStepName(QChar Letter, int Step) const
{
    return m_ledConfig.ReadLedStepName(Letter, Step, m_variant);
}

// Builds a text from the light source, step name, and the two backgrounds in bits 16 to 19 and 4
// to 7. 0x80030020 is a xenon flash with filter B, " HG" and " BL 25cd"; codes without a case add
// nothing.
QString TG380Ctrl::DescribeFlash(uint32_t FlashWord) const
{
    const int step = FlashStep(FlashWord);
    QString text;
    if (FlashWord & kXenonBit) {
        static const char filters[] = "BGRW";
        const QChar filter = QLatin1Char(filters[(FlashWord >> 29) & 0x3]);
        text = QStringLiteral("Xenon Flash ") + filter + QLatin1Char(' ') +
               ReadXenonStepName(QStringLiteral("X_") + filter, step);
    } else {
        QChar letter = QLatin1Char('W');
        switch ((FlashWord >> 28) & 0x7) {
        case 2: letter = QLatin1Char('R'); break;
        case 3: letter = QLatin1Char('B'); break;
        case 4: letter = QLatin1Char('L'); break;
        case 5: letter = QLatin1Char('O'); break;
        default: break;
        }
        text = QStringLiteral("LED Flash ") + ReadLedStepName(letter, step);
    }
    switch ((FlashWord >> 16) & 0xF) {
    case 2: text += QStringLiteral(" HB"); break;
    case 3: text += QStringLiteral(" HG"); break;
    case 4: text += QStringLiteral(" HR"); break;
    case 5: text += QStringLiteral(" HW"); break;
    default: break;
    }
    switch ((FlashWord >> 4) & 0xF) {
    case 2: text += QStringLiteral(" BL 25cd"); break;
    case 3: text += QStringLiteral(" BL 100cd"); break;
    case 4: text += QStringLiteral(" BL 300cd"); break;
    default: break;
    }
    return text;
}

// A snapshot for the sequence builders. It includes the flash time, so m_flashOnTime must be set
// before ModeSequence runs.
TG380Traits TG380Ctrl::Traits() const
{
    TG380Traits traits;
    traits.OldModel = IsOldModel();
    traits.NoColourFilter = HasNoColourFilter();
    traits.HalogenBackground = HasHalogenBackground();
    traits.RoyalBlue = m_royalBlue;
    traits.Variant = m_variant;
    traits.ColourCount = HasUVLed() ? 7 : 6;
    traits.FlashOnTime = m_flashOnTime;
    return traits;
}

// Sends nothing. The mode falls back to LED flash, so a later ProgramDevice would send
// m_programWord as a flash.
bool TG380Ctrl::Refuse()
{
    m_mode = g380LedFlash;
    return false;
}

// A word of 0 means reset and is not normalised. The flicker values are cleared so that
// SetFlickerRun refuses until flicker is programmed again.
bool TG380Ctrl::ProgramFlash(uint32_t FlashWord, int FlashOnTime)
{
    const uint32_t word = FlashWord == 0 ? 0 : NormaliseFlashWord(FlashWord, IsOldModel());
    m_mode = (word & kXenonBit) ? g380XenonFlash : g380LedFlash;
    m_programWord = word;
    m_flashOnTime = FlashOnTime;
    m_flicker.Values.fill(0);
    // Bit 0x200 is taken from the normalised word and becomes the "V=Y" or "V=N" command.
    return ProgramDevice((word & 0x200) != 0, word == 0);
}

// Like the other mode methods, it checks the capability before storing, so a refused call leaves
// the earlier settings in place.
bool TG380Ctrl::ProgramFlicker(const TG380FlickerSettings &Settings, bool VFlag, bool Reset)
{
    if (!HasFlickerMode()) return Refuse();
    m_flicker = Settings;
    m_mode = g380Flicker;
    return ProgramDevice(VFlag, Reset);
}

bool TG380Ctrl::ProgramFullColour(const TG380FullColourTable &Table, bool VFlag, bool Reset)
{
    if (!HasFullColourMode()) return Refuse();
    m_fullColour = Table;
    m_mode = g380FullColour;
    return ProgramDevice(VFlag, Reset);
}

bool TG380Ctrl::ProgramLILS(const TG380LILSSettings &Settings, bool VFlag, bool Reset)
{
    if (!HasLILSMode()) return Refuse();
    m_lils = Settings;
    m_mode = g380LILS;
    return ProgramDevice(VFlag, Reset);
}

bool TG380Ctrl::ProgramMultiflash(uint32_t ProgramWord, const TG380MultiflashTable &Table, bool VFlag, bool Reset)
{
    // Stored before the check, so the word is kept even when the mode is refused.
    m_programWord = ProgramWord;
    if (!HasMultiflashMode()) return Refuse();
    m_multiflash = Table;
    m_mode = g380Multiflash;
    return ProgramDevice(VFlag, Reset);
}

bool TG380Ctrl::ProgramMultistep(const TG380MultistepTable &Table, bool VFlag, bool Reset)
{
    if (!HasMultistepMode()) return Refuse();
    m_multistep = Table;
    m_mode = g380Multistep;
    return ProgramDevice(VFlag, Reset);
}

// The default covers LED and xenon flash, which differ only in the program word.
TG380Sequence TG380Ctrl::ModeSequence() const
{
    const TG380Traits traits = Traits();
    switch (m_mode) {
    case g380Flicker: return FlickerSequence(m_flicker);
    case g380FullColour: return FullColourSequence(m_fullColour, traits);
    case g380LILS: return LILSSequence(m_lils, traits);
    case g380Multistep: return MultistepSequence(m_multistep);
    case g380Multiflash: return MultiflashSequence(m_programWord, m_multiflash, traits);
    default: return FlashSequence(m_programWord, traits);
    }
}

// A refused Required command stops the run. After a refused EndsList command the remaining
// EndsList ones are skipped, but commands with other rules are still sent. Refusals under other
// rules are passed over.
bool TG380Ctrl::RunSequence(const TG380Sequence &Sequence)
{
    bool listEnded = false;
    for (const TG380Command &command : Sequence) {
        if (command.Rule == TG380ReplyRule::EndsList && listEnded) continue;
        if (SendCommand(command.Text) == kOK) continue;
        if (command.Rule == TG380ReplyRule::Required) return false;
        if (command.Rule == TG380ReplyRule::EndsList) listEnded = true;
    }
    // The last command sent must have been accepted. Without a device m_lastReply was not updated,
    // so absence counts as success, but a lost port does not.
    return m_lastReply == kOK || (!IsConnected() && !IsLost());
}

// Makes up to three attempts, each starting again from "Z" so that a half-sent sequence is not
// continued.
bool TG380Ctrl::ProgramDevice(bool VFlag, bool Reset)
{
    QString text;
    if (Reset) {
        text = QStringLiteral("reset g380");
    } else {
        switch (m_mode) {
        case g380Flicker: text = QStringLiteral("program g380 in flimmer mode"); break;
        case g380FullColour: text = QStringLiteral("program g380 in fullcolor mode"); break;
        case g380Multiflash: text = QStringLiteral("program g380 Multiflash mode"); break;
        case g380LILS: text = QStringLiteral("program g380 LILS mode"); break;
        case g380Multistep: text = QStringLiteral("program g380 multistep mode"); break;
        default:
            text = QStringLiteral("program g380 param=") + IntToHex(int64_t(m_programWord), 8) +
                   QStringLiteral(", FlashOn=") + QString::number(m_flashOnTime);
            break;
        }
    }
    LogG380(text);

    const TG380Sequence sequence = Reset ? TG380Sequence{} : ModeSequence();
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Looks at why the previous attempt failed. "TIMEOUT" is tried again, whereas an empty
        // reply or one starting with E, such as "ER", ends with a message. A failed third attempt
        // returns false without one.
        if (attempt > 0 && (m_lastReply.isEmpty() || m_lastReply.startsWith(QLatin1Char('E')))) {
            RaiseMessage(QStringLiteral("Error: G380 wrong parameter"));
            LogG380(QStringLiteral("Error from G380 received"));
            return false;
        }
        if (SendCommand(QStringLiteral("Z")) != kOK) continue;
        // A reset consists of "Z" alone.
        if (Reset) return true;
        if (SendCommand(VFlag ? QStringLiteral("V=Y") : QStringLiteral("V=N")) != kOK) continue;
        if (RunSequence(sequence)) return true;
    }
    return false;
}

// Needs a first flicker value above 0, which ProgramFlash and an accepted ResetDevice clear.
bool TG380Ctrl::SetFlickerRun(int N)
{
    if (!HasFlickerMode() || m_flicker.Values[0] <= 0) return false;
    return SendCommand(QStringLiteral("F=S,") + QString::number(N)) == kOK;
}

// Only a full colour table whose first value is 2 can be run this way.
bool TG380Ctrl::SetFullColourRun(int N)
{
    if (!HasDualColourPrograms() || m_fullColour.Values[0] != 2) return false;
    return SendCommand(QStringLiteral("_M=S,") + QString::number(N)) == kOK;
}

// Sends "Z" once, without retry, and forgets the program only when it is accepted. The mode stays
// as it was.
QString TG380Ctrl::ResetDevice()
{
    const QString reply = SendCommand(QStringLiteral("Z"));
    if (reply == kOK) {
        m_programWord = 0;
        m_flicker.Values.fill(0);
    }
    return reply;
}

bool TG380Ctrl::UsesUVLight() const
{
    if ((m_programWord & kXenonBit) || m_mode == g380Flicker) return false;
    if (m_mode == g380FullColour) {
        // The values looked at lie seven apart, from 8 to 29.
        const auto &v = m_fullColour.Values;
        return v[8] != 0 || v[15] != 0 || v[22] != 0 || v[29] != 0;
    }
    if (((m_programWord >> 28) & 0x7) == 7) return true;
    // Colour 7 in the low bits counts only with a background level in bits 4 to 7: 0x27 gives
    // true, 0x07 false.
    return (m_programWord & 0x7) == 7 && ((m_programWord >> 4) & 0xF) != 0;
}
