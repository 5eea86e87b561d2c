/*
 * Drives a flash unit through the command exchange of TZQUSBDev: a method fills the transmit
 * payload, SendCommand names the command and the reply it expects, and HandleResponse takes in the
 * answer. Program names reach m_names from nidlux.ini or from the unit, and Program checks its
 * numbers against these lists, so they have to be filled before it is called. Names read from the
 * unit are written to the ini, which spares a later Open the transfer. The flags m_nameReceived
 * and m_endMark carry the outcome of one list reply from StoreName back to ReadList.
 */
#include "devices/nidlux/nidlux_ctrl.h"

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "devices/usb/byte_pack.h"
#include "platform/delphi/format.h"
#include "platform/wait/window_messages.h"

#include <QCursor>
#include <QDir>
#include <QGuiApplication>

namespace {
const QString kDeviceName = QStringLiteral("USB_NXL");
const QString kIniName = QStringLiteral("nidlux.ini");
const QString kDevice = QStringLiteral("Device");
// Entry 0 is a placeholder, so that colours 1..3 index directly. The names form part of the ini
// keys: after a change here, stored programs would no longer be found.
const char *const kColourNames[4] = {"", "White", "Red", "Blue"};
// Indexed by pkFlash, pkOnOff and pkBackground, as is kMaxNames; the order has to match that enum.
const char *const kSections[3] = {"FL", "OO", "BG"};
constexpr int kMaxNames[3] = {TNidluxCtrl::MaxFlashPrograms, TNidluxCtrl::MaxOnOffPrograms,
                              TNidluxCtrl::MaxBackgroundPrograms};
// Reaches the last byte in both layouts: 7 + 28 - 1 = 34 for F_SUP, 5 + 28 - 1 = 32 for O_SUP and
// B_SUP.
constexpr int kNameLength = 28;
// Where the name stands in F_SUP, and in O_SUP and B_SUP (positions from 1).
constexpr int kFlashNamePos = 7, kOtherNamePos = 5;
// A button press without payload.
constexpr int kDefaultButton = 1;

struct TCmd
{
    uint16_t Code;
    const char *Name;
    int Bytes;
};
// Code, name and payload size in bytes. The codes have gaps, such as 13 and 14, for which FindCmd
// returns null. kLastCode has to follow the highest code in this table.
constexpr TCmd kCommands[] = {
    {1, "ACKNL", 4},  {2, "SETFG", 2},   {3, "GETFG", 0},  {4, "SETOO", 4},   {5, "GETOO", 0},  {6, "SETBG", 2},
    {7, "GETBG", 0},  {8, "SETFX", 2},   {9, "GETFX", 0},  {10, "SBUTT", 2},  {11, "GBUTT", 0}, {12, "TRGRQ", 0},
    {15, "OPMOD", 2}, {21, "IDENT", 42}, {22, "GETID", 0}, {32, "F_SUP", 34}, {33, "RFSUP", 2}, {34, "O_SUP", 32},
    {35, "ROSUP", 2}, {36, "B_SUP", 32}, {37, "RBSUP", 2}};
constexpr uint16_t kLastCode = 37;

const TCmd *FindCmd(uint16_t Code)
{
    for (const TCmd &cmd : kCommands)
        if (cmd.Code == Code) return &cmd;
    return nullptr;
}

// nidlux.ini of the base folder, whatever the case of its name on disk.
QString IniPath()
{
    const QDir base(GeneralData().BasePath);
    // Where file names are case-sensitive, a file "NIDLUX.INI" would not open under the lower-case
    // name, so the folder is searched; the first match wins.
    for (const QString &entry : base.entryList(QDir::Files))
        if (entry.compare(kIniName, Qt::CaseInsensitive) == 0) return base.filePath(entry);
    return base.filePath(kIniName);
}

// The ini key of a name: colour 2 and number 3 give "Red_3". Colour indexes the table unchecked
// and has to lie in 0..3.
QString Key(int Colour, int Number)
{
    return QLatin1String(kColourNames[Colour]) + QLatin1Char('_') + QString::number(Number);
}

// Shows the hourglass while it lives.
class TWaitCursor
{
public:
    TWaitCursor()
    {
        // Override cursors need a QGuiApplication; without one the cast gives null and nothing is
        // set. The destructor makes the same test, so that each restore has its set.
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~TWaitCursor()
    {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) QGuiApplication::restoreOverrideCursor();
    }
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
};
} // namespace

// The ini path is settled once, here, so the base folder has to be known before the object is
// created.
TNidluxCtrl::TNidluxCtrl(QObject *Owner, std::unique_ptr<TSerialTransport> Transport)
    : TZQUSBDev(Owner, std::move(Transport)), m_ini(std::make_unique<TExtInifile>(IniPath()))
{
}

