/*
 * Loads an FTDI test double, steers it through its FTDITest_ functions and holds a TFTDIWrapper
 * bound to the library while the object lives. The constructor resets the double before it builds,
 * binds and scopes the wrapper; the destructor ends the scope before resetting again. The other
 * methods look up their steering function by name at each call and pass their arguments on.
 */
#include "devices/testkit/sim_ftdi_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

// The cast is unchecked, so F must match the function's real signature exactly. A missing symbol
// fails the test but does not stop it, which is why callers test the pointer before using it.
template <typename F> F TSimFTDIDevice::Fn(const char *Name) const
{
    auto fn = reinterpret_cast<F>(m_steering.Symbol(Name));
    if (!fn) ADD_FAILURE() << "the FTDI test double lacks " << Name;
    return fn;
}

TSimFTDIDevice::TSimFTDIDevice(const QString &LibraryPath, bool InProcess)
{
    // ADD_FAILURE records the failure and lets the constructor go on, so the object still gets its
    // wrapper.
    if (!m_steering.Load(QStringLiteral("libftd2xx.so"), LibraryPath))
        ADD_FAILURE() << "cannot load the FTDI test double: " << m_steering.ErrorText().toStdString();
    if (auto reset = Fn<void (*)()>("FTDITest_Reset")) reset();
    if (InProcess) {
        TFTDIFunctions fn;
        // The cast takes its type from the slot, so no signature is repeated here. Unlike Fn, a
        // missing name puts null in the slot without failing the test.
        auto bind = [this](auto &slot, const char *name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(m_steering.Symbol(name));
        };
        bind(fn.OpenEx, "FT_OpenEx");
        bind(fn.Close, "FT_Close");
        bind(fn.Read, "FT_Read");
        bind(fn.Write, "FT_Write");
        bind(fn.SetBaudRate, "FT_SetBaudRate");
        bind(fn.SetDataCharacteristics, "FT_SetDataCharacteristics");
        bind(fn.SetFlowControl, "FT_SetFlowControl");
        bind(fn.SetDtr, "FT_SetDtr");
        bind(fn.ClrDtr, "FT_ClrDtr");
        bind(fn.ClrRts, "FT_ClrRts");
        bind(fn.Purge, "FT_Purge");
        bind(fn.SetTimeouts, "FT_SetTimeouts");
        bind(fn.GetQueueStatus, "FT_GetQueueStatus");
        bind(fn.SetBitMode, "FT_SetBitMode");
        bind(fn.CreateDeviceInfoList, "FT_CreateDeviceInfoList");
        bind(fn.GetDeviceInfoList, "FT_GetDeviceInfoList");
        bind(fn.GetDriverVersion, "FT_GetDriverVersion");
        m_wrapper = std::make_unique<TFTDIWrapper>(fn);
    } else {
        // Here the wrapper gets the path instead of ready pointers.
        m_wrapper = std::make_unique<TFTDIWrapper>(LibraryPath);
    }
    m_wrapper->Bind();
    // Refers to the wrapper, which therefore has to exist already and must outlive the scope.
    m_scope = std::make_unique<TScopedFTDIWrapper>(*m_wrapper);
}

TSimFTDIDevice::~TSimFTDIDevice()
{
    // Ends the scope while the wrapper still exists. The reset after it also runs before the
    // members go, so the responders the double was given are still alive at that point.
    m_scope.reset();
    if (auto reset = Fn<void (*)()>("FTDITest_Reset")) reset();
}

void TSimFTDIDevice::AddDevice(const char *Description, const char *Serial, uint32_t Id, uint32_t LocId)
{
    if (auto fn = Fn<void (*)(const char *, const char *, uint32_t, uint32_t)>("FTDITest_AddDevice"))
        fn(Description, Serial, Id, LocId);
}

// Registers two channels that share serial number and id; description and location differ, and the
// location is what the other methods use to pick one.
void TSimFTDIDevice::AddLogger(const char *Serial, uint32_t LocA, uint32_t LocB)
{
    AddDevice("LA LXII", Serial, DualChipId, LocA);
    AddDevice("LB LXII", Serial, DualChipId, LocB);
}

