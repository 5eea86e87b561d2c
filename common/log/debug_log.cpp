/*
 * Collects debug lines in memory, mirrors them in an optional window and writes them to
 * time-stamped text files. WriteDebugLine filters by the level mask, may open the window and hands
 * a stamped line to AddLogLine, which first puts in the header and configuration dump when they
 * are due. SaveLogFile appends the requested includes, writes everything and empties the memory.
 * All steps share the one TDebugLogState, whose once-flags outlive a save and are reset by
 * ClearLog and ResetDebugLog.
 */
#include "common/log/debug_log.h"

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log_state.h"
#include "common/log/log_levels.h"
#include "common/log/sys_info.h"
#include "common/version/os_version.h"
#include "common/version/version_info.h"
#include "platform/clock/clock.h"
#include "platform/delphi/exceptions.h"
#include "platform/delphi/format.h"
#include "platform/paths/paths.h"
#include "platform/profile/private_profile.h"
#include "platform/text/cp1252.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
QString Stars(int count)
{
    return QString(count, QLatin1Char('*'));
}

QString Pad(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// "hh:nn:ss:zzz" with fixed colons, whatever the time separator of the settings.
QString LineTime(TDateTime now)
{
    int h, n, s, z;
    DecodeTime(now, h, n, s, z);
    return Pad(h, 2) + QLatin1Char(':') + Pad(n, 2) + QLatin1Char(':') + Pad(s, 2) + QLatin1Char(':') + Pad(z, 3);
}

// Two-digit parts make the names sort by time within a century: 5 March 2024, 14:07:09 gives
// 240305_140709. Two saves in one second share a stamp, which CreateLogFile resolves.
QString FileTime(TDateTime now)
{
    int y, m, d, h, n, s, z;
    DecodeDate(now, y, m, d);
    DecodeTime(now, h, n, s, z);
    return Pad(y % 100, 2) + Pad(m, 2) + Pad(d, 2) + QLatin1Char('_') + Pad(h, 2) + Pad(n, 2) + Pad(s, 2);
}

QString SysString(const QString &section, const QString &ident, const QString &defaultValue)
{
    const TExtInifile *ini = GeneralData().SysIni;
    return ini ? ini->ReadString(section, ident, defaultValue) : defaultValue;
}

bool SysBool(const QString &section, const QString &ident, bool defaultValue)
{
    const TExtInifile *ini = GeneralData().SysIni;
    return ini ? ini->ReadBool(section, ident, defaultValue) : defaultValue;
}

TDebugLogWindow *UsableWindow()
{
    return IsLogWindowUsable() ? DebugLogState().Window : nullptr;
}

void AppendToMemo(TDebugLogWindow *window, const QStringList &lines)
{
    for (const QString &line : lines)
        window->AppendMemoLine(line);
}

// A bare ini name lives in the profile folder, as the ini objects resolve it.
QString ResolvedIniName(const QString &fileName)
{
    return ProfileFilePath(fileName);
}

[[noreturn]] void RaiseFileError(const QString &what, const QString &name, int error)
{
    throw Exception(QStringLiteral("%1 %2: %3 (error %4)")
                        .arg(what, name, QString::fromLocal8Bit(std::strerror(error)))
                        .arg(error));
}

void EnsureLogFolder(const QString &folder)
{
    // The result of mkpath is not tested, because the mkdir below then fails too and supplies the
    // errno for the message.
    QDir().mkpath(QFileInfo(folder).absolutePath());
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0777) == 0) return;
    const int error = errno;
    struct stat st;
    // An existing folder is the normal case from the second save on. If something else has the
    // name, such as a plain file, ENOTDIR says more than EEXIST.
    if (error == EEXIST && ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode)) return;
    RaiseFileError(QStringLiteral("Cannot create the log folder"), folder, error == EEXIST ? ENOTDIR : error);
}

