/*
 * Binds the driver library at run time and wraps its C functions in objects that own a service
 * request or a device descriptor. Load resolves the functions first; a TDriverLinxSR then creates
 * a request, takes properties by name, executes it and passes driver events to its handler, and a
 * TDriverLinxLDD is made from such a request. Each wrapper shares ownership of the library, so the
 * code stays loaded while a handle exists. A null handle is tolerated: setters do nothing and
 * queries give a fixed fallback.
 */
#include "devices/adc/pci/driver_linx.h"

#include "common/log/debug_log.h"
#include "common/log/log_levels.h"

namespace {

// A function-local static is built at first use, so the path can be set from another file's static
// initialisation.
QString &ConfiguredPath()
{
    static QString path;
    return path;
}

} // namespace

void SetDriverLinxLibraryPath(const QString &Path)
{
    ConfiguredPath() = Path;
}

QString DriverLinxLibraryPath()
{
    return ConfiguredPath();
}

std::shared_ptr<TDriverLinxLibrary> TDriverLinxLibrary::Load(QString &Error)
{
    Error.clear();
    std::shared_ptr<TDriverLinxLibrary> lib(new TDriverLinxLibrary);
    if (!lib->m_library.Load(QString::fromLatin1(kDriverLinxLibraryName), ConfiguredPath())) {
        Error = lib->m_library.ErrorText();
        return nullptr;
    }
    bool complete = true;
    // Looks up one function and casts it to the type of the member it fills. The search goes on
    // after a miss, but Error keeps the first missing name.
    auto resolve = [&](auto &fn, const char *name) {
        void *sym = lib->m_library.Symbol(name);
        if (!sym) {
            if (complete) Error = QStringLiteral("missing function %1 in %2").arg(name, lib->ResolvedPath());
            complete = false;
            return;
        }
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(sym);
    };
    resolve(lib->CreateSR, "DrvLnxCreateSR");
    resolve(lib->FreeSR, "DrvLnxFreeSR");
    resolve(lib->SetEventProc, "DrvLnxSetEventProc");
    resolve(lib->SetInt, "DrvLnxSetInt");
    resolve(lib->GetInt, "DrvLnxGetInt");
    resolve(lib->SetStr, "DrvLnxSetStr");
    resolve(lib->GetStr, "DrvLnxGetStr");
    resolve(lib->Refresh, "DrvLnxRefresh");
    resolve(lib->SecsToTicks, "DrvLnxSecsToTicks");
    resolve(lib->GainToCode, "DrvLnxGainToCode");
    resolve(lib->BufferToArray, "DrvLnxBufferToArray");
    resolve(lib->CreateLDD, "DrvLnxCreateLDD");
    resolve(lib->FreeLDD, "DrvLnxFreeLDD");
    resolve(lib->LDDGet, "DrvLnxLDDGet");
    if (!complete) return nullptr;
    WriteDebugLine(kLogADU, QStringLiteral("KPCI driver library: ") + lib->ResolvedPath());
    return lib;
}

// The object's address is the context of the driver's callback, so it must stay where it is while
// the request lives.
TDriverLinxSR::TDriverLinxSR(std::shared_ptr<TDriverLinxLibrary> Library) : m_lib(std::move(Library))
{
    m_sr = m_lib->CreateSR();
    if (m_sr) m_lib->SetEventProc(m_sr, &TDriverLinxSR::EventProc, this);
}

TDriverLinxSR::~TDriverLinxSR()
{
    if (m_sr) {
        // The callback goes first, so that freeing the request cannot call into an object being
        // destroyed.
        m_lib->SetEventProc(m_sr, nullptr, nullptr);
        m_lib->FreeSR(m_sr);
    }
}

void TDriverLinxSR::EventProc(void *Context, int Event, int Arg1, int Arg2)
{
    auto *self = static_cast<TDriverLinxSR *>(Context);
    if (self && self->m_handler) self->m_handler(Event, Arg1, Arg2);
}

void TDriverLinxSR::Set(const char *Prop, int Value)
{
    if (m_sr) m_lib->SetInt(m_sr, Prop, Value);
}

int TDriverLinxSR::Get(const char *Prop) const
{
    return m_sr ? m_lib->GetInt(m_sr, Prop) : 0;
}

void TDriverLinxSR::SetText(const char *Prop, const QString &Value)
{
    if (m_sr) m_lib->SetStr(m_sr, Prop, Value.toUtf8().constData());
}

QString TDriverLinxSR::Text(const char *Prop) const
{
    if (!m_sr) return QString();
    // The first call, without a buffer, asks for the length; the second copies the text into room
    // for it and the terminating zero.
    const int len = m_lib->GetStr(m_sr, Prop, nullptr, 0);
    if (len <= 0) return QString();
    QByteArray buf(len + 1, '\0');
    m_lib->GetStr(m_sr, Prop, buf.data(), int(buf.size()));
    return QString::fromUtf8(buf.constData(), len);
}

int TDriverLinxSR::Execute()
{
    // Without a request the result is -1, a failure to callers that test for 0.
    return m_sr ? m_lib->Refresh(m_sr) : -1;
}

bool TDriverLinxSR::SecsToTicks(int Channel, double Seconds, int &Ticks)
{
    Ticks = 0;
    return m_sr && m_lib->SecsToTicks(m_sr, Channel, Seconds, &Ticks) == 0;
}

int TDriverLinxSR::GainToCode(double Gain)
{
    return m_sr ? m_lib->GainToCode(m_sr, Gain) : 0;
}

bool TDriverLinxSR::BufferToArray(int BufIndex, void *Dest, int Count, int DataMode)
{
    return m_sr && m_lib->BufferToArray(m_sr, BufIndex, Dest, Count, DataMode) == 0;
}

void TDriverLinxSR::ClearEvents()
{
    Set("Evt_Tim_type", 0);
    Set("Evt_Str_type", 0);
    Set("Evt_Stp_type", 0);
}

void TDriverLinxSR::ClearChannelsAndBuffers()
{
    Set("Sel_chan_N", 0);
    Set("Sel_buf_N", 0);
}

TDriverLinxLDD::TDriverLinxLDD(TDriverLinxSR &Request) : m_lib(Request.Library())
{
    m_ldd = m_lib->CreateLDD(Request.Handle());
}

TDriverLinxLDD::~TDriverLinxLDD()
{
    if (m_ldd) m_lib->FreeLDD(m_ldd);
}

double TDriverLinxLDD::Get(const char *Prop, int Index) const
{
    // The fallback of -1 is also what the board code reads as no DMA channel and no interrupt.
    return m_ldd ? m_lib->LDDGet(m_ldd, Prop, Index) : -1;
}
