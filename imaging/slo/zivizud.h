#pragma once
#include "common/log/log_levels.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TDynamicLibrary;
class TExtInifile;

// The log level of every camera and imaging line.
// The maker's library: the key of a configured path in [Libraries], and its Linux name.
inline constexpr const char *kZIVIzudLibraryKey = "REVEvidOdezida.dll";
inline constexpr const char *kZIVIzudLibraryName = "librevevidodezida.so";
inline constexpr int kZIVIzudPictureSize = 512;
inline constexpr int kZIVIzudMaxPixel = 2047;

// The 32 bytes the tracker's comparison fills: status at 0 (0 = success), the horizontal and
// vertical displacement in pixels as singles at 12 and 16; the rest is the library's.
struct TZIVIzudTrackResult
{
    std::array<uint8_t, 32> Bytes{};

    TZIVIzudTrackResult() { SetStatus(-1); }
    int32_t Status() const;
    void SetStatus(int32_t Value);
    float Dx() const;
    float Dy() const;
    bool Succeeded() const { return Status() == 0; }
};

// The settings of the eye tracker, passed in this order.
struct TEyeTrackerSettings
{
    float DownScaleFactor = 1.0f;
    int32_t WantCntWholeImg = 160;
    int32_t WantCntPartImg = 200;
    int32_t TreshFastAdjuster = 35;
    int32_t DescriptorVecLen = 32;
    float RANSAC_AdmErrPerCoordinate = 2.0f;
    float RANSAC_MinProbOfFindingOutl = 0.999f;
    int32_t RANSAC_MinConsSetSize = 5;
    float RANSAC_MinPropConsSetSize = 0.1f;
    bool scaleIsOn = false;
    bool onlyTranslation = true;
    bool perfSlowPostproc = false;
    float distPartProportion = 1.0f / 3.0f;
    float maxScaleInDiffDist = 0.01f;
    float maxRotDiffInDist = 0.01f;
    float maxTransDiffInDist = 5.0f;
};

// The link to the maker's scanning-laser ophthalmoscope and its eye tracker, bound at run time.
// One object per program (ZIVIzud()), created by the first scanning-laser frame and kept for
// the run. The library's thread delivers pictures of 512 x 512 signed 16-bit samples; they are
// converted to grey and published on the GUI thread.
class TZIVIzud : public QObject
{
    Q_OBJECT

public:
    // Loads the library from [Libraries] REVEvidOdezida.dll of the system configuration, else
    // under its Linux name, and looks up its 24 entries.
    explicit TZIVIzud(QObject *Parent = nullptr);
    ~TZIVIzud() override;

    bool IsLibraryAvailable() const { return m_available; }
    void CreateDevice(int Mode);
    // From diroduro.ini sections ZQSLO and EyeTracker; returns whether the device is initialised.
    bool InitDevice(TExtInifile *SysIni);
    void ReleaseDevice();
    void DestroyDevice();
    bool StartCapture();
    bool StopCapture();

    void SetXScanner(uint8_t Value);
    void SetYScanner(double Min, double Max);
    void SetDetectorGain(int Gain);
    void SetChannelNames(const QString &Device, const QString &IRName, const QString &AnName);
    void SetAmplifierRange(double Min, double Max);
    // Values above 2047 become 2047; an empty window is widened to a range of 1.
    void SetPixelRange(int A, int B);
    int PixelMin() const { return m_pixelMin; }
    int PixelMax() const { return m_pixelMax; }
    int PixelRange() const { return m_pixelRange; }

    // Receives each published picture; null for none. The link does not own it.
    void SetTargetGraphic(QImage *Target) { m_target = Target; }
    void SetTracking(bool On);
    bool IsTracking() const { return m_tracking; }
    const TZIVIzudTrackResult &TrackingResult() const { return m_trackResult; }
    const QImage &LastPicture() const { return m_lastPicture; }

    int32_t DeviceHandle() const { return m_device; }
    bool IsInitialised() const { return m_initialised; }
    bool IsCapturing() const { return m_capturing; }
    bool CreatedInModeZero() const { return m_modeZero; }
    const TEyeTrackerSettings &TrackerSettings() const { return m_trackerSettings; }
    const QString &LibraryPath() const;
    // An entry of the loaded library by name (the simulation's scripting entry); null without.
    void *LibrarySymbol(const char *Name) const;

    // Pictures are taken over only while OnNewImage is set.
    void SetOnNewImage(std::function<void(TZIVIzud *)> Handler);
    std::function<void(const QString &)> OnLog;

    // The grey picture of the samples for a window from Min over Range (negative samples as 0).
    static QImage SamplesToPicture(const int16_t *Samples, int Min, int Max, int Range);

    // Called on the library's thread: copies a valid picture into the one-slot mailbox (a
    // picture arriving while one waits is dropped) and returns at once.
    void ImageArrived(const int16_t *Samples);
    // On the library's thread: a picture error goes to OnLog only.
    void ImageError(int32_t Code);

private slots:
    void ConvertImage();

private:
    struct TEntries;

    void Log(const QString &Text);
    void LoadLibrary();
    void ReadSettings(TExtInifile &Ini);
    void ReadTrackerSettings(TExtInifile &Ini);
    void PublishImage(const QImage &Picture);
    void CreateEyeTracker(const QImage &Reference);
    void DestroyEyeTracker();
    bool CompareWithReference(const QImage &Picture, TZIVIzudTrackResult &Result);

    std::unique_ptr<TDynamicLibrary> m_library;
    std::unique_ptr<TEntries> m_fn;
    bool m_available = false;
    int32_t m_device = 0;
    bool m_modeZero = false;
    bool m_initialised = false;
    std::atomic<bool> m_capturing{false};
    std::atomic<bool> m_wantPictures{false};
    bool m_tracking = false;
    int m_pixelMin = 0;
    int m_pixelMax = kZIVIzudMaxPixel;
    int m_pixelRange = kZIVIzudMaxPixel;
    std::array<double, 4> m_amplifierRanges{};
    TEyeTrackerSettings m_trackerSettings;
    int32_t m_tracker = 0;
    TZIVIzudTrackResult m_trackResult;
    QImage m_lastPicture;
    std::vector<uint8_t> m_referenceBuffer;
    std::vector<uint8_t> m_pictureBuffer;
    QImage *m_target = nullptr;
    std::function<void(TZIVIzud *)> m_onNewImage;

    // The mailbox between the library's thread and the GUI thread.
    std::mutex m_mailLock;
    std::vector<int16_t> m_mailbox;
    bool m_mailFull = false;
};

// The program's one link, null until created.
TZIVIzud *ZIVIzud();
// Creates the link when there is none; Created tells whether it was made just now.
TZIVIzud &EnsureZIVIzud(bool *Created = nullptr);
// Frees the link (at program end, and between tests).
void FreeZIVIzud();