// Creates the file exclusively, so a save in the same second as an earlier one takes the next
// free suffix instead of overwriting it.
int CreateLogFile(const QString &folder, const QString &stamp, QString &fileName)
{
    // The first try has no suffix, later ones take _2, _3 and so on. Only EEXIST leads to another
    // try; any other failure returns -1 and leaves the tried name in fileName for the message.
    for (int n = 1;; ++n) {
        fileName = folder + QStringLiteral("/log_") + stamp + (n > 1 ? QStringLiteral("_%1").arg(n) : QString()) +
                   QStringLiteral(".txt");
        const int fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
}

void WriteLogFile(const QString &folder, const QStringList &lines)
{
    QString fileName;
    const int fd = CreateLogFile(folder, FileTime(Clock().Now()), fileName);
    if (fd < 0) RaiseFileError(QStringLiteral("Cannot create the log file"), fileName, errno);
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + '\n';
    // write may take only part of the data: of 10 bytes it may accept 6, and the next turn sends 4
    // from offset 6. An interrupted call is repeated without moving done.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // Read before close, which may set errno itself. A write of 0 bytes sets no errno, so
            // it is reported as a full disk and the loop cannot spin.
            const int error = written < 0 ? errno : ENOSPC;
            ::close(fd);
            RaiseFileError(QStringLiteral("Cannot write the log file"), fileName, error);
        }
        done += written;
    }
    // Some file systems report a failed write only at close, so its result counts as well.
    if (::close(fd) != 0) RaiseFileError(QStringLiteral("Cannot write the log file"), fileName, errno);
}

// The header of a new log and the configuration dump of the run go before the lines that
// waited for them while the configuration was read. A save meanwhile takes only the header:
// the dump then follows with the first line after the reading.
void TakeLogStart(TDebugLogState &state, bool withDump)
{
    // The start goes before the first waiting line, or at the end when none waits. With 5 older
    // lines and WaitingFrom 5, the dump goes in at index 5 and no header is added.
    const qsizetype at = state.WaitingFrom < 0 ? state.Log.size() : state.WaitingFrom;
    state.WaitingFrom = -1;
    QStringList start;
    if (at == 0) AppendLogHeader(start);
    // ConfigDumped survives a save, so a later file of the run gets a header but no second dump
    // unless ClearLog came between.
    if (withDump && !state.ConfigDumped) {
        start << QString();
        AppendSysConfigDump(start);
        start << QString();
        state.ConfigDumped = true;
    }
    for (qsizetype i = 0; i < start.size(); ++i)
        state.Log.insert(at + i, start[i]);
}

// Qt calls this while the application object is being destroyed, where an escaping exception would
// end the program.
void FinalizeAtExit()
{
    try {
        FinalizeDebugLog();
    } catch (...) {
        // Nobody is left to show it.
    }
}
} // namespace

TDebugLogState &DebugLogState()
{
    static TDebugLogState state;
    return state;
}

const std::array<TLogLevel, LogLevelCount> &LogLevels()
{
    // The row position matters: LogLevelIndex returns it plus one, and row 0 supplies the blank
    // tag for unknown levels. LogLevelCount must match the rows, since spare entries would have a
    // null Name, which the level dialog reads.
    static const std::array<TLogLevel, LogLevelCount> levels{{
        {0, "(off)", "   "},
        {kLogIncludeConfig, "Include control files before save", "CFG"},
        {kLogIncludeSysInfo, "Include system info before save", "SYS"},
        {kLogInternal, "(internal log)", "  "},
        {0x8, "(unused)", "   "},
        {kLogSilent, "Silent debug (no window)", "SIL"},
        {kLogStimPC, "Stimulator PC communication", "SBC"},
        {kLogG380, "Ganzfeld G380", "G38"},
        {kLogADU, "Data acquisition", "ADU"},
        {kLogDatabase, "Database events", "DBS"},
        {kLogDevice, "Device control", "DEV"},
        {kLogDevDetails, "Device control (details)", "DDT"},
        {kLogVirtualCom, "VCP control", "VCP"},
        {kLogWorkflow, "Workflow commands", "CMD"},
        {kLogCDT, "Workflow details", "CDT"},
        {kLogByteStream, "Serial byte stream", "USB"},
        {kLogVideo, "Video control", "VID"},
        {kLogSep, "SEP device", "SEP"},
        {kLogAep, "AEP device", "AEP"},
        {kLogRemote, "Nidlux device", "NXL"},
        {kLogDarkAdapt, "Darkadaptometer", "DAD"},
        {kLogLedStim, "LED st\u00edmulator", "LED"},
        {kLogTranslation, "Translations", "XLT"},
        {kLogPrint, "Print system", "PRN"},
    }};
    return levels;
}

