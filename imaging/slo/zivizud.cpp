/*
 * Drives the scanning-laser ophthalmoscope through a library loaded at run time and turns its
 * 16-bit samples into grey pictures. A device is created, initialised and started, and later
 * stopped, released and destroyed in that order. Samples arrive on the library's thread, which
 * only copies them into a one-picture mailbox; a queued call then converts them on the object's
 * own thread, compares the picture with the tracker's reference and calls the new-image handler.
 * The plain callback finds the object through g_link, while EnsureZIVIzud and FreeZIVIzud manage
 * the program's owned instance.
 */
#include "imaging/slo/zivizud.h"

#include "common/config/general_data.h"
#include "common/config/vendor_libraries.h"
#include "common/images/graph_ops.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"
#include "platform/dynlib/dynamic_library.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <cstring>

namespace {
using TPictureCallback = void (*)(const int16_t *Samples, int32_t Error, intptr_t User);

const QString kSection = QStringLiteral("ZQSLO");
const QString kTrackerSection = QStringLiteral("EyeTracker");
constexpr int kSampleCount = kZIVIzudPictureSize * kZIVIzudPictureSize;
constexpr int kModeBits = 0x7F;

// The link the library's thread reaches; the lock keeps it alive while a callback copies.
std::mutex g_linkLock;
// The first object built takes the link, and others built while it lives get no pictures; this is
// separate from ownership by g_owned.
TZIVIzud *g_link = nullptr;
std::unique_ptr<TZIVIzud> g_owned;

// Runs on the library's thread. With an error code the samples are not looked at. Locks are taken
// in the order g_linkLock, then m_mailLock inside ImageArrived.
void PictureCallback(const int16_t *Samples, int32_t Error, intptr_t)
{
    std::lock_guard<std::mutex> guard(g_linkLock);
    if (!g_link) return;
    if (Error != 0)
        g_link->ImageError(Error);
    else if (Samples)
        g_link->ImageArrived(Samples);
}

QByteArray LocalBytes(const QString &Text)
{
    return Text.toLocal8Bit();
}
} // namespace

// The entries in their lookup order; the system calls the ones with a type here.
struct TZIVIzud::TEntries
{
    // The lookup goes by name alone, so nothing checks these signatures against the library; one
    // that differs fails only when it is called.
    int32_t (*Create)(int32_t Mode) = nullptr;
    void (*Destroy)(int32_t Handle) = nullptr;
    uint8_t (*InitDevice)(int32_t Handle, const char *Port, int32_t Baud, int32_t Timeout, int32_t InitTimeout,
                          uint8_t Logging) = nullptr;
    uint8_t (*ReleaseDevice)(int32_t Handle) = nullptr;
    uint8_t (*StartRecord)(int32_t Handle) = nullptr;
    uint8_t (*StopRecord)(int32_t Handle) = nullptr;
    int32_t (*TrackerCreate)(const uint8_t *Reference, int32_t Width, int32_t Height, float, int32_t, int32_t, int32_t,
                             int32_t, float, float, int32_t, float, uint8_t, uint8_t, uint8_t, float, float, float,
                             float) = nullptr;
    void (*TrackerDestroy)(int32_t Handle) = nullptr;
    void (*Compare)(int32_t Handle, const uint8_t *Current, const uint8_t *Reference, int32_t Width, int32_t Height,
                    int32_t One, void *Result) = nullptr;
    void (*SetUpdateImageCallback)(int32_t Handle, TPictureCallback Callback, intptr_t User) = nullptr;
    void (*SetXScannerConfig)(int32_t Handle, int32_t Value) = nullptr;
    void (*SetYScannerConfig)(int32_t Handle, double Min, double Max) = nullptr;
    void (*SetDetectorGain)(int32_t Handle, int32_t Gain) = nullptr;
    void (*SetDeviceNames)(int32_t Handle, const char *Device, const char *IR, const char *An) = nullptr;
    void (*SetAmplifierRange)(int32_t Handle, double Min, double Max) = nullptr;
};

