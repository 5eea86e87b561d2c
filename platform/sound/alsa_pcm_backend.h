#pragma once

#include "platform/sound/pcm_output.h"

// The product's sound output on ALSA. Each open stream writes its blocks on a thread of its
// own, owned and stopped by the stream. Without a sound card, or when the device does not
// open or take the format, the stream is the null device, so sound output never fails for
// want of hardware.
class TAlsaPcmBackend : public TPcmBackend
{
public:
    // Device is an ALSA PCM name ("default", "hw:0", "file:FILE=out.raw,FORMAT=raw").
    explicit TAlsaPcmBackend(QString Device = QStringLiteral("default"));

    const QString &Device() const { return m_device; }
    // The sound cards; 1 without any, for the null device that stands in.
    int DeviceCount() override;
    // The first card's name, or "null device".
    int GetCaps(TPcmCaps &Caps) override;
    // kPcmBadFormat for a format that no device plays; otherwise a stream on the device or,
    // failing that, on the null device.
    int Open(const TPcmFormat &Format, TPcmDone Done, std::unique_ptr<TPcmOutput> &Output) override;

private:
    QString m_device;
};
