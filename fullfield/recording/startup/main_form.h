#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;
class QTimer;
class QWidget;
class TMultiLang;
class TOstrelLogo;

// The start-up window of the full-field program: it loads the system configuration, reads the
// command-line switches, writes the stimulator program for the stimulation computer, shows
// title, version and configuration until the main window is ready, and serves later as the
// About box with the change log.
class TfmMain : public QDialog
{
    Q_OBJECT

public:
    // The stimulator-device filter of the full-field program.
    static constexpr uint32_t kDevMask = 0x60503;
    static constexpr int kMaxChannels = 6;
    static constexpr int kHideIntervalMs = 1000;
    static constexpr int kReHideIntervalMs = 50;
    // A screen this high or lower refuses the scanning-laser option.
    static constexpr int kSLOMinScreenHeight = 900;

    // Arguments: the command line after the program name.
    TfmMain(TMultiLang *Translator, const QStringList &Arguments, QWidget *Parent = nullptr);
    ~TfmMain() override;

    // Shows the window modally as About box.
    void ShowAbout();

    // The command line after the program name, as the program was started with it.
    const QStringList &Arguments() const { return m_arguments; }
    bool SplashMode() const { return FSplashMode; }
    bool Created() const { return FCreated; }
    bool Painted() const { return FPainted; }
    bool Ready() const { return FReady; }

    QLabel *imEye;
    QLabel *lbTitle;
    QLabel *lbSubTitle;
    QLabel *lbNoRelease;
    QLabel *lbVersion;
    QLabel *lbConfig;
    QWidget *pnlRc;
    TOstrelLogo *imLogo;
    QLabel *Label1; // the maker's name, its first part opens the change log
    QLabel *Label2;
    QLabel *lbLine;
    QLabel *lbWWW;
    QLabel *lbMAIL;
    QPushButton *btnOk;
    QTimer *Timer;

protected:
    void paintEvent(QPaintEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private slots:
    void FormCreate();
    void FormPaint();
    void FormShow();
    void FormHide();
    void FormDestroy();
    void TimerTimer();
    void btnOkClick();
    void Label1Click();

private:
    void CreateControls();
    void ReadSwitches();
    void WriteStimulatorProgram();

    TMultiLang *m_translator;
    QStringList m_arguments;
    bool FSplashMode = true;
    bool FCreated = false;
    bool FPainted = false;
    bool FReady = false;
    bool m_inModal = false;
};

// The one start-up window, or nullptr.
TfmMain *fmMain();

// The embedded change log.
QString ChangelogResource();