// Compares for equality and does not test bits: 0x400 stands in row 8 and gives 9, while a
// combination such as 0x600 matches no row and gives 1.
int LogLevelIndex(int Level)
{
    const auto &levels = LogLevels();
    for (int i = 0; i < LogLevelCount; ++i)
        if (levels[i].Bit == Level) return i + 1;
    return 1;
}

void WriteDebugLine(int Level, const QString &Text)
{
    TGeneralData &data = GeneralData();
    // One shared bit is enough, so level 0x600 passes with mask 0x400; level 0 never passes.
    if ((Level & data.LogMask) == 0) return;
    TDebugLogState &state = DebugLogState();
    // A line logged while the window is being made (its translation may log) must not make another.
    static bool creatingWindow = false;
    // The window has to exist before AddLogLine runs, so that the line that caused it to open
    // already reaches it.
    if (state.MainFormReady && (data.LogMask & kLogSilent) == 0 && !state.Window && !creatingWindow &&
        state.Hooks.OpenWindow) {
        const QScopedValueRollback<bool> guard(creatingWindow, true);
        state.Hooks.OpenWindow();
    }
    // LogLevelIndex counts from 1, the array from 0. A finished line reads like 09:05:03:007 ADU:
    // text.
    const QString tag = QString::fromUtf8(LogLevels()[LogLevelIndex(Level) - 1].Tag);
    AddLogLine(LineTime(Clock().Now()) + QLatin1Char(' ') + tag + QStringLiteral(": ") + Text);
}

void WriteDebugLines(int Level, const QStringList &Lines)
{
    for (const QString &line : Lines)
        WriteDebugLine(Level, line);
}

void AddLogLine(const QString &Line)
{
    TDebugLogState &state = DebugLogState();
    const TGeneralData &data = GeneralData();
    if (!state.FinalizerRegistered) {
        qAddPostRoutine(FinalizeAtExit);
        state.FinalizerRegistered = true;
    }
    state.SysIniName = data.SysIni ? data.SysIni->FileName() : QString();
    state.ProgIniName = data.ProgIni ? data.ProgIni->FileName() : QString();
    // Set before UsableWindow below, which looks for the silent bit in this copy and not in
    // LogMask.
    state.IncludeMask = data.LogMask;
    // Once the log has its header and the dump is done, TakeLogStart adds nothing. During a
    // configuration read only the position of the first waiting line is noted.
    if (!state.ConfigReading)
        TakeLogStart(state, true);
    else if (state.WaitingFrom < 0)
        state.WaitingFrom = state.Log.size();
    if (TDebugLogWindow *window = UsableWindow()) {
        // A memo shorter than the log lacks lines, for example the header just inserted, so its
        // text is replaced as a whole. A longer one, as after a save emptied the log, keeps its
        // old lines.
        if (window->MemoLineCount() < state.Log.size()) window->SetMemoText(state.Log.join(QLatin1Char('\n')));
        window->AppendMemoLine(Line);
        window->ShowIfHidden();
    }
    // Added after the memo is brought up to date; earlier, SetMemoText would already contain Line
    // and AppendMemoLine would show it twice.
    state.Log << Line;
}