int32_t TZIVIzudTrackResult::Status() const
{
    // Copied rather than cast, because a raw byte block need not be aligned for the type read from
    // it.
    int32_t v;
    std::memcpy(&v, Bytes.data(), 4);
    return v;
}

// Overwrites the status alone; the displacement of an earlier comparison stays in the block.
void TZIVIzudTrackResult::SetStatus(int32_t Value)
{
    std::memcpy(Bytes.data(), &Value, 4);
}

float TZIVIzudTrackResult::Dx() const
{
    float v;
    // The library's layout: horizontal shift in bytes 12 to 15, vertical in 16 to 19.
    std::memcpy(&v, Bytes.data() + 12, 4);
    return v;
}

float TZIVIzudTrackResult::Dy() const
{
    float v;
    std::memcpy(&v, Bytes.data() + 16, 4);
    return v;
}

TZIVIzud::TZIVIzud(QObject *Parent)
    : QObject(Parent), m_library(std::make_unique<TDynamicLibrary>()), m_fn(std::make_unique<TEntries>())
{
    // Given its full size before the link is set, as the library's thread copies a whole picture
    // into it without resizing.
    m_mailbox.resize(kSampleCount);
    {
        std::lock_guard<std::mutex> guard(g_linkLock);
        if (!g_link) g_link = this;
    }
    LoadLibrary();
}

TZIVIzud::~TZIVIzud()
{
    {
        // The link goes first: taking the lock waits for a callback in progress, and later ones
        // find no object. It is released before the device is stopped, because stopping waits for
        // the library's thread, which may itself be waiting for this lock.
        std::lock_guard<std::mutex> guard(g_linkLock);
        if (g_link == this) g_link = nullptr;
    }
    if (m_available) {
        // The three calls below still run code in the library, so unloading comes last.
        DestroyEyeTracker();
        ReleaseDevice();
        DestroyDevice();
        m_library->Unload();
    }
}

void TZIVIzud::Log(const QString &Text)
{
    WriteDebugLine(kLogVideo, QStringLiteral("ZQmap: ") + Text);
    if (OnLog) OnLog(Text);
}