TNidluxCtrl::~TNidluxCtrl()
{
    // Closed here while m_ini and the name lists, which HandleResponse uses, still exist.
    Close();
}

// Gives "?" outside 1..37, but an empty string for a gap within the range, such as 13.
QString TNidluxCtrl::GetCmdName(uint16_t Code) const
{
    if (Code < 1 || Code > kLastCode) return QStringLiteral("?");
    const TCmd *cmd = FindCmd(Code);
    return cmd ? QLatin1String(cmd->Name) : QString();
}

// A result of 0 stands both for a command without payload and for an unknown code.
int TNidluxCtrl::GetCmdDataLen(uint16_t Code) const
{
    const TCmd *cmd = FindCmd(Code);
    return cmd ? cmd->Bytes : 0;
}

void TNidluxCtrl::Open()
{
    if (IsConnected()) return;
    OpenDevice(kDeviceName, false);
    // The ini has precedence, connected or not: its section "FL" alone decides, even if the other
    // two are absent. To take over changed names from the unit, ReadProgramsFromDevice has to be
    // called.
    if (m_ini->SectionExists(QStringLiteral("FL"))) {
        Log(QStringLiteral("NX: load progs from file"));
        LoadProgramsFromIni();
    } else if (IsConnected()) {
        Log(QStringLiteral("NX: no prog file found, read from device"));
        ReadProgramsFromDevice();
    } else {
        Log(QStringLiteral("NX: no ini and offline -> no programs"));
    }
    ReadDeviceInfo();
    ResetDevice();
}

void TNidluxCtrl::Close()
{
    CloseDevice();
}

void TNidluxCtrl::ReadDeviceInfo()
{
    TxPayload()[0] = 2;
    TxPayload()[1] = 0;
    SendCommand(NxCmd::OPMOD, NxCmd::ACKNL);
    if (IsConnected()) {
        // Emptied first, so that a missing IDENT reply doesn't leave old values standing.
        // HandleResponse fills them during SendCommand, which is why the serial can be logged
        // right after it.
        m_serial.clear();
        m_hwVersion.clear();
        m_swVersion.clear();
        SendCommand(NxCmd::GETID, NxCmd::IDENT);
        Log(QStringLiteral("Read Device Serial:") + m_serial);
    } else {
        m_serial = m_ini->ReadString(kDevice, QStringLiteral("Serial"), QStringLiteral("07-99-000"));
        m_hwVersion = m_ini->ReadString(kDevice, QStringLiteral("HWVersion"), QStringLiteral("Vxx.yy"));
        m_swVersion = m_ini->ReadString(kDevice, QStringLiteral("SWVersion"), QStringLiteral("073.090423"));
        // Written back even when just read, so that absent keys appear in the ini with their
        // defaults.
        m_ini->WriteString(kDevice, QStringLiteral("Serial"), m_serial);
        m_ini->WriteString(kDevice, QStringLiteral("HWVersion"), m_hwVersion);
        m_ini->WriteString(kDevice, QStringLiteral("SWVersion"), m_swVersion);
    }
}

// Sets foreground and background to colour 1, program 0. Offline this counts as done; when
// connected, a failed SETFG ends it before SETBG is sent.
bool TNidluxCtrl::ResetDevice()
{
    Log(QStringLiteral("NX: reset device (FG,BG = 1,0)"));
    if (!IsConnected()) return true;
    TxPayload()[0] = 1;
    TxPayload()[1] = 0;
    if (!SendCommand(NxCmd::SETFG, NxCmd::ACKNL)) return false;
    TxPayload()[0] = 1;
    TxPayload()[1] = 0;
    return SendCommand(NxCmd::SETBG, NxCmd::ACKNL);
}

// Colour 0 is let through because Program may ask for background colour 0; its list stays empty,
// so the count is 0.
int TNidluxCtrl::NameCount(int Kind, int Colour) const
{
    if (Kind < 0 || Kind > 2 || Colour < 0 || Colour > 3) return 0;
    return int(m_names[size_t(Kind)][size_t(Colour)].size());
}

