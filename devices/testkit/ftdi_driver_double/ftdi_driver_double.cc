// A stand-in for the FTDI driver library with the same C functions: a simulated dual-channel
// chip whose command channel answers every frame written with the next scripted reply, whose
// channels emit the bytes a test feeds them, and where any function can fail with a given
// status. Thread-safe: the devices' reader threads call it. The FTDITest_ functions steer it.
#include "devices/ftdi/ftdi_api.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// Keeps the C functions visible to a program loading the library even when it is built with hidden
// symbols.
#define EXPORT __attribute__((visibility("default")))

// Answers a write that no scripted reply waits for: writes up to ReplySize bytes to Reply and
// returns their count. Runs under the double's lock, so it must not call the double.
typedef int (*FTDITestResponder)(void *Context, const unsigned char *Written, int Count, unsigned char *Reply,
                                 int ReplySize);

namespace {

// Size of the buffer a responder may fill for one write.
constexpr int kMaxResponse = 4096;

// One channel. Its address in State::Devices serves as the FT_HANDLE, so an element must not move
// while a handle is in use.
struct Device
{
    FT_DEVICE_LIST_INFO_NODE Node{};
    bool Open = false;
    // Bytes emitted but not yet read, oldest first.
    std::deque<unsigned char> Rx;
    // One entry for each coming write; an empty entry is a valid, silent answer.
    std::deque<std::vector<unsigned char>> Replies;
    // Grows with each write and survives FT_Close and FT_Purge; only FTDITest_Reset drops it,
    // along with the device.
    std::vector<unsigned char> Written;
    FTDITestResponder Responder = nullptr;
    void *ResponderContext = nullptr;
};

struct Failure
{
    FT_STATUS Status = 0;
    // Calls still to fail; 0 means the failure is used up.
    int Remaining = 0; // -1: every call
};

// Everything the functions share. Lock has to be held for any access to the other fields.
struct State
{
    std::mutex Lock;
    std::vector<Device> Devices;
    std::map<std::string, Failure> Failures;
    std::vector<std::string> Calls;
    void *LastReadBuffer = nullptr;
    int WriteShort = 0;
};

State &S()
{
    // Built on first use, which C++ makes safe when several threads arrive together.
    static State s;
    return s;
}

// Counts the call and gives the status a test asked for; 0 when none.
FT_STATUS Enter(State &s, const char *Name)
{
    const std::string name = Name;
    // Reader threads poll these two, so listing them would make the record depend on timing. They
    // can still be made to fail.
    if (name != "FT_GetQueueStatus" && name != "FT_Read") s.Calls.push_back(name);
    auto it = s.Failures.find(name);
    if (it == s.Failures.end() || it->second.Remaining == 0) return 0;
    // With Count 2 the first two calls return the status and the third finds 0 and succeeds. A
    // Count of -1 is not decremented and so never runs out.
    if (it->second.Remaining > 0) --it->second.Remaining;
    return it->second.Status;
}

Device *Find(State &s, FT_HANDLE Handle)
{
    auto *d = static_cast<Device *>(Handle);
    // Compares addresses before using the pointer, so a stale or foreign handle is never
    // dereferenced. A closed channel counts as not found.
    for (Device &device : s.Devices)
        if (&device == d && device.Open) return d;
    return nullptr;
}

// Looks at closed channels too, so a test can feed or script one before the driver opens it. The
// first match wins if two share a location.
Device *ByLocation(State &s, uint32_t LocId)
{
    for (Device &device : s.Devices)
        if (device.Node.LocId == LocId) return &device;
    return nullptr;
}

constexpr FT_STATUS kInvalidHandle = 1;
constexpr FT_STATUS kDeviceNotFound = 2;

} // namespace