void TZIVIzud::LoadLibrary()
{
    Log(QStringLiteral("Trying to LoadLibrary(REVEvidOdezida.dll)"));
    if (!m_library->Load(QLatin1String(kZIVIzudLibraryName),
                         ConfiguredLibraryPath(QLatin1String(kZIVIzudLibraryKey)))) {
        Log(QStringLiteral("LoadLib REVEvidOdezida.dll failed"));
        WriteDebugLine(kLogVideo, QStringLiteral("ZQmap: ") + m_library->ErrorText());
        Log(QStringLiteral("Error with dll functions!"));
        return;
    }
    Log(QStringLiteral("LoadLib ") + m_library->ResolvedPath());
    struct TLookup
    {
        const char *Name;
        void **Slot;
    };
    // Entries that the system does not call share this slot; they must still be present for the
    // library to be accepted.
    void *unused = nullptr;
    TEntries &f = *m_fn;
    const TLookup lookups[] = {
        {"ZIVIzudCreate", reinterpret_cast<void **>(&f.Create)},
        {"ZIVIzudDestroy", reinterpret_cast<void **>(&f.Destroy)},
        {"ZIVIzudInitDevice", reinterpret_cast<void **>(&f.InitDevice)},
        {"ZIVIzudReleaseDevice", reinterpret_cast<void **>(&f.ReleaseDevice)},
        {"ZIVIzudStartRecord", reinterpret_cast<void **>(&f.StartRecord)},
        {"ZIVIzudStopRecord", reinterpret_cast<void **>(&f.StopRecord)},
        {"ZIVIzudSetLogging", &unused},
        {"ZIVIzudSetOctReferencePathPosition", &unused},
        {"ZIVIzudStartMovingReferencePath", &unused},
        {"ZIVIzudStopMovingReferencePath", &unused},
        {"ZIVIzudGetOctReferencePathPosition", &unused},
        {"EyeTrackingCreate", reinterpret_cast<void **>(&f.TrackerCreate)},
        {"EyeTrackingDestroy", reinterpret_cast<void **>(&f.TrackerDestroy)},
        {"EyeTrackingCompareWithReferenceImage", reinterpret_cast<void **>(&f.Compare)},
        {"ZIVIzudSetUpdateImageCallback", reinterpret_cast<void **>(&f.SetUpdateImageCallback)},
        {"ZIVIzudSetXScannerConfig", reinterpret_cast<void **>(&f.SetXScannerConfig)},
        {"ZIVIzudSetYScannerConfig", reinterpret_cast<void **>(&f.SetYScannerConfig)},
        {"ZIVIzudSetDetectorGain", reinterpret_cast<void **>(&f.SetDetectorGain)},
        {"ZIVIzudSetNi6115DeviceNames", reinterpret_cast<void **>(&f.SetDeviceNames)},
        {"ZIVIzudSetLoggingCallback", &unused},
        {"ZIVIzudSetOctApertureSize", &unused},
        {"ZIVIzudSetAmplifierRange", reinterpret_cast<void **>(&f.SetAmplifierRange)},
        {"ZIVIzudSwitchTo", &unused},
        {"ZIVIzudOctInit", &unused},
    };
    for (const TLookup &lookup : lookups) {
        *lookup.Slot = m_library->Symbol(lookup.Name);
        if (!*lookup.Slot) {
            WriteDebugLine(kLogVideo, QStringLiteral("ZQmap: missing entry %1 in %2")
                                          .arg(QLatin1String(lookup.Name), m_library->ResolvedPath()));
            // One missing entry rejects the whole library: the table is emptied as well, so no
            // pointer into unloaded code remains, and m_available stays false.
            m_library->Unload();
            *m_fn = TEntries();
            Log(QStringLiteral("Error with dll functions!"));
            return;
        }
    }
    m_available = true;
    Log(QStringLiteral("Library with all function successfully loaded."));
}

const QString &TZIVIzud::LibraryPath() const
{
    return m_library->ResolvedPath();
}

void *TZIVIzud::LibrarySymbol(const char *Name) const
{
    return m_library->Symbol(Name);
}

void TZIVIzud::CreateDevice(int Mode)
{
    // Bits above the low seven are dropped: 0x83 becomes mode 3 and 0x80 becomes mode 0.
    Mode &= kModeBits;
    // Remembered for InitDevice, which falls back to mode 0 and has nothing left to try when
    // already there.
    m_modeZero = Mode == 0;
    if (!m_available) {
        Log(QStringLiteral("Lib not available - Cant CreateSLO"));
        return;
    }
    Log(QStringLiteral("Trying to CreateSLO - Modus = ") + IntToStr(Mode));
    // Replaces the handle without freeing it, so a former device has to be destroyed first.
    m_device = m_fn->Create(Mode);
    Log(m_device != 0 ? QStringLiteral("CreateSLO ok.") : QStringLiteral("CreateSLO failed."));
}

