/*
 * Lets the user edit the fixation text, load and save it as a file and send it to the stimulator.
 * The base form supplies the editor text and the menu actions, which the constructor connects to
 * the handlers here. Sending goes through the callback given to the constructor and ends before
 * the handler returns; meanwhile the window is disabled and covered by a notice.
 */
#include "mfcommon/windows/acquisition/edit_fix_text_form.h"

#include "common/controls/named.h"
#include "common/controls/named_controls.h"
#include "common/dialogs/message_routines.h"
#include "common/translate/translate.h"
#include "mfcommon/windows/acquisition/oem_text.h"
#include "mfcommon/windows/acquisition/text_file_io.h"

#include <QLabel>
#include <QMenuBar>
#include <QSaveFile>

namespace mfwindows {

namespace {
// The message in mOpenFileClick names this limit in words, so the two must change together.
constexpr int kFixTextLimit = 32000;
}

TfmEditFixText::TfmEditFixText(TSendFixText SendFixText, QWidget *Parent)
    : TTextEditForm(QStringLiteral("fmEditFixText"), QStringLiteral("&Save To Stimulator"), true, Parent),
      FSendFixText(std::move(SendFixText))
{
    mHelp = Named(mMain->addAction(TranslateText(QStringLiteral("&Help"))), "mHelp");
    paWait = NamedLabel(this, "paWait", TranslateText(QStringLiteral("Please wait - writing text to stimulator...")));
    paWait->setAlignment(Qt::AlignCenter);
    paWait->setAutoFillBackground(true);
    paWait->setFrameShape(QFrame::Panel);
    // The notice is shown while the window is disabled: it keeps its normal colours.
    QPalette notice = paWait->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Window})
        notice.setColor(QPalette::Disabled, role, notice.color(QPalette::Active, role));
    paWait->setPalette(notice);
    paWait->hide();
    connect(mOpenFile, &QAction::triggered, this, &TfmEditFixText::mOpenFileClick);
    connect(mSaveAsFile, &QAction::triggered, this, &TfmEditFixText::mSaveAsFileClick);
    connect(mSaveToStimulator, &QAction::triggered, this, &TfmEditFixText::mSaveToStimulatorClick);
    connect(mHelp, &QAction::triggered, this, &TfmEditFixText::mHelpClick);
}

void TfmEditFixText::resizeEvent(QResizeEvent *Event)
{
    TTextEditForm::resizeEvent(Event);
    // The notice is sized by hand to cover the whole window, so it has to follow each resize.
    paWait->setGeometry(rect());
}

void TfmEditFixText::mOpenFileClick()
{
    const QString name = ChooseOpenFile();
    if (name.isEmpty()) return;
    QString text;
    switch (LoadTextLines(name, kFixTextLimit, text)) {
    // Returning here skips SetText, so the editor keeps its present text.
    case TTextLoad::ReadError: ShowTranslatedMessage(QStringLiteral("Error during file load.")); return;
    case TTextLoad::TooLarge:
        ShowTranslatedMessage(QStringLiteral("text file too large (<= 32kB), loading aborted."));
        break;
    case TTextLoad::Loaded: break;
    }
    SetText(text);
}

void TfmEditFixText::mSaveAsFileClick()
{
    const QString name = ChooseSaveFile();
    if (name.isEmpty()) return;
    // A failed save leaves the old file whole.
    QSaveFile file(name);
    // The target file is replaced only by commit, which runs only after a complete write; without
    // it QSaveFile drops what was written.
    if (!file.open(QIODevice::WriteOnly) || !WriteTextLines(file, Text()) || !file.commit())
        ShowTranslatedMessage(QStringLiteral("Error during file save."));
}

void TfmEditFixText::mSaveToStimulatorClick()
{
    // Disabling the window keeps the user from editing the text or starting a second send.
    setEnabled(false);
    paWait->setGeometry(rect());
    paWait->show();
    paWait->raise();
    // The send below holds up the event loop, so the notice must be painted at once or it would
    // not appear in time.
    repaint();
    // A missing callback counts as a failed send. The text is converted first, since FixTextChunks
    // expects code page bytes.
    const bool sent = FSendFixText && FSendFixText(ToOemText(Text()));
    if (!sent) ShowTranslatedMessage(QStringLiteral("Writing text to stimulator failed."));
    // Success and failure both pass here, so the window becomes usable again after the message.
    paWait->hide();
    setEnabled(true);
}

void TfmEditFixText::mHelpClick()
{
    // The lines stand joined by LF CR, as the window always showed them.
    ShowMessageText(TranslateText(QStringLiteral("The given fixation text will be presented in ticker form.")) +
                    QStringLiteral("\n\r") +
                    TranslateText(QStringLiteral("Paragraphs separated by an @ character will be presented in a "
                                                 "random way.")));
}

} // namespace mfwindows
