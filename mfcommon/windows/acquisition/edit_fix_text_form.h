#pragma once

#include "mfcommon/windows/acquisition/text_edit_form.h"

#include <QByteArray>

#include <functional>

class QLabel;

namespace mfwindows {

// The fixation ticker text: edited, kept as a text file and written to the stimulator, which
// shows paragraphs separated by "@" in random order.
class TfmEditFixText : public TTextEditForm
{
    Q_OBJECT

public:
    // Sends the text (in the OEM code page) to the stimulator; true when it arrived.
    using TSendFixText = std::function<bool(const QByteArray &)>;

    explicit TfmEditFixText(TSendFixText SendFixText, QWidget *Parent = nullptr);

    QAction *mHelp;
    QLabel *paWait;

protected:
    void resizeEvent(QResizeEvent *Event) override;

private slots:
    void mOpenFileClick();
    void mSaveAsFileClick();
    void mSaveToStimulatorClick();
    void mHelpClick();

private:
    TSendFixText FSendFixText;
};

} // namespace mfwindows