void TZIVIzud::ReadSettings(TExtInifile &Ini)
{
    // Keys missing from the file are added with the defaults of the device link; the frame
    // reads several of them earlier with its own defaults, and those then stand in the file.
    const QString port = Ini.ReadOrAddString(kSection, QStringLiteral("Ruri"), QString());
    const int baud = Ini.ReadOrAddInteger(kSection, QStringLiteral("Baudrate"), 38400);
    const int timeout = Ini.ReadOrAddInteger(kSection, QStringLiteral("Timeout"), 2000);
    const int initTimeout = Ini.ReadOrAddInteger(kSection, QStringLiteral("InitializationTimeout"), 20000);
    const bool logging = Ini.ReadOrAddBool(kSection, QStringLiteral("Logging"), true);
    // SetXScanner takes a byte: without the limits 300 would wrap to 44, with them it becomes 255.
    const int xScanner = std::clamp(Ini.ReadOrAddInteger(kSection, QStringLiteral("XScanner"), 0), 0, 255);
    const double yMin = Ini.ReadOrAddFloat(kSection, QStringLiteral("YScannerMin"), 0.0);
    const double yMax = Ini.ReadOrAddFloat(kSection, QStringLiteral("YScannerMax"), 0.0);
    const QString device = Ini.ReadOrAddString(kSection, QStringLiteral("Devicename"), QStringLiteral("Dev1"));
    const QString irName = Ini.ReadOrAddString(kSection, QStringLiteral("IRName"), QStringLiteral("ai0"));
    const QString anName = Ini.ReadOrAddString(kSection, QStringLiteral("AnName"), QStringLiteral("ai2"));
    const int gain = Ini.ReadOrAddInteger(kSection, QStringLiteral("IRDetGain"), 250);
    m_amplifierRanges[0] = Ini.ReadOrAddFloat(kSection, QStringLiteral("MinAmplifierRange"), 0.0);
    m_amplifierRanges[1] = Ini.ReadOrAddFloat(kSection, QStringLiteral("MaxAmplifierRange"), 0.0);
    // The second pair is stored here, while only the first is sent to the device below.
    m_amplifierRanges[2] = Ini.ReadOrAddFloat(kSection, QStringLiteral("AnMinAmplifierRange"), 0.0);
    m_amplifierRanges[3] = Ini.ReadOrAddFloat(kSection, QStringLiteral("AnMaxAmplifierRange"), 0.0);

    Log(QStringLiteral("XScanner: ") + IntToStr(xScanner));
    // All settings go to the device before its initialisation at the end, and a device newly
    // created by the fallback gets them again.
    SetXScanner(uint8_t(xScanner));
    Log(QStringLiteral("YScannerMin: ") + FloatToStr(yMin) + QStringLiteral(" YScannerMax: ") + FloatToStr(yMax));
    SetYScanner(yMin, yMax);
    Log(QStringLiteral("Devicename: ") + device + QStringLiteral(" IRName: ") + irName + QStringLiteral(" AnName: ") +
        anName);
    SetChannelNames(device, irName, anName);
    Log(QStringLiteral("DetectorGain: ") + IntToStr(gain));
    SetDetectorGain(gain);
    Log(QStringLiteral("MinAmplifierRange: ") + FloatToStr(m_amplifierRanges[0]) +
        QStringLiteral(" MaxAmplifierRange: ") + FloatToStr(m_amplifierRanges[1]));
    SetAmplifierRange(m_amplifierRanges[0], m_amplifierRanges[1]);

    Log(QStringLiteral("Trying to InitDevice. Ruri=") + port + QStringLiteral(" Baudrate=") + IntToStr(baud) +
        QStringLiteral(" TimeOut=") + IntToStr(timeout) + QStringLiteral(" InitializationTimeout=") +
        IntToStr(initTimeout));
    const QByteArray portBytes = LocalBytes(port);
    m_initialised = m_fn->InitDevice(m_device, portBytes.constData(), baud, timeout, initTimeout, logging ? 1 : 0) != 0;
}

