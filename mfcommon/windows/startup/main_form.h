#pragma once

#include <QDialog>
#include <QStringList>

#include <cstdint>

class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;
class TMultiLang;
class TOstrelLogo;

namespace mfwindows {

// The start-up window of the multifocal program and later its About box: it reads the
// command-line switches, starts the system configuration, refuses a short date format without
// a four-digit year and a screen narrower than 800 pixels, records version and start time in the
// program ini and writes the stimulator program for the stimulation computer. It stays on
// screen until the analysis window shows.
class TfmMain : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kMaxChannels = 6;
    // The stimulator devices of the multifocal program.
    static constexpr uint32_t kDevMask = 0xE18000C;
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

    bool Created() const { return FCreated; }
    bool Painted() const { return FPainted; }
    bool Ready() const { return FReady; }
    // The program ini's base name the command line chose ("varuvoro", "varuvoro_erg", ...).
    const QString &IniBaseName() const { return FIniBaseName; }
    // The operating-mode bits of the command line, as handed to ReadMfOpModes.
    uint32_t OpModeBits() const { return FOpModeBits; }

    QLabel *imLogo;
    QLabel *lbSiro;
    QLabel *lbScan;
    QLabel *lbTitleA;
    QLabel *lbTitleB; // the shadow behind lbTitleA
    QGroupBox *gbSysInfo;
    QLabel *lbVersion;
    QLabel *lbConfig;
    QLabel *lbNoRelease;
    QWidget *pnlZq;
    TOstrelLogo *imgZq;
    QLabel *Label1; // the maker's name, its first part opens the change log
    QLabel *Label2;
    QLabel *lbLine;
    QLabel *lbWWW;
    QLabel *lbMAIL;
    QLabel *imgTrader;
    QPushButton *btnOk;
    QTimer *Timer;

protected:
    void paintEvent(QPaintEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private slots:
    void FormCreate();
    void FormPaint();
    void TimerTimer();
    void Label1Click();

private:
    void CreateControls();
    void ReadSwitches();
    void WriteCallInfo();
    void Refuse(const QString &Text);
    void WriteStimulatorProgram();
    void LoadPartnerPicture();
    void FinishCreate();

    TMultiLang *m_translator;
    QStringList m_arguments;
    QString FIniBaseName;
    uint32_t FOpModeBits = 0;
    bool FCreated = false;
    bool FPainted = false;
    bool FReady = false;
};

// The one start-up window, or nullptr.
TfmMain *fmMain();

// The embedded stimulator program ("Danvik") and the change log.
QByteArray DanvikResource();
QString ChangelogResource();
// The stimulator program's file in the folder Stim, as the stimulation computer expects it.
inline QString DanvikFileName()
{
    return QStringLiteral("danvik.exe");
}

} // namespace mfwindows
