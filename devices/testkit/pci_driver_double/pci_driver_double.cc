// A stand-in for the board's driver library with the same C functions: it keeps the
// properties of every request, records each execution, answers with configurable results and
// lets the tests fire the driver's events. The DrvLnxTest_ functions steer it.
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern "C" {
using TDrvLnxEventProc = void (*)(void *Context, int Event, int Arg1, int Arg2);
}

namespace {

// Properties are kept by name, numbers and texts apart. The maps are ordered, so a recorded
// request does not depend on the order in which its properties were set.
struct Request
{
    int Id = 0;
    std::map<std::string, int> Ints;
    std::map<std::string, std::string> Texts;
    TDrvLnxEventProc Proc = nullptr;
    void *Context = nullptr;
};

struct Descriptor
{
    Request *Owner = nullptr;
};

// Shared by the driver functions and the steering functions. Live points to the requests not yet
// freed, while Log holds plain text and so survives them.
struct State
{
    int NextId = 1;
    std::vector<Request *> Live;
    std::vector<std::string> Log;
    std::map<std::pair<std::string, int>, double> LDD;
    std::string Accepted = "KPCI3100";
    bool HasNext = false;
    int NextResult = 0;
    std::string NextMessage;
    bool StopFails = false;
    bool AutoServiceDone = true;
    bool FailConversion = false;
    int CreateFailsFrom = 0;
    std::vector<std::vector<float>> Buffers = std::vector<std::vector<float>>(64);
};

State &S()
{
    static State s;
    return s;
}

// Replaces the whole table, so entries set earlier through DrvLnxTest_SetLDD are gone afterwards.
void Defaults(State &s)
{
    s.LDD = {{{"Dev_FeatureMap", 0}, 0x3E}, {{"AI_nChan", 0}, 16},   {{"AI_DMA0", 0}, -1},   {{"AI_IRQ", 0}, 5},
             {{"CT_nChan", 0}, 3},          {{"CT_clock", 0}, 0.25}, {{"CT_clock", 1}, 1.0}, {{"DI_nChan", 0}, 24}};
}

// Texts come before numbers, each group in name order, for example "sr=1 Req_DLL_name=KPCI3100
// Req_op=0 Req_subsystem=1".
std::string Record(const Request &r)
{
    std::string text = "sr=" + std::to_string(r.Id);
    for (const auto &[name, value] : r.Texts)
        text += " " + name + "=" + value;
    for (const auto &[name, value] : r.Ints)
        text += " " + name + "=" + std::to_string(value);
    return text;
}

Request *Find(int Id)
{
    for (Request *r : S().Live)
        if (r->Id == Id) return r;
    return nullptr;
}

// Returns the full length even when the copy is cut, so a caller can measure first with a null
// Buf. "KPCI3100" with Size 5 copies "KPCI" plus the terminator and returns 8.
int CopyText(const std::string &text, char *Buf, int Size)
{
    if (Buf && Size > 0) {
        const size_t n = std::min(text.size(), size_t(Size - 1));
        std::memcpy(Buf, text.data(), n);
        Buf[n] = '\0';
    }
    return int(text.size());
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void *DrvLnxCreateSR()
{
    State &s = S();
    // With CreateFailsFrom 3, requests 1 and 2 are created and the third is refused. A refusal
    // does not advance NextId, so later attempts fail as well until the setting changes or a
    // reset.
    if (s.CreateFailsFrom > 0 && s.NextId >= s.CreateFailsFrom) return nullptr;
    if (s.LDD.empty()) Defaults(s);
    auto *r = new Request;
    r->Id = s.NextId++;
    s.Live.push_back(r);
    return r;
}

// Takes the request out of Live before deleting it, so Find cannot return a dangling pointer. A
// null SR matches nothing and its delete does nothing.
__attribute__((visibility("default"))) void DrvLnxFreeSR(void *SR)
{
    auto &live = S().Live;
    for (auto it = live.begin(); it != live.end(); ++it)
        if (*it == SR) {
            live.erase(it);
            break;
        }
    delete static_cast<Request *>(SR);
}

#ifndef PCI_DOUBLE_WITHOUT_EVENTS
// With PCI_DOUBLE_WITHOUT_EVENTS defined the library does not export this symbol; Proc then stays
// null and no event is delivered.
__attribute__((visibility("default"))) void DrvLnxSetEventProc(void *SR, TDrvLnxEventProc Proc, void *Context)
{
    auto *r = static_cast<Request *>(SR);
    r->Proc = Proc;
    r->Context = Context;
}
#endif

__attribute__((visibility("default"))) void DrvLnxSetInt(void *SR, const char *Prop, int Value)
{
    static_cast<Request *>(SR)->Ints[Prop] = Value;
}

__attribute__((visibility("default"))) int DrvLnxGetInt(void *SR, const char *Prop)
{
    auto &ints = static_cast<Request *>(SR)->Ints;
    auto it = ints.find(Prop);
    return it == ints.end() ? 0 : it->second;
}

__attribute__((visibility("default"))) void DrvLnxSetStr(void *SR, const char *Prop, const char *Value)
{
    auto *r = static_cast<Request *>(SR);
    std::string value = Value ? Value : "";
    // The driver keeps only a driver name it can load.
    if (std::strcmp(Prop, "Req_DLL_name") == 0 && value != S().Accepted) value.clear();
    // A refused driver name is stored as empty text, so the caller notices the refusal by reading
    // the property back.
    r->Texts[Prop] = value;
}

__attribute__((visibility("default"))) int DrvLnxGetStr(void *SR, const char *Prop, char *Buf, int Size)
{
    auto &texts = static_cast<Request *>(SR)->Texts;
    auto it = texts.find(Prop);
    return CopyText(it == texts.end() ? std::string() : it->second, Buf, Size);
}

// Executes a request: logs its properties as they stand, settles the result, then updates the
// status properties and possibly fires an event, all before returning.
__attribute__((visibility("default"))) int DrvLnxRefresh(void *SR)
{
    State &s = S();
    auto *r = static_cast<Request *>(SR);
    // The old result must not show up in the new log entry. Other leftovers of an earlier
    // execution, such as Message and Res_IO_status, do stay in it.
    r->Ints.erase("Res_result");
    s.Log.push_back(Record(*r));
    int result = 0;
    std::string message = "Service request completed";
    if (s.HasNext) {
        // A configured result serves one execution; the next one succeeds again.
        s.HasNext = false;
        result = s.NextResult;
        message = s.NextMessage;
    }
    r->Ints["Res_result"] = result;
    r->Texts["Message"] = message;
    // A failed execution leaves Res_IO_status and Res_taskId as they were and fires no event.
    if (result != 0) return result;

    // A property that was not set reads as 0 and is added to the map here, after logging, so it
    // appears from the next record on.
    const int sub = r->Ints["Req_subsystem"], op = r->Ints["Req_op"];
    if (sub == 1 && op == 0) r->Ints["Res_IO_status"] = 1;
    if (sub == 1 && op == 1 && !s.StopFails) r->Ints["Res_IO_status"] = 0;
    // The id is derived from the creation number: request 3 gets task 103.
    if (sub == 5 && op == 0) r->Ints["Res_taskId"] = 100 + r->Id;
    // The callback runs inside this call, before the caller has its return value, so it must cope
    // with being entered that early. The results are already stored by then.
    if (sub == 5 && op == 1 && s.AutoServiceDone && r->Proc) r->Proc(r->Context, 3, 5, 0);
    return 0;
}

// 0.0025 s gives 2500 ticks. The negated comparison also catches NaN; on a refused value *Ticks
// stays untouched.
__attribute__((visibility("default"))) int DrvLnxSecsToTicks(void *, int, double Seconds, int *Ticks)
{
    // One tick is 1 us on every clock of this board.
    if (!(Seconds > 0) || !std::isfinite(Seconds)) return 1;
    *Ticks = int(std::llround(Seconds * 1e6));
    return 0;
}

// The sign flips and the value is scaled by 100: a gain of 0.5 gives -50, a gain of -1 gives 100.
__attribute__((visibility("default"))) int DrvLnxGainToCode(void *, double Gain)
{
    return int(std::lround(-Gain * 100));
}

// Dest needs room for Count floats when DataMode is 1, otherwise for Count shorts, which drop the
// fraction (2.9 becomes 2). Samples past the end of the stored buffer read as 0.
__attribute__((visibility("default"))) int DrvLnxBufferToArray(void *, int BufIndex, void *Dest, int Count,
                                                               int DataMode)
{
    State &s = S();
    if (s.FailConversion || BufIndex < 0 || BufIndex >= 64) return 1;
    const std::vector<float> &src = s.Buffers[size_t(BufIndex)];
    for (int i = 0; i < Count; ++i) {
        const float v = size_t(i) < src.size() ? src[size_t(i)] : 0.0f;
        if (DataMode == 1)
            static_cast<float *>(Dest)[i] = v;
        else
            static_cast<short *>(Dest)[i] = short(v);
    }
    return 0;
}

__attribute__((visibility("default"))) void *DrvLnxCreateLDD(void *SR)
{
    auto *d = new Descriptor;
    d->Owner = static_cast<Request *>(SR);
    return d;
}

__attribute__((visibility("default"))) void DrvLnxFreeLDD(void *LDD)
{
    delete static_cast<Descriptor *>(LDD);
}

__attribute__((visibility("default"))) double DrvLnxLDDGet(void *, const char *Prop, int Index)
{
    auto &ldd = S().LDD;
    auto it = ldd.find({Prop, Index});
    // An unknown property gives -1, the same value AI_DMA0 has by default.
    return it == ldd.end() ? -1 : it->second;
}

// Steering of the double.
__attribute__((visibility("default"))) void DrvLnxTest_Reset()
{
    State &s = S();
    // Numbering restarts but Live is kept, since its requests are still the caller's to free. Free
    // them before a reset, or an old and a new request share an id and Find returns the older.
    s.NextId = 1;
    s.Log.clear();
    Defaults(s);
    s.Accepted = "KPCI3100";
    s.HasNext = false;
    s.StopFails = false;
    s.AutoServiceDone = true;
    s.FailConversion = false;
    s.CreateFailsFrom = 0;
    for (auto &b : s.Buffers)
        b.clear();
}

__attribute__((visibility("default"))) int DrvLnxTest_RequestCount()
{
    return int(S().Log.size());
}

// Index counts executions from 0, not creation numbers; outside the log the text is empty and the
// result 0.
__attribute__((visibility("default"))) int DrvLnxTest_Request(int Index, char *Buf, int Size)
{
    const auto &log = S().Log;
    return CopyText(Index >= 0 && size_t(Index) < log.size() ? log[size_t(Index)] : std::string(), Buf, Size);
}

// Stays pending until the next DrvLnxRefresh on whichever request; a second call before that
// replaces the first.
__attribute__((visibility("default"))) void DrvLnxTest_SetNextResult(int Result, const char *Message)
{
    State &s = S();
    s.HasNext = true;
    s.NextResult = Result;
    s.NextMessage = Message ? Message : "";
}

// The table must have been filled by a reset or a first DrvLnxCreateSR: an entry put into an empty
// table keeps the defaults from being loaded.
__attribute__((visibility("default"))) void DrvLnxTest_SetLDD(const char *Prop, int Index, double Value)
{
    S().LDD[{Prop, Index}] = Value;
}

// Sets all three flags at once, so a test that changes one must pass the wanted values of the
// others too.
__attribute__((visibility("default"))) void DrvLnxTest_SetFlags(int StopFails, int AutoServiceDone, int FailConversion)
{
    State &s = S();
    s.StopFails = StopFails != 0;
    s.AutoServiceDone = AutoServiceDone != 0;
    s.FailConversion = FailConversion != 0;
}

// The driver refuses to create service requests from creation number From on (out of
// resources); 0 creates all.
__attribute__((visibility("default"))) void DrvLnxTest_SetCreateFails(int From)
{
    S().CreateFailsFrom = From;
}

// Copies the samples, so Data need not outlive the call. An Index outside 0 to 63 is ignored.
__attribute__((visibility("default"))) void DrvLnxTest_SetBuffer(int Index, const float *Data, int Count)
{
    if (Index >= 0 && Index < 64) S().Buffers[size_t(Index)].assign(Data, Data + Count);
}

// Fires an event on the request with the given creation number (1 = the first created).
__attribute__((visibility("default"))) void DrvLnxTest_Fire(int Id, int Event, int Arg1, int Arg2)
{
    // A freed request is no longer found and one without a callback is skipped; otherwise the
    // callback runs before this returns.
    if (Request *r = Find(Id); r && r->Proc) r->Proc(r->Context, Event, Arg1, Arg2);
}

// The analog-input task of request Id ends by itself, without an event.
__attribute__((visibility("default"))) void DrvLnxTest_EndTask(int Id)
{
    if (Request *r = Find(Id)) r->Ints["Res_IO_status"] = 0;
}
}