// Sends the foreground first, then the background. The settings are stored before any check, so
// Settings() gives the last request even if it was refused. Program 0 resets the unit whatever the
// other fields hold.
bool TNidluxCtrl::Program(const TNidluxSettings &Settings)
{
    m_settings = Settings;
    const int colour = int(Settings.Colour);
    const int bgColour = int(Settings.BGColour);
    const int program = int(Settings.Program);
    const int bgProgram = int(Settings.BGProgram);
    if (program == 0) return ResetDevice();
    if (colour < 1 || colour > 3) {
        Log(Format(QStringLiteral("NX: Unable to set, invalid color: %d"), {colour}));
        return false;
    }
    if (bgColour < 0 || bgColour > 3) {
        Log(Format(QStringLiteral("NX: Unable to set, invalid bg color: %d"), {bgColour}));
        return false;
    }
    // The pointer is used again after SendCommand, so TxPayload has to return the same buffer
    // throughout.
    uint8_t *tx = TxPayload();
    bool ok = false;
    if ((Settings.Mode & 0xFF) == 1) {
        if (program < 1 || program > NameCount(pkOnOff, colour)) {
            Log(Format(QStringLiteral("NX: Unable to set on/off program; does not exist: %d/%d"), {colour, program}));
            return false;
        }
        // The time is sent low byte first: 300 ms is 0x012C, so low = 44 and high = 1 (44 + 256 =
        // 300). Bits above the 16th are dropped.
        const int low = int(Settings.OnOffTime & 0xFF), high = int((Settings.OnOffTime >> 8) & 0xFF);
        Log(Format(QStringLiteral("NX: Program on/off col/prog/time: %d/%d/%d-%d"), {colour, program, low, high}));
        tx[0] = uint8_t(colour);
        tx[1] = uint8_t(program);
        tx[2] = uint8_t(low);
        tx[3] = uint8_t(high);
        ok = SendCommand(NxCmd::SETOO, NxCmd::ACKNL);
    } else {
        if (program < 1 || program > MaxFlashPrograms || program > NameCount(pkFlash, colour)) {
            Log(Format(QStringLiteral("NX: Unable to set flash program; does not exist: %d/%d"), {colour, program}));
            return false;
        }
        Log(Format(QStringLiteral("NX: Program flash foreground col/prog: %d/%d"), {colour, program}));
        tx[0] = uint8_t(colour);
        tx[1] = uint8_t(program);
        ok = SendCommand(NxCmd::SETFG, NxCmd::ACKNL);
    }
    if (!ok) return false;
    // The foreground is already set here, so an unknown background program is only logged: no
    // SETBG is sent and the result stays true.
    if (bgProgram < 0 || bgProgram > NameCount(pkBackground, bgColour)) {
        Log(Format(QStringLiteral("NX: Unable to set bg program; does not exist: %d/%d"), {bgColour, bgProgram}));
        return ok;
    }
    Log(Format(QStringLiteral("NX: Program bg col/prog: %d/%d"), {bgColour, bgProgram}));
    // Background program 0 is sent with colour 0, whichever colour was chosen.
    tx[0] = uint8_t(bgProgram == 0 ? 0 : bgColour);
    tx[1] = uint8_t(bgProgram);
    return SendCommand(NxCmd::SETBG, NxCmd::ACKNL);
}

// The name at index i belongs to program i + 1. For an invalid kind or colour the caller's list is
// still emptied.
void TNidluxCtrl::GetProgramNames(int Kind, int Colour, QStringList &List) const
{
    List.clear();
    if (Kind < 0 || Kind > 2 || Colour < 1 || Colour > 3) return;
    List = m_names[size_t(Kind)][size_t(Colour)];
}

bool TNidluxCtrl::SetNotifyWindow(QObject *Window)
{
    // Kept even if the command below fails. The QPointer turns null by itself when the window is
    // destroyed.
    m_window = Window;
    TxPayload()[0] = Window ? 1 : 0;
    TxPayload()[1] = 0;
    return SendCommand(NxCmd::SBUTT, NxCmd::ACKNL);
}

void TNidluxCtrl::ReadList(int Kind, int Colour)
{
    static const uint16_t requests[3] = {NxCmd::RFSUP, NxCmd::ROSUP, NxCmd::RBSUP};
    static const uint16_t replies[3] = {NxCmd::F_SUP, NxCmd::O_SUP, NxCmd::B_SUP};
    for (int number = 1; number <= kMaxNames[Kind]; ++number) {
        // Cleared before each request, or the outcome of the previous number would count for this
        // one. StoreName sets them while SendCommand runs.
        m_nameReceived = false;
        m_endMark = false;
        TxPayload()[0] = uint8_t(Colour);
        TxPayload()[1] = uint8_t(number);
        const bool missing = !SendCommand(requests[Kind], replies[Kind]) || !m_nameReceived;
        if (missing || m_endMark) {
            Log(Format(QStringLiteral("%s Break: c=%d, p=%d, f=%d, e=%d"),
                       {QString(QLatin1String(kSections[Kind])), Colour, number, missing ? 1 : 0, m_endMark ? 1 : 0}));
            // The first gap ends the list: with names at 1 to 4 and a blank one at 5, number 6 is
            // not requested.
            return;
        }
    }
}

