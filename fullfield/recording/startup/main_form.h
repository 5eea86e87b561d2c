#pragma once

#include "common/startup/startup_form.h"

#include <QStringList>

class QLabel;

// The start-up window of the full-field program: it loads the system configuration, reads the
// command-line switches, writes the stimulator program for the stimulation computer, shows
// title, version and configuration until the main window is ready, and serves later as the
// About box with the change log.
class TfmMain : public TStartupForm
{
    Q_OBJECT

public:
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

    QLabel *imEye;
    QLabel *lbTitle;
    QLabel *lbSubTitle;
    QWidget *pnlRc;
    TOstrelLogo *imLogo;

protected:
    void showEvent(QShowEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;

private slots:
    void FormCreate();
    void FormShow();
    void FormHide();
    void TimerTimer() override;
    void btnOkClick();

private:
    void CreateControls();
    void ReadSwitches();

    QStringList m_arguments;
    bool FSplashMode = true;
    bool m_inModal = false;
};

// The one start-up window, or nullptr.
TfmMain *fmMain();
