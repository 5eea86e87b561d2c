#pragma once

#include "apps/Lorvex/link_codec.h"
#include "apps/Lorvex/lorvex_peer.h"

#include <QString>
#include <QStringList>
#include <optional>

// The command line of the program.
struct TLorvexOptions
{
    QString Port;
    QString PtyLink;
    uint32_t Baud = 57600;
    TLinkFormat Format = TLinkFormat::Auto;
    int Screen = -1;
    bool Windowed = false;
    QString TestScript;
    QString Transcript;
    TTriggerLine Trigger = TTriggerLine::None;
    std::optional<uint16_t> Version;
    std::optional<uint16_t> DevFlags;
    std::optional<uint8_t> ScreenCode;
    std::optional<double> FrameHz;
    // The multifocal programs' commands in the sync format as well.
    bool Multifocal = false;
    // The 0x30 reply's time shift of every segment, hundredths of a frame; without
    // --timeshift the perimetry program gets 1.
    uint8_t TimeShift = 100;
    bool TimeShiftGiven = false;
    bool Help = false;

    // The multifocal programs' stimulator: the scan format, or the sync one with --multifocal.
    bool MultifocalRole() const { return Format == TLinkFormat::Scan || Multifocal; }

    // No window: a test run without --screen.
    bool Headless() const { return !TestScript.isEmpty() && Screen < 0 && !Windowed; }
};

QString LorvexHelpText();
// False with the reason in Error for an unknown or bad option.
[[nodiscard]] bool ParseLorvexOptions(const QStringList &Arguments, TLorvexOptions &Options, QString &Error);
// The device of a port name: COMn is /dev/ttyS(n-1), a path stands as it is; empty when neither.
QString LorvexPortPath(const QString &Name);
