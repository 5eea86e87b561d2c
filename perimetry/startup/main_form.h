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

namespace perimetry {

// The start-up window of the perimetry program and later its About box: it reads the
// command-line switches, starts the system configuration, records version and start time in
// the program ini, refuses a short date format without a four-digit year and a screen narrower
// than 1024 pixels, and shows a partner's picture in place of the maker's panel. It stays on
// screen until the analysis window shows.
class TfmMain : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kMaxChannels = 6;
    // The stimulator devices of the perimetry program.
    static constexpr uint32_t kDevMask = 16;
    static constexpr int kTimerIntervalMs = 1000;
    // A screen this high or lower only warns about the scanning-laser option.
    static constexpr int kSLOMinScreenHeight = 1000;
    static constexpr int kMinScreenWidth = 1024;

    // Arguments: the command line after the program name.
    TfmMain(TMultiLang *Translator, const QStringList &Arguments, QWidget *Parent = nullptr);
    ~TfmMain() override;

    bool Created() const { return FCreated; }
    bool Painted() const { return FPainted; }
    bool Ready() const { return FReady; }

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
    QLabel *Label1; // the maker's name; a click shows the change log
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
    void LoadOEMPicture();
    void FinishCreate();

    TMultiLang *m_translator;
    QStringList m_arguments;
    bool FCreated = false;
    bool FPainted = false;
    bool FReady = false;
};

// The one start-up window, or nullptr.
TfmMain *fmMain();

// The change log the maker's name shows.
QString ChangelogResource();

} // namespace perimetry
