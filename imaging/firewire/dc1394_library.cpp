/*
 * Implements the TFGLibrary calls on libdc1394. A camera handle is a TDcCamera holding the opened
 * camera and its chosen mode; it lives from FGGetCameraHandle to FGPutCameraHandle. Setting the
 * image format selects a MONO8 mode, capture set-up and transmission come next, and each dequeued
 * frame must go back through FGPutFrame. The free functions at the end make the choices that need
 * no camera, such as mode, feature and flags, and copy grey rows into a bitmap. Results are dc1394
 * error codes, except kFGFrameTimeout for an empty queue.
 */
#include "imaging/firewire/dc1394_library.h"

#include "common/log/debug_log.h"
#include "common/log/log_levels.h"

#include <dc1394/dc1394.h>

#include <cstring>

namespace {

// Size of the capture ring. A frame that is dequeued but not returned leaves one buffer fewer for
// the camera to fill.
constexpr uint32_t kDmaBuffers = 4;

void LogHandler(dc1394log_t, const char *Message, void *)
{
    WriteDebugLine(kLogVideo, QStringLiteral("dc1394: ") + QString::fromLocal8Bit(Message));
}

// Width, Height and ImageFormat stay 0 until SetImageFormat succeeds, and FGGetParameter answers
// from them without asking the camera.
struct TDcCamera
{
    dc1394camera_t *Camera = nullptr;
    dc1394video_mode_t Mode = DC1394_VIDEO_MODE_640x480_MONO8;
    uint32_t Width = 0;
    uint32_t Height = 0;
    int ImageFormat = 0;
};

TDcCamera *Cam(TFGHandle Handle)
{
    return static_cast<TDcCamera *>(Handle);
}

class TDc1394Library : public TFGLibrary
{
public:
    // Takes over Context, which the destructor frees; camera handles must be put back before that.
    explicit TDc1394Library(dc1394_t *Context) : m_context(Context)
    {
        for (dc1394log_t type : {DC1394_LOG_ERROR, DC1394_LOG_WARNING, DC1394_LOG_DEBUG})
            dc1394_log_register_handler(type, LogHandler, nullptr);
    }
    ~TDc1394Library() override { dc1394_free(m_context); }

    // Lists up to MaxCount cameras. Each is opened briefly and closed again, as failure to open is
    // how a busy one shows; it stays in the list with Busy 1 and the caller decides.
    int FGGetNodes(TFGNodeInfo *Nodes, int MaxCount, int &Count) override
    {
        Count = 0;
        dc1394camera_list_t *list = nullptr;
        const dc1394error_t e = dc1394_camera_enumerate(m_context, &list);
        if (e != DC1394_SUCCESS) return e;
        for (uint32_t i = 0; i < list->num && Count < MaxCount; ++i) {
            TFGNodeInfo &node = Nodes[Count++];
            node = TFGNodeInfo();
            node.Guid = list->ids[i].guid;
            node.NodeNo = uint8_t(i);
            // A camera another program holds cannot be taken.
            dc1394camera_t *probe = dc1394_camera_new_unit(m_context, list->ids[i].guid, list->ids[i].unit);
            node.Busy = probe ? 0 : 1;
            if (probe) dc1394_camera_free(probe);
        }
        dc1394_camera_free_list(list);
        return DC1394_SUCCESS;
    }

    // Success hands out a new TDcCamera that FGPutCameraHandle must free; on failure Handle stays
    // null.
    int FGGetCameraHandle(TFGHandle &Handle, uint64_t Guid, void *) override
    {
        Handle = nullptr;
        dc1394camera_t *camera = dc1394_camera_new(m_context, Guid);
        if (!camera) return DC1394_CAMERA_NOT_INITIALIZED;
        auto *cam = new TDcCamera;
        cam->Camera = camera;
        Handle = cam;
        return DC1394_SUCCESS;
    }

    int FGPutCameraHandle(TFGHandle Handle) override
    {
        if (!Handle) return DC1394_INVALID_ARGUMENT_VALUE;
        dc1394_camera_free(Cam(Handle)->Camera);
        delete Cam(Handle);
        return DC1394_SUCCESS;
    }

    int FGGetDeviceName(TFGHandle Handle, char *Buffer, int MaxLength) override
    {
        if (!Handle || MaxLength < 1) return DC1394_INVALID_ARGUMENT_VALUE;
        const QByteArray name = DeviceNameOf(Cam(Handle)->Camera->vendor, Cam(Handle)->Camera->model).toLocal8Bit();
        // MaxLength counts the closing zero: 255 leaves room for 254 bytes, and a longer name is
        // cut.
        const int n = std::min<int>(int(name.size()), MaxLength - 1);
        std::memcpy(Buffer, name.constData(), size_t(n));
        Buffer[n] = 0;
        return DC1394_SUCCESS;
    }

