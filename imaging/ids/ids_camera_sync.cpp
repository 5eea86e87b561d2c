/*
 * Runs a uEye camera on a thread of its own, which alone makes the library calls. The public
 * methods only read or change the shared TState, and Run acts on the changes at its next pass. A
 * frame goes from the library's memory through GreyBitmap into Bitmap and on to the handler as a
 * queued call. Pending then holds back further frames until GetBitmap clears it, so a receiver
 * that does not call GetBitmap gets no second picture.
 */
#include "imaging/ids/ids_camera_sync.h"

#include "imaging/ids/ueye_h.h"

#include "common/log/debug_log.h"
#include "common/log/log_levels.h"

#include <QFileInfo>
#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {
constexpr int kPollMs = 10;
// Differs from the initial CameraId of 0, so the first pass opens camera 0 if no other id was set.
constexpr int kNoCamera = -1;

// toWCharArray writes no terminator; the extra zeroed element supplies it. One element per QString
// unit is always enough room.
std::vector<wchar_t> WideName(const QString &File)
{
    std::vector<wchar_t> name(size_t(File.size()) + 1, L'\0');
    File.toWCharArray(name.data());
    return name;
}
} // namespace

QImage GreyBitmap(const unsigned char *Data, int Width, int Height)
{
    QImage bitmap(Width, Height, QImage::Format_RGB888);
    for (int y = 0; y < Height; ++y) {
        const unsigned char *src = Data + size_t(y) * size_t(Width);
        // QImage pads its rows to 4 bytes, so each row is addressed anew: 5 pixels take 15 bytes
        // but the next row starts at 16. The source rows are read without padding.
        unsigned char *dst = bitmap.scanLine(y);
        for (int x = 0; x < Width; ++x)
            dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = src[x];
    }
    return bitmap;
}

// Owned jointly by the TIDSCameraSync and its thread, so it outlives whichever ends first. Handle,
// memory and size need no lock because only the thread touches them; Opened is atomic because it
// is read without the lock.
struct TIDSCameraSync::TState
{
    std::shared_ptr<TuEyeH> Library;
    QObject *Target = nullptr; // under Lock: cleared at destruction
    TImageHandler Handler;

    std::mutex Lock; // the fields below up to Bitmap
    std::condition_variable Wake;
    bool Pending = false;
    QImage Bitmap;
    QString ParameterFile;
    QString SaveFile;
    bool Paused = true;
    bool Terminated = false;
    int CameraId = 0;
    std::atomic<bool> Opened{false};

    // The thread's own.
    int CurrentId = kNoCamera;
    ueye::HIDS Handle = 0;
    char *Memory = nullptr;
    ueye::INT MemoryId = 0;
    int Width = 0, Height = 0;

    void Run();
    void OpenCamera();
    void CloseCamera();
    void TakeFrame();
    void Log(const QString &Text) const { WriteDebugLine(kLogVideo, QStringLiteral("uEye: ") + Text); }
};

void TIDSCameraSync::TState::Run()
{
    for (;;) {
        QString save;
        {
            std::unique_lock lock(Lock);
            Wake.wait(lock, [this] { return Terminated || !Paused; });
            if (Terminated) break;
            // Takes the request out, so it is carried out at most once; a later file name set
            // before this pass replaces the earlier one. The lock ends here, so callers do not
            // wait for the camera calls below.
            std::swap(save, SaveFile);
        }
        if (!Opened) OpenCamera();
        // Comes after OpenCamera, so after a change of id the new camera's parameters are saved.
        // If no camera could be opened, the request is dropped.
        if (!save.isEmpty() && CurrentId != kNoCamera) {
            auto name = WideName(save);
            const int r = Library->Functions().is_ParameterSet(Handle, ueye::IS_PARAMETERSET_CMD_SAVE_FILE, name.data(),
                                                               ueye::UINT(name.size() * sizeof(wchar_t)));
            Log(QStringLiteral("save parameters %1: %2").arg(save).arg(r));
        }
        if (!Opened) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
            continue;
        }
        // The wait is limited to 100 ms, so a pause, an end or a new id is noticed even when no
        // frames come.
        if (Library->Functions().is_WaitEvent(Handle, ueye::IS_SET_EVENT_FRAME, TIDSCameraSync::kWaitEventMs) ==
            ueye::IS_SUCCESS)
            TakeFrame();
    }
    CloseCamera();
}

