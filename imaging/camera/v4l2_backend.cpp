/*
 * Captures video through V4L2: enumeration asks the kernel for each node's native modes and
 * remembers them, and opening picks one by position and streams it as RGB24 through libv4l2 into
 * memory-mapped buffers. Devices() has to run before Open(), because both indexes refer to its
 * last result. While streaming, a socket notifier on the descriptor calls ReadFrame, which copies
 * a filled buffer, returns it to the driver and passes the copy on. Close() undoes whatever stage
 * Open() reached, so failure, reopening and destruction share it.
 */
#include "imaging/camera/v4l2_backend.h"

#include <QDir>
#include <QImage>
#include <QMap>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {
constexpr int kBufferCount = 4;

// A signal can interrupt the call with EINTR, which is no device error, so the call is repeated.
// Other errors reach the caller with errno intact.
int Ioctl(int fd, unsigned long request, void *arg)
{
    int r;
    do
        r = v4l2_ioctl(fd, request, arg);
    while (r == -1 && errno == EINTR);
    return r;
}

// The first character sits in the lowest byte, so 0x56595559 gives "YUYV". Shorter codes are
// padded with spaces, which trimmed() drops.
QString FourCCText(uint32_t f)
{
    QString text;
    for (int i = 0; i < 4; ++i)
        text += QChar(char((f >> (8 * i)) & 0xFF));
    return text.trimmed();
}

bool HasCapture(const v4l2_capability &cap)
{
    // capabilities describes the whole physical device and device_caps this node alone. Without
    // the preference, a camera's metadata node would pass for a capture node.
    const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    return caps & V4L2_CAP_VIDEO_CAPTURE;
}
} // namespace

QString CaptureFormatText(uint32_t FourCC, uint32_t Width, uint32_t Height, uint32_t Numerator, uint32_t Denominator)
{
    // V4L2 gives the time per frame, so the fraction is inverted: 1/30 gives 30 and 1001/30000
    // gives 29.97. Numerator 0 marks an unknown interval.
    const QString fps =
        Numerator ? QString::number(double(Denominator) / double(Numerator), 'g', 4) : QStringLiteral("?");
    return QStringLiteral("%1 %2x%3 %4 fps").arg(FourCCText(FourCC)).arg(Width).arg(Height).arg(fps);
}

void NumberRepeatedNames(QList<TCaptureDeviceInfo> &Devices)
{
    QMap<QString, int> seen;
    for (TCaptureDeviceInfo &device : Devices) {
        // Counted under the name as reported, before any suffix: three devices called "Cam" become
        // "Cam", "Cam #2" and "Cam #3".
        const int count = ++seen[device.Name];
        if (count > 1) device.Name += QStringLiteral(" #%1").arg(count);
    }
}

TV4L2Backend::TV4L2Backend() = default;

TV4L2Backend::~TV4L2Backend()
{
    Close();
}

QStringList TV4L2Backend::CaptureNodes(const QString &Folder)
{
    static const QRegularExpression name(QStringLiteral("^video(\\d+)$"));
    // Keyed by number so that video10 sorts after video2, which a sort by text would reverse.
    QMap<int, QString> nodes;
    // Device nodes are not regular files; QDir lists them only with the System filter.
    for (const QString &entry : QDir(Folder).entryList(QDir::System | QDir::Files)) {
        const auto m = name.match(entry);
        if (m.hasMatch()) nodes.insert(m.captured(1).toInt(), Folder + QLatin1Char('/') + entry);
    }
    return nodes.values();
}