extern "C" {

EXPORT FT_STATUS FT_OpenEx(void *Arg, uint32_t Flags, FT_HANDLE *Handle)
{
    State &s = S();
    std::lock_guard<std::mutex> guard(s.Lock);
    if (FT_STATUS status = Enter(s, "FT_OpenEx")) return status;
    // Only opening by location is simulated; other flags end in kDeviceNotFound. With this flag
    // Arg is no pointer to data but the location number itself, carried in a pointer.
    Device *d = Flags == FT_OPEN_BY_LOCATION ? ByLocation(s, uint32_t(reinterpret_cast<uintptr_t>(Arg))) : nullptr;
    if (!d) return kDeviceNotFound;
    // The queues are left alone, so bytes fed before the open are there for the first read.
    d->Open = true;
    *Handle = d;
    return 0;
}

EXPORT FT_STATUS FT_Close(FT_HANDLE Handle)
{
    State &s = S();
    std::lock_guard<std::mutex> guard(s.Lock);
    // A scripted failure returns before the handle is looked up, so the channel stays open.
    if (FT_STATUS status = Enter(s, "FT_Close")) return status;
    Device *d = Find(s, Handle);
    if (!d) return kInvalidHandle;
    d->Open = false;
    return 0;
}

EXPORT FT_STATUS FT_Read(FT_HANDLE Handle, void *Buffer, uint32_t ToRead, uint32_t *Read)
{
    State &s = S();
    std::lock_guard<std::mutex> guard(s.Lock);
    *Read = 0;
    if (FT_STATUS status = Enter(s, "FT_Read")) return status;
    Device *d = Find(s, Handle);
    if (!d) return kInvalidHandle;
    // Never waits for more: asking for 10 with 4 queued gives 4 and status 0, and an empty queue
    // gives 0 bytes with status 0.
    const uint32_t n = std::min<uint32_t>(ToRead, uint32_t(d->Rx.size()));
    auto *out = static_cast<unsigned char *>(Buffer);
    for (uint32_t i = 0; i < n; ++i) {
        out[i] = d->Rx.front();
        d->Rx.pop_front();
    }
    *Read = n;
    // Reads that bring no bytes leave the last useful address in place.
    if (n > 0) s.LastReadBuffer = Buffer;
    return 0;
}

EXPORT FT_STATUS FT_Write(FT_HANDLE Handle, void *Buffer, uint32_t ToWrite, uint32_t *Written)
{
    State &s = S();
    std::lock_guard<std::mutex> guard(s.Lock);
    *Written = 0;
    if (FT_STATUS status = Enter(s, "FT_Write")) return status;
    Device *d = Find(s, Handle);
    if (!d) return kInvalidHandle;
    // A short write of 5 bytes stores 4 and reports 4, still with status 0. The test for 0 keeps
    // the unsigned subtraction from wrapping round.
    const uint32_t n = s.WriteShort > 0 && ToWrite > 0 ? ToWrite - 1 : ToWrite;
    const auto *in = static_cast<const unsigned char *>(Buffer);
    d->Written.insert(d->Written.end(), in, in + n);
    *Written = n;
    // A queued reply goes before the responder, and an empty one also uses up its turn. Writes
    // that failed above take no reply, so the script stays in step with the successful writes.
    if (!d->Replies.empty()) {
        const std::vector<unsigned char> reply = d->Replies.front();
        d->Replies.pop_front();
        d->Rx.insert(d->Rx.end(), reply.begin(), reply.end());
    } else if (d->Responder) {
        unsigned char reply[kMaxResponse];
        // The responder sees only the bytes stored, one fewer after a short write.
        const int count = d->Responder(d->ResponderContext, in, int(n), reply, kMaxResponse);
        // A count of 0 or less means silence; the upper limit keeps the copy inside the buffer
        // whatever the responder returns.
        if (count > 0) d->Rx.insert(d->Rx.end(), reply, reply + std::min(count, kMaxResponse));
    }
    return 0;
}

// Body for functions that need only a scripted status and a valid handle. #NAME turns the
// function's name into the text used for the record and for FTDITest_Fail, so the two cannot
// differ. PARAMS must name its first parameter Handle.
#define SIMPLE(NAME, PARAMS)                                                                                           \
    EXPORT FT_STATUS NAME PARAMS                                                                                       \
    {                                                                                                                  \
        State &s = S();                                                                                                \
        std::lock_guard<std::mutex> guard(s.Lock);                                                                     \
        if (FT_STATUS status = Enter(s, #NAME)) return status;                                                         \
        return Find(s, Handle) ? 0 : kInvalidHandle;                                                                   \
    }

// The values passed to these functions are not kept; a test can see that they were called, not
// with what.
SIMPLE(FT_SetBaudRate, (FT_HANDLE Handle, uint32_t))
SIMPLE(FT_SetDataCharacteristics, (FT_HANDLE Handle, uint8_t, uint8_t, uint8_t))
SIMPLE(FT_SetFlowControl, (FT_HANDLE Handle, uint16_t, uint8_t, uint8_t))
SIMPLE(FT_SetDtr, (FT_HANDLE Handle))
SIMPLE(FT_ClrDtr, (FT_HANDLE Handle))
SIMPLE(FT_ClrRts, (FT_HANDLE Handle))
SIMPLE(FT_SetTimeouts, (FT_HANDLE Handle, uint32_t, uint32_t))
#ifndef FTDI_DOUBLE_WITHOUT_BITMODE
SIMPLE(FT_SetBitMode, (FT_HANDLE Handle, uint8_t, uint8_t))
#endif

EXPORT FT_STATUS FT_Purge(FT_HANDLE Handle, uint32_t Mask)
{
    State &s = S();
    std::lock_guard<std::mutex> guard(s.Lock);
    if (FT_STATUS status = Enter(s, "FT_Purge")) return status;
    Device *d = Find(s, Handle);
    if (!d) return kInvalidHandle;
    // Bit 0 selects the receive side. Other bits change nothing, as written bytes are taken at
    // once and no transmit queue exists.
    if (Mask & 1) d->Rx.clear();
    return 0;
}

EXPORT FT_STATUS FT_GetQueueStatus(FT_HANDLE Handle, uint32_t *RxBytes)
{
    State &s = S();
    std::lock_guard<std::mutex> guard(s.Lock);
    *RxBytes = 0;
    if (FT_STATUS status = Enter(s, "FT_GetQueueStatus")) return status;
    Device *d = Find(s, Handle);
    if (!d) return kInvalidHandle;
    *RxBytes = uint32_t(d->Rx.size());
    return 0;
}

EXPORT FT_STATUS FT_CreateDeviceInfoList(uint32_t *NumDevs)
{
    State &s = S();
    std::lock_guard<std::mutex> guard(s.Lock);
    *NumDevs = 0;
    if (FT_STATUS status = Enter(s, "FT_CreateDeviceInfoList")) return status;
    *NumDevs = uint32_t(s.Devices.size());
    return 0;
}

EXPORT FT_STATUS FT_GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE *List, uint32_t *NumDevs)
{
    State &s = S();
    std::lock_guard<std::mutex> guard(s.Lock);
    if (FT_STATUS status = Enter(s, "FT_GetDeviceInfoList")) return status;
    // NumDevs is the room in List on entry and the number of entries filled on return: room for 2
    // with 3 devices gives 2.
    const uint32_t n = std::min<uint32_t>(*NumDevs, uint32_t(s.Devices.size()));
    for (uint32_t i = 0; i < n; ++i)
        List[i] = s.Devices[i].Node;
    *NumDevs = n;
    return 0;
}

EXPORT FT_STATUS FT_GetDriverVersion(FT_HANDLE Handle, uint32_t *Version)
{
    State &s = S();
    std::lock_guard<std::mutex> guard(s.Lock);
    if (FT_STATUS status = Enter(s, "FT_GetDriverVersion")) return status;
    if (!Find(s, Handle)) return kInvalidHandle;
    *Version = 0x00020812;
    return 0;
}

// Touches no shared state: it takes no lock, is not recorded and cannot be made to fail.
EXPORT FT_STATUS FT_GetLibraryVersion(uint32_t *Version)
{
    *Version = 0x00010426;
    return 0;
}

// Steering of the double.
EXPORT void FTDITest_Reset()
{
    State &s = S();
    std::lock_guard<std::mutex> guard(s.Lock);
    s.Devices.clear();
    // With this room reserved, and FTDITest_AddDevice stopping at the same 16, adding a device
    // never moves the others. Reset therefore belongs before the first device is added, and
    // handles from before it must not be used again.
    s.Devices.reserve(16); // handles point into the list
    s.Failures.clear();
    s.Calls.clear();
    s.LastReadBuffer = nullptr;
    s.WriteShort = 0;
}

EXPORT void FTDITest_AddDevice(const char *Description, const char *Serial, uint32_t Id, uint32_t LocId)
{
    State &s = S();
    std::lock_guard<std::mutex> guard(s.Lock);
    // A device beyond the sixteenth is dropped without notice, as growing the list would
    // invalidate open handles.
    if (s.Devices.size() >= 16) return;
    Device d;
    // Copies at most one character less than the field holds; Node starts zeroed, so the text
    // stays terminated even when cut.
    std::strncpy(d.Node.Description, Description, sizeof d.Node.Description - 1);
    std::strncpy(d.Node.SerialNumber, Serial, sizeof d.Node.SerialNumber - 1);
    d.Node.ID = Id;
    d.Node.LocId = LocId;
    s.Devices.push_back(std::move(d));
}

// Status for the next Count calls of Name (-1: every call; status 0 ends the failure).
EXPORT void FTDITest_Fail(const char *Name, uint32_t Status, int Count)
{
    State &s = S();
    std::lock_guard<std::mutex> guard(s.Lock);
    // Replaces an earlier failure of the same function, including what was left of its count.
    s.Failures[Name] = Failure{Status, Status == 0 ? 0 : Count};
}

// Bytes the channel at LocId emits from now on.
EXPORT void FTDITest_Feed(uint32_t LocId, const unsigned char *Data, int Count)
{
    State &s = S();
    std::lock_guard<std::mutex> guard(s.Lock);
    // Appends behind bytes already waiting. An unknown location is ignored.
    if (Device *d = ByLocation(s, LocId)) d->Rx.insert(d->Rx.end(), Data, Data + Count);
}

// The channel emits Data after the next write that has no earlier reply waiting; an empty
// reply keeps it silent for that write.
EXPORT void FTDITest_QueueReply(uint32_t LocId, const unsigned char *Data, int Count)
{
    State &s = S();
    std::lock_guard<std::mutex> guard(s.Lock);
    // Data is copied, so the caller may reuse its buffer at once. Several replies are used in the
    // order they were queued.
    if (Device *d = ByLocation(s, LocId)) d->Replies.emplace_back(Data, Data + Count);
}

// The channel answers writes through Responder (nullptr: silent again).
EXPORT void FTDITest_SetResponder(uint32_t LocId, FTDITestResponder Responder, void *Context)
{
    State &s = S();
    std::lock_guard<std::mutex> guard(s.Lock);
    if (Device *d = ByLocation(s, LocId)) {
        d->Responder = Responder;
        // Only the pointer is kept, so Context must stay valid until another responder is set or
        // the double is reset.
        d->ResponderContext = Context;
    }
}

EXPORT int FTDITest_Pending(uint32_t LocId)
{
    State &s = S();
    std::lock_guard<std::mutex> guard(s.Lock);
    Device *d = ByLocation(s, LocId);
    // -1 marks an unknown location, which differs from a channel with nothing waiting (0).
    return d ? int(d->Rx.size()) : -1;
}

// Copies what was written to LocId so far; returns the full count.
EXPORT int FTDITest_Written(uint32_t LocId, unsigned char *Buf, int Size)
{
    State &s = S();
    std::lock_guard<std::mutex> guard(s.Lock);
    Device *d = ByLocation(s, LocId);
    if (!d) return 0;
    // The copy is cut to Size but the return value is not, so a call with a null Buf tells how
    // much room is needed.
    const int n = std::min(Size, int(d->Written.size()));
    if (Buf && n > 0) std::memcpy(Buf, d->Written.data(), size_t(n));
    return int(d->Written.size());
}

// The functions called so far, blank-separated, FT_GetQueueStatus and FT_Read left out.
EXPORT int FTDITest_Calls(char *Buf, int Size)
{
    State &s = S();
    std::lock_guard<std::mutex> guard(s.Lock);
    std::string text;
    for (const std::string &call : s.Calls)
        text += (text.empty() ? "" : " ") + call;
    if (Buf && Size > 0) {
        // One byte is kept for the terminator. With Size 8 and 20 characters of text, 7 are copied
        // and 20 is returned, so a result of Size or more means the text was cut.
        const size_t n = std::min(text.size(), size_t(Size - 1));
        std::memcpy(Buf, text.data(), n);
        Buf[n] = '\0';
    }
    return int(text.size());
}

// Gives the address for comparison only; the buffer belongs to the reader and may no longer exist.
EXPORT void *FTDITest_LastReadBuffer()
{
    State &s = S();
    std::lock_guard<std::mutex> guard(s.Lock);
    return s.LastReadBuffer;
}

// Every write stores one byte less than asked.
EXPORT void FTDITest_SetShortWrites(int On)
{
    State &s = S();
    std::lock_guard<std::mutex> guard(s.Lock);
    // Values above 0 switch it on for all channels; 0 or a reset switches it off.
    s.WriteShort = On;
}
}