void TZIVIzud::ReadTrackerSettings(TExtInifile &Ini)
{
    TEyeTrackerSettings &s = m_trackerSettings;
    // An untouched object supplies the integer and boolean defaults. New values take effect when
    // the next tracker is created.
    const TEyeTrackerSettings d;
    // Defaults as written in the file, not their nearest single.
    const auto single = [&Ini](const char *Key, double Default) {
        return float(Ini.ReadOrAddFloat(kTrackerSection, QLatin1String(Key), Default));
    };
    const auto integer = [&Ini](const char *Key, int Default) {
        return Ini.ReadOrAddInteger(kTrackerSection, QLatin1String(Key), Default);
    };
    const auto boolean = [&Ini](const char *Key, bool Default) {
        return Ini.ReadOrAddBool(kTrackerSection, QLatin1String(Key), Default);
    };
    s.DownScaleFactor = single("DownScaleFactor", 1.0);
    s.WantCntWholeImg = integer("WantCntWholeImg", d.WantCntWholeImg);
    s.WantCntPartImg = integer("WantCntPartImg", d.WantCntPartImg);
    s.TreshFastAdjuster = integer("TreshFastAdjuster", d.TreshFastAdjuster);
    s.DescriptorVecLen = integer("DescriptorVecLen", d.DescriptorVecLen);
    s.RANSAC_AdmErrPerCoordinate = single("RANSAC_AdmErrPerCoordinate", 2.0);
    s.RANSAC_MinProbOfFindingOutl = single("RANSAC_MinProbOfFindingOutl", 0.999);
    s.RANSAC_MinConsSetSize = integer("RANSAC_MinConsSetSize", d.RANSAC_MinConsSetSize);
    // 0.1 rounded to a single would enter the file as about 0.1000000015.
    s.RANSAC_MinPropConsSetSize = single("RANSAC_MinPropConsSetSize", 0.1);
    s.scaleIsOn = boolean("scaleIsOn", d.scaleIsOn);
    s.onlyTranslation = boolean("onlyTranslation", d.onlyTranslation);
    s.perfSlowPostproc = boolean("perfSlowPostproc", d.perfSlowPostproc);
    s.distPartProportion = single("distPartProportion", 1.0 / 3.0);
    s.maxScaleInDiffDist = single("maxScaleInDiffDist", 0.01);
    s.maxRotDiffInDist = single("maxRotDiffInDist", 0.01);
    s.maxTransDiffInDist = single("maxTransDiffInDist", 5.0);
}

bool TZIVIzud::InitDevice(TExtInifile *SysIni)
{
    // At most two rounds. If mode 3 fails to initialise, the device is released and destroyed, one
    // of mode 0 is created and the loop tries again; a failure in mode 0 ends it.
    for (int attempt = 0;; ++attempt) {
        if (!m_available || m_device == 0) {
            Log(QStringLiteral("Cannot InitSLO! LibAvailable = false OR ZIVIzudHandle = nil"));
            // Also reached when the fallback device could not be created; DestroyDevice has then
            // cleared m_initialised, so the result is false.
            return m_initialised;
        }
        Log(QStringLiteral("InitDevice ok > SetUpdateImageCallback"));
        // Repeated in each round, because the callback belongs to a handle and the fallback has a
        // new one.
        m_fn->SetUpdateImageCallback(m_device, &PictureCallback, 0);
        Log(QStringLiteral("Try to load Settings from Inifile ") + (SysIni ? SysIni->FileName() : QString()));
        if (SysIni) {
            ReadSettings(*SysIni);
        } else {
            // Without a configuration the defaults of an empty file apply, and nothing is written.
            TExtInifile none(QString{});
            none.SetReadOnly(true);
            ReadSettings(none);
        }
        if (m_initialised) {
            Log(QStringLiteral("InitDevice Ok"));
            break;
        }
        Log(QStringLiteral("InitDevice failed"));
        if (m_modeZero || attempt > 0) break;
        ReleaseDevice();
        DestroyDevice();
        CreateDevice(0);
    }
    // Read even if the device failed; without a configuration the tracker keeps the settings it
    // has.
    if (SysIni) ReadTrackerSettings(*SysIni);
    return m_initialised;
}

void TZIVIzud::ReleaseDevice()
{
    // Pictures have to stop before the device is given back. If the library refuses the release,
    // m_initialised keeps its value.
    StopCapture();
    if (!m_available || m_device == 0) return;
    Log(QStringLiteral("Trying to ReleaseSLO"));
    const bool ok = m_fn->ReleaseDevice(m_device) != 0;
    if (ok) m_initialised = false;
    Log(ok ? QStringLiteral("ReleaseSLO ok.") : QStringLiteral("ReleaseSLO failed."));
}

