// The simulated scanning-laser ophthalmoscope shipped with the product in place of the maker's
// library: the same 24 entries with the same arguments. While recording, a thread of its own
// delivers 512 x 512 pictures of 16-bit samples showing a fundus-like pattern that drifts
// slowly; its eye tracker measures the shift between the centroids of the brightest pixels.
#include "imaging/slo/sim/zivizud_sim_control.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// extern "C" keeps the plain names by which the entries are looked up, and the attribute exports
// them even if the rest is built hidden.
#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
using TPictureCallback = void (*)(const int16_t *Samples, int32_t Error, intptr_t User);

constexpr int kSize = 512;
constexpr int kMaxSample = 2047;

// One script serves all devices; its initial values are the unscripted behaviour, and -1 means
// that no such setting has been passed yet.
struct TScript
{
    std::map<int, bool> FailCreate;
    std::map<int, bool> FailInit;
    int32_t PictureError = 0;
    bool FixedDisplacement = false;
    float FixedX = 0;
    float FixedY = 0;
    int IntervalMs = 100;
    int32_t LastXScanner = -1;
    int32_t LastDetectorGain = -1;
    int32_t CreateCount = 0;
};

// A joinable Worker marks a recording device. The thread holds a plain pointer to its device, so
// the table stores devices by unique_ptr, whose objects do not move, and StopPictures has to join
// the thread before one is freed. Stopping is guarded by StopLock while the thread runs.
struct TDevice
{
    int Mode = 0;
    bool Initialised = false;
    TPictureCallback Callback = nullptr;
    intptr_t User = 0;
    std::thread Worker;
    std::mutex StopLock;
    std::condition_variable StopSignal;
    bool Stopping = false;
};

struct TTracker
{
    std::vector<uint8_t> Reference;
    int Width = 0;
    int Height = 0;
};

std::mutex g_lock; // guards the tables and the script, never held while a callback runs
TScript g_script;
std::map<int32_t, std::unique_ptr<TDevice>> g_devices;
std::map<int32_t, std::unique_ptr<TTracker>> g_trackers;
// Devices and trackers draw from the same counter; it starts at 1 because 0 tells the caller that
// creation failed.
int32_t g_nextHandle = 1;
std::atomic<int32_t> g_callbacksDone{0};

// The caller holds g_lock; the pointer stays valid until the device is destroyed.
TDevice *FindDevice(int32_t Handle)
{
    const auto it = g_devices.find(Handle);
    return it == g_devices.end() ? nullptr : it->second.get();
}

// An optic disc, a few vessels and a soft background, shifted by (Dx, Dy) pixels.
void MakeFundus(std::vector<int16_t> &Samples, double Dx, double Dy)
{
    const double discX = 330 + Dx;
    const double discY = 250 + Dy;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const double cx = x - kSize / 2.0;
            const double cy = y - kSize / 2.0;
            // 600 in the middle falls to about 338 in the corner, where cx = cy = -256 and 0.002 *
            // 131072 = 262.
            double v = 600 - 0.002 * (cx * cx + cy * cy);
            const double ddx = x - discX;
            const double ddy = y - discY;
            const double d = std::sqrt(ddx * ddx + ddy * ddy);
            // The rim fades from 900 extra at distance 30 to none at 45. Its sum stays below 1500,
            // so the disc at 2047 is the brightest part, which the tracker looks for.
            if (d < 30)
                v = kMaxSample;
            else if (d < 45)
                v += 900 * (45 - d) / 15;
            // Vessels leave the disc as darker arcs.
            const double angle = std::atan2(ddy, ddx);
            // Four vessels start at -2.4, -0.8, 0.8 and 2.4 radians, and 0.002 * d bends them with
            // distance. remainder folds the angle difference into -pi to pi, so no vessel breaks
            // where atan2 jumps. The limit 6 / d makes the half width about 6 pixels at each
            // distance.
            for (int k = 0; k < 4; ++k) {
                const double a = -2.4 + k * 1.6;
                if (d > 45 && std::fabs(std::remainder(angle - a - 0.002 * d, 2 * M_PI)) < 6.0 / d) v -= 250;
            }
            Samples[size_t(y) * kSize + size_t(x)] = int16_t(std::clamp(v, 0.0, double(kMaxSample)));
        }
    }
}

void RunPictures(TDevice *Device)
{
    std::vector<int16_t> samples(size_t(kSize) * kSize);
    for (long frame = 0;; ++frame) {
        int interval;
        int32_t error;
        {
            // The script is read anew for each picture, so a change takes effect with the next
            // one, also while recording.
            std::lock_guard<std::mutex> guard(g_lock);
            interval = g_script.IntervalMs;
            error = g_script.PictureError;
        }
        // The first picture has no shift. Later ones drift up to 12 pixels sideways and 8 up or
        // down; one sideways cycle takes 2 pi / 0.05, about 126 pictures.
        const double t = frame * 0.05;
        MakeFundus(samples, 12 * std::sin(t), 8 * std::sin(0.7 * t));
        if (Device->Callback) Device->Callback(samples.data(), error, Device->User);
        ++g_callbacksDone;
        std::unique_lock<std::mutex> wait(Device->StopLock);
        // The predicate is tested before the first wait too, so a stop requested during the
        // callback is not missed.
        if (Device->StopSignal.wait_for(wait, std::chrono::milliseconds(interval),
                                        [Device] { return Device->Stopping; }))
            return;
    }
}

