/*
 * Starts the target behind a link label, with one error message for each way the start can fail,
 * and switches the label's hover look on and off.
 */
#include "fullfield/recording/startup/link_label_events.h"

#include "common/dialogs/message_routines.h"
#include "common/dialogs/program_start.h"
#include "common/translate/translate.h"
#include "fullfield/recording/core/link_labels.h"
#include "platform/ui/message_dialogs.h"

#include <QLabel>

#include <exception>

void OpenLinkLabel(QWidget *Parent, QLabel *Label)
{
    const QString text = Label->text();
    bool started = false;
    // An empty target skips ShellOpen, and a std::exception counts as not started, so both end in
    // the message below.
    try {
        const QString target = LinkLabelTarget(text);
        started = !target.isEmpty() && ShellOpen(Parent, target);
    } catch (const std::exception &) {
        started = false;
    }
    if (!started)
        MessageDlg(TranslateText(QStringLiteral("Cannot start")) + QStringLiteral(": ") + text, TMsgDlgType::mtError,
                   mbOK);
}

void ShowLinkLabelHover(QLabel *Label, bool Hovered)
{
    if (Hovered)
        Label->setCursor(Qt::PointingHandCursor);
    else
        Label->unsetCursor();
    QFont font = Label->font();
    font.setUnderline(Hovered);
    Label->setFont(font);
}
