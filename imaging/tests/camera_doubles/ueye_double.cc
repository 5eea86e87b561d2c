// A stand-in for the IDS camera library with the entries the system calls: a scripted list of
// connected cameras (ids, device ids, serial numbers, models), renumbering that can be made to
// fail, frames queued by the test and handed out by is_WaitEvent into the image memory, and a
// record of what the caller did. The UeTest_ functions steer it. Calls may come from any thread.
#include "imaging/ids/ueye_api.h"

#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace ueye;

// C linkage keeps the plain function names, so that an entry can be looked up by name in the built
// library; default visibility keeps it exported even in a build that hides symbols.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
constexpr INT IS_NO_SUCCESS = -1;
constexpr INT IS_TIMED_OUT = 122;

// DeviceId stays as the test set it, while CameraId can be changed by is_SetCameraID. Either one
// can address the camera, see ByHandle.
struct Camera
{
    uint32_t CameraId, DeviceId;
    std::string Serial, Model;
    bool Sticky = false; // is_SetCameraID does not take
};

// Lock guards all the other fields. Memory points to the buffer last given to is_SetImageMem and
// is null when there is none, in which case queued frames wait.
struct State
{
    std::mutex Lock;
    std::vector<Camera> Cameras;
    std::deque<std::vector<unsigned char>> Frames;
    int Width = 4, Height = 2;
    char *Memory = nullptr;
    HIDS Open = 0;
    int InitCalls = 0, ExitCalls = 0, SetIdCalls = 0, CaptureCalls = 0, FramesTaken = 0;
    bool ListFails = false;
    std::string LoadedFile, SavedFile;
};

// The state is built on first use, so the entries need no set-up call. The reference comes back
// unlocked: a caller takes Lock before touching the fields.
State &S()
{
    static State s;
    return s;
}

// With the IS_USE_DEVICE_ID bit set, the rest of the handle is a device id, otherwise the whole
// handle is a camera id. IS_USE_DEVICE_ID | 3 finds device 3 whatever its camera id is. Of
// duplicates the first wins. The caller holds Lock, and the pointer is good only until the list
// changes.
Camera *ByHandle(State &s, HIDS h)
{
    for (Camera &c : s.Cameras)
        if ((h & IS_USE_DEVICE_ID) ? c.DeviceId == (h & ~IS_USE_DEVICE_ID) : c.CameraId == h) return &c;
    return nullptr;
}

// Keeps the low byte of each character, which is enough for ASCII paths. The text must end with a
// zero.
std::string Narrow(const void *p)
{
    std::string out;
    for (const wchar_t *w = static_cast<const wchar_t *>(p); *w; ++w)
        out += char(*w);
    return out;
}
} // namespace

// The state lasts as long as the library stays loaded, so counts and cameras of one test would
// otherwise reach the next.
EXPORT void UeTest_Reset()
{
    State &s = S();
    std::lock_guard lock(s.Lock);
    s.Cameras.clear();
    s.Frames.clear();
    s.Width = 4;
    s.Height = 2;
    s.Open = 0;
    s.InitCalls = s.ExitCalls = s.SetIdCalls = s.CaptureCalls = s.FramesTaken = 0;
    s.ListFails = false;
    s.LoadedFile.clear();
    s.SavedFile.clear();
}

EXPORT void UeTest_AddCamera(uint32_t CameraId, uint32_t DeviceId, const char *Serial, const char *Model, int Sticky)
{
    std::lock_guard lock(S().Lock);
    S().Cameras.push_back({CameraId, DeviceId, Serial, Model, Sticky != 0});
}

// Searches by the device id, which renumbering leaves alone, and so shows whether a new camera id
// took. An unknown device gives 0.
EXPORT uint32_t UeTest_CameraIdOf(uint32_t DeviceId)
{
    std::lock_guard lock(S().Lock);
    for (const Camera &c : S().Cameras)
        if (c.DeviceId == DeviceId) return c.CameraId;
    return 0;
}

