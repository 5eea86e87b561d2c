/*
 * Reads FTDI channels on a background thread and hands the received blocks to a callback through
 * the Qt event loop. Open starts ReaderLoop, which claims an empty ring slot, fills it from the
 * driver and queues DrainRing; DrainRing swaps the oldest filled block against a spare one and
 * calls the data handler. A slot's Length tells whose it is: zero leaves it to the reader, nonzero
 * marks it as waiting for delivery, and m_lock guards that change. A second mutex, m_debugLock,
 * guards the debug lists and stream files. Set the data handler before data is expected, because
 * the reader drops what it reads while there is none.
 */
#include "devices/ftdi/ftdi_dev.h"

#include "common/dialogs/message_routines.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate_errors.h"
#include "devices/ftdi/ftdi_wrapper.h"
#include "platform/clock/clock.h"
#include "platform/delphi/delphi_math.h"
#include "platform/paths/paths.h"
#include "platform/wait/wait.h"

#include <QDir>
#include <QFile>
#include <QMetaObject>

#include <chrono>
#include <vector>

namespace {

// Vendor 0x0403 in the high half and product 0x6010 in the low half, packed as in
// TFTDIDevInfo::ID.
constexpr uint32_t kDualChipId = 0x04036010;
constexpr const char *kDebugLogFolder = "_FTDILogs";
constexpr const char *kStreamFolder = "_DataStreams";
// DrainRing delivers only for a positive Value; the error reports post 0 and are told apart by
// Kind.
constexpr int kFeedbackData = 1;

QString &FileFolder()
{
    static QString folder;
    return folder;
}

// An empty function stands for the real sleep. The reader thread reads this without a lock.
TFTDISleepFunction &SleepFunction()
{
    static TFTDISleepFunction sleep;
    return sleep;
}

// The driver's fields have a fixed size, so the scan stops at Size even without a terminator: a
// full 16-byte field gives 16 characters.
QString CStringField(const char *Field, int Size)
{
    int n = 0;
    while (n < Size && Field[n] != '\0')
        ++n;
    return QString::fromLatin1(Field, n);
}

// The raw logs and streams hold patient signals: the folder is the user's alone.
QString PrivateFolder(const char *Name)
{
    const QString base = FileFolder().isEmpty() ? WritableProgramDir() : FileFolder();
    const QString path = base + QLatin1Char('/') + QLatin1String(Name);
    // Permissions are narrowed only for a folder created here; one that exists keeps what it has.
    // If creation fails the path is still returned, and opening a file in it then fails and is
    // logged.
    if (!QDir(path).exists() && QDir().mkpath(path))
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// Returns nullptr after logging when the file cannot be opened, so a full or locked disk costs the
// log but does not stop the data flow.
std::unique_ptr<QFile> OpenPrivateFile(const QString &Path, QIODevice::OpenMode Mode)
{
    auto file = std::make_unique<QFile>(Path);
    if (!file->open(Mode)) {
        WriteDebugLine(kLogDevice, QStringLiteral("cannot write ") + Path + QStringLiteral(": ") + file->errorString());
        return nullptr;
    }
    file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file;
}

void SaveList(const QString &Path, const QStringList &Lines)
{
    if (auto file = OpenPrivateFile(Path, QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        file->write((Lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

// In this Delphi-style format "nn" is minutes, since "mm" means month. The time 14:07:09.250 ends
// the name as 1407_250.
QString TimeStampName(TDateTime Time)
{
    return FormatDateTime(QStringLiteral("yyyymmdd_hhnn_zzz"), Time);
}

// The channel letter is taken from the second character of the description; the size test must
// come first so that at(1) is in range.
bool IsLoggerChannel(const TFTDIDevInfo &Info, QChar Channel)
{
    return Info.ID == kDualChipId && Info.Description.size() > 1 && Info.Description.at(1) == Channel;
}

} // namespace

void SetFTDIFileFolder(const QString &Folder)
{
    FileFolder() = Folder;
}

void SetFTDISleepFunction(TFTDISleepFunction Sleep)
{
    SleepFunction() = std::move(Sleep);
}

void FTDISleep(int Ms)
{
    if (const TFTDISleepFunction &sleep = SleepFunction()) {
        sleep(Ms);
        return;
    }
    // Zero still gives up the time slice, which ReaderLoop uses after an empty read.
    if (Ms <= 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
}

TFTDIDevInfoList EnumerateFTDIDevices()
{
    TFTDIDevInfoList list;
    TFTDIWrapper &ftdi = GetFTDIWrapper();
    if (!ftdi.IsLoaded()) return list;
    uint32_t count = 0;
    try {
        ftdi.CreateDeviceInfoList(count);
    } catch (const EFTDIError &) {
        // A failed count is treated as nothing attached.
        count = 0;
    }
    if (count == 0) return list;
    std::vector<FT_DEVICE_LIST_INFO_NODE> nodes(count);
    // This call is outside the try, so its EFTDIError reaches the caller. It also passes count by
    // reference, which is why the loop below is bounded by both count and the array size.
    ftdi.GetDeviceInfoList(nodes.data(), count);
    for (uint32_t i = 0; i < count && i < nodes.size(); ++i) {
        auto info = std::make_shared<TFTDIDevInfo>();
        info->Description = CStringField(nodes[i].Description, int(sizeof nodes[i].Description));
        info->SerialNumber = CStringField(nodes[i].SerialNumber, int(sizeof nodes[i].SerialNumber));
        info->Flags = nodes[i].Flags;
        info->ID = nodes[i].ID;
        info->LocId = nodes[i].LocId;
        list.append(info);
    }
    return list;
}

void CopyFTDIDevInfo(TFTDIDevInfo *Destination, const TFTDIDevInfo *Source)
{
    if (!Source || !Destination) return;
    *Destination = *Source;
}

TFTDIDev *FindCtrlDevice(QObject *Owner, const TFTDIDevInfoList &List)
{
    for (const auto &info : List)
        if (IsLoggerChannel(*info, QLatin1Char('A'))) return new TFTDIDev(Owner, *info);
    return nullptr;
}

TFTDIDev *FindDataDevice(QObject *Owner, const TFTDIDevInfoList &List, const QString &SerialNumber)
{
    for (const auto &info : List)
        if (IsLoggerChannel(*info, QLatin1Char('B')) && info->SerialNumber == SerialNumber)
            return new TFTDIDev(Owner, *info);
    return nullptr;
}

// The info is copied, so the device does not depend on the enumeration list staying alive.
TFTDIDev::TFTDIDev(QObject *Owner, const TFTDIDevInfo &Info) : QObject(Owner)
{
    CopyFTDIDevInfo(&m_info, &Info);
}

TFTDIDev::~TFTDIDev()
{
    // Close returns at once on a device that is not open, yet stream files can be started without
    // one, so the steps are repeated here. The thread must be joined before its member is
    // destroyed, or the program terminates.
    Close();
    StopReader();
    StopStreamFiles();
}

void TFTDIDev::Open(int BlockSize, bool DataMode)
{
    // A device already open is left as it is, even when a different BlockSize is passed.
    if (IsOpen()) return;
    // With an unchanged block size the buffers are reused and only marked empty. Otherwise 17
    // blocks are allocated, 16 for the ring and one spare: 4096 bytes each make 69632.
    if (BlockSize == m_blockSize && m_spare) {
        ClearRing();
    } else {
        std::lock_guard<std::mutex> guard(m_lock);
        for (TEntry &entry : m_ring) {
            entry.Data = std::make_unique<uint8_t[]>(size_t(BlockSize));
            entry.Length = 0;
        }
        // The spare trades places with ring blocks in DrainRing, so it must have the same size as
        // they do.
        m_spare = std::make_unique<uint8_t[]>(size_t(BlockSize));
        m_blockSize = BlockSize;
    }
    TFTDIWrapper &ftdi = GetFTDIWrapper();
    try {
        // The driver takes the location id itself in place of the pointer argument.
        ftdi.OpenEx(reinterpret_cast<void *>(uintptr_t(m_info.LocId)), FT_OPEN_BY_LOCATION, m_handle);
        if (DataMode) {
            ftdi.SetBitMode(m_handle, 0, 0);
        } else {
            ftdi.SetTimeouts(m_handle, 100, 1000);
            ftdi.Purge(m_handle, FT_PURGE_RX_TX);
        }
    } catch (...) {
        // A handle here means the driver opened the device and a later setup call failed, so it
        // has to be closed again before the error is passed on.
        if (m_handle) {
            try {
                ftdi.Close(m_handle);
            } catch (const EFTDIError &) {
                // Closing what failed to set up: nothing more to report.
            }
        }
        m_handle = nullptr;
        throw;
    }
    // Assigning to a std::thread that is still joinable terminates the program, so an earlier
    // reader is joined first. The flags are reset after that and before the new thread starts,
    // because StopReader waits on m_readerDone.
    StopReader();
    m_queueErrorReported = false;
    m_cancel = false;
    m_readerDone = false;
    // The reader keeps this wrapper even if another is installed later, so the wrapper must
    // outlive the thread.
    m_reader = std::thread([this, &ftdi] { ReaderLoop(ftdi); });
}

// Asks the reader to end and waits for it while messages are processed. The reader checks m_cancel
// once per pass, so a driver call or pause in progress finishes first.
void TFTDIDev::StopReader()
{
    if (!m_reader.joinable()) return;
    m_cancel = true;
    // Feedback posted before the end is handled meanwhile.
    while (!m_readerDone)
        WaitProcessingMessages(50, [this] { return m_readerDone.load(); });
    m_reader.join();
}

void TFTDIDev::Close()
{
    if (!IsOpen()) return;
    // The reader uses m_handle without a lock, so it must have ended before the handle is closed
    // and cleared.
    StopReader();
    TFTDIWrapper &ftdi = GetFTDIWrapper();
    // Errors while closing change nothing: the device is closed for us either way.
    try {
        ftdi.Purge(m_handle, FT_PURGE_RX_TX);
    } catch (const EFTDIError &) {
    }
    // A separate try, so that a failed purge does not keep the handle from being closed.
    try {
        ftdi.Close(m_handle);
    } catch (const EFTDIError &) {
    }
    m_handle = nullptr;
    // Undelivered blocks are dropped; DrainRing calls still queued then find an empty ring and do
    // nothing.
    ClearRing();
    StopStreamFiles();
}

int TFTDIDev::Write(const void *Data, int Count)
{
    if (!IsOpen() || Count <= 0) return 0;
    uint32_t written = 0;
    try {
        GetFTDIWrapper().Write(m_handle, Data, uint32_t(Count), written);
    } catch (const EFTDIError &e) {
        WriteDebugLine(kLogDevice, m_info.SerialNumber + QStringLiteral(": write failed: ") + e.Message());
        // Called directly on the writer's thread, before Write returns, whereas the reader's
        // errors are queued.
        if (m_onReadError) m_onReadError(this);
        return 0;
    }
    return int(written);
}

int TFTDIDev::GetBufferLoad() const
{
    int filled = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const TEntry &entry : m_ring)
            if (entry.Length != 0) ++filled;
    }
    // 16 filled entries give 100. Two give 12.5, rounded to 12; three give 18.75, rounded to 19.
    return int(Round(filled * 6.25));
}

// Only the lengths are cleared: buffers and sequence numbers stay, and numbering goes on from
// where it was.
void TFTDIDev::ClearRing()
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (TEntry &entry : m_ring)
        entry.Length = 0;
}

// Blocks the calling thread for 1.5 seconds with the real sleep (200 + 300 + 1000 ms). A driver
// error skips the remaining steps and is only logged.
void TFTDIDev::Reset()
{
    if (!IsOpen()) {
        WriteDebugLine(kLogDevice, QStringLiteral("Reset LX2 impossible, ctrl device closed"));
        return;
    }
    WriteDebugLine(kLogDevice, QStringLiteral("Reset LX2"));
    try {
        TFTDIWrapper &ftdi = GetFTDIWrapper();
        ftdi.ClrRts(m_handle);
        FTDISleep(200);
        ftdi.SetDtr(m_handle);
        FTDISleep(300);
        ftdi.ClrDtr(m_handle);
        FTDISleep(1000);
        WriteDebugLine(kLogDevice, QStringLiteral("Reset LX2 done"));
    } catch (const EFTDIError &e) {
        WriteDebugLine(kLogDevice, QStringLiteral("Reset LX2 failed: ") + e.Message());
    }
}

void TFTDIDev::PostFeedback(int Value, int Kind, const QString &Text)
{
    // The call is dropped when the device is gone before the GUI thread gets to it.
    QMetaObject::invokeMethod(
        this, [this, Value, Kind, Text] { DrainRing(Value, Kind, Text); }, Qt::QueuedConnection);
}

// Runs on the reader thread. A claimed slot is kept over several passes until bytes arrive for it;
// -1 means none is claimed.
void TFTDIDev::ReaderLoop(TFTDIWrapper &ftdi)
{
    int slot = -1;
    while (!m_cancel) {
        if (!m_handle) break;
        if (slot < 0) {
            uint32_t sequence = 0;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                for (int i = 0; i < RingSize; ++i)
                    if (m_ring[size_t(i)].Length == 0) {
                        slot = i;
                        // The number is given when the slot is claimed, not when it is filled. The
                        // counter starts at 1, so the first block gets 2; a slot claimed but
                        // unfilled when the reader stops leaves a gap.
                        m_ring[size_t(i)].Sequence = ++m_sequence;
                        sequence = m_ring[size_t(i)].Sequence;
                        break;
                    }
            }
            LogReader(sequence, nullptr, 0, 0, slot + 1);
            // With the ring full nothing is read, so incoming bytes wait in the driver's queue
            // until DrainRing frees a slot.
            if (slot < 0) {
                FTDISleep(50);
                continue;
            }
        }
        uint32_t waiting = 0;
        try {
            ftdi.GetQueueStatus(m_handle, waiting);
        } catch (const EFTDIError &) {
            // A failed query counts as an empty queue, so polling goes on after the report.
            waiting = 0;
            // One report until the device is reopened: the handler reconnects.
            if (!m_queueErrorReported.exchange(true)) PostFeedback(0, fbQueueError);
        }
        if (waiting == 0) {
            FTDISleep(5);
            continue;
        }
        // The block can be filled without m_lock because DrainRing leaves entries of zero Length
        // alone.
        TEntry &entry = m_ring[size_t(slot)];
        // Asking for no more than is waiting keeps the read from sitting out its timeout. With
        // 5000 bytes waiting and blocks of 4096, this pass takes 4096 and the next slot gets the
        // other 904.
        const uint32_t wanted = std::min(waiting, uint32_t(m_blockSize));
        uint32_t read = 0;
        try {
            ftdi.Read(m_handle, entry.Data.get(), wanted, read);
        } catch (const EFTDIError &e) {
            // Reported on the GUI thread; the owner's error handler reconnects.
            PostFeedback(0, fbReadError, e.Message());
            // The thread ends here but m_handle stays set, so IsOpen remains true until the owner
            // calls Close.
            break;
        }
        if (read == 0) {
            FTDISleep(0);
            continue;
        }
        // Without a handler the bytes are dropped, before the raw stream too, and the next read
        // overwrites the same slot.
        if (!m_hasOnData) continue;
        {
            std::lock_guard<std::mutex> guard(m_debugLock);
            if (m_rawStream) m_rawStream->write(reinterpret_cast<const char *>(entry.Data.get()), qint64(read));
        }
        LogReader(entry.Sequence, entry.Data.get(), int(read), 1, slot + 1);
        {
            // Setting the length under the lock hands the block over; from then on the reader must
            // not touch it.
            std::lock_guard<std::mutex> guard(m_lock);
            entry.Length = int(read);
        }
        PostFeedback(kFeedbackData, fbData);
        slot = -1;
    }
    // Must stay the last step, since StopReader joins as soon as it sees this.
    m_readerDone = true;
}

void TFTDIDev::DrainRing(int Value, int Kind, const QString &Text)
{
    // Errors are handled before the depth test, so they get through even while a data handler is
    // processing events.
    if (Kind == fbQueueError) {
        if (m_onReadError) m_onReadError(this);
        return;
    }
    if (Kind == fbReadError) {
        ShowMessageText(Text);
        if (m_onReadError) m_onReadError(this);
        return;
    }
    // A data handler that processed events brought this call: the outer one delivers.
    if (m_deliveryDepth > 0 || Value <= 0) return;
    // One call empties the ring. If three calls are queued for three blocks, the first may deliver
    // them all and the others find nothing.
    for (;;) {
        ++m_deliveryDepth;
        int picked = -1;
        uint32_t sequence = 0;
        int length = 0;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            for (int i = 0; i < RingSize; ++i) {
                const TEntry &entry = m_ring[size_t(i)];
                // The lowest sequence wins, not the lowest slot: if slot 1 was refilled as 18
                // while slot 2 still holds 3, slot 2 goes first.
                if (entry.Length != 0 && (picked < 0 || entry.Sequence < sequence)) {
                    picked = i;
                    sequence = entry.Sequence;
                }
            }
            if (picked >= 0) {
                TEntry &entry = m_ring[size_t(picked)];
                length = entry.Length;
                // Swapping pointers frees the slot before the handler runs, so a slow handler does
                // not hold it. The handler's data pointer is good only during the call, as this
                // block returns to the ring at the next swap.
                std::swap(entry.Data, m_spare);
                entry.Length = 0;
            }
        }
        if (picked >= 0) {
            LogRing(m_delivererLog.get(), sequence, m_spare.get(), length, 2, picked + 1);
            if (m_deliveredStream) {
                std::lock_guard<std::mutex> guard(m_debugLock);
                m_deliveredStream->write(reinterpret_cast<const char *>(m_spare.get()), length);
            }
            // The handler may process events; the spare block stays put until it returns,
            // because only this (outer) loop exchanges it. No exception may cross the event
            // loop this runs from: it is shown as the application shows any error.
            try {
                // The copy keeps the function alive if the handler replaces itself through
                // SetOnData.
                if (const TDataEvent handler = m_onData) handler(this, m_spare.get(), sequence, picked + 1, length);
            } catch (const std::exception &e) {
                WriteDebugLine(kLogDevice,
                               m_info.SerialNumber + QStringLiteral(": data handler failed: ") + ExceptionMessage(e));
                ShowMessageText(ExceptionMessage(e));
            }
            // The list is fetched again because the handler may have switched the debug log off.
            // The first byte can differ from the earlier line if the handler changed the block.
            LogRing(m_delivererLog.get(), sequence, m_spare.get(), length, 3, picked + 1);
        }
        --m_deliveryDepth;
        if (picked < 0) break;
    }
}

// Switching on twice keeps the lines collected so far. Switching off writes the reader's, the
// deliverer's and a merged list, and holds the lock meanwhile, so a reader about to log waits.
void TFTDIDev::SetDebugLog(bool On)
{
    std::lock_guard<std::mutex> guard(m_debugLock);
    if (On) {
        if (!m_readerLog) {
            m_readerLog = std::make_unique<QStringList>();
            m_delivererLog = std::make_unique<QStringList>();
            m_debugEntry = 1;
        }
        return;
    }
    if (!m_readerLog) return;
    const QString folder = PrivateFolder(kDebugLogFolder) + QLatin1Char('/');
    SaveList(folder + TimeStampName(Clock().Now()) + QStringLiteral("_r.log"), *m_readerLog);
    SaveList(folder + TimeStampName(Clock().Now()) + QStringLiteral("_b.log"), *m_delivererLog);
    QStringList merged = *m_readerLog + *m_delivererLog;
    // Numbered lines start with eight zero-padded hex digits from a shared counter, so sorting
    // them as text restores the order in which both threads wrote.
    merged.sort();
    SaveList(folder + TimeStampName(Clock().Now()) + QStringLiteral("_m.log"), merged);
    m_readerLog.reset();
    m_delivererLog.reset();
}

void TFTDIDev::LogRing(QStringList *List, uint32_t Sequence, const uint8_t *Data, int Length, int Kind, int Entry)
{
    if (!List) return;
    // This mutex is not recursive, so a caller must not already hold DebugLock().
    std::lock_guard<std::mutex> guard(m_debugLock);
    AppendRingLine(List, Sequence, Data, Length, Kind, Entry);
}

void TFTDIDev::LogReader(uint32_t Sequence, const uint8_t *Data, int Length, int Kind, int Entry)
{
    std::lock_guard<std::mutex> guard(m_debugLock);
    // The list is tested under the lock, since SetDebugLog may delete it from another thread.
    if (m_readerLog) AppendRingLine(m_readerLog.get(), Sequence, Data, Length, Kind, Entry);
}

// Line number 26 for sequence 7, slot 3, kind 1, first byte 0xA5 and 62 bytes reads "0000001A
// I00007 B03 S1 DTA=A5 L=62 DD=0".
void TFTDIDev::AppendRingLine(QStringList *List, uint32_t Sequence, const uint8_t *Data, int Length, int Kind,
                              int Entry)
{
    const uint32_t number = ++m_debugEntry;
    QString line = QStringLiteral("%1 I%2 B%3 S%4")
                       .arg(number, 8, 16, QLatin1Char('0'))
                       .arg(Sequence, 5, 10, QLatin1Char('0'))
                       .arg(Entry, 2, 10, QLatin1Char('0'))
                       .arg(Kind)
                       .toUpper();
    if (Data && Length > 0)
        line += QStringLiteral(" DTA=%1 L=%2").arg(Data[0], 2, 16, QLatin1Char('0')).arg(Length).toUpper();
    line += QStringLiteral(" DD=%1").arg(m_deliveryDepth.load());
    List->append(line);
    if (Kind == 8) {
        // Here m_lock is taken while m_debugLock is held. Code holding m_lock must therefore never
        // log, or the two threads could deadlock.
        std::lock_guard<std::mutex> ring(m_lock);
        for (int i = 0; i < RingSize; ++i)
            List->append(QStringLiteral(" buf%1 idx=%2 len=%3")
                             .arg(i + 1, 2, 10, QLatin1Char('0'))
                             .arg(m_ring[size_t(i)].Sequence, 6, 10, QLatin1Char('0'))
                             .arg(m_ring[size_t(i)].Length));
    }
}

void TFTDIDev::StartStreamFiles(TDateTime StartTime)
{
    // Takes m_debugLock itself, so it has to run before the guard below.
    StopStreamFiles();
    const QString base = PrivateFolder(kStreamFolder) + QLatin1Char('/') + TimeStampName(StartTime);
    // Both files are opened before the lock is taken, so the reader does not wait for the disk.
    // One that fails to open stays null and is simply not written.
    auto delivered = OpenPrivateFile(base + QStringLiteral("_b.bin"), QIODevice::WriteOnly | QIODevice::Truncate);
    auto raw = OpenPrivateFile(base + QStringLiteral("_r.bin"), QIODevice::WriteOnly | QIODevice::Truncate);
    std::lock_guard<std::mutex> guard(m_debugLock);
    m_deliveredStream = std::move(delivered);
    m_rawStream = std::move(raw);
}

void TFTDIDev::StopStreamFiles()
{
    std::lock_guard<std::mutex> guard(m_debugLock);
    // Destroying a QFile flushes and closes it.
    m_deliveredStream.reset();
    m_rawStream.reset();
}
