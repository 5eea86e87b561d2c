/*
 * Binds the IDS uEye library at run time, then lists cameras, finds one by serial number and
 * renumbers cameras that share an id. The constructor resolves all entries or leaves the library
 * unloaded, so IsAvailable is the single test the other methods need before they touch the
 * function table. GetNumberOfCameras feeds GetCameraList, and both the serial search and the
 * renumbering work on a list read afresh from the library.
 */
#include "imaging/ids/ueye_h.h"

#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "imaging/camera/vendor_library.h"
#include "platform/dynlib/dynamic_library.h"

#include <QSet>

namespace {

template <typename F> bool Bind(const TDynamicLibrary &lib, F &entry, const char *name)
{
    entry = reinterpret_cast<F>(lib.Symbol(name));
    return entry != nullptr;
}

QString FixedText(const char *chars, size_t size)
{
    // qstrnlen stops at the terminator or at size, so a field that fills its whole array is not
    // read beyond its end.
    return QString::fromLatin1(chars, qsizetype(qstrnlen(chars, uint(size))));
}
} // namespace

std::shared_ptr<TuEyeH> &ProgramUEye()
{
    static std::shared_ptr<TuEyeH> instance;
    return instance;
}

TuEyeH::TuEyeH() : m_library(std::make_unique<TDynamicLibrary>())
{
    // OnLog cannot be set before the constructor ends, so these lines reach the debug log alone.
    Log(QStringLiteral("Trying to LoadLibrary(uEye_api.dll)"));
    if (!LoadVendorLibrary(*m_library, QLatin1String(LinuxName), QLatin1String(LibraryKey))) {
        Log(QStringLiteral("LoadLib uEye_api.dll failed"));
        Log(m_library->ErrorText());
    } else {
        Log(QStringLiteral("uEye_api.dll loaded from ") + m_library->ResolvedPath());
        const TDynamicLibrary &l = *m_library;
        const bool all =
            Bind(l, m_fn.is_GetNumberOfCameras, "is_GetNumberOfCameras") &&
            Bind(l, m_fn.is_GetCameraList, "is_GetCameraList") && Bind(l, m_fn.is_InitCamera, "is_InitCamera") &&
            Bind(l, m_fn.is_ExitCamera, "is_ExitCamera") && Bind(l, m_fn.is_SetCameraID, "is_SetCameraID") &&
            Bind(l, m_fn.is_CaptureVideo, "is_CaptureVideo") && Bind(l, m_fn.is_SetColorMode, "is_SetColorMode") &&
            Bind(l, m_fn.is_AllocImageMem, "is_AllocImageMem") && Bind(l, m_fn.is_SetImageMem, "is_SetImageMem") &&
            Bind(l, m_fn.is_FreeImageMem, "is_FreeImageMem") && Bind(l, m_fn.is_EnableEvent, "is_EnableEvent") &&
            Bind(l, m_fn.is_DisableEvent, "is_DisableEvent") && Bind(l, m_fn.is_WaitEvent, "is_WaitEvent") &&
            Bind(l, m_fn.is_AOI, "is_AOI") && Bind(l, m_fn.is_ParameterSet, "is_ParameterSet");
        if (!all) {
            m_library->Unload();
            // The chain stops at the first missing entry, and the pointers bound before it would
            // lead into an unloaded library.
            m_fn = {};
        }
    }
    Log(IsAvailable() ? QStringLiteral("Library with all function successfully loaded.")
                      : QStringLiteral("Error with dll functions!"));
}

// Defined here because the header only forward-declares TDynamicLibrary, and unique_ptr needs the
// complete type to delete it.
TuEyeH::~TuEyeH() = default;

bool TuEyeH::IsAvailable() const
{
    return m_library->IsLoaded();
}

int TuEyeH::GetNumberOfCameras() const
{
    if (!IsAvailable()) return -1;
    ueye::INT count = 0;
    if (m_fn.is_GetNumberOfCameras(&count) != ueye::IS_SUCCESS) return -1;
    return count;
}

