/*
 * Loads the FTDI D2XX library at run time and turns its status codes into EFTDIError exceptions.
 * Bind fills a table of function pointers once, and the thin public methods go through Call, which
 * binds if needed, picks the table entry, runs it and checks the result. GetFTDIWrapper hands out
 * one shared instance unless a TScopedFTDIWrapper has put another in its place. None of this state
 * is locked, so the wrapper should be bound before a second thread uses it.
 */
#include "devices/ftdi/ftdi_wrapper.h"

#include "common/config/vendor_libraries.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"

#include <cerrno>

namespace {

// Returns a reference to the pointer so that TScopedFTDIWrapper can assign it; nullptr selects the
// shared instance.
TFTDIWrapper *&Installed()
{
    static TFTDIWrapper *installed = nullptr;
    return installed;
}

QString ErrorSuffix(int Number)
{
    return QStringLiteral("(WinAPI error code: ") + QString::number(Number) + QStringLiteral(").");
}

} // namespace

// Only the path is stored; the library is loaded at the first Bind.
TFTDIWrapper::TFTDIWrapper(QString Path) : m_path(std::move(Path)) {}

// With m_loaded set from the start, Bind returns at once and the given table is used as it is.
// Entries left null still raise an error in Call.
TFTDIWrapper::TFTDIWrapper(const TFTDIFunctions &Functions) : m_loaded(true), m_fn(Functions) {}

TFTDIWrapper::~TFTDIWrapper() = default;

// The two named codes are raised by this wrapper, in Bind and Call. A status without an entry,
// such as 17, gets the general text.
QString TFTDIWrapper::ErrorText(uint32_t Status)
{
    switch (Status) {
    case 1: return QStringLiteral("Error: Invalid handle");
    case 2: return QStringLiteral("Error: Device could not be found");
    case 3: return QStringLiteral("Error: Device not opend");
    case 4: return QStringLiteral("A I/O error occured");
    case 5: return QStringLiteral("Error: Insufficent Resources");
    case 6: return QStringLiteral("Error: Invalid Parameter");
    case 7: return QStringLiteral("Error: Invalid Baud rate");
    case 8: return QStringLiteral("Error: Device not opened for erase");
    case 9: return QStringLiteral("Error: Device not opened for write");
    case 10: return QStringLiteral("Error: Writing to a device");
    case 11: return QStringLiteral("Error: Read EEPROM");
    case 12: return QStringLiteral("Error: Write EEPROM");
    case 13: return QStringLiteral("Error: Erase EEPROM");
    case 14: return QStringLiteral("Error: EEPROM not present");
    case 15: return QStringLiteral("Error: EEPROM not programmed");
    case 16: return QStringLiteral("Error: Invalid Argument");
    case 18: return QStringLiteral("A internal error occured. No description available");
    case FTDIErrLoadLibrary: return QStringLiteral("Error loading driver library: FTD2XX.DLL");
    case FTDIErrProcAddress: return QStringLiteral("Error loading procedure adress");
    default: return QStringLiteral("A internal error occured. No description available.");
    }
}

