#pragma once

#include "common/startup/startup_form.h"

#include <QStringList>

class QLabel;

namespace perimetry {

// The start-up window of the perimetry program and later its About box: it reads the
// command-line switches, starts the system configuration, records version and start time in
// the program ini, refuses a short date format without a four-digit year and a screen narrower
// than 1024 pixels, and shows a partner's picture in place of the maker's panel. It stays on
// screen until the analysis window shows.
class TfmMain : public TStartupForm
{
    Q_OBJECT

public:
    static constexpr int kTimerIntervalMs = 1000;
    // A screen this high or lower only warns about the scanning-laser option.
    static constexpr int kSLOMinScreenHeight = 1000;
    static constexpr int kMinScreenWidth = 1024;

    // Arguments: the command line after the program name.
    TfmMain(TMultiLang *Translator, const QStringList &Arguments, QWidget *Parent = nullptr);
    ~TfmMain() override;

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
    void LoadOEMPicture();

    QStringList m_arguments;
};

// The one start-up window, or nullptr.
TfmMain *fmMain();

} // namespace perimetry
