#pragma once

#include "common/startup/startup_form.h"

#include <QStringList>

#include <cstdint>

class QLabel;

namespace mfwindows {

// The start-up window of the multifocal program and later its About box: it reads the
// command-line switches, starts the system configuration, refuses a short date format without
// a four-digit year and a screen narrower than 800 pixels, records version and start time in the
// program ini and writes the stimulator program for the stimulation computer. It stays on
// screen until the analysis window shows.
class TfmMain : public TStartupForm
{
    Q_OBJECT

public:
    static constexpr int kTimerIntervalMs = 1000;
    // A screen this high or lower only warns about the scanning-laser option.
    static constexpr int kSLOMinScreenHeight = 1000;
    static constexpr int kMinScreenWidth = 800;
    // The operating-mode bits of the switches ERG, VEP and LED.
    static constexpr uint32_t kOpModeErg = 0x1000000;
    static constexpr uint32_t kOpModeVep = 0x2000000;
    static constexpr uint32_t kOpModeLed = 0x4000000;

    // Arguments: the command line after the program name.
    TfmMain(TMultiLang *Translator, const QStringList &Arguments, QWidget *Parent = nullptr);
    ~TfmMain() override;

    // The program ini's base name the command line chose ("varuvoro", "varuvoro_erg", ...).
    const QString &IniBaseName() const { return FIniBaseName; }
    // The operating-mode bits of the command line, as handed to ReadMfOpModes.
    uint32_t OpModeBits() const { return FOpModeBits; }

    QLabel *imLogo;
    QLabel *lbSiro;
    QLabel *lbScan;
    QLabel *lbTitleA;
    QLabel *lbTitleB; // the shadow behind lbTitleA

private slots:
    void FormCreate();
    void TimerTimer() override;

private:
    void CreateControls();
    void ReadSwitches();
    void WriteStimulatorProgram();
    void LoadPartnerPicture();

    QStringList m_arguments;
    QString FIniBaseName;
    uint32_t FOpModeBits = 0;
};

// The one start-up window, or nullptr.
TfmMain *fmMain();

// The embedded stimulator program ("Danvik").
QByteArray DanvikResource();
// The stimulator program's file in the folder Stim, as the stimulation computer expects it.
inline QString DanvikFileName()
{
    return QStringLiteral("danvik.exe");
}

} // namespace mfwindows