void TZIVIzud::DestroyDevice()
{
    if (!m_available || m_device == 0) return;
    Log(QStringLiteral("Trying to DestroySLO"));
    m_fn->Destroy(m_device);
    Log(QStringLiteral("ZIVIzudDestroy ok."));
    m_device = 0;
    m_initialised = false;
    m_capturing = false;
}

bool TZIVIzud::StartCapture()
{
    if (!m_capturing && m_available) {
        Log(QStringLiteral("Trying to start capture.."));
        // Until this is set, ImageArrived drops pictures, so one delivered during StartRecord can
        // be lost.
        m_capturing = m_device != 0 && m_fn->StartRecord(m_device) != 0;
        Log(m_capturing ? QStringLiteral("Capture started ok") : QStringLiteral("Capture started failed"));
    }
    return m_capturing;
}

bool TZIVIzud::StopCapture()
{
    if (m_capturing) {
        Log(QStringLiteral("Trying to stop capture.."));
        // The library's thread never waits for this thread, so stopping cannot deadlock.
        if (m_fn->StopRecord(m_device) != 0) {
            m_capturing = false;
            Log(QStringLiteral("Stop capture ok"));
        } else {
            // m_capturing stays set, so a later call tries again.
            Log(QStringLiteral("Stop capture failed"));
        }
    }
    return !m_capturing;
}

void TZIVIzud::SetXScanner(uint8_t Value)
{
    if (m_available) m_fn->SetXScannerConfig(m_device, Value);
}

void TZIVIzud::SetYScanner(double Min, double Max)
{
    if (m_available) m_fn->SetYScannerConfig(m_device, Min, Max);
}

void TZIVIzud::SetDetectorGain(int Gain)
{
    if (m_available) m_fn->SetDetectorGain(m_device, Gain);
}

void TZIVIzud::SetChannelNames(const QString &Device, const QString &IRName, const QString &AnName)
{
    if (!m_available) return;
    const QByteArray d = LocalBytes(Device), i = LocalBytes(IRName), a = LocalBytes(AnName);
    m_fn->SetDeviceNames(m_device, d.constData(), i.constData(), a.constData());
}

void TZIVIzud::SetAmplifierRange(double Min, double Max)
{
    if (m_available) m_fn->SetAmplifierRange(m_device, Min, Max);
}

void TZIVIzud::SetPixelRange(int A, int B)
{
    // The order of the arguments does not matter: 900 and 100 give minimum 100, maximum 900 and
    // range 800, provided the cap is not lower.
    A = std::min(A, kZIVIzudMaxPixel);
    B = std::min(B, kZIVIzudMaxPixel);
    m_pixelMin = std::min(A, B);
    m_pixelMax = std::max(A, B);
    // An empty window would divide by zero in the conversion.
    m_pixelRange = std::max(1, m_pixelMax - m_pixelMin);
    Log(QStringLiteral("set min/max for pixel value conversion to ") + IntToStr(m_pixelMin) + QLatin1Char('/') +
        IntToStr(m_pixelMax));
}

void TZIVIzud::SetOnNewImage(std::function<void(TZIVIzud *)> Handler)
{
    m_onNewImage = std::move(Handler);
    // The library's thread tests this flag instead of the handler, which may be replaced at that
    // moment. An empty handler turns pictures off.
    m_wantPictures = bool(m_onNewImage);
}

