// The set-ups and loaders of the settings pages, in the order the window runs them; each
// page's own routines fill them.
#include "mfcommon/windows/acquisition/measure_form.h"

#include "common/config/general_data.h"
#include "mfcommon/windows/analysis/core/mf_switches.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include <algorithm>

namespace mfwindows {

// Leaving the active page: a running impedance test ends, a running recording keeps the Record
// page, and the focused field must pass its check.
bool TfmMeasure::pcSettingsChanging(int NewIndex)
{
    Q_UNUSED(NewIndex);
    QWidget *current = pcSettings->currentWidget();
    if (current == tsImpedance && btnImpStop->isEnabled()) btnImpStopClick(nullptr);
    if (current == tsScopes && FSession->State() == TAcqState::asRunning) return false;
    auto *edit = qobject_cast<QLineEdit *>(FocusedEdit());
    if (!edit || FInExitHandler) return true;
    FSettingsValid = true;
    FInExitHandler = true;
    FExitHandlers.value(edit)(edit);
    FInExitHandler = false;
    return FSettingsValid;
}

// Entering the new page; the Impedance page starts its test at once on the recorded channels.
void TfmMeasure::pcSettingsChange(QObject *Sender)
{
    Q_UNUSED(Sender);
    CloseImageFrame();
    if (pcSettings->currentWidget() == tsScopes) {
        // The image source opens by itself where it is the recording's own.
        const bool always =
            MfSwitches().IsStudyMode() || MfSwitches().UseVisucam || MfSwitches().UseHra2 || GeneralData().SLOEnabled;
        if (!cbIRCamera->isHidden() && (always || cbIRCamAuto->isChecked())) {
            cbIRCamera->setChecked(true);
            cbIRCameraClick(cbIRCamera);
        }
        return;
    }
    if (pcSettings->currentWidget() != tsImpedance) return;
    QStringList channels;
    const int count = std::min(GeneralData().ChannelCount, kChannelBuffers);
    for (int n = 1; n <= count; ++n)
        if (ChannelMask() & (1u << (n - 1))) channels << QString::number(n);
    SetImpChanItems(channels);
    btnImpRunClick(nullptr);
}

} // namespace mfwindows
