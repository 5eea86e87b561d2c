#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;
class TMultiLang;
class TOstrelLogo;

namespace eog {

// The start-up window of the EOG program: it loads the system configuration, records the
// version and the time of the call in the program ini, writes the stimulator program for the
// stimulation computer and stays on top until the main window shows; then it serves as the
// About box with the change log. The first form made and the last one freed: the
// configuration lives as long as it does.
class TfmAbout : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kMaxChannels = 6;
    static constexpr uint32_t kDevMask = 0x20;
    static constexpr int kTimerMs = 2000;

    explicit TfmAbout(TMultiLang *Translator, QWidget *Parent = nullptr);
    ~TfmAbout() override;

    // Shows the window modally as the About box.
    void ShowAbout();

    bool Created() const { return FCreated; }
    bool Painted() const { return FPainted; }
    bool Ready() const { return FReady; }

    QGroupBox *gbSysInfo;
    QLabel *lbVersion;
    QLabel *lbConfig;
    QLabel *lbNoRelease;
    QLabel *imgTrader;
    QWidget *pnlZq;
    TOstrelLogo *imLogo;
    QLabel *Label1; // the maker's name; opens the change log
    QLabel *Label2;
    QLabel *lbWWW;
    QLabel *lbMAIL;
    QPushButton *btnOk;
    QTimer *Timer;

protected:
    void paintEvent(QPaintEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private slots:
    void FormCreate();
    void FormPaint();
    void FormActivate() {}
    void FormDestroy();
    void TimerTimer();
    void btnOkClick();
    void Label1Click();

private:
    void CreateControls();
    void WriteCallInfo();
    void ReadLinkLabels();
    void LoadOEMPicture();

    TMultiLang *m_translator;
    bool FCreated = false;
    bool FPainted = false;
    bool FReady = false;
    bool m_inModal = false;
};

// The embedded change log of the EOG program.
QString ChangelogResource();

} // namespace eog
