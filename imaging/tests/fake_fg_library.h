/*
 * Implements the FireWire camera library interface in memory. The fake holds a shared pointer to a
 * state object through which a test sets up cameras, parameters, frames and errors and later
 * inspects what was called. Handles are addresses of cameras inside that state. Frames leave the
 * queue one at a time, and the pixel of the current one lives in the library object until the next
 * is fetched.
 */
#pragma once

// The camera library played by the test: cameras on nodes, parameters, queued frames and the
// failure codes of each call, in a state the test keeps after the camera took the library.

#include "imaging/firewire/fg_library.h"

#include <QString>
#include <QStringList>

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <vector>

struct TFakeFGCamera
{
    uint64_t Guid = 0;
    QString Name;
    bool Busy = false;
    int HandleError = 0; // FGGetCameraHandle fails with it
};

struct TFakeFGFrame
{
    uint32_t Flags = 0;
    uint8_t Grey = 0;
};

struct TFakeFGState
{
    // An open handle is the address of an element here. Adding or removing cameras while a handle
    // is in use can leave it dangling.
    std::vector<TFakeFGCamera> Cameras;
    // The name of the one entry point that HasEntry denies.
    QString MissingEntry;
    int NodesError = 0;
    int OpenCaptureError = 0;
    int StartError = 0;
    int StopError = 0;
    int CloseCaptureError = 0;
    int ConvertError = 0;
    // What FGGetParameterInfo reports. Parameters without an entry here can still be set, but have
    // no info.
    std::map<int, TFGParameterInfo> Params;
    std::map<int, int> Values; // what the camera was set to
    std::deque<TFakeFGFrame> Frames;
    int FramesPut = 0;
    // Goes up with each handle given out and down with each one returned, without looking at
    // which. Zero at the end means that the calls were balanced.
    int OpenHandles = 0;
    // The log of calls in order. Fetching and returning frames is not logged, and neither are
    // handle calls or parameter reads.
    QStringList Calls;
};

class TFakeFGLibrary : public TFGLibrary
{
public:
    explicit TFakeFGLibrary(std::shared_ptr<TFakeFGState> State) : m_s(std::move(State)) {}

    bool HasEntry(const char *Name) const override { return m_s->MissingEntry != QLatin1String(Name); }

