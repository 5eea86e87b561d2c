// After a cycle that was not accepted by itself: the question whether to accept, preview or
// discard it, and the preview, which hands the cycle to the analysis window for a look.

#include "perimetry/measure/measure_form.h"

#include "common/translate/translate.h"
#include "mfcommon/windows/printing/mpreview_form.h"
#include "platform/ui/message_dialogs.h"

#include <QEvent>
#include <QTimer>

namespace perimetry {

void TfmMeasure::changeEvent(QEvent *Event)
{
    QDialog::changeEvent(Event);
    // The question waits for the window to be active again (after a preview).
    if (Event->type() == QEvent::ActivationChange && isActiveWindow() && FPreviewPending)
        QTimer::singleShot(0, this, [this] {
            if (isVisible()) FormActivate();
        });
}

void TfmMeasure::FormActivate()
{
    if (!FPreviewPending || RunBusy() || ModalTimer->isActive()) return;
    int result = 0;
    {
        mfwindows::TfmMPreview preview(this);
        preview.setWindowTitle(
            TranslateText(QStringLiteral("Data successfully processed - Accept, Preview or Discard?")));
        result = preview.Execute();
    }
    FPreviewPending = false;
    if (result == mrOk) {
        AcceptCycle();
    } else if (result == mrRetry) {
        FPreviewPending = true;
        FRawData->DataTake = 1;
        ModalTimer->start();
    }
}

void TfmMeasure::ModalTimerTimer()
{
    ModalTimer->stop();
    done(kPreview);
}

} // namespace perimetry
