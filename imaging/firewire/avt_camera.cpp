/*
 * Drives FireWire cameras through a TFGLibrary object and its integer result codes. The
 * constructor opens the library and lists the free cameras in m_names and m_guids, which share an
 * index; OpenCamera turns a name into a handle, StartCapture starts the stream, and GrabFrames
 * drains it into a bitmap or OnFrame. Capture and parameter calls need both m_library and m_camera
 * and return early without them. Fatal reports an error and closes the library, while Failure only
 * reports it.
 */
#include "imaging/firewire/avt_camera.h"

#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "platform/delphi/format.h"

#include <QImage>

namespace {
const QString sFWCams = QStringLiteral("FWCams");
const QString sCurrent = QStringLiteral("Current");
constexpr int kConversionOffset = 10000;
constexpr int kFrameWaitMs = 500;
constexpr int kNameLength = 255;
constexpr int kBurstValue = 16;

void Log(const QString &Text)
{
    WriteDebugLine(kLogVideo, Text);
}
} // namespace

// Parameter numbers start at 2, so Number - 2 indexes the table: 10 gives entry 8, Shutter.
QString AVTParameterName(int Number)
{
    static const char *const names[] = {"Brightness",       "AutoExposure", "Sharpness",  "Whitebalance Blue",
                                        "WhiteBalance Red", "Hue",          "Saturation", "Gamma",
                                        "Shutter",          "Gain",         "Iris",       "Focus"};
    if (Number < 2 || Number > 13) return QString();
    return QLatin1String(names[Number - 2]);
}

TAVTCamera::TAVTCamera(QObject *Owner) : QObject(Owner)
{
    OpenLibrary();
}

TAVTCamera::~TAVTCamera()
{
    Close();
    CloseLibrary();
}

// OnError runs before the library closes, so a handler can still see it open; afterwards m_library
// is null and the caller must test it again.
void TAVTCamera::Fatal(const QString &What, int Code)
{
    m_lastError = What + QStringLiteral(" failed: ") + QString::number(Code);
    Log(QStringLiteral("FGRAB: fatal ") + m_lastError);
    if (OnError) OnError(this);
    CloseLibrary();
}

// Leaves library and camera as they are, but the OnError handler may close them, so StopCapture
// checks both pointers again before its next call.
void TAVTCamera::Failure(const QString &What, int Code)
{
    m_lastError = What + QStringLiteral(" failed: ") + QString::number(Code);
    Log(QStringLiteral("FGRAB: ") + QString::number(Code));
    if (OnError) OnError(this);
}

void TAVTCamera::CloseLibrary()
{
    if (!m_library) return;
    Log(QStringLiteral("FGRAB: lib closed"));
    // The handle goes back before the library that made it.
    if (m_camera) (void)m_library->FGPutCameraHandle(m_camera);
    m_camera = nullptr;
    m_library.reset();
}

