#pragma once

#include "common/log/log_levels.h"
#include "imaging/firewire/fg_library.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class QImage;
class TExtInifile;

// What GetParameterInfo gives of a camera parameter.
struct TAVTParamInfo
{
    bool Valid = false;
    int Current = 0;
    int Min = 0;
    int Max = 0;
    int Unit = 0;
    bool AutoOffered = false;
    bool AutoOn = false;
};

// The shown and stored names of the camera parameters 2..13; empty for other numbers.
QString AVTParameterName(int Number);

// A FireWire camera through the camera library: finds the connected cameras, opens one by
// name, captures frames into a bitmap and reads and sets its parameters.
class TAVTCamera : public QObject
{
public:
    explicit TAVTCamera(QObject *Owner = nullptr);
    ~TAVTCamera() override;

    void OpenLibrary();
    void CloseLibrary();
    bool IsLibraryOpen() const { return m_library != nullptr; }

    [[nodiscard]] bool OpenCamera(const QString &Name);
    // FWCams of the configuration: rewritten with the found cameras; Current kept when it is
    // one of them, else the first. A null configuration keeps nothing and writes nothing.
    void OpenConfiguredCamera(TExtInifile *Ini);
    void Close();
    bool IsCameraOpen() const { return m_camera != nullptr; }
    QString GetDeviceName() const;

    bool StartCapture();
    bool StopCapture();
    // Frames taken (every waiting one, into the same bitmap), -1 on failure.
    int GrabFrames(QImage *Target);

    int GetParameter(int Number, int &Value);
    int SetParameter(int Number, int Value);
    TAVTParamInfo GetParameterInfo(int Number);

    const QString &LastError() const { return m_lastError; }
    const QStringList &CameraNames() const { return m_names; }
    int CameraCount() const { return m_count; }
    int CurrentCamera() const { return m_current; }
    int ImageFormat() const { return m_imageFormat; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    std::function<void(TAVTCamera *Camera)> OnError;
    std::function<void(TAVTCamera *Camera, const uint8_t *Data, uint32_t Length)> OnFrame;

private:
    void Fatal(const QString &What, int Code);
    void Failure(const QString &What, int Code);

    std::unique_ptr<TFGLibrary> m_library;
    TFGHandle m_camera = nullptr;
    int m_imageFormat = 0;
    int m_width = 0;
    int m_height = 0;
    QString m_lastError;
    QStringList m_names;
    std::array<uint64_t, kFGMaxNodes> m_guids{};
    int m_count = 0;
    int m_current = 0;
};