// Applies to frames pushed from now on; those already queued keep their length.
EXPORT void UeTest_SetSize(int Width, int Height)
{
    std::lock_guard lock(S().Lock);
    S().Width = Width;
    S().Height = Height;
}

// A frame of the current size whose pixel i holds First + i.
EXPORT void UeTest_PushFrame(int First)
{
    std::lock_guard lock(S().Lock);
    std::vector<unsigned char> frame(size_t(S().Width) * size_t(S().Height));
    // Values wrap at 256: First = 250 at 4 x 2 gives 250 to 255, then 0 and 1.
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<unsigned char>(First + int(i));
    S().Frames.push_back(std::move(frame));
}

EXPORT int UeTest_FramesTaken()
{
    std::lock_guard lock(S().Lock);
    return S().FramesTaken;
}

EXPORT int UeTest_Count(const char *What)
{
    std::lock_guard lock(S().Lock);
    const std::string w = What;
    const State &s = S();
    // An unknown name gives -1, so a misspelt one cannot pass for a count of zero.
    return w == "init"      ? s.InitCalls
           : w == "exit"    ? s.ExitCalls
           : w == "setid"   ? s.SetIdCalls
           : w == "capture" ? s.CaptureCalls
                            : -1;
}

// The pointer leads into the stored string and holds only until the next load, save or reset, so
// the caller copies the text at once.
EXPORT const char *UeTest_File(int Saved)
{
    std::lock_guard lock(S().Lock);
    return Saved ? S().SavedFile.c_str() : S().LoadedFile.c_str();
}

EXPORT void UeTest_SetListFails(int Fails)
{
    std::lock_guard lock(S().Lock);
    S().ListFails = Fails != 0;
}

EXPORT INT is_GetNumberOfCameras(INT *pnNumCams)
{
    std::lock_guard lock(S().Lock);
    *pnNumCams = INT(S().Cameras.size());
    return IS_SUCCESS;
}

EXPORT INT is_GetCameraList(UEYE_CAMERA_LIST *pucl)
{
    std::lock_guard lock(S().Lock);
    if (S().ListFails) return IS_NO_SUCCESS;
    // dwCount is the room on entry and the number of cameras on return. With room for 2 and 3
    // connected, two entries are filled and 3 is reported.
    const uint32_t room = pucl->dwCount;
    pucl->dwCount = uint32_t(S().Cameras.size());
    for (uint32_t i = 0; i < room && i < S().Cameras.size(); ++i) {
        const Camera &c = S().Cameras[i];
        UEYE_CAMERA_INFO &info = pucl->uci[i];
        info = {};
        info.dwCameraID = c.CameraId;
        info.dwDeviceID = c.DeviceId;
        std::strncpy(info.SerNo, c.Serial.c_str(), sizeof info.SerNo);
        std::strncpy(info.Model, c.Model.c_str(), sizeof info.Model);
    }
    return IS_SUCCESS;
}

EXPORT INT is_InitCamera(HIDS *phCam, HWND)
{
    std::lock_guard lock(S().Lock);
    // Counted before the lookup, so failed attempts are included. The handle is left as the caller
    // passed it.
    ++S().InitCalls;
    if (!ByHandle(S(), *phCam)) return IS_NO_SUCCESS;
    S().Open = *phCam;
    return IS_SUCCESS;
}

EXPORT INT is_ExitCamera(HIDS)
{
    std::lock_guard lock(S().Lock);
    ++S().ExitCalls;
    S().Open = 0;
    return IS_SUCCESS;
}

EXPORT INT is_SetCameraID(HIDS hCam, INT nID)
{
    std::lock_guard lock(S().Lock);
    ++S().SetIdCalls;
    Camera *c = ByHandle(S(), hCam);
    if (!c) return IS_NO_SUCCESS;
    // A sticky camera reports success and keeps its id; the caller can notice only by listing
    // again. When the id does change, a handle made of the old camera id no longer finds the
    // camera, while a device id handle still does.
    if (!c->Sticky) c->CameraId = uint32_t(nID);
    return IS_SUCCESS;
}