// Must be called without g_lock: the picture thread takes it for each picture, so the join could
// wait for ever. Nor may it run inside a callback, where the thread would join itself.
void StopPictures(TDevice *Device)
{
    if (!Device->Worker.joinable()) return;
    {
        std::lock_guard<std::mutex> guard(Device->StopLock);
        Device->Stopping = true;
    }
    Device->StopSignal.notify_all();
    Device->Worker.join();
    // Cleared after the join, so that a later start does not end after one picture.
    Device->Stopping = false;
}

// The centroid of the pixels within 8 grey levels of the brightest; false for an empty picture.
bool BrightCentroid(const uint8_t *Pixels, int Width, int Height, double &X, double &Y)
{
    if (!Pixels || Width < 1 || Height < 1) return false;
    const size_t count = size_t(Width) * size_t(Height);
    uint8_t top = 0;
    for (size_t i = 0; i < count; ++i)
        top = std::max(top, Pixels[i]);
    if (top == 0) return false;
    // With a top of 255 the levels from 247 count. The brightest pixel always counts itself, so n
    // is at least 1.
    double sx = 0, sy = 0, n = 0;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            if (Pixels[size_t(y) * size_t(Width) + size_t(x)] + 8 >= top) {
                sx += x;
                sy += y;
                n += 1;
            }
    X = sx / n;
    Y = sy / n;
    return true;
}
} // namespace

SIM_EXPORT int32_t ZIVIzudCreate(int32_t Mode)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_script.FailCreate[Mode]) return 0;
    const int32_t handle = g_nextHandle++;
    auto device = std::make_unique<TDevice>();
    device->Mode = Mode;
    g_devices[handle] = std::move(device);
    ++g_script.CreateCount;
    return handle;
}

SIM_EXPORT void ZIVIzudDestroy(int32_t Handle)
{
    // Taken out of the table under the lock, so later calls no longer find the handle; the thread
    // is stopped after the lock is released, and the device is freed on return.
    std::unique_ptr<TDevice> device;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        const auto it = g_devices.find(Handle);
        if (it == g_devices.end()) return;
        device = std::move(it->second);
        g_devices.erase(it);
    }
    StopPictures(device.get());
}

SIM_EXPORT uint8_t ZIVIzudInitDevice(int32_t Handle, const char *, int32_t, int32_t, int32_t, uint8_t)
{
    std::lock_guard<std::mutex> guard(g_lock);
    TDevice *device = FindDevice(Handle);
    if (!device) return 0;
    device->Initialised = !g_script.FailInit[device->Mode];
    return device->Initialised ? 1 : 0;
}

SIM_EXPORT uint8_t ZIVIzudReleaseDevice(int32_t Handle)
{
    TDevice *device;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        device = FindDevice(Handle);
        if (!device) return 0;
    }
    StopPictures(device);
    device->Initialised = false;
    return 1;
}

SIM_EXPORT uint8_t ZIVIzudStartRecord(int32_t Handle)
{
    std::lock_guard<std::mutex> guard(g_lock);
    TDevice *device = FindDevice(Handle);
    if (!device || !device->Initialised) return 0;
    // A second start leaves the running thread alone and still succeeds; assigning over a joinable
    // std::thread would end the program.
    if (!device->Worker.joinable()) device->Worker = std::thread(RunPictures, device);
    return 1;
}

SIM_EXPORT uint8_t ZIVIzudStopRecord(int32_t Handle)
{
    TDevice *device;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        device = FindDevice(Handle);
        if (!device) return 0;
    }
    // The caller's thread waits here for the picture thread to leave a callback in progress.
    StopPictures(device);
    return 1;
}

SIM_EXPORT void ZIVIzudSetUpdateImageCallback(int32_t Handle, TPictureCallback Callback, intptr_t User)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (TDevice *device = FindDevice(Handle)) {
        device->Callback = Callback;
        device->User = User;
    }
}

SIM_EXPORT void ZIVIzudSetXScannerConfig(int32_t, int32_t Value)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_script.LastXScanner = Value;
}

// This setter does nothing, but has to be exported: TZIVIzud refuses a library that lacks one of
// the entries it looks up.
SIM_EXPORT void ZIVIzudSetYScannerConfig(int32_t, double, double) {}

SIM_EXPORT void ZIVIzudSetDetectorGain(int32_t, int32_t Gain)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_script.LastDetectorGain = Gain;
}

