#pragma once

#include "devices/ftdi/ftdi_api.h"
#include "platform/delphi/exceptions.h"
#include "platform/dynlib/dynamic_library.h"

#include <QString>

#include <memory>

// A D2XX status other than 0, or the library or one of its functions missing.
class EFTDIError : public Exception
{
public:
    using Exception::Exception;
};

// Status codes of the wrapper's own beyond the library's.
constexpr uint32_t FTDIErrLoadLibrary = 1000;
constexpr uint32_t FTDIErrProcAddress = 1001;

// The library's Linux name; the configuration key of an absolute path in [Libraries] keeps
// the original name.
inline constexpr const char *kFTDILibraryName = "libftd2xx.so";
inline constexpr const char *kFTDILibraryKey = "FTD2XX.DLL";

// The functions the system calls, one slot each; a slot is empty when the library lacks it.
struct TFTDIFunctions
{
    TFT_OpenEx OpenEx = nullptr;
    TFT_Close Close = nullptr;
    TFT_Read Read = nullptr;
    TFT_Write Write = nullptr;
    TFT_SetBaudRate SetBaudRate = nullptr;
    TFT_SetDataCharacteristics SetDataCharacteristics = nullptr;
    TFT_SetFlowControl SetFlowControl = nullptr;
    TFT_SetDtr SetDtr = nullptr;
    TFT_ClrDtr ClrDtr = nullptr;
    TFT_ClrRts ClrRts = nullptr;
    TFT_Purge Purge = nullptr;
    TFT_SetTimeouts SetTimeouts = nullptr;
    TFT_GetQueueStatus GetQueueStatus = nullptr;
    TFT_SetBitMode SetBitMode = nullptr;
    TFT_CreateDeviceInfoList CreateDeviceInfoList = nullptr;
    TFT_GetDeviceInfoList GetDeviceInfoList = nullptr;
    TFT_GetDriverVersion GetDriverVersion = nullptr;
    TFT_GetLibraryVersion GetLibraryVersion = nullptr;
};

// The FTDI driver library, bound on first use; one operation per D2XX function the system
// calls, each raising EFTDIError for a status other than 0. Binding happens on the GUI thread;
// afterwards nothing changes, so the reader threads call the operations as well.
class TFTDIWrapper
{
public:
    // Path: an absolute path to load instead of the Linux name from the system folders.
    explicit TFTDIWrapper(QString Path = {});
    // Bound to the given functions instead of a library (a driver simulated in the process).
    explicit TFTDIWrapper(const TFTDIFunctions &Functions);
    ~TFTDIWrapper();

    // Loads and binds once; a failed attempt is not repeated.
    void Bind();
    bool IsLoaded() const { return m_loaded; }
    const QString &LoadErrorText() const { return m_loadError; }
    const QString &ResolvedPath() const { return m_library.ResolvedPath(); }
    // The version the library reported when it was bound, "unknown" when it gave none.
    const QString &LibraryVersion() const { return m_libraryVersion; }

    static QString ErrorText(uint32_t Status);

    void OpenEx(void *Arg, uint32_t Flags, FT_HANDLE &Handle);
    void Close(FT_HANDLE Handle);
    void Read(FT_HANDLE Handle, void *Buffer, uint32_t ToRead, uint32_t &Read);
    void Write(FT_HANDLE Handle, const void *Buffer, uint32_t ToWrite, uint32_t &Written);
    void SetBaudRate(FT_HANDLE Handle, uint32_t BaudRate);
    void SetDataCharacteristics(FT_HANDLE Handle, uint8_t WordLength, uint8_t StopBits, uint8_t Parity);
    void SetFlowControl(FT_HANDLE Handle, uint16_t FlowControl, uint8_t Xon, uint8_t Xoff);
    void SetDtr(FT_HANDLE Handle);
    void ClrDtr(FT_HANDLE Handle);
    void ClrRts(FT_HANDLE Handle);
    void Purge(FT_HANDLE Handle, uint32_t Mask);
    void SetTimeouts(FT_HANDLE Handle, uint32_t ReadTimeoutMs, uint32_t WriteTimeoutMs);
    void GetQueueStatus(FT_HANDLE Handle, uint32_t &RxBytes);
    void SetBitMode(FT_HANDLE Handle, uint8_t Mask, uint8_t Mode);
    void CreateDeviceInfoList(uint32_t &NumDevs);
    void GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE *List, uint32_t &NumDevs);
    void GetDriverVersion(FT_HANDLE Handle, uint32_t &Version);

private:
    template <typename F, typename... A> void Call(F TFTDIFunctions::*Slot, A... Args);

    QString m_path;
    TDynamicLibrary m_library;
    bool m_loaded = false;
    bool m_failed = false;
    QString m_loadError;
    QString m_libraryVersion;
    TFTDIFunctions m_fn;
};

// The program-wide wrapper, bound on the first call; freed when the program ends.
TFTDIWrapper &GetFTDIWrapper();

// Puts another wrapper in the place of the program-wide one while it lives (tests, a driver
// simulated in the process).
class TScopedFTDIWrapper
{
public:
    explicit TScopedFTDIWrapper(TFTDIWrapper &Wrapper);
    ~TScopedFTDIWrapper();
    TScopedFTDIWrapper(const TScopedFTDIWrapper &) = delete;
    TScopedFTDIWrapper &operator=(const TScopedFTDIWrapper &) = delete;

private:
    TFTDIWrapper *m_previous;
};
