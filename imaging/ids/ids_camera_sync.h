#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <future>
#include <memory>

class QObject;
class TuEyeH;

// The capture thread of one camera frame for an IDS camera: opens the camera by its id in
// 8-bit mono, waits for each frame, turns it into a 24-bit grey picture and posts it to the
// frame's GUI thread without waiting. While a picture waits to be taken, new frames are
// dropped. Created paused; the camera stays open while paused.
class TIDSCameraSync
{
public:
    using TImageHandler = std::function<void(const QImage &Bitmap)>;

    // Target is the GUI-thread object in whose thread Handler runs.
    TIDSCameraSync(std::shared_ptr<TuEyeH> Library, QObject *Target, TImageHandler Handler);
    // Stops the thread (waiting a bounded time for it) and closes the camera.
    ~TIDSCameraSync();
    TIDSCameraSync(const TIDSCameraSync &) = delete;
    TIDSCameraSync &operator=(const TIDSCameraSync &) = delete;

    // The camera to open; it is (re)opened on the thread's next pass.
    void SetCameraId(int Id);
    // Loaded when a camera is opened, when the file exists.
    void SetParameterFile(const QString &File);
    // Asks the thread to save the open camera's parameters into File.
    void SaveParameters(const QString &File);
    void Pause();
    void Resume();
    bool IsPaused() const;
    bool IsOpened() const;

    // The last converted picture (Default before the first one); taking it lets the next
    // frame in.
    QImage GetBitmap(const QImage &Default = QImage());

    static constexpr int kWaitEventMs = 100;
    static constexpr int kJoinTimeoutMs = 2000;

private:
    struct TState;
    std::shared_ptr<TState> m_state;
    std::future<void> m_finished;
};

// 8-bit picture rows to a 24-bit bitmap whose three bytes per pixel all equal the source byte.
QImage GreyBitmap(const unsigned char *Data, int Width, int Height);