    // A feature's value is written in manual mode, while kFGValueAuto switches the feature to
    // automatic and writes no value. Burst is accepted without effect, so a caller that sets it
    // sees no error.
    int FGSetParameter(TFGHandle Handle, int Parameter, int Value) override
    {
        if (!Handle) return DC1394_INVALID_ARGUMENT_VALUE;
        TDcCamera &cam = *Cam(Handle);
        if (Parameter == kFGParamImageFormat) return SetImageFormat(cam, Value);
        if (Parameter == kFGParamBurst) return DC1394_SUCCESS;
        const int feature = FeatureOfParameter(Parameter);
        if (!feature) return DC1394_INVALID_FEATURE;
        const auto f = dc1394feature_t(feature);
        if (Value == kFGValueAuto) return dc1394_feature_set_mode(cam.Camera, f, DC1394_FEATURE_MODE_AUTO);
        // Manual mode comes first, since under automatic control the camera would keep adjusting
        // the value itself.
        if (dc1394error_t e = dc1394_feature_set_mode(cam.Camera, f, DC1394_FEATURE_MODE_MANUAL); e != DC1394_SUCCESS)
            return e;
        if (f != DC1394_FEATURE_WHITE_BALANCE) return dc1394_feature_set_value(cam.Camera, f, uint32_t(Value));
        // Blue and red are written by one call, so the other half is read first and written back.
        // With blue 100 and red 120, setting parameter 6 to 90 writes 100 and 90.
        uint32_t blue = 0, red = 0;
        if (dc1394error_t e = dc1394_feature_whitebalance_get_value(cam.Camera, &blue, &red); e != DC1394_SUCCESS)
            return e;
        (Parameter == 5 ? blue : red) = uint32_t(Value);
        return dc1394_feature_whitebalance_set_value(cam.Camera, blue, red);
    }

    // Format, width and height come from the handle, the rest from the camera. Value is 0 whenever
    // an error is returned.
    int FGGetParameter(TFGHandle Handle, int Parameter, int &Value) override
    {
        Value = 0;
        if (!Handle) return DC1394_INVALID_ARGUMENT_VALUE;
        TDcCamera &cam = *Cam(Handle);
        switch (Parameter) {
        case kFGParamImageFormat: Value = cam.ImageFormat; return DC1394_SUCCESS;
        case kFGParamWidth: Value = int(cam.Width); return DC1394_SUCCESS;
        case kFGParamHeight: Value = int(cam.Height); return DC1394_SUCCESS;
        default: break;
        }
        const int feature = FeatureOfParameter(Parameter);
        if (!feature) return DC1394_INVALID_FEATURE;
        dc1394feature_info_t info{};
        info.id = dc1394feature_t(feature);
        if (dc1394error_t e = dc1394_feature_get(cam.Camera, &info); e != DC1394_SUCCESS) return e;
        if (info.current_mode == DC1394_FEATURE_MODE_AUTO)
            Value = kFGValueAuto;
        else
            Value = int(FeatureValue(info, Parameter));
        return DC1394_SUCCESS;
    }

    int FGGetParameterInfo(TFGHandle Handle, int Parameter, TFGParameterInfo &Info) override
    {
        Info = TFGParameterInfo();
        if (!Handle) return DC1394_INVALID_ARGUMENT_VALUE;
        const int feature = FeatureOfParameter(Parameter);
        if (!feature) return DC1394_INVALID_FEATURE;
        dc1394feature_info_t info{};
        info.id = dc1394feature_t(feature);
        if (dc1394error_t e = dc1394_feature_get(Cam(Handle)->Camera, &info); e != DC1394_SUCCESS) return e;
        Info.IsValue = int32_t(FeatureValue(info, Parameter));
        Info.MinValue = int32_t(info.min);
        Info.MaxValue = int32_t(info.max);
        Info.Available = info.available ? kFGParamAvailable : 0;
        // The first flag tells that the camera offers an automatic mode, kFGParamAutoOn below that
        // it is in use, so a feature in manual mode may carry just the first.
        for (uint32_t i = 0; i < info.modes.num; ++i)
            if (info.modes.modes[i] == DC1394_FEATURE_MODE_AUTO) Info.Flags |= kFGParamAutoOffered;
        if (info.current_mode == DC1394_FEATURE_MODE_AUTO) Info.Flags |= kFGParamAutoOn;
        return DC1394_SUCCESS;
    }