int TuEyeH::GetCameraList(QList<TuEyeCamera> &Cameras) const
{
    Cameras.clear();
    const int count = GetNumberOfCameras();
    // Zero cameras end here as -1 as well, like a missing library.
    if (count < 1) return -1;
    ueye::UEYE_CAMERA_LIST list{};
    list.dwCount = uint32_t(std::min(count, ueye::kMaxListedCameras));
    const int result = m_fn.is_GetCameraList(&list);
    if (result != ueye::IS_SUCCESS) return result;
    // The library may have changed dwCount, and it bounds the reads from uci, so it is limited
    // again.
    const int listed = int(std::min<uint32_t>(list.dwCount, ueye::kMaxListedCameras));
    for (int i = 0; i < listed; ++i) {
        const ueye::UEYE_CAMERA_INFO &info = list.uci[i];
        Cameras << TuEyeCamera{int(info.dwCameraID), int(info.dwDeviceID), FixedText(info.SerNo, sizeof info.SerNo),
                               FixedText(info.Model, sizeof info.Model)};
    }
    return 0;
}

bool TuEyeH::FindCameraBySerial(const QString &DeviceName, int &CameraId) const
{
    QList<TuEyeCamera> cameras;
    if (GetCameraList(cameras) != 0) return false;
    // "uEye_4103" gives cut 4 and serial "4103"; "uEye_41_03" gives "41_03", since the first
    // underscore decides.
    const qsizetype cut = DeviceName.indexOf(QLatin1Char('_'));
    const QString serial = cut < 0 ? DeviceName : DeviceName.mid(cut + 1);
    for (const TuEyeCamera &c : cameras)
        if (c.SerialNo == serial) {
            CameraId = c.CameraId;
            return true;
        }
    return false;
}

int TuEyeH::FirstFreeCameraId(const QList<TuEyeCamera> &Cameras)
{
    QSet<int> used;
    for (const TuEyeCamera &c : Cameras)
        used.insert(c.CameraId);
    // n cameras occupy at most n numbers, so one of 1 to n + 1 is free: ids 1, 2, 2 allow the loop
    // up to 4 and return 3.
    for (int id = 1; id <= Cameras.size() + 1; ++id)
        if (!used.contains(id)) return id;
    return 0;
}

void TuEyeH::MakeCameraIdsUnique()
{
    // Each pass either returns or adds a device id here, and a device listed here is not chosen
    // again, which ends the loop even if a camera refuses its new number.
    QSet<int> tried; // device ids
    QList<TuEyeCamera> cameras;
    while (GetCameraList(cameras) == 0) {
        const TuEyeCamera *duplicate = nullptr;
        const TuEyeCamera *stuck = nullptr;
        // The later camera of a pair is renumbered, the earlier keeps its id: 1, 1, 2 becomes 1,
        // 3, 2, and the next pass finds no pair.
        for (qsizetype i = 0; i < cameras.size() && !duplicate; ++i)
            for (qsizetype j = i + 1; j < cameras.size() && !duplicate; ++j)
                if (cameras.at(j).CameraId == cameras.at(i).CameraId) {
                    if (!tried.contains(cameras.at(j).DeviceId))
                        duplicate = &cameras.at(j);
                    else if (!stuck)
                        stuck = &cameras.at(j);
                }
        if (!duplicate) {
            if (stuck)
                Log(QStringLiteral("camera %1 keeps the id %2 of another camera: renumbering did not take")
                        .arg(stuck->SerialNo)
                        .arg(stuck->CameraId));
            return;
        }
        const int free = FirstFreeCameraId(cameras);
        if (free == 0) return;
        // Entered before the camera is opened, so one that cannot be opened is skipped in the next
        // pass as well.
        tried.insert(duplicate->DeviceId);
        // Opened by its device id: the camera id is the one that is not unique.
        ueye::HIDS handle = ueye::HIDS(duplicate->DeviceId) | ueye::IS_USE_DEVICE_ID;
        if (m_fn.is_InitCamera(&handle, nullptr) != ueye::IS_SUCCESS) {
            Log(QStringLiteral("camera %1 (device %2) could not be opened to renumber it")
                    .arg(duplicate->SerialNo)
                    .arg(duplicate->DeviceId));
            continue;
        }
        const int result = m_fn.is_SetCameraID(handle, free);
        m_fn.is_ExitCamera(handle);
        Log(QStringLiteral("camera %1: id %2 -> %3 (result %4)")
                .arg(duplicate->SerialNo)
                .arg(duplicate->CameraId)
                .arg(free)
                .arg(result));
    }
}

void TuEyeH::Log(const QString &Text) const
{
    WriteDebugLine(kLogVideo, QStringLiteral("uEyeDll: ") + Text);
    if (OnLog) OnLog(Text);
}