SIM_EXPORT void ZIVIzudSetNi6115DeviceNames(int32_t, const char *, const char *, const char *) {}
SIM_EXPORT void ZIVIzudSetAmplifierRange(int32_t, double, double) {}

// Entries of the maker's library that the system never calls.
SIM_EXPORT void ZIVIzudSetLogging(int32_t, int32_t) {}
SIM_EXPORT void ZIVIzudSetOctReferencePathPosition(int32_t, int32_t) {}
SIM_EXPORT void ZIVIzudStartMovingReferencePath(int32_t, int32_t, int32_t, int32_t) {}
SIM_EXPORT void ZIVIzudStopMovingReferencePath(int32_t) {}
SIM_EXPORT void ZIVIzudGetOctReferencePathPosition(int32_t, int32_t) {}
SIM_EXPORT void ZIVIzudSetLoggingCallback(int32_t) {}
SIM_EXPORT void ZIVIzudSetOctApertureSize(int32_t, int32_t) {}
SIM_EXPORT void ZIVIzudSwitchTo(int32_t, int32_t) {}
#ifndef ZIVIZUD_SIM_WITHOUT_ENTRY
// Left out by ZIVIZUD_SIM_WITHOUT_ENTRY to build a library that the loader has to refuse.
SIM_EXPORT void ZIVIzudOctInit(int32_t) {}
#endif

SIM_EXPORT int32_t EyeTrackingCreate(const uint8_t *Reference, int32_t Width, int32_t Height, float, int32_t, int32_t,
                                     int32_t, int32_t, float, float, int32_t, float, uint8_t, uint8_t, uint8_t, float,
                                     float, float, float)
{
    double x, y;
    // A black reference has no centroid and gives no tracker. The tuning arguments are unused.
    if (!BrightCentroid(Reference, Width, Height, x, y)) return 0;
    auto tracker = std::make_unique<TTracker>();
    tracker->Reference.assign(Reference, Reference + size_t(Width) * size_t(Height));
    tracker->Width = Width;
    tracker->Height = Height;
    std::lock_guard<std::mutex> guard(g_lock);
    const int32_t handle = g_nextHandle++;
    g_trackers[handle] = std::move(tracker);
    return handle;
}

SIM_EXPORT void EyeTrackingDestroy(int32_t Handle)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_trackers.erase(Handle);
}

// Result: 32-bit status at 0 (0 = success), the displacement as two singles at 12 and 16.
SIM_EXPORT void EyeTrackingCompareWithReferenceImage(int32_t Handle, const uint8_t *Current, const uint8_t *,
                                                     int32_t Width, int32_t Height, int32_t, void *Result)
{
    if (!Result) return;
    auto *bytes = static_cast<uint8_t *>(Result);
    // The caller's block must hold at least 32 bytes; those outside the three fields stay zero.
    std::memset(bytes, 0, 32);
    int32_t status = 1;
    float dx = 0, dy = 0;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        const auto it = g_trackers.find(Handle);
        double cx, cy, rx, ry;
        if (it != g_trackers.end() && BrightCentroid(Current, Width, Height, cx, cy)) {
            const TTracker &t = *it->second;
            if (BrightCentroid(t.Reference.data(), t.Width, t.Height, rx, ry)) {
                status = 0;
                // Current minus reference: a bright spot moved from column 330 to 342 gives 12.
                dx = float(cx - rx);
                dy = float(cy - ry);
            }
        }
        // A scripted displacement replaces a successful measurement only, so an unknown handle or
        // black picture still reports status 1.
        if (status == 0 && g_script.FixedDisplacement) {
            dx = g_script.FixedX;
            dy = g_script.FixedY;
        }
    }
    std::memcpy(bytes, &status, 4);
    std::memcpy(bytes + 12, &dx, 4);
    std::memcpy(bytes + 16, &dy, 4);
}

SIM_EXPORT int32_t ZIVIzudSimControl(int32_t Command, int32_t Value, double X, double Y)
{
    std::lock_guard<std::mutex> guard(g_lock);
    switch (Command) {
    case zscReset:
        // Devices, trackers and the handle counter survive a reset.
        g_script = TScript();
        g_callbacksDone = 0;
        return 0;
    case zscFailCreate: g_script.FailCreate[Value] = X != 0; return 0;
    case zscFailInit: g_script.FailInit[Value] = X != 0; return 0;
    case zscPictureError: g_script.PictureError = Value; return 0;
    case zscFixedDisplacement:
        g_script.FixedDisplacement = Value != 0;
        g_script.FixedX = float(X);
        g_script.FixedY = float(Y);
        return 0;
    // At least 1 ms, so that a value of 0 or less does not leave the thread running without pause.
    case zscPictureInterval: g_script.IntervalMs = std::max(1, Value); return 0;
    case zscCallbackCount: return g_callbacksDone;
    case zscLastXScanner: return g_script.LastXScanner;
    case zscLastDetectorGain: return g_script.LastDetectorGain;
    case zscCreateCount: return g_script.CreateCount;
    default: return -1;
    }
}