void TSimFTDIDevice::Fail(const char *Function, uint32_t Status, int Count)
{
    if (auto fn = Fn<void (*)(const char *, uint32_t, int)>("FTDITest_Fail")) fn(Function, Status, Count);
}

void TSimFTDIDevice::Feed(uint32_t LocId, const QByteArray &Bytes)
{
    if (auto fn = Fn<void (*)(uint32_t, const unsigned char *, int)>("FTDITest_Feed"))
        fn(LocId, reinterpret_cast<const unsigned char *>(Bytes.constData()), int(Bytes.size()));
}

void TSimFTDIDevice::QueueReply(uint32_t LocId, const QByteArray &Bytes)
{
    if (auto fn = Fn<void (*)(uint32_t, const unsigned char *, int)>("FTDITest_QueueReply"))
        fn(LocId, reinterpret_cast<const unsigned char *>(Bytes.constData()), int(Bytes.size()));
}

void TSimFTDIDevice::SetResponder(uint32_t LocId, TResponder Responder)
{
    using TFn = int (*)(void *, const unsigned char *, int, unsigned char *, int);
    auto set = Fn<void (*)(uint32_t, TFn, void *)>("FTDITest_SetResponder");
    if (!set) return;
    // The double is told first and the responder destroyed second; the other way round it would
    // hold a dangling pointer for a moment.
    if (!Responder) {
        set(LocId, nullptr, nullptr);
        m_responders.erase(LocId);
        return;
    }
    auto &slot = m_responders[LocId];
    // The responder sits on the heap, so the address passed as Context does not depend on where
    // the map keeps its slot. It holds until this location gets another responder or none.
    slot = std::make_unique<TResponder>(std::move(Responder));
    // A plain function pointer cannot carry captures, so the responder comes back in through
    // Context.
    TFn call = [](void *Context, const unsigned char *Written, int Count, unsigned char *Reply, int Size) {
        const QByteArray reply =
            (*static_cast<TResponder *>(Context))(QByteArray(reinterpret_cast<const char *>(Written), Count));
        // A reply longer than the buffer is cut: of 20 bytes with Size 16, the first 16 are copied
        // and 16 is returned.
        const int n = std::min(Size, int(reply.size()));
        std::memcpy(Reply, reply.constData(), size_t(n));
        return n;
    };
    set(LocId, call, slot.get());
}

int TSimFTDIDevice::Pending(uint32_t LocId) const
{
    auto fn = Fn<int (*)(uint32_t)>("FTDITest_Pending");
    // -1 tells a missing function apart from a count of 0.
    return fn ? fn(LocId) : -1;
}

QByteArray TSimFTDIDevice::Written(uint32_t LocId) const
{
    auto fn = Fn<int (*)(uint32_t, unsigned char *, int)>("FTDITest_Written");
    if (!fn) return {};
    // The first call, without a buffer, asks for the size and the second fills the bytes, so
    // nothing may be written to the device in between.
    QByteArray bytes(fn(LocId, nullptr, 0), '\0');
    fn(LocId, reinterpret_cast<unsigned char *>(bytes.data()), int(bytes.size()));
    return bytes;
}

QString TSimFTDIDevice::Calls() const
{
    auto fn = Fn<int (*)(char *, int)>("FTDITest_Calls");
    if (!fn) return {};
    // One byte more than the reported length leaves room for a terminator: 10 characters need 11
    // bytes. The conversion below stops at the first zero byte.
    QByteArray text(fn(nullptr, 0) + 1, '\0');
    fn(text.data(), int(text.size()));
    return QString::fromLatin1(text.constData());
}

void *TSimFTDIDevice::LastReadBuffer() const
{
    auto fn = Fn<void *(*)()>("FTDITest_LastReadBuffer");
    return fn ? fn() : nullptr;
}

void TSimFTDIDevice::SetShortWrites(bool On)
{
    if (auto fn = Fn<void (*)(int)>("FTDITest_SetShortWrites")) fn(On ? 1 : 0);
}