void LogErrorAndSave(const QString &Text)
{
    // The bit comes first because WriteDebugLine drops a line whose level is not in the mask, so
    // with logging off the error would be lost.
    GeneralData().LogMask |= kLogInternal;
    WriteDebugLine(kLogInternal, Text);
    SaveLogFile();
}

void SaveLogFile()
{
    TDebugLogState &state = DebugLogState();
    if (state.Log.isEmpty()) return;
    // Must run while WaitingFrom still points into this log; it also resets the index, which would
    // be stale after the clear below.
    if (state.WaitingFrom >= 0) TakeLogStart(state, false);
    if (state.IncludeMask & kLogIncludeConfig) IncludeConfigFilesInLog();
    if (state.IncludeMask & kLogIncludeSysInfo) IncludeSysInfoInLog();
    const QString folder = LogBaseFolder() + QStringLiteral("/logs");
    EnsureLogFolder(folder);
    WriteLogFile(folder, state.Log);
    // Reached only when the file is complete. If a step above throws, the lines stay in memory for
    // the next save, and the once-flags keep the includes from being added again.
    state.Log.clear();
}

void ClearLog()
{
    TDebugLogState &state = DebugLogState();
    if (state.Window) state.Window->ClearMemo();
    state.Log.clear();
    // This is an index into Log and must go with the lines: a leftover 5 would lie beyond the end
    // of the emptied list.
    state.WaitingFrom = -1;
    state.ConfigDumped = false;
    state.ConfigFilesIncluded = false;
    state.SysInfoIncluded = false;
}

void AddLogSeparator(QStringList &Lines)
{
    Lines << Stars(80);
}

void AppendLogHeader(QStringList &Lines)
{
    AddLogSeparator(Lines);
    const QString program = ProgramFileName();
    Lines << QStringLiteral("Logfile of: ") + program;
    QString fileTime;
    try {
        fileTime = DateTimeToStr(GetFileLinkTime(program));
    } catch (const Exception &) {
        // Logging reports no errors of its own; the date is left out.
    }
    Lines << QStringLiteral("SW Version: ") + GetFullVersion() + QStringLiteral(" (") + fileTime + QLatin1Char(')');
    Lines << QStringLiteral("SW Comment: ") + GetVersionComment();
    Lines << QStringLiteral("Language  : ") + GeneralData().Language;
    // arguments() needs an application object, and a line can be logged when there is none.
    const QStringList arguments = QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
    if (arguments.size() > 1) {
        QString line = QStringLiteral("Parameter : ");
        for (qsizetype i = 1; i < arguments.size(); ++i)
            line += arguments[i] + QLatin1Char(' ');
        Lines << line;
    }
    Lines << QStringLiteral("Last chg  : ") + GetVersionValue(QStringLiteral("LastChange"));
    Lines << QStringLiteral("Started at: ") + DateTimeToStr(Clock().Now());
    AppendLogLevelText(Lines);
    AddLogSeparator(Lines);
}

void AppendLogLevelText(QStringList &Lines)
{
    const int mask = GeneralData().LogMask;
    if (mask == 0) {
        Lines << QStringLiteral("Loglevel  : (off)");
        return;
    }
    // Mask 0x401 gives 0x00000401 (CFG ADU ).
    QString line = QStringLiteral("Loglevel  : 0x") + IntToHex(uint32_t(mask), 8) + QStringLiteral(" (");
    const auto &levels = LogLevels();
    for (int i = 1; i < LogLevelCount; ++i)
        if (mask & levels[i].Bit) line += QString::fromUtf8(levels[i].Tag) + QLatin1Char(' ');
    Lines << line + QLatin1Char(')');
}