void TNidluxCtrl::ReadProgramsFromDevice()
{
    // Up to 3 * (30 + 10 + 10) = 150 exchanges follow.
    const TWaitCursor hourglass;
    for (auto &kind : m_names)
        for (QStringList &list : kind)
            list.clear();
    for (int kind = 0; kind < 3; ++kind)
        for (int colour = 1; colour <= 3; ++colour)
            ReadList(kind, colour);
    // Old keys have to go first: if five white names shrank to three, White_4 and White_5 would
    // otherwise be loaded as programs next time.
    for (const char *section : kSections)
        m_ini->EraseSection(QLatin1String(section));
    for (int colour = 1; colour <= 3; ++colour) {
        for (int kind = 0; kind < 3; ++kind) {
            const QStringList &names = m_names[size_t(kind)][size_t(colour)];
            for (int i = 0; i < names.size(); ++i)
                m_ini->WriteString(QLatin1String(kSections[kind]), Key(colour, i + 1), names.at(i));
        }
        Log(Format(QStringLiteral("Programs read for col %s: FL=%d, OO=%d, BG=%d"),
                   {QString(QLatin1String(kColourNames[colour])), NameCount(pkFlash, colour),
                    NameCount(pkOnOff, colour), NameCount(pkBackground, colour)}));
    }
    m_ini->UpdateFile();
}

void TNidluxCtrl::LoadProgramsFromIni()
{
    Log(QStringLiteral("NX: load programs from ini"));
    for (int kind = 0; kind < 3; ++kind) {
        for (int colour = 1; colour <= 3; ++colour) {
            QStringList &names = m_names[size_t(kind)][size_t(colour)];
            names.clear();
            for (int number = 1; number <= kMaxNames[kind]; ++number) {
                const QString name = m_ini->ReadString(QLatin1String(kSections[kind]), Key(colour, number), QString());
                // Stopping at the first missing key keeps index and program number in step: with
                // only White_1 and White_3 stored, just the first is loaded.
                if (name.isEmpty()) break;
                names << name;
            }
        }
    }
}

// Takes in one list reply: the colour in byte 1, the name from NamePos on, counted from 1. Without
// payload m_nameReceived stays false, which ReadList counts as a missing reply; a blank name sets
// the end mark.
void TNidluxCtrl::StoreName(int Kind, int NamePos)
{
    if (RxLength() < 1) return;
    const uint8_t *p = RxPayload();
    const int colour = p[0];
    m_nameReceived = true;
    // The length is cut to what arrived: an F_SUP of 20 bytes leaves 20 - 7 + 1 = 14 characters.
    const QString name = RxLength() >= NamePos
                             ? ReadZString(p, NamePos, std::min(kNameLength, RxLength() - NamePos + 1)).trimmed()
                             : QString();
    if (name.isEmpty()) {
        m_endMark = true;
        return;
    }
    // The colour comes from the reply, not from the request, so it is checked before it serves as
    // an index.
    if (colour < 1 || colour > 3) return;
    QStringList &names = m_names[size_t(Kind)][size_t(colour)];
    // The name is appended without regard to its number; its place follows from the ascending
    // requests of ReadList.
    if (names.size() < kMaxNames[Kind]) names << name;
}

void TNidluxCtrl::HandleResponse()
{
    // Taken before the base class handles the reply, so that the switch doesn't depend on what
    // that leaves behind.
    const uint16_t command = RxCommand();
    TZQUSBDev::HandleResponse();
    const uint8_t *p = RxPayload();
    switch (command) {
    case NxCmd::TRGRQ: {
        const int code = RxLength() >= 1 ? p[0] : kDefaultButton;
        if (!PostWindowMessage(m_window, WM_REMOTEKEY, code, 0))
            Log(QStringLiteral("Trigger request but no handler: ") + QString::number(code));
        break;
    }
    case NxCmd::IDENT:
        // The three fields end at byte 23 + 10 - 1 = 32; a shorter reply is dropped whole, leaving
        // the members as they were.
        if (RxLength() < 32) break;
        m_serial = ReadZString(p, 1, 16);
        m_hwVersion = ReadZString(p, 17, 6);
        m_swVersion = ReadZString(p, 23, 10);
        // Kept in the ini for ReadDeviceInfo, which shows these values when no unit is connected.
        m_ini->WriteString(kDevice, QStringLiteral("Serial"), m_serial);
        m_ini->WriteString(kDevice, QStringLiteral("HWVersion"), m_hwVersion);
        m_ini->WriteString(kDevice, QStringLiteral("SWVersion"), m_swVersion);
        break;
    case NxCmd::F_SUP: StoreName(pkFlash, kFlashNamePos); break;
    case NxCmd::O_SUP: StoreName(pkOnOff, kOtherNamePos); break;
    case NxCmd::B_SUP: StoreName(pkBackground, kOtherNamePos); break;
    default: break;
    }
}