EXPORT INT is_CaptureVideo(HIDS, INT)
{
    std::lock_guard lock(S().Lock);
    ++S().CaptureCalls;
    return IS_SUCCESS;
}

EXPORT INT is_SetColorMode(HIDS, INT Mode)
{
    return Mode == IS_CM_MONO8 ? IS_SUCCESS : IS_NO_SUCCESS;
}

EXPORT INT is_AllocImageMem(HIDS, INT width, INT height, INT bitspixel, char **ppcImgMem, INT *pid)
{
    // Frames hold one byte per pixel, so no other depth is accepted.
    if (bitspixel != 8) return IS_NO_SUCCESS;
    *ppcImgMem = new char[size_t(width) * size_t(height)];
    *pid = 1;
    std::lock_guard lock(S().Lock);
    return IS_SUCCESS;
}

EXPORT INT is_SetImageMem(HIDS, char *pcMem, INT)
{
    std::lock_guard lock(S().Lock);
    S().Memory = pcMem;
    return IS_SUCCESS;
}

EXPORT INT is_FreeImageMem(HIDS, char *pcMem, INT)
{
    std::lock_guard lock(S().Lock);
    // Forgotten under the same lock that is_WaitEvent copies under, so a waiting thread cannot
    // write into the freed buffer.
    if (S().Memory == pcMem) S().Memory = nullptr;
    delete[] pcMem;
    return IS_SUCCESS;
}

EXPORT INT is_EnableEvent(HIDS, INT)
{
    return IS_SUCCESS;
}

EXPORT INT is_DisableEvent(HIDS, INT)
{
    return IS_SUCCESS;
}

EXPORT INT is_WaitEvent(HIDS, INT, INT nTimeout)
{
    {
        // The inner block releases the lock before the sleep below; otherwise a test could not
        // push a frame while a thread waits.
        std::lock_guard lock(S().Lock);
        State &s = S();
        if (!s.Frames.empty() && s.Memory) {
            // Copies the frame at the length it was pushed with, so the buffer must hold at least
            // that much: 8 bytes for 4 x 2.
            std::memcpy(s.Memory, s.Frames.front().data(), s.Frames.front().size());
            s.Frames.pop_front();
            ++s.FramesTaken;
            return IS_SUCCESS;
        }
    }
    // A wait of 1000 sleeps 5 ms and one of 3 sleeps 3 ms. A frame pushed meanwhile is handed out
    // by the next call.
    std::this_thread::sleep_for(std::chrono::milliseconds(nTimeout < 5 ? nTimeout : 5));
    return IS_TIMED_OUT;
}

EXPORT INT is_AOI(HIDS, UINT nCommand, void *pParam, UINT SizeOfParam)
{
    // The size is checked before the cast, as pParam carries no type.
    if (nCommand != IS_AOI_IMAGE_GET_AOI || SizeOfParam != sizeof(IS_RECT)) return IS_NO_SUCCESS;
    std::lock_guard lock(S().Lock);
    *static_cast<IS_RECT *>(pParam) = {0, 0, S().Width, S().Height};
    return IS_SUCCESS;
}

EXPORT INT is_ParameterSet(HIDS, UINT nCommand, void *pParam, UINT)
{
    std::lock_guard lock(S().Lock);
    // Only the path is recorded and no file is touched. Another command fails and leaves both
    // records as they were.
    if (nCommand == IS_PARAMETERSET_CMD_LOAD_FILE)
        S().LoadedFile = Narrow(pParam);
    else if (nCommand == IS_PARAMETERSET_CMD_SAVE_FILE)
        S().SavedFile = Narrow(pParam);
    else
        return IS_NO_SUCCESS;
    return IS_SUCCESS;
}