void TAVTCamera::OpenLibrary()
{
    CloseLibrary();
    m_names.clear();
    m_guids.fill(0);
    m_count = 0;
    m_current = 0;
    Log(QStringLiteral("FGRAB: try opening lib"));
    m_library = OpenFGLibrary();
    if (!m_library) {
        m_lastError = QStringLiteral("firegrep dlls not found");
    } else {
        // The entries are tested before the first real call. The loop must stop at a missing one,
        // since CloseLibrary has already made m_library null.
        for (const char *name : FGEntryNames)
            if (!m_library->HasEntry(name)) {
                m_lastError = QStringLiteral("GetProcAddress failed: ") + QLatin1String(name);
                CloseLibrary();
                break;
            }
    }
    if (m_library) {
        std::array<TFGNodeInfo, kFGMaxNodes> nodes{};
        int count = 0;
        const int e = m_library->FGGetNodes(nodes.data(), kFGMaxNodes, count);
        if (e != 0) {
            Fatal(QStringLiteral("GetNodes"), e);
        } else {
            // The count is capped at the array size, so a library reporting 12 nodes still has
            // only 10 read.
            for (int i = 0; i < std::min(count, kFGMaxNodes) && m_count < kFGMaxNodes; ++i) {
                if (nodes[size_t(i)].Busy) continue;
                TFGHandle handle = nullptr;
                // The handle is borrowed just to read the name and goes back at the end of the
                // pass; OpenCamera asks for its own.
                if (m_library->FGGetCameraHandle(handle, nodes[size_t(i)].Guid, nullptr) != 0) continue;
                char buffer[kNameLength + 1] = {};
                // A failed name query leaves an empty name, yet the camera is still listed, which
                // keeps m_names and m_guids in step.
                if (m_library->FGGetDeviceName(handle, buffer, kNameLength) != 0) buffer[0] = 0;
                buffer[kNameLength] = 0;
                const QString name = QString::fromLocal8Bit(buffer);
                m_names << name;
                m_guids[size_t(m_count)] = nodes[size_t(i)].Guid;
                ++m_count;
                Log(QStringLiteral("FGRAB: found cam:") + name);
                (void)m_library->FGPutCameraHandle(handle);
            }
        }
        if (m_library) Log(QStringLiteral("FGRAB: opened ok."));
    }
    if (!m_library) Log(QStringLiteral("FGRAB: open failed, ") + m_lastError);
}

bool TAVTCamera::OpenCamera(const QString &Name)
{
    if (!m_library) return false;
    Close();
    // A name shared by several cameras selects the first one in the list.
    const int index = int(m_names.indexOf(Name));
    if (index < 0) return false;
    TFGHandle handle = nullptr;
    const int e = m_library->FGGetCameraHandle(handle, m_guids[size_t(index)], nullptr);
    if (e != 0) {
        Failure(QStringLiteral("Get Camera Handle"), e);
        return false;
    }
    // The image format is set before width and height are read, because the mode it selects
    // decides them.
    m_camera = handle;
    (void)m_library->FGSetParameter(m_camera, kFGParamImageFormat, kFGImageFormat);
    (void)m_library->FGSetParameter(m_camera, kFGParamBurst, kBurstValue);
    (void)m_library->FGGetParameter(m_camera, kFGParamWidth, m_width);
    (void)m_library->FGGetParameter(m_camera, kFGParamHeight, m_height);
    (void)m_library->FGGetParameter(m_camera, kFGParamImageFormat, m_imageFormat);
    m_current = index + 1;
    Log(QStringLiteral("FGRAB: opened camera: ") + Name);
    return true;
}

void TAVTCamera::OpenConfiguredCamera(TExtInifile *Ini)
{
    // Read before the section is erased, which would lose the stored choice. With cameras A and B
    // and B stored, the section ends as 1=A, 2=B, Current=B.
    QString choice = Ini ? Ini->ReadString(sFWCams, sCurrent, QString()) : QString();
    if (Ini) {
        Ini->EraseSection(sFWCams);
        for (int i = 0; i < m_names.size(); ++i)
            Ini->WriteString(sFWCams, QString::number(i + 1), m_names[i]);
    }
    if (m_names.isEmpty()) return;
    if (!m_names.contains(choice)) choice = m_names.first();
    if (Ini) Ini->WriteString(sFWCams, sCurrent, choice);
    (void)OpenCamera(choice);
}

void TAVTCamera::Close()
{
    if (!m_camera) return;
    Log(QStringLiteral("FGRAB: camera closed"));
    if (m_library) (void)m_library->FGPutCameraHandle(m_camera);
    m_camera = nullptr;
}

QString TAVTCamera::GetDeviceName() const
{
    if (!m_camera || m_current < 1 || m_current > m_names.size()) return QString();
    return m_names[m_current - 1];
}