QList<TCaptureDeviceInfo> TV4L2Backend::Devices()
{
    QList<TCaptureDeviceInfo> devices;
    // m_nodes runs parallel to the returned list, and each node's Modes to the Formats, because
    // Open() uses the positions of both. Whatever is added to or skipped in one must be treated
    // alike in the other.
    m_nodes.clear();
    for (const QString &path : CaptureNodes()) {
        TCaptureDeviceInfo info;
        TNode node{path, {}};
        // The raw descriptor lists the native formats only, without libv4l's emulated ones.
        const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        v4l2_capability cap{};
        if (fd < 0 || ::ioctl(fd, VIDIOC_QUERYCAP, &cap) != 0) {
            if (fd >= 0) ::close(fd);
            // A node that cannot be queried stays listed under its path, without modes, so Open()
            // refuses every format of it.
            info.Name = path;
        } else {
            if (!HasCapture(cap)) { // metadata nodes of the same camera
                ::close(fd);
                continue;
            }
            info.Name = QString::fromUtf8(reinterpret_cast<const char *>(cap.card));
            // The driver gives no count; the index rises until the request fails.
            for (uint32_t i = 0;; ++i) {
                v4l2_fmtdesc fmt{};
                fmt.index = i;
                fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
                if (::ioctl(fd, VIDIOC_ENUM_FMT, &fmt) != 0) break;
                for (uint32_t k = 0;; ++k) {
                    v4l2_frmsizeenum size{};
                    size.index = k;
                    size.pixel_format = fmt.pixelformat;
                    // Stepwise and continuous size ranges end the loop too, so a format offering
                    // only those adds no mode.
                    if (::ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) != 0 || size.type != V4L2_FRMSIZE_TYPE_DISCRETE)
                        break;
                    TMode mode{fmt.pixelformat, size.discrete.width, size.discrete.height, 0, 0};
                    v4l2_frmivalenum ival{};
                    ival.pixel_format = fmt.pixelformat;
                    ival.width = mode.Width;
                    ival.height = mode.Height;
                    // The index stays 0, so only the first interval reported is taken. Otherwise
                    // 0/0 remains, and Open() then requests no rate.
                    if (::ioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &ival) == 0 &&
                        ival.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
                        mode.Numerator = ival.discrete.numerator;
                        mode.Denominator = ival.discrete.denominator;
                    }
                    node.Modes.push_back(mode);
                    info.Formats << CaptureFormatText(mode.FourCC, mode.Width, mode.Height, mode.Numerator,
                                                      mode.Denominator);
                }
            }
            ::close(fd);
            info.Usable = !info.Formats.isEmpty();
        }
        devices << info;
        m_nodes.push_back(std::move(node));
    }
    NumberRepeatedNames(devices);
    return devices;
}

bool TV4L2Backend::Open(int Device, int Format, QString &Error)
{
    // Done before the indexes are checked, so a refused request also ends the previous stream.
    Close();
    if (Device < 0 || size_t(Device) >= m_nodes.size() || Format < 0 ||
        size_t(Format) >= m_nodes[size_t(Device)].Modes.size()) {
        Error = QStringLiteral("no video device %1 with format %2").arg(Device).arg(Format);
        return false;
    }
    const TNode &node = m_nodes[size_t(Device)];
    const TMode &mode = node.Modes[size_t(Format)];
    auto fail = [&](const char *what) {
        // errno is read before Close(), whose own calls could overwrite it.
        Error = QStringLiteral("%1: %2 failed (%3)")
                    .arg(node.Path, QLatin1String(what), QString::fromLocal8Bit(strerror(errno)));
        Close();
        return false;
    };
    // Non-blocking, so that fetching a frame returns at once when none is ready.
    m_fd = v4l2_open(node.Path.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) return fail("open");
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.width = mode.Width;
    fmt.fmt.pix.height = mode.Height;
    fmt.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24; // libv4l2 converts from the native format
    fmt.fmt.pix.field = V4L2_FIELD_ANY;
    if (Ioctl(m_fd, VIDIOC_S_FMT, &fmt) != 0) return fail("VIDIOC_S_FMT");
    // A driver may alter the request and still report success, so the returned format is checked
    // and its size and stride are used from here on. No call failed in this case, hence the errno
    // set by hand.
    if (fmt.fmt.pix.pixelformat != V4L2_PIX_FMT_RGB24) {
        errno = EINVAL;
        return fail("RGB24 conversion");
    }
    m_width = fmt.fmt.pix.width;
    m_height = fmt.fmt.pix.height;
    // Rows may be padded, so the driver's stride is preferred; unpadded, 640 pixels take 1920
    // bytes.
    m_bytesPerLine = fmt.fmt.pix.bytesperline ? fmt.fmt.pix.bytesperline : m_width * 3;
    if (mode.Numerator) {
        v4l2_streamparm parm{};
        parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        parm.parm.capture.timeperframe.numerator = mode.Numerator;
        parm.parm.capture.timeperframe.denominator = mode.Denominator;
        Ioctl(m_fd, VIDIOC_S_PARM, &parm); // a driver that keeps its own rate is fine
    }
    v4l2_requestbuffers req{};
    req.count = kBufferCount;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    if (Ioctl(m_fd, VIDIOC_REQBUFS, &req) != 0 || req.count == 0) return fail("VIDIOC_REQBUFS");
    // Follows the count granted, which may differ from the one requested.
    for (uint32_t i = 0; i < req.count; ++i) {
        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        buf.index = i;
        if (Ioctl(m_fd, VIDIOC_QUERYBUF, &buf) != 0) return fail("VIDIOC_QUERYBUF");
        void *start = v4l2_mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, buf.m.offset);
        if (start == MAP_FAILED) return fail("mmap");
        // Recorded before it is queued, so that Close() unmaps it if queueing fails. Its position
        // equals the driver's buffer index, on which ReadFrame relies.
        m_buffers.push_back({start, buf.length});
        if (Ioctl(m_fd, VIDIOC_QBUF, &buf) != 0) return fail("VIDIOC_QBUF");
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Ioctl(m_fd, VIDIOC_STREAMON, &type) != 0) return fail("VIDIOC_STREAMON");
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { ReadFrame(); });
    return true;
}

