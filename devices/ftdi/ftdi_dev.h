#pragma once

#include "devices/ftdi/ftdi_api.h"
#include "platform/delphi/datetime.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QFile;
class TFTDIWrapper;

// One attached FTDI device as the driver's device list gives it.
class TFTDIDevInfo
{
public:
    QString Description;
    QString SerialNumber;
    uint32_t Flags = 0;
    // Vendor id in the high, product id in the low 16 bits.
    uint32_t ID = 0;
    uint32_t LocId = 0;
};

using TFTDIDevInfoList = QList<std::shared_ptr<TFTDIDevInfo>>;

// The devices attached; empty when the library is not loaded or none is attached.
TFTDIDevInfoList EnumerateFTDIDevices();
void CopyFTDIDevInfo(TFTDIDevInfo *Destination, const TFTDIDevInfo *Source);

class TFTDIDev;
// The data logger's command channel (channel A of the dual chip) and its data channel
// (channel B with the same serial number); a new device owned by Owner, or nullptr.
TFTDIDev *FindCtrlDevice(QObject *Owner, const TFTDIDevInfoList &List);
TFTDIDev *FindDataDevice(QObject *Owner, const TFTDIDevInfoList &List, const QString &SerialNumber);

// The folder that holds "_FTDILogs" and "_DataStreams"; WritableProgramDir() unless set
// (empty restores it).
void SetFTDIFileFolder(const QString &Folder);

// Every pause of the devices (the reset sequence, the reader's waits) goes through this one
// function, so tests can replace it while no reader runs. nullptr restores the real sleep.
using TFTDISleepFunction = std::function<void(int Ms)>;
void SetFTDISleepFunction(TFTDISleepFunction Sleep);
void FTDISleep(int Ms);

// One channel of an FTDI chip: opened through the driver, read by a thread of its own into a
// ring of 16 blocks that are handed whole, in the order they were filled, to OnData on the
// GUI thread. Writes, the reset of the chip through its modem lines, and debug logs and raw
// stream files of what is read and delivered.
class TFTDIDev : public QObject
{
public:
    using TDataEvent = std::function<void(TFTDIDev *Sender, uint8_t *Data, uint32_t Sequence, int Entry, int Length)>;
    using TNotifyEvent = std::function<void(TFTDIDev *Sender)>;

    static constexpr int RingSize = 16;

    TFTDIDev(QObject *Owner, const TFTDIDevInfo &Info);
    ~TFTDIDev() override;

    // Data mode: a pure byte stream; otherwise framed commands. Driver errors pass to the
    // caller as EFTDIError and leave the device closed.
    void Open(int BlockSize, bool DataMode);
    void Close();
    bool IsOpen() const { return m_handle != nullptr; }
    FT_HANDLE Handle() const { return m_handle; }
    const TFTDIDevInfo &Info() const { return m_info; }

    // Bytes written; 0 when closed or on a driver error (which raises OnReadError).
    int Write(const void *Data, int Count);
    // Filled entries times 6.25 %, halves to even.
    int GetBufferLoad() const;
    void ClearRing();
    void Reset();

    void SetOnData(TDataEvent Handler)
    {
        m_onData = std::move(Handler);
        m_hasOnData = bool(m_onData);
    }
    void SetOnReadError(TNotifyEvent Handler) { m_onReadError = std::move(Handler); }

    void SetDebugLog(bool On);
    // Kinds: 0 slot taken (entry 0: none free), 1 bytes read, 2 before delivery, 3 after
    // delivery, 8 block error. Data may be nullptr.
    void LogRing(QStringList *List, uint32_t Sequence, const uint8_t *Data, int Length, int Kind, int Entry);
    // The reader's list is written by the reader thread under DebugLock().
    QStringList *ReaderLog() { return m_readerLog.get(); }
    std::mutex &DebugLock() { return m_debugLock; }
    QStringList *DelivererLog() { return m_delivererLog.get(); }

    void StartStreamFiles(TDateTime StartTime);
    void StopStreamFiles();

    int BlockSize() const { return m_blockSize; }
    bool ReaderRunning() const { return m_reader.joinable(); }

private:
    struct TEntry
    {
        uint32_t Sequence = 0;
        int Length = 0;
        std::unique_ptr<uint8_t[]> Data;
    };
    enum TFeedback { fbData = 0, fbQueueError = 2, fbReadError = 3 };

    // The wrapper that opened the device, bound already.
    void ReaderLoop(TFTDIWrapper &ftdi);
    void PostFeedback(int Value, int Kind, const QString &Text = {});
    void DrainRing(int Value, int Kind, const QString &Text);
    void StopReader();
    void LogReader(uint32_t Sequence, const uint8_t *Data, int Length, int Kind, int Entry);
    // With m_debugLock held.
    void AppendRingLine(QStringList *List, uint32_t Sequence, const uint8_t *Data, int Length, int Kind, int Entry);

    TFTDIDevInfo m_info;
    FT_HANDLE m_handle = nullptr;
    std::thread m_reader;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_readerDone{true};
    mutable std::mutex m_lock;
    std::array<TEntry, RingSize> m_ring;
    std::unique_ptr<uint8_t[]> m_spare;
    int m_blockSize = 0;
    uint32_t m_sequence = 1;
    std::atomic<int> m_deliveryDepth{0};
    std::atomic<bool> m_queueErrorReported{false};
    TDataEvent m_onData;
    // What the reader may know of the handler.
    std::atomic<bool> m_hasOnData{false};
    TNotifyEvent m_onReadError;

    std::mutex m_debugLock;
    std::unique_ptr<QStringList> m_readerLog;
    std::unique_ptr<QStringList> m_delivererLog;
    std::atomic<uint32_t> m_debugEntry{0};
    std::unique_ptr<QFile> m_rawStream;
    std::unique_ptr<QFile> m_deliveredStream;
};
