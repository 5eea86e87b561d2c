#pragma once

#include "common/startup/startup_form.h"

namespace eog {

// The start-up window of the EOG program: it loads the system configuration, records the
// version and the time of the call in the program ini, writes the stimulator program for the
// stimulation computer and stays on top until the main window shows; then it serves as the
// About box with the change log. The first form made and the last one freed: the
// configuration lives as long as it does.
class TfmAbout : public TStartupForm
{
    Q_OBJECT

public:
    static constexpr int kTimerMs = 2000;

    explicit TfmAbout(TMultiLang *Translator, QWidget *Parent = nullptr);
    ~TfmAbout() override;

    // Shows the window modally as the About box.
    void ShowAbout();

    TOstrelLogo *imLogo;

private slots:
    void FormCreate();
    void FormActivate() {}
    void TimerTimer() override;
    void btnOkClick();

private:
    void CreateControls();
    void LoadOEMPicture();

    bool m_inModal = false;
};

} // namespace eog