void TFTDIWrapper::Bind()
{
    // The outcome of the first attempt is final for this object: after a failed load, later calls
    // throw the stored m_loadError without trying again.
    if (m_loaded || m_failed) return;
    if (!m_library.Load(QLatin1String(kFTDILibraryName), m_path)) {
        m_loadError = ErrorText(FTDIErrLoadLibrary) + ErrorSuffix(m_library.ErrorNumber());
        m_failed = true;
        WriteDebugLine(kLogDevice, QStringLiteral("FTDI library not loaded: ") + m_library.ErrorText());
        return;
    }
    // The cast takes its type from the table entry, so a new function needs only its field and one
    // line here. A null entry does not fail the load; Call reports it when that function is used.
    auto bind = [this](auto &slot, const char *name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(m_library.Symbol(name));
    };
    bind(m_fn.OpenEx, "FT_OpenEx");
    bind(m_fn.Close, "FT_Close");
    bind(m_fn.Read, "FT_Read");
    bind(m_fn.Write, "FT_Write");
    bind(m_fn.SetBaudRate, "FT_SetBaudRate");
    bind(m_fn.SetDataCharacteristics, "FT_SetDataCharacteristics");
    bind(m_fn.SetFlowControl, "FT_SetFlowControl");
    bind(m_fn.SetDtr, "FT_SetDtr");
    bind(m_fn.ClrDtr, "FT_ClrDtr");
    bind(m_fn.ClrRts, "FT_ClrRts");
    bind(m_fn.Purge, "FT_Purge");
    bind(m_fn.SetTimeouts, "FT_SetTimeouts");
    bind(m_fn.GetQueueStatus, "FT_GetQueueStatus");
    bind(m_fn.SetBitMode, "FT_SetBitMode");
    bind(m_fn.CreateDeviceInfoList, "FT_CreateDeviceInfoList");
    bind(m_fn.GetDeviceInfoList, "FT_GetDeviceInfoList");
    bind(m_fn.GetDriverVersion, "FT_GetDriverVersion");
    bind(m_fn.GetLibraryVersion, "FT_GetLibraryVersion");
    m_loaded = true;
    QString version = QStringLiteral("unknown");
    uint32_t number = 0;
    // Called directly and not through Call, because a failure should leave the version "unknown"
    // and not throw. The bytes are printed as hex digits: 0x030210 becomes 3.02.10.
    if (m_fn.GetLibraryVersion && m_fn.GetLibraryVersion(&number) == 0)
        version = QStringLiteral("%1.%2.%3")
                      .arg((number >> 16) & 0xFF, 0, 16)
                      .arg((number >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                      .arg(number & 0xFF, 2, 16, QLatin1Char('0'));
    m_libraryVersion = version;
    WriteDebugLine(kLogDevice, QStringLiteral("FTDI library: ") + m_library.ResolvedPath() +
                                   QStringLiteral(", version ") + version);
}

// Slot names a table field rather than a function, because the table may still be empty when the
// caller builds the arguments. Args are passed by value, so results come back through pointers.
template <typename F, typename... A> void TFTDIWrapper::Call(F TFTDIFunctions::*Slot, A... Args)
{
    Bind();
    if (!m_loaded) throw EFTDIError(m_loadError);
    const F fn = m_fn.*Slot;
    if (!fn) throw EFTDIError(ErrorText(FTDIErrProcAddress) + QLatin1Char(' ') + ErrorSuffix(0));
    // Cleared so that the number in the message comes from this call and not from an earlier
    // failure. Status 4 with errno still 0 reads "A I/O error occured (WinAPI error code: 0)."
    errno = 0;
    const FT_STATUS status = fn(Args...);
    if (status != 0) throw EFTDIError(ErrorText(status) + QLatin1Char(' ') + ErrorSuffix(errno));
}

void TFTDIWrapper::OpenEx(void *Arg, uint32_t Flags, FT_HANDLE &Handle)
{
    // Handle is not cleared first. TFTDIDev::Open passes a null one and checks it after an
    // exception to see whether the device had been opened.
    Call(&TFTDIFunctions::OpenEx, Arg, Flags, &Handle);
}

void TFTDIWrapper::Close(FT_HANDLE Handle)
{
    Call(&TFTDIFunctions::Close, Handle);
}

void TFTDIWrapper::Read(FT_HANDLE Handle, void *Buffer, uint32_t ToRead, uint32_t &Read)
{
    // Zeroed first, so the count is 0 and not stale when Call throws before the driver sets it.
    Read = 0;
    Call(&TFTDIFunctions::Read, Handle, Buffer, ToRead, &Read);
}

void TFTDIWrapper::Write(FT_HANDLE Handle, const void *Buffer, uint32_t ToWrite, uint32_t &Written)
{
    Written = 0;
    // The library's prototype takes a plain pointer but only reads the bytes.
    Call(&TFTDIFunctions::Write, Handle, const_cast<void *>(Buffer), ToWrite, &Written);
}

void TFTDIWrapper::SetBaudRate(FT_HANDLE Handle, uint32_t BaudRate)
{
    Call(&TFTDIFunctions::SetBaudRate, Handle, BaudRate);
}

void TFTDIWrapper::SetDataCharacteristics(FT_HANDLE Handle, uint8_t WordLength, uint8_t StopBits, uint8_t Parity)
{
    Call(&TFTDIFunctions::SetDataCharacteristics, Handle, WordLength, StopBits, Parity);
}

void TFTDIWrapper::SetFlowControl(FT_HANDLE Handle, uint16_t FlowControl, uint8_t Xon, uint8_t Xoff)
{
    Call(&TFTDIFunctions::SetFlowControl, Handle, FlowControl, Xon, Xoff);
}

void TFTDIWrapper::SetDtr(FT_HANDLE Handle)
{
    Call(&TFTDIFunctions::SetDtr, Handle);
}

void TFTDIWrapper::ClrDtr(FT_HANDLE Handle)
{
    Call(&TFTDIFunctions::ClrDtr, Handle);
}

void TFTDIWrapper::ClrRts(FT_HANDLE Handle)
{
    Call(&TFTDIFunctions::ClrRts, Handle);
}

void TFTDIWrapper::Purge(FT_HANDLE Handle, uint32_t Mask)
{
    Call(&TFTDIFunctions::Purge, Handle, Mask);
}

void TFTDIWrapper::SetTimeouts(FT_HANDLE Handle, uint32_t ReadTimeoutMs, uint32_t WriteTimeoutMs)
{
    Call(&TFTDIFunctions::SetTimeouts, Handle, ReadTimeoutMs, WriteTimeoutMs);
}

void TFTDIWrapper::GetQueueStatus(FT_HANDLE Handle, uint32_t &RxBytes)
{
    // The reader polls this; zero means there is nothing to fetch yet.
    RxBytes = 0;
    Call(&TFTDIFunctions::GetQueueStatus, Handle, &RxBytes);
}

void TFTDIWrapper::SetBitMode(FT_HANDLE Handle, uint8_t Mask, uint8_t Mode)
{
    Call(&TFTDIFunctions::SetBitMode, Handle, Mask, Mode);
}

void TFTDIWrapper::CreateDeviceInfoList(uint32_t &NumDevs)
{
    // This builds the list that GetDeviceInfoList copies out, so it has to be called first.
    NumDevs = 0;
    Call(&TFTDIFunctions::CreateDeviceInfoList, &NumDevs);
}

void TFTDIWrapper::GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE *List, uint32_t &NumDevs)
{
    // NumDevs is passed on uncleared and may come back changed. List must have room for the number
    // CreateDeviceInfoList reported.
    Call(&TFTDIFunctions::GetDeviceInfoList, List, &NumDevs);
}

void TFTDIWrapper::GetDriverVersion(FT_HANDLE Handle, uint32_t &Version)
{
    Version = 0;
    Call(&TFTDIFunctions::GetDriverVersion, Handle, &Version);
}

// Binds before returning, so callers can test IsLoaded at once and a reader thread given this
// reference finds the table filled.
TFTDIWrapper &GetFTDIWrapper()
{
    if (TFTDIWrapper *installed = Installed()) {
        installed->Bind();
        return *installed;
    }
    // Created at the first call that finds no installed wrapper; the configured path is read then
    // and later changes to it have no effect.
    static std::unique_ptr<TFTDIWrapper> wrapper =
        std::make_unique<TFTDIWrapper>(ConfiguredLibraryPath(QLatin1String(kFTDILibraryKey)));
    wrapper->Bind();
    return *wrapper;
}

// Keeps only a pointer, so Wrapper must outlive this scope and a reader thread opened within it.
TScopedFTDIWrapper::TScopedFTDIWrapper(TFTDIWrapper &Wrapper) : m_previous(Installed())
{
    Installed() = &Wrapper;
}

TScopedFTDIWrapper::~TScopedFTDIWrapper()
{
    // Restoring the previous pointer lets scopes nest, provided they end in reverse order.
    Installed() = m_previous;
}