QImage TZIVIzud::SamplesToPicture(const int16_t *Samples, int Min, int Max, int Range)
{
    Range = std::max(1, Range);
    // One grey value per possible sample 0..32767, computed once per picture.
    std::vector<uint8_t> table(32768);
    // With Min 100, Max 900 and Range 800, sample 300 gives 200 * 255 / 800 = 63.75 and so grey
    // 64; samples up to 100 give 0, those from 900 on 255.
    for (int s = 0; s < 32768; ++s) {
        // std::max keeps the upper limit from falling below Min, which std::clamp does not allow.
        const int limited = std::clamp(s, Min, std::max(Min, Max));
        table[size_t(s)] = uint8_t(std::clamp<int64_t>(Round(double(limited - Min) * 255.0 / Range), 0, 255));
    }
    QImage picture(kZIVIzudPictureSize, kZIVIzudPictureSize, QImage::Format_RGB888);
    for (int y = 0; y < kZIVIzudPictureSize; ++y) {
        // Fetched for each row, since QImage may pad rows to a multiple of four bytes.
        uint8_t *line = picture.scanLine(y);
        const int16_t *row = Samples + size_t(y) * kZIVIzudPictureSize;
        for (int x = 0; x < kZIVIzudPictureSize; ++x) {
            // Negative samples have no place in the table and count as 0.
            const uint8_t g = table[size_t(std::max<int16_t>(row[x], 0))];
            line[3 * x] = line[3 * x + 1] = line[3 * x + 2] = g;
        }
    }
    return picture;
}

void TZIVIzud::ImageArrived(const int16_t *Samples)
{
    if (!m_available || !m_capturing || !m_wantPictures) return;
    {
        std::lock_guard<std::mutex> guard(m_mailLock);
        // A picture that comes before the last was collected is dropped, so a slow receiver gets
        // fewer pictures and no growing queue.
        if (m_mailFull) return;
        // Copied at once: the library may reuse its buffer for the next picture, as the simulated
        // one does.
        std::memcpy(m_mailbox.data(), Samples, sizeof(int16_t) * kSampleCount);
        m_mailFull = true;
    }
    // Found by name at run time, so ConvertImage must stay a slot or invokable, and renaming it
    // would not be caught by the compiler. The queued call lets the library's thread go on without
    // waiting.
    QMetaObject::invokeMethod(this, "ConvertImage", Qt::QueuedConnection);
}

void TZIVIzud::ImageError(int32_t Code)
{
    // Handed to the object's thread, where OnLog is used; the call is dropped if the object is
    // destroyed first. The text goes to OnLog without passing through Log.
    QMetaObject::invokeMethod(
        this,
        [this, Code] {
            if (OnLog) OnLog(QStringLiteral("Error with Image. Errorcode: ") + IntToStr(Code));
        },
        Qt::QueuedConnection);
}

void TZIVIzud::ConvertImage()
{
    // Swapped for the full mailbox, so the lock is held briefly and the conversion runs without
    // it. Both buffers have kSampleCount entries, which the copy in ImageArrived relies on.
    std::vector<int16_t> samples(kSampleCount);
    {
        std::lock_guard<std::mutex> guard(m_mailLock);
        if (!m_mailFull) return;
        samples.swap(m_mailbox);
        m_mailFull = false;
    }
    // The handler may have been removed since the call was queued; the mailbox is already free by
    // then.
    if (!m_onNewImage) return;
    PublishImage(SamplesToPicture(samples.data(), m_pixelMin, m_pixelMax, m_pixelRange));
    std::lock_guard<std::mutex> guard(m_mailLock);
    // A picture that arrived during the conversion is left in place.
    if (!m_mailFull) m_mailbox.swap(samples);
}

void TZIVIzud::PublishImage(const QImage &Picture)
{
    m_lastPicture = Picture;
    // -1 marks the displacement as not belonging to this picture. The comparison precedes the
    // handler, which can thus read a current result.
    if (m_tracking && !CompareWithReference(Picture, m_trackResult)) m_trackResult.SetStatus(-1);
    if (m_target) {
        Log(QStringLiteral("Synch done"));
        *m_target = Picture;
    }
    if (m_onNewImage) m_onNewImage(this);
}

void TZIVIzud::SetTracking(bool On)
{
    // Turning tracking on again takes the last picture as the new reference. If no tracker could
    // be created, m_tracking is set all the same and each picture gets status -1.
    DestroyEyeTracker();
    m_trackResult = TZIVIzudTrackResult();
    if (On) CreateEyeTracker(m_lastPicture);
    m_tracking = On;
}

