/*
 * Makes plain labels behave as web and mail links. ReadLinkLabels fills them from the system ini,
 * and LinkLabelEvent then handles their mouse events: entering and leaving switch the hover look,
 * and releasing the left button opens the target. A failed start ends in an error message.
 */
#include "common/dialogs/link_label_events.h"

#include "common/config/general_data.h"
#include "common/dialogs/link_labels.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/program_start.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "platform/ui/message_dialogs.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

#include <exception>

void OpenLinkLabel(QWidget *Parent, QLabel *Label)
{
    const QString text = Label->text();
    bool started = false;
    try {
        const QString target = LinkLabelTarget(text);
        // An empty target counts as not started, and so does an exception from either call, so all
        // failures reach the same message.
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
    // The font is changed on a copy and set again, which keeps its family and size.
    QFont font = Label->font();
    font.setUnderline(Hovered);
    Label->setFont(font);
}

void ReadLinkLabels(QLabel *Web, QLabel *Mail)
{
    const TExtInifile *ini = GeneralData().SysIni;
    for (const auto &[label, key] : {std::pair{Web, QStringLiteral("Web")}, std::pair{Mail, QStringLiteral("Mail")}}) {
        // Without a system ini both texts are empty, and both labels are hidden.
        const QString text = ini ? ini->ReadString(QStringLiteral("Information"), key, QString()) : QString();
        // Trimmed before the test below, so an entry of blanks alone also hides its label.
        label->setText(text.trimmed());
        label->setVisible(!label->text().isEmpty());
    }
}

bool LinkLabelEvent(QWidget *Parent, QLabel *Label, QEvent *Event)
{
    switch (Event->type()) {
    // Hover changes return false, as the event is not used up; only a left release returns true.
    case QEvent::Enter: ShowLinkLabelHover(Label, true); return false;
    case QEvent::Leave: ShowLinkLabelHover(Label, false); return false;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(Event)->button() != Qt::LeftButton) return false;
        OpenLinkLabel(Parent, Label);
        return true;
    default: return false;
    }
}