void TV4L2Backend::ReadFrame()
{
    v4l2_buffer buf{};
    buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buf.memory = V4L2_MEMORY_MMAP;
    // No frame being ready ends up here as well; the next activation tries again.
    if (Ioctl(m_fd, VIDIOC_DQBUF, &buf) != 0) return;
    // An incomplete frame is dropped: 640x480 without padding needs 921600 bytes. Its buffer is
    // still queued again below, or the driver would run out of buffers.
    if (buf.index < m_buffers.size() && buf.bytesused >= m_bytesPerLine * m_height) {
        const QImage view(static_cast<const uchar *>(m_buffers[buf.index].Start), int(m_width), int(m_height),
                          int(m_bytesPerLine), QImage::Format_RGB888);
        // The view only points into the mapped buffer, which the driver may overwrite once it is
        // queued again, so the copy comes first. Queueing before delivery keeps a slow handler
        // from holding the buffer back.
        const QImage frame = view.copy();
        Ioctl(m_fd, VIDIOC_QBUF, &buf);
        DeliverFrame(frame);
        return;
    }
    Ioctl(m_fd, VIDIOC_QBUF, &buf);
}

// The order matters: the notifier goes before the descriptor it watches, streaming stops before
// the buffers are unmapped, and the descriptor is closed last. With nothing open each step is
// skipped or has no effect, so repeated calls do no harm.
void TV4L2Backend::Close()
{
    m_notifier.reset();
    if (m_fd >= 0) {
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        Ioctl(m_fd, VIDIOC_STREAMOFF, &type);
    }
    for (const TBuffer &b : m_buffers)
        v4l2_munmap(b.Start, b.Length);
    m_buffers.clear();
    if (m_fd >= 0) v4l2_close(m_fd);
    m_fd = -1;
}

QList<TCaptureControl> TV4L2Backend::Controls()
{
    QList<TCaptureControl> controls;
    if (m_fd < 0) return controls;
    v4l2_queryctrl q{};
    // The flag asks for the next control above the given id. The driver replaces q.id with the id
    // it found, so the flag is set again for each step, until no control is left.
    q.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (Ioctl(m_fd, VIDIOC_QUERYCTRL, &q) == 0) {
        const bool known =
            q.type == V4L2_CTRL_TYPE_INTEGER || q.type == V4L2_CTRL_TYPE_BOOLEAN || q.type == V4L2_CTRL_TYPE_MENU;
        if (known && !(q.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY))) {
            TCaptureControl c;
            c.Id = q.id;
            c.Name = QString::fromUtf8(reinterpret_cast<const char *>(q.name));
            c.Kind = q.type == V4L2_CTRL_TYPE_BOOLEAN ? TCaptureControl::Boolean
                     : q.type == V4L2_CTRL_TYPE_MENU  ? TCaptureControl::Menu
                                                      : TCaptureControl::Integer;
            c.Minimum = q.minimum;
            c.Maximum = q.maximum;
            c.Step = q.step > 0 ? q.step : 1;
            c.Default = q.default_value;
            v4l2_control value{q.id, 0};
            // A control whose value cannot be read shows its default.
            c.Value = Ioctl(m_fd, VIDIOC_G_CTRL, &value) == 0 ? value.value : q.default_value;
            if (c.Kind == TCaptureControl::Menu)
                for (int i = q.minimum; i <= q.maximum; ++i) {
                    // Menus may have gaps. A missing entry shows its number, so that item k still
                    // stands for the value Minimum + k.
                    v4l2_querymenu m{};
                    m.id = q.id;
                    m.index = uint32_t(i);
                    c.MenuItems << (Ioctl(m_fd, VIDIOC_QUERYMENU, &m) == 0
                                        ? QString::fromUtf8(reinterpret_cast<const char *>(m.name))
                                        : QString::number(i));
                }
            controls << c;
        }
        q.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    return controls;
}

// Needs an open device. Success means that the driver accepted the request; it may have adjusted
// the value, which Controls() reads back.
bool TV4L2Backend::SetControl(unsigned Id, int Value)
{
    if (m_fd < 0) return false;
    v4l2_control c{Id, Value};
    return Ioctl(m_fd, VIDIOC_S_CTRL, &c) == 0;
}