void AppendSysConfigDump(QStringList &Lines)
{
    const TGeneralData &data = GeneralData();
    // Only ProgIni is required here; without SysIni the values read through SysString and SysBool
    // fall back to their defaults.
    if (!data.ProgIni) {
        Lines << QStringLiteral("Sys config: not initialized");
        return;
    }
    Lines << QStringLiteral("SIRO System configuration:");
    Lines << QStringLiteral("Operating System: ") + GetWindowsVersionText();
    Lines << QStringLiteral("Base directory  : ") + data.BasePath;
    Lines << QStringLiteral("Database version: REDIVEDI/BDE, root=") + data.UserDBPath;

    const QString menuVersion = SysString(QStringLiteral("Basics"), QStringLiteral("MenuVersion"), QString());
    if (!menuVersion.isEmpty())
        Lines << QStringLiteral("ZQ Menu version : ") + menuVersion +
                     (SysBool(QStringLiteral("Basics"), QStringLiteral("SyncVersion"), false)
                          ? QStringLiteral(" (sync, idle V3)")
                          : QString());
    else
        Lines << QStringLiteral("ZQ Menu version : no sync, old idle");

    if (data.StimulatorPC) {
        Lines << QStringLiteral("Stimulator PC at: ") + data.ComToStim;
        Lines << QStringLiteral("Stimulator SW   : ") + data.ProgIni->ReadString(QStringLiteral("Information"),
                                                                                 QStringLiteral("StimVersion"),
                                                                                 QStringLiteral("not detected"));
    } else {
        Lines << QStringLiteral("Stimulator PC   : none");
    }
    Lines << QStringLiteral("Connector Board : ") +
                 SysString(QStringLiteral("MeasureHW"), QStringLiteral("ConnectorBoard"), QStringLiteral("KB40-C2"));
    Lines << QStringLiteral("ADU Hardware    : ") +
                 SysString(QStringLiteral("MeasureHW"), QStringLiteral("Board"), QStringLiteral("n/a"));

    if (data.AduKind == TAduKind::UsbLogger || data.AduKind == TAduKind::UsbLoggerII) {
        const QString section =
            data.AduKind == TAduKind::UsbLogger ? QStringLiteral("USB_LX2C") : QStringLiteral("USB_LXII");
        Lines << QStringLiteral("ADU version     : HW=") +
                     SysString(section, QStringLiteral("HW Version"), QStringLiteral("?")) + QStringLiteral(", SW=") +
                     SysString(section, QStringLiteral("SW Version"), QStringLiteral("?"));
        Lines << QStringLiteral("ADU Ruri        : ") + SysString(section, QStringLiteral("Ruri"), QString());
    }

    switch (data.AmplType) {
    case 0:
        Lines << QStringLiteral("Amplifier       : 2-Chan.-HW, Channels: ") + QString::number(data.ChannelCount);
        break;
    case 1:
        Lines << QStringLiteral("Amplifier       : 4-Chan.-HW, Channels: ") + QString::number(data.ChannelCount);
        break;
    case 2: Lines << QStringLiteral("Amplifier       : 4-Chan.-HW V2"); break;
    default: break;
    }

    QStringList keys;
    // Without a system ini, keys stays empty and the loop never touches the null pointer. Only
    // keys whose value is true are listed.
    if (data.SysIni) data.SysIni->ReadSection(QStringLiteral("Stimulators"), keys);
    QString stimulators = QStringLiteral("Stimulators     : ");
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (data.SysIni->ReadBool(QStringLiteral("Stimulators"), keys[i], false))
            stimulators += keys[i] + (i == keys.size() - 1 ? QStringLiteral(" ") : QStringLiteral(", "));
    Lines << stimulators;
}

