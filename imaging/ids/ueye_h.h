#pragma once

#include "imaging/ids/ueye_api.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class TDynamicLibrary;

// The entries of the IDS library that the system calls; all present or the library counts as
// missing.
struct TuEyeFunctions
{
    ueye::is_GetNumberOfCameras_t is_GetNumberOfCameras = nullptr;
    ueye::is_GetCameraList_t is_GetCameraList = nullptr;
    ueye::is_InitCamera_t is_InitCamera = nullptr;
    ueye::is_ExitCamera_t is_ExitCamera = nullptr;
    ueye::is_SetCameraID_t is_SetCameraID = nullptr;
    ueye::is_CaptureVideo_t is_CaptureVideo = nullptr;
    ueye::is_SetColorMode_t is_SetColorMode = nullptr;
    ueye::is_AllocImageMem_t is_AllocImageMem = nullptr;
    ueye::is_SetImageMem_t is_SetImageMem = nullptr;
    ueye::is_FreeImageMem_t is_FreeImageMem = nullptr;
    ueye::is_EnableEvent_t is_EnableEvent = nullptr;
    ueye::is_DisableEvent_t is_DisableEvent = nullptr;
    ueye::is_WaitEvent_t is_WaitEvent = nullptr;
    ueye::is_AOI_t is_AOI = nullptr;
    ueye::is_ParameterSet_t is_ParameterSet = nullptr;
};

// One connected IDS camera as the library lists it.
struct TuEyeCamera
{
    int CameraId = 0;
    int DeviceId = 0;
    QString SerialNo;
    QString Model;
};

// The IDS camera library, one per program: camera numbers made unique, cameras found by
// serial number. Loaded from [Libraries] uEye_api.dll of the system configuration, else as
// libueye_api.so from the system library folders.
class TuEyeH
{
public:
    static constexpr const char *LibraryKey = "uEye_api.dll";
    static constexpr const char *LinuxName = "libueye_api.so";

    TuEyeH();
    ~TuEyeH();
    TuEyeH(const TuEyeH &) = delete;
    TuEyeH &operator=(const TuEyeH &) = delete;

    bool IsAvailable() const;
    const TuEyeFunctions &Functions() const { return m_fn; }

    // -1 without library.
    int GetNumberOfCameras() const;
    // 0 with Cameras filled (at most 10); -1 without library or cameras, else the library's
    // error.
    int GetCameraList(QList<TuEyeCamera> &Cameras) const;
    // The serial number is the part of DeviceName after its first "_", else the whole name.
    bool FindCameraBySerial(const QString &DeviceName, int &CameraId) const;
    // Gives every camera whose number another camera before it has the smallest free number.
    // A camera is renumbered at most once, so a number that does not take ends the pass.
    void MakeCameraIdsUnique();
    static int FirstFreeCameraId(const QList<TuEyeCamera> &Cameras);

    void Log(const QString &Text) const;
    std::function<void(const QString &)> OnLog;

private:
    std::unique_ptr<TDynamicLibrary> m_library;
    TuEyeFunctions m_fn;
};

// The program's one instance: made by the first camera frame, freed by a frame's destruction.
// Shared, so a capture thread keeps the library loaded until it has stopped.
std::shared_ptr<TuEyeH> &ProgramUEye();