void TZIVIzud::CreateEyeTracker(const QImage &Reference)
{
    if (!m_available) return;
    Log(QStringLiteral("Trying to CreateEyetracker."));
    // Without a picture the reference is a black one of standard size, which the simulated tracker
    // refuses.
    const int w = Reference.isNull() ? kZIVIzudPictureSize : Reference.width();
    const int h = Reference.isNull() ? kZIVIzudPictureSize : Reference.height();
    // Kept in a member, because each comparison passes it to the library again.
    m_referenceBuffer.assign(size_t(w) * size_t(h), 0);
    if (!Reference.isNull()) {
        QImage copy = Reference.convertToFormat(QImage::Format_RGB888);
        if (!BitmapToGray(copy, m_referenceBuffer.data(), false)) m_referenceBuffer.assign(m_referenceBuffer.size(), 0);
    }
    const TEyeTrackerSettings &s = m_trackerSettings;
    m_tracker = m_fn->TrackerCreate(
        m_referenceBuffer.data(), w, h, s.DownScaleFactor, s.WantCntWholeImg, s.WantCntPartImg, s.TreshFastAdjuster,
        s.DescriptorVecLen, s.RANSAC_AdmErrPerCoordinate, s.RANSAC_MinProbOfFindingOutl, s.RANSAC_MinConsSetSize,
        s.RANSAC_MinPropConsSetSize, s.scaleIsOn ? 1 : 0, s.onlyTranslation ? 1 : 0, s.perfSlowPostproc ? 1 : 0,
        s.distPartProportion, s.maxScaleInDiffDist, s.maxRotDiffInDist, s.maxTransDiffInDist);
    Log(m_tracker != 0 ? QStringLiteral("CreateEyetracker ok.") : QStringLiteral("CreateEyetracker failed."));
}

void TZIVIzud::DestroyEyeTracker()
{
    if (!m_available || m_tracker == 0) return;
    Log(QStringLiteral("Trying to DestroyEyetracker"));
    m_fn->TrackerDestroy(m_tracker);
    Log(QStringLiteral("DestroyEyetracker ok."));
    m_tracker = 0;
}

bool TZIVIzud::CompareWithReference(const QImage &Picture, TZIVIzudTrackResult &Result)
{
    // True means that the comparison was made; whether it succeeded stands in Result's status. On
    // false Result is unchanged.
    if (!m_available || m_tracker == 0) return false;
    QImage copy = Picture.convertToFormat(QImage::Format_RGB888);
    m_pictureBuffer.assign(size_t(copy.width()) * size_t(copy.height()), 0);
    if (!BitmapToGray(copy, m_pictureBuffer.data(), false) ||
        copy.size() != QSize(kZIVIzudPictureSize, kZIVIzudPictureSize)) {
        Log(QStringLiteral("Eyetracking_CompareWithReference failed with exception"));
        return false;
    }
    m_fn->Compare(m_tracker, m_pictureBuffer.data(), m_referenceBuffer.data(), copy.width(), copy.height(), 1,
                  Result.Bytes.data());
    return true;
}

TZIVIzud *ZIVIzud()
{
    return g_owned.get();
}

TZIVIzud &EnsureZIVIzud(bool *Created)
{
    // Set before the instance is made, so it tells whether this call makes it.
    if (Created) *Created = !g_owned;
    if (!g_owned) {
        g_owned = std::make_unique<TZIVIzud>();
        // The device is released while the application and the log still exist.
        static bool registered = false;
        // Registered once even if the instance is freed and made again; if no application exists
        // yet, the next creation tries again.
        if (!registered && QCoreApplication::instance()) {
            qAddPostRoutine(FreeZIVIzud);
            registered = true;
        }
    }
    return *g_owned;
}

void FreeZIVIzud()
{
    g_owned.reset();
}