void IncludeFileInLog(const QString &FileName)
{
    if (FileName.isEmpty()) return;
    QFile file(ResolvedIniName(FileName));
    // A file that is missing or cannot be opened is left out without a message, so it does not
    // stop a save.
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return;
    const QString text = DecodeTextFile(file.readAll());
    TDebugLogState &state = DebugLogState();
    QStringList block;
    block << Stars(60);
    if (FileName == state.SysIniName)
        block << QStringLiteral("Included: SIRO system configuration file");
    else
        block << QStringLiteral("Included app-ini file: ") + QFileInfo(FileName).fileName();
    // A closing newline leaves an empty last piece, which is dropped: two lines ending in CR LF
    // split into three pieces and end as two without the CR. An empty file leaves just the stars
    // and the title.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    block << lines << Stars(60);
    state.Log << block;
    if (TDebugLogWindow *window = UsableWindow()) AppendToMemo(window, block);
}

void IncludeConfigFilesInLog()
{
    TDebugLogState &state = DebugLogState();
    if (state.ConfigFilesIncluded) return;
    // Set before the work, so a file missing now is not tried again until the flag is reset, and a
    // save after an earlier call adds nothing twice.
    state.ConfigFilesIncluded = true;
    IncludeFileInLog(state.ProgIniName);
    IncludeFileInLog(state.SysIniName);
}

void IncludeSysInfoInLog()
{
    TDebugLogState &state = DebugLogState();
    if (state.SysInfoIncluded) return;
    state.SysInfoIncluded = true;
    QStringList block;
    block << Stars(60) << GetSystemInfoText() << Stars(60);
    state.Log << block;
    if (TDebugLogWindow *window = UsableWindow()) AppendToMemo(window, block);
}

bool IsLogWindowUsable()
{
    const TDebugLogState &state = DebugLogState();
    // Window is tested first because the last check goes through it. The mask is the copy from the
    // last added line, so a change of LogMask counts from the next line on. A window being
    // destroyed may still be registered but must get no more text.
    return state.Window && (state.IncludeMask & kLogSilent) == 0 && state.MainFormReady && !state.Window->Destroying();
}

const QStringList &DebugLog()
{
    return DebugLogState().Log;
}

void SetDebugLogHooks(TDebugLogHooks Hooks)
{
    DebugLogState().Hooks = std::move(Hooks);
}

void SetLogMainFormReady(bool ready)
{
    DebugLogState().MainFormReady = ready;
}

bool LogMainFormReady()
{
    return DebugLogState().MainFormReady;
}

void SetLogConfigReading(bool reading)
{
    TDebugLogState &state = DebugLogState();
    state.ConfigReading = reading;
    if (reading || state.WaitingFrom < 0) return;
    TakeLogStart(state, true);
    // The start was inserted ahead of lines the memo may already show, so appending it would put
    // it in the wrong place.
    if (TDebugLogWindow *window = UsableWindow()) window->SetMemoText(state.Log.join(QLatin1Char('\n')));
}

void SetLogBaseFolder(const QString &folder)
{
    DebugLogState().BaseFolder = folder;
}

QString LogBaseFolder()
{
    const QString &folder = DebugLogState().BaseFolder;
    return folder.isEmpty() ? WritableProgramDir() : folder;
}

void FinalizeDebugLog()
{
    SaveLogFile();
}

void ResetDebugLog()
{
    TDebugLogState &state = DebugLogState();
    // Emptied before the window is deleted, because SaveLogFile returns at once on an empty log.
    state.Log.clear();
    if (state.Window) {
        // Closed as at program start: its destruction must neither save nor stop logging.
        const int mask = GeneralData().LogMask;
        delete state.Window;
        GeneralData().LogMask = mask;
        state.Log.clear();
    }
    // Hooks, BaseFolder and FinalizerRegistered keep their values. The exit routine stays
    // registered with Qt, so clearing its flag would add it a second time.
    state.Window = nullptr;
    state.IncludeMask = 0;
    state.ProgIniName.clear();
    state.SysIniName.clear();
    state.ConfigDumped = false;
    state.ConfigFilesIncluded = false;
    state.SysInfoIncluded = false;
    state.MainFormReady = false;
    state.ConfigReading = false;
    state.WaitingFrom = -1;
}