// Capture must be opened before the device starts sending. The closing grab without a target hands
// waiting frames to OnFrame, and its failure does not change the result.
bool TAVTCamera::StartCapture()
{
    if (!m_camera || !m_library) return false;
    if (const int e = m_library->FGOpenCapture(m_camera); e != 0) {
        Failure(QStringLiteral("Open Capture"), e);
        return false;
    }
    // A failure report may have closed the camera.
    if (!m_camera || !m_library) return false;
    if (const int e = m_library->FGStartDevice(m_camera); e != 0) {
        Failure(QStringLiteral("Start Device"), e);
        return false;
    }
    Log(QStringLiteral("FGRAB capture started ok."));
    (void)GrabFrames(nullptr);
    return true;
}

// Undoes StartCapture in reverse. A failed stop does not by itself skip closing the capture, but
// the result is then false.
bool TAVTCamera::StopCapture()
{
    if (!m_camera || !m_library) return false;
    bool ok = true;
    if (const int e = m_library->FGStopDevice(m_camera); e != 0) {
        Failure(QStringLiteral("Stop Device"), e);
        ok = false;
    }
    if (!m_camera || !m_library) return false;
    if (const int e = m_library->FGCloseCapture(m_camera); e != 0) {
        Failure(QStringLiteral("Close Capture"), e);
        ok = false;
    }
    if (ok) Log(QStringLiteral("FGRAB capture stopped ok."));
    return ok;
}

// Loops until a frame carries kFGFrameLast or a call fails. With a bitmap each valid frame
// overwrites the one before, so the newest remains. A failure gives -1 even after frames were
// taken, and a timeout with nothing waiting counts as one.
int TAVTCamera::GrabFrames(QImage *Target)
{
    if (!m_camera || !m_library) return 0;
    int taken = 0;
    int e = 0;
    TFGFrame frame;
    do {
        frame = TFGFrame();
        e = m_library->FGGetFrame(m_camera, frame, kFrameWaitMs);
        if (e != 0) break;
        ++taken;
        // Invalid frames count as taken but are neither converted nor delivered.
        if (!(frame.Flags & kFGFrameInvalid)) {
            if (Target) {
                e = m_library->FGFrameToBmp(*Target, frame, m_imageFormat);
                // The offset separates conversion errors from grab errors in the message: -1 is
                // shown as 9999.
                if (e != 0) e += kConversionOffset;
            } else if (OnFrame) {
                OnFrame(this, frame.Data, frame.Length);
            }
        }
        // Every frame goes back to the library, also one that did not convert.
        (void)m_library->FGPutFrame(m_camera, frame);
    } while (e == 0 && !(frame.Flags & kFGFrameLast));
    if (e == 0) return taken;
    m_lastError = Format(QStringLiteral("GetFrame failed, e=%d, Flags=%08x"), {e, frame.Flags});
    return -1;
}

int TAVTCamera::GetParameter(int Number, int &Value)
{
    if (!m_camera || !m_library) {
        Log(QStringLiteral("FGRAB: attempt to get param but closed"));
        return kFGNotOpen;
    }
    return m_library->FGGetParameter(m_camera, Number, Value);
}

int TAVTCamera::SetParameter(int Number, int Value)
{
    if (!m_camera || !m_library) {
        Log(QStringLiteral("FGRAB: attempt to set param but closed"));
        return kFGNotOpen;
    }
    return m_library->FGSetParameter(m_camera, Number, Value);
}

TAVTParamInfo TAVTCamera::GetParameterInfo(int Number)
{
    TAVTParamInfo info;
    if (!m_camera || !m_library) {
        Log(QStringLiteral("FGRAB: attempt to get param info but closed"));
        return info;
    }
    TFGParameterInfo raw;
    if (m_library->FGGetParameterInfo(m_camera, Number, raw) != 0) return info;
    info.Valid = (raw.Available & 0xFF) == kFGParamAvailable;
    info.Current = raw.IsValue;
    info.Min = raw.MinValue;
    info.Max = raw.MaxValue;
    info.Unit = raw.Unit;
    info.AutoOffered = raw.Flags & kFGParamAutoOffered;
    info.AutoOn = raw.Flags & kFGParamAutoOn;
    return info;
}