void TIDSCameraSync::TState::OpenCamera()
{
    const TuEyeFunctions &fn = Library->Functions();
    int id;
    QString parameters;
    {
        std::lock_guard lock(Lock);
        id = CameraId;
        parameters = ParameterFile;
    }
    // The same id again skips the opening and only restarts the capture. That is also how a
    // refused capture is retried on the next pass.
    if (id != CurrentId) {
        CloseCamera();
        // Carries the id in and the camera's handle out; as a local it leaves Handle untouched on
        // failure.
        ueye::HIDS handle = ueye::HIDS(id);
        if (fn.is_InitCamera(&handle, nullptr) != ueye::IS_SUCCESS) {
            Log(QStringLiteral("camera %1 could not be opened").arg(id));
            return;
        }
        Handle = handle;
        CurrentId = id;
        fn.is_SetColorMode(Handle, ueye::IS_CM_MONO8);
        if (!parameters.isEmpty() && QFileInfo::exists(parameters)) {
            auto name = WideName(parameters);
            const int r = fn.is_ParameterSet(Handle, ueye::IS_PARAMETERSET_CMD_LOAD_FILE, name.data(),
                                             ueye::UINT(name.size() * sizeof(wchar_t)));
            Log(QStringLiteral("load parameters %1: %2").arg(parameters).arg(r));
            fn.is_SetColorMode(Handle, ueye::IS_CM_MONO8); // a file of a colour set-up must not win
        }
        ueye::IS_RECT aoi{};
        if (fn.is_AOI(Handle, ueye::IS_AOI_IMAGE_GET_AOI, &aoi, sizeof aoi) != ueye::IS_SUCCESS || aoi.s32Width < 1 ||
            aoi.s32Height < 1 ||
            fn.is_AllocImageMem(Handle, aoi.s32Width, aoi.s32Height, 8, &Memory, &MemoryId) != ueye::IS_SUCCESS ||
            fn.is_SetImageMem(Handle, Memory, MemoryId) != ueye::IS_SUCCESS) {
            Log(QStringLiteral("camera %1: no image memory").arg(id));
            // Also frees memory that was allocated but could not be set, and resets CurrentId, so
            // the next pass tries a full opening.
            CloseCamera();
            return;
        }
        Width = aoi.s32Width;
        Height = aoi.s32Height;
        fn.is_EnableEvent(Handle, ueye::IS_SET_EVENT_FRAME);
    }
    if (fn.is_CaptureVideo(Handle, ueye::IS_DONT_WAIT) != ueye::IS_SUCCESS) {
        Log(QStringLiteral("camera %1: live capture refused").arg(id));
        return;
    }
    Opened = true;
}

// Does nothing without a camera. The event and the memory are released first, since both calls
// still need the handle that is_ExitCamera ends.
void TIDSCameraSync::TState::CloseCamera()
{
    if (CurrentId == kNoCamera) return;
    const TuEyeFunctions &fn = Library->Functions();
    fn.is_DisableEvent(Handle, ueye::IS_SET_EVENT_FRAME);
    if (Memory) fn.is_FreeImageMem(Handle, Memory, MemoryId);
    Memory = nullptr;
    fn.is_ExitCamera(Handle);
    CurrentId = kNoCamera;
    Opened = false;
}

void TIDSCameraSync::TState::TakeFrame()
{
    {
        std::lock_guard lock(Lock);
        if (Pending) return; // the GUI has not taken the last one: this one is dropped
        Pending = true;
    }
    // Converted outside the lock so that the GUI's calls are not held up; Pending is already set.
    QImage bitmap = GreyBitmap(reinterpret_cast<const unsigned char *>(Memory), Width, Height);
    std::lock_guard lock(Lock);
    Bitmap = bitmap;
    // Checked under the lock with which the destructor clears Target, so nothing is posted once
    // that has happened.
    if (!Target) return;
    // Posted, never awaited: the GUI thread may be joining this thread at the same time.
    QMetaObject::invokeMethod(
        Target, [handler = Handler, bitmap] { handler(bitmap); }, Qt::QueuedConnection);
}

TIDSCameraSync::TIDSCameraSync(std::shared_ptr<TuEyeH> Library, QObject *Target, TImageHandler Handler)
    : m_state(std::make_shared<TState>())
{
    m_state->Library = std::move(Library);
    m_state->Target = Target;
    m_state->Handler = std::move(Handler);
    std::promise<void> done;
    // Unlike a future from std::async, this one does not block when destroyed, so the timeout
    // really bounds the destructor.
    m_finished = done.get_future();
    // Detached and joined through the future, so that destruction can give up after a while
    // (a library call that hangs); the thread keeps its state and the library alive.
    std::thread([state = m_state, done = std::move(done)]() mutable {
        state->Run();
        done.set_value();
    }).detach();
}

TIDSCameraSync::~TIDSCameraSync()
{
    {
        std::lock_guard lock(m_state->Lock);
        m_state->Terminated = true;
        m_state->Target = nullptr;
    }
    // Wakes a paused thread, which would otherwise not see Terminated; a running one sees it at
    // its next pass. The lock is released first because the thread needs it to finish.
    m_state->Wake.notify_all();
    if (m_finished.wait_for(std::chrono::milliseconds(kJoinTimeoutMs)) != std::future_status::ready)
        m_state->Log(QStringLiteral("capture thread did not stop in time"));
}

// Does not wake the thread, so while paused the change waits for Resume.
void TIDSCameraSync::SetCameraId(int Id)
{
    std::lock_guard lock(m_state->Lock);
    m_state->CameraId = Id;
    m_state->Opened = false;
}

void TIDSCameraSync::SetParameterFile(const QString &File)
{
    std::lock_guard lock(m_state->Lock);
    m_state->ParameterFile = File;
}

void TIDSCameraSync::SaveParameters(const QString &File)
{
    std::lock_guard lock(m_state->Lock);
    m_state->SaveFile = File;
}

// Returns at once; the pass under way still finishes and may post one more picture.
void TIDSCameraSync::Pause()
{
    std::lock_guard lock(m_state->Lock);
    m_state->Paused = true;
}

void TIDSCameraSync::Resume()
{
    {
        std::lock_guard lock(m_state->Lock);
        m_state->Paused = false;
    }
    m_state->Wake.notify_all();
}

bool TIDSCameraSync::IsPaused() const
{
    std::lock_guard lock(m_state->Lock);
    return m_state->Paused;
}

bool TIDSCameraSync::IsOpened() const
{
    return m_state->Opened;
}

// The result shares its pixels with Bitmap, but TakeFrame replaces Bitmap and never writes into
// it, so the caller's picture stays unchanged.
QImage TIDSCameraSync::GetBitmap(const QImage &Default)
{
    std::lock_guard lock(m_state->Lock);
    m_state->Pending = false;
    return m_state->Bitmap.isNull() ? Default : m_state->Bitmap;
}