    int FGGetNodes(TFGNodeInfo *Nodes, int MaxCount, int &Count) override
    {
        m_s->Calls << QStringLiteral("GetNodes");
        // Set before the error check, so a failing call reports no nodes.
        Count = 0;
        if (m_s->NodesError) return m_s->NodesError;
        for (const TFakeFGCamera &c : m_s->Cameras) {
            // A full array ends the list without an error: three cameras with room for two give
            // Count 2 and result 0.
            if (Count == MaxCount) break;
            Nodes[Count] = TFGNodeInfo();
            Nodes[Count].Guid = c.Guid;
            Nodes[Count].Busy = c.Busy ? 1 : 0;
            ++Count;
        }
        return 0;
    }
    int FGGetCameraHandle(TFGHandle &Handle, uint64_t Guid, void *) override
    {
        // The first camera with the Guid wins. On a HandleError or an unknown Guid the handle is
        // not written and OpenHandles does not change.
        for (TFakeFGCamera &c : m_s->Cameras)
            if (c.Guid == Guid) {
                if (c.HandleError) return c.HandleError;
                Handle = &c;
                ++m_s->OpenHandles;
                return 0;
            }
        return -1;
    }
    int FGPutCameraHandle(TFGHandle) override
    {
        --m_s->OpenHandles;
        return 0;
    }
    int FGGetDeviceName(TFGHandle Handle, char *Buffer, int MaxLength) override
    {
        const QByteArray name = static_cast<TFakeFGCamera *>(Handle)->Name.toLocal8Bit();
        // Leaves room for the terminating zero, so MaxLength must be at least 1. "Guppy" with a
        // MaxLength of 4 arrives as "Gup".
        const int n = std::min(int(name.size()), MaxLength - 1);
        std::memcpy(Buffer, name.constData(), size_t(n));
        Buffer[n] = 0;
        return 0;
    }
    int FGSetParameter(TFGHandle, int Parameter, int Value) override
    {
        m_s->Calls << QStringLiteral("Set %1=%2").arg(Parameter).arg(Value);
        m_s->Values[Parameter] = Value;
        if (auto p = m_s->Params.find(Parameter); p != m_s->Params.end()) {
            // Automatic mode sets a flag and leaves the last number in IsValue. A plain number
            // switches the flag off again and becomes the current value.
            if (Value == kFGValueAuto)
                p->second.Flags |= kFGParamAutoOn;
            else {
                p->second.Flags &= ~kFGParamAutoOn;
                p->second.IsValue = Value;
            }
        }
        return 0;
    }
    int FGGetParameter(TFGHandle, int Parameter, int &Value) override
    {
        // The order matters: the size is fixed at 640 x 480 whatever was set, then a value set
        // earlier wins over the one in Params. After switching to automatic, this therefore
        // returns kFGValueAuto and not the last number. A parameter found nowhere gives -17.
        if (Parameter == kFGParamWidth)
            Value = 640;
        else if (Parameter == kFGParamHeight)
            Value = 480;
        else if (auto v = m_s->Values.find(Parameter); v != m_s->Values.end())
            Value = v->second;
        else if (auto p = m_s->Params.find(Parameter); p != m_s->Params.end())
            Value = p->second.IsValue;
        else
            return -17;
        return 0;
    }
    int FGGetParameterInfo(TFGHandle, int Parameter, TFGParameterInfo &Info) override
    {
        const auto p = m_s->Params.find(Parameter);
        if (p == m_s->Params.end()) return -17;
        Info = p->second;
        return 0;
    }
    int FGOpenCapture(TFGHandle) override { return Call(QStringLiteral("OpenCapture"), m_s->OpenCaptureError); }
    int FGCloseCapture(TFGHandle) override { return Call(QStringLiteral("CloseCapture"), m_s->CloseCaptureError); }
    int FGStartDevice(TFGHandle) override { return Call(QStringLiteral("StartDevice"), m_s->StartError); }
    int FGStopDevice(TFGHandle) override { return Call(QStringLiteral("StopDevice"), m_s->StopError); }
    int FGGetFrame(TFGHandle, TFGFrame &Frame, int) override
    {
        // An empty queue reports the timeout at once, without waiting.
        if (m_s->Frames.empty()) return kFGFrameTimeout;
        // Copied into the member before the pop, because Frame.Data must point at something that
        // outlives the queue entry. The next successful call overwrites it, so a frame has to be
        // converted before another is fetched.
        m_current = m_s->Frames.front();
        m_s->Frames.pop_front();
        Frame.Flags = m_current.Flags;
        Frame.Data = &m_current.Grey;
        Frame.Length = 1;
        return 0;
    }
    int FGPutFrame(TFGHandle, TFGFrame &) override
    {
        ++m_s->FramesPut;
        return 0;
    }
    int FGFrameToBmp(QImage &Bitmap, const TFGFrame &Frame, int) override
    {
        if (m_s->ConvertError) return m_s->ConvertError;
        // The frame carries a single byte, which fills the whole bitmap at the size the caller
        // gave it. In an 8-bit grey bitmap that byte is the grey level.
        Bitmap.fill(*Frame.Data);
        return 0;
    }

private:
    // Logs before it returns the error, so a call that was told to fail still appears in Calls.
    int Call(const QString &Name, int Error)
    {
        m_s->Calls << Name;
        return Error;
    }

    std::shared_ptr<TFakeFGState> m_s;
    TFakeFGFrame m_current;
};

// A valid parameter from Min to Max at Current, with automatic mode offered when asked.
inline TFGParameterInfo FakeParam(int Min, int Max, int Current, bool AutoOffered = false)
{
    TFGParameterInfo info;
    info.MinValue = Min;
    info.MaxValue = Max;
    info.IsValue = Current;
    info.Available = kFGParamAvailable;
    // Offered does not mean switched on; the parameter starts in manual mode until FGSetParameter
    // turns the automatic on.
    info.Flags = AutoOffered ? kFGParamAutoOffered : 0;
    return info;
}