    int FGOpenCapture(TFGHandle Handle) override
    {
        if (!Handle) return DC1394_INVALID_ARGUMENT_VALUE;
        return dc1394_capture_setup(Cam(Handle)->Camera, kDmaBuffers, DC1394_CAPTURE_FLAGS_DEFAULT);
    }
    int FGCloseCapture(TFGHandle Handle) override
    {
        if (!Handle) return DC1394_INVALID_ARGUMENT_VALUE;
        return dc1394_capture_stop(Cam(Handle)->Camera);
    }
    int FGStartDevice(TFGHandle Handle) override
    {
        if (!Handle) return DC1394_INVALID_ARGUMENT_VALUE;
        return dc1394_video_set_transmission(Cam(Handle)->Camera, DC1394_ON);
    }
    int FGStopDevice(TFGHandle Handle) override
    {
        if (!Handle) return DC1394_INVALID_ARGUMENT_VALUE;
        return dc1394_video_set_transmission(Cam(Handle)->Camera, DC1394_OFF);
    }

    // The timeout argument is ignored. Polling an empty queue succeeds with a null frame, which
    // becomes kFGFrameTimeout. Data points into the capture buffer, so it is valid only until
    // FGPutFrame.
    int FGGetFrame(TFGHandle Handle, TFGFrame &Frame, int) override
    {
        Frame = TFGFrame();
        if (!Handle) return DC1394_INVALID_ARGUMENT_VALUE;
        dc1394video_frame_t *frame = nullptr;
        // Polled, so the picture timer never waits for the camera.
        if (dc1394error_t e = dc1394_capture_dequeue(Cam(Handle)->Camera, DC1394_CAPTURE_POLICY_POLL, &frame);
            e != DC1394_SUCCESS)
            return e;
        if (!frame) return kFGFrameTimeout;
        Frame.System = frame;
        Frame.Flags = FrameFlagsOf(frame->frames_behind, dc1394_capture_is_frame_corrupt(Cam(Handle)->Camera, frame));
        Frame.Id = uint16_t(frame->id);
        Frame.Data = frame->image;
        Frame.Length = frame->image_bytes;
        return DC1394_SUCCESS;
    }

    int FGPutFrame(TFGHandle Handle, TFGFrame &Frame) override
    {
        if (!Handle || !Frame.System) return DC1394_INVALID_ARGUMENT_VALUE;
        const dc1394error_t e =
            dc1394_capture_enqueue(Cam(Handle)->Camera, static_cast<dc1394video_frame_t *>(Frame.System));
        // Cleared even when the enqueue fails, so the same frame cannot be returned twice: a
        // second call stops at the null check.
        Frame.System = nullptr;
        return e;
    }

    int FGFrameToBmp(QImage &Bitmap, const TFGFrame &Frame, int) override
    {
        const auto *frame = static_cast<const dc1394video_frame_t *>(Frame.System);
        if (!frame) return DC1394_INVALID_ARGUMENT_VALUE;
        if (frame->color_coding != DC1394_COLOR_CODING_MONO8) return DC1394_INVALID_COLOR_CODING;
        const uint32_t stride = frame->stride ? frame->stride : frame->size[0];
        return Mono8ToBitmap(Bitmap, Frame.Data, Frame.Length, frame->size[0], frame->size[1], stride)
                   ? int(DC1394_SUCCESS)
                   : int(DC1394_FAILURE);
    }

private:
    static uint32_t FeatureValue(const dc1394feature_info_t &Info, int Parameter)
    {
        if (Info.id != DC1394_FEATURE_WHITE_BALANCE) return Info.value;
        return Parameter == 5 ? Info.BU_value : Info.RV_value;
    }

