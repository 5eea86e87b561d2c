#pragma once

#include "common/startup/program_identity.h"

#include <QDialog>

#include <exception>

class QBoxLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPixmap;
class QPushButton;
class QTimer;
class TMultiLang;
class TOstrelLogo;

// The start-up window every program shows while it starts and later as its About box: the
// version and configuration, the build flag, the maker's panel with logo, name and address
// labels (the name opens the change log), the partner picture in place of that panel, the
// close button and the timer that hides the window once the main window shows. A program's
// window adds its title area and its start steps; the controls it has not are null.
class TStartupForm : public QDialog
{
    Q_OBJECT

public:
    ~TStartupForm() override;

    const TProgramIdentity &Identity() const { return m_identity; }
    bool Created() const { return FCreated; }
    bool Painted() const { return FPainted; }
    bool Ready() const { return FReady; }

    QGroupBox *gbSysInfo = nullptr;
    QLabel *lbVersion = nullptr;
    QLabel *lbConfig = nullptr;
    QLabel *lbNoRelease = nullptr;
    QWidget *pnlZq = nullptr; // the maker's panel
    TOstrelLogo *imgZq = nullptr;
    QLabel *Label1 = nullptr; // the maker's name, its first part opens the change log
    QLabel *Label2 = nullptr;
    QLabel *lbLine = nullptr;
    QLabel *lbWWW = nullptr;
    QLabel *lbMAIL = nullptr;
    QLabel *imgTrader = nullptr; // the partner picture
    QPushButton *btnOk = nullptr;
    QTimer *Timer = nullptr;

protected:
    // The maker's name as one label ("Ostrel Systems" with a tool tip) or as two.
    enum class TMakerName { TwoLabels, OneLabel };
    struct TMakerPanel
    {
        const char *PanelName = "pnlZq";
        const char *LogoName = "imgZq";
        TMakerName Name = TMakerName::TwoLabels;
        bool WithLine = true; // "Electrophysiological Diagnostic Systems"
    };

    TStartupForm(const TProgramIdentity &Identity, TMultiLang *Translator, Qt::WindowFlags Flags,
                 QWidget *Parent = nullptr);

    // The building blocks of the window, added to Layout.
    void AddSystemInfo(QBoxLayout *Layout);
    void AddMakerPanel(QBoxLayout *Layout, const TMakerPanel &Panel);
    void AddPictureAndClose(QBoxLayout *Layout); // picture at the left, "Close" at the right
    void CreateCloseButton(const QString &Text);
    void CreateTimer(int IntervalMs);

    // The start steps they share.
    // The system configuration (with the program ini of that base name, else the row's), then
    // the form's translation.
    void InitConfig(const QString &IniBaseName = QString());
    void ShowVersion(const QString &Version);          // "<version> (<link date>)"
    void ShowBuildFlag(bool Translated);               // a build that is no release says so
    void WriteCallInfo();                              // version and time of the call in the ini
    [[nodiscard]] bool WriteStimulatorProgram() const; // the folder Stim for the stimulation computer
    // The partner picture in place of the maker's panel, the window grown around it and the
    // close button beside it.
    void ShowPartnerPicture(const QPixmap &Picture);
    void FinishCreate(); // the timer runs, the window counts as created
    // Ends the start at its message: the window counts as created, the main block leaves before
    // its message loop.
    void Refuse(const QString &Text);
    void LogStartFailure(const std::exception &Error) const;

    void paintEvent(QPaintEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    virtual void TimerTimer() = 0;
    void ShowChangelog();

    TMultiLang *m_translator;
    // The window frees the system configuration when it goes (it started it and is freed last).
    bool m_freesConfig = false;

private:
    TProgramIdentity m_identity;
    bool FCreated = false;
    bool FPainted = false;
    bool FReady = false;
};

// The text of a Qt resource, empty when it is missing.
[[nodiscard]] QString TextResource(const QString &Path);
// The primary screen's size, empty without a screen.
[[nodiscard]] QSize PrimaryScreenSize();
