#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>

// The calls of the FireWire camera library and the records it fills. A library result is 0 on
// success, else its error number; the camera and frame handles are the library's own.

using TFGHandle = void *;

// Results that are ours, not the library's.
constexpr int kFGNotOpen = 4098;      // a parameter call without an open camera
constexpr int kFGFrameTimeout = 4099; // no frame waiting

constexpr int kFGMaxNodes = 10;

struct TFGNodeInfo
{
    uint64_t Guid = 0;
    uint8_t CardNo = 0;
    uint8_t NodeNo = 0;
    uint8_t Busy = 0;
};

// Flags of a frame.
constexpr uint32_t kFGFrameInvalid = 0x1;
constexpr uint32_t kFGFrameLast = 0x2; // no further frame waiting

struct TFGFrame
{
    void *System = nullptr; // the library's own
    uint32_t Flags = 0;
    uint16_t Id = 0;
    const uint8_t *Data = nullptr;
    uint32_t Length = 0;
};

// Availability: the parameter exists when its low byte is 1.
constexpr uint32_t kFGParamAvailable = 1;
constexpr uint32_t kFGParamAutoOffered = 0x8;
constexpr uint32_t kFGParamAutoOn = 0x10;

struct TFGParameterInfo
{
    int32_t IsValue = 0;
    int32_t MinValue = 0;
    int32_t MaxValue = 0;
    int32_t Unit = 0;
    uint32_t Available = 0;
    uint32_t Flags = 0;
};

// Parameter numbers with a meaning of their own.
constexpr int kFGParamImageFormat = 0;
constexpr int kFGParamWidth = 26;
constexpr int kFGParamHeight = 27;
constexpr int kFGParamBurst = 33;
constexpr int kFGValueAuto = -2;
// The image format the camera is opened with: 2/0/4.
constexpr int kFGImageFormat = 2 * 65536 + 0 * 256 + 4;

// The 14 calls, in the order they are looked up.
class TFGLibrary
{
public:
    virtual ~TFGLibrary() = default;

    // False when the library lacks the call of that name.
    virtual bool HasEntry(const char *Name) const
    {
        (void)Name;
        return true;
    }

    virtual int FGGetNodes(TFGNodeInfo *Nodes, int MaxCount, int &Count) = 0;
    virtual int FGGetCameraHandle(TFGHandle &Handle, uint64_t Guid, void *Reserved) = 0;
    virtual int FGPutCameraHandle(TFGHandle Handle) = 0;
    virtual int FGGetDeviceName(TFGHandle Handle, char *Buffer, int MaxLength) = 0;
    virtual int FGSetParameter(TFGHandle Handle, int Parameter, int Value) = 0;
    virtual int FGGetParameter(TFGHandle Handle, int Parameter, int &Value) = 0;
    virtual int FGGetParameterInfo(TFGHandle Handle, int Parameter, TFGParameterInfo &Info) = 0;
    virtual int FGOpenCapture(TFGHandle Handle) = 0;
    virtual int FGCloseCapture(TFGHandle Handle) = 0;
    virtual int FGStartDevice(TFGHandle Handle) = 0;
    virtual int FGStopDevice(TFGHandle Handle) = 0;
    // Never blocks: kFGFrameTimeout at once when no frame is waiting.
    virtual int FGGetFrame(TFGHandle Handle, TFGFrame &Frame, int TimeoutMs) = 0;
    virtual int FGPutFrame(TFGHandle Handle, TFGFrame &Frame) = 0;
    virtual int FGFrameToBmp(QImage &Bitmap, const TFGFrame &Frame, int ImageFormat) = 0;
};

// The names of the 14 calls, in lookup order.
extern const char *const FGEntryNames[14];

// Opens the library; null when it cannot be opened. The FireWire library of the system unless
// a test installed another opener.
using TFGLibraryOpener = std::function<std::unique_ptr<TFGLibrary>()>;
std::unique_ptr<TFGLibrary> OpenFGLibrary();

class TScopedFGLibraryOpener
{
public:
    explicit TScopedFGLibraryOpener(TFGLibraryOpener Opener);
    ~TScopedFGLibraryOpener();
    TScopedFGLibraryOpener(const TScopedFGLibraryOpener &) = delete;
    TScopedFGLibraryOpener &operator=(const TScopedFGLibraryOpener &) = delete;

private:
    TFGLibraryOpener m_previous;
};