    // Accepts one format number, 2 * 65536 + 0 * 256 + 4 = 131076, and looks for a MONO8 mode
    // among those the camera supports. Cam changes only after the camera took the mode, so a
    // failure leaves the earlier size in place.
    int SetImageFormat(TDcCamera &Cam, int Value)
    {
        if (Value != kFGImageFormat) return DC1394_INVALID_VIDEO_FORMAT;
        dc1394video_modes_t supported{};
        if (dc1394error_t e = dc1394_video_get_supported_modes(Cam.Camera, &supported); e != DC1394_SUCCESS) return e;
        std::vector<TDcVideoMode> modes;
        for (uint32_t i = 0; i < supported.num; ++i) {
            TDcVideoMode m;
            m.Mode = supported.modes[i];
            dc1394color_coding_t coding{};
            m.Mono8 =
                dc1394_get_color_coding_from_video_mode(Cam.Camera, supported.modes[i], &coding) == DC1394_SUCCESS &&
                coding == DC1394_COLOR_CODING_MONO8;
            if (dc1394_get_image_size_from_video_mode(Cam.Camera, supported.modes[i], &m.Width, &m.Height) !=
                DC1394_SUCCESS)
                m.Mono8 = false;
            modes.push_back(m);
        }
        const int chosen = ChooseMono8Mode(modes);
        if (chosen < 0) return DC1394_INVALID_VIDEO_MODE;
        const auto mode = dc1394video_mode_t(modes[size_t(chosen)].Mode);
        if (dc1394error_t e = dc1394_video_set_mode(Cam.Camera, mode); e != DC1394_SUCCESS) return e;
        Cam.Mode = mode;
        Cam.Width = modes[size_t(chosen)].Width;
        Cam.Height = modes[size_t(chosen)].Height;
        Cam.ImageFormat = Value;
        return DC1394_SUCCESS;
    }

    dc1394_t *m_context;
};

} // namespace

std::unique_ptr<TFGLibrary> OpenDc1394Library()
{
    dc1394_t *context = dc1394_new();
    if (!context) return nullptr;
    return std::make_unique<TDc1394Library>(context);
}

// A 640 x 480 MONO8 mode wins at once wherever it stands. For 1024 x 768 MONO8, 640 x 480 colour,
// 640 x 480 MONO8 the result is 2; without the last it is 0.
int ChooseMono8Mode(const std::vector<TDcVideoMode> &Modes)
{
    int first = -1;
    for (size_t i = 0; i < Modes.size(); ++i) {
        if (!Modes[i].Mono8) continue;
        if (Modes[i].Width == 640 && Modes[i].Height == 480) return int(i);
        if (first < 0) first = int(i);
    }
    return first;
}

// Parameters 5 and 6 both give white balance; callers tell blue from red by the number. Parameter
// 10 takes entry 8, shutter. No feature has the value 0, so 0 can mean none.
int FeatureOfParameter(int Parameter)
{
    static constexpr dc1394feature_t features[] = {
        DC1394_FEATURE_BRIGHTNESS,    DC1394_FEATURE_EXPOSURE, DC1394_FEATURE_SHARPNESS,  DC1394_FEATURE_WHITE_BALANCE,
        DC1394_FEATURE_WHITE_BALANCE, DC1394_FEATURE_HUE,      DC1394_FEATURE_SATURATION, DC1394_FEATURE_GAMMA,
        DC1394_FEATURE_SHUTTER,       DC1394_FEATURE_GAIN,     DC1394_FEATURE_IRIS,       DC1394_FEATURE_FOCUS};
    if (Parameter < 2 || Parameter > 13) return 0;
    return features[Parameter - 2];
}

uint32_t FrameFlagsOf(uint32_t FramesBehind, bool Corrupt)
{
    // The flags are independent: a corrupt frame with none behind it gives 3, an intact one with
    // two behind it gives 0.
    return (FramesBehind == 0 ? kFGFrameLast : 0u) | (Corrupt ? kFGFrameInvalid : 0u);
}

QString DeviceNameOf(const char *Vendor, const char *Model)
{
    return QString::fromLocal8Bit(Vendor ? Vendor : "") + QLatin1Char(' ') + QString::fromLocal8Bit(Model ? Model : "");
}

bool Mono8ToBitmap(QImage &Bitmap, const uint8_t *Data, uint32_t Length, uint32_t Width, uint32_t Height,
                   uint32_t Stride)
{
    if (!Data || Width == 0 || Height == 0 || Stride < Width) return false;
    // The last row needs no padding: 640 x 480 with stride 648 needs 648 * 479 + 640 = 311032
    // bytes. The 64-bit product cannot wrap, as a 32-bit one could for large sizes.
    if (uint64_t(Stride) * (Height - 1) + Width > Length) return false;
    if (Bitmap.format() != QImage::Format_Grayscale8 || Bitmap.width() != int(Width) || Bitmap.height() != int(Height))
        Bitmap = QImage(int(Width), int(Height), QImage::Format_Grayscale8);
    // Copied row by row because QImage pads its rows to 4 bytes, which need not match Stride.
    for (uint32_t y = 0; y < Height; ++y)
        std::memcpy(Bitmap.scanLine(int(y)), Data + size_t(y) * Stride, Width);
    return true;
}
