/*
 * Turns a message request into a modal result, either from an installed responder or from a
 * QMessageBox. MessageDlg() asks the responder first; without one it maps the button flags to Qt
 * buttons, runs the box and maps the pressed button back. The responder is a single process-wide
 * slot that TScopedMessageResponder swaps and restores, so nested scopes must end in reverse
 * order. TRecordingResponder builds on such a scope.
 */
#include "platform/ui/message_dialogs.h"
#include "platform/ui/app_title.h"

#include <QApplication>
#include <QMessageBox>

namespace {
TMessageResponder &CurrentResponder()
{
    static TMessageResponder responder;
    return responder;
}

QMessageBox::StandardButtons ToStandardButtons(TMsgDlgButtons b)
{
    QMessageBox::StandardButtons s;
    if (b & mbYes) s |= QMessageBox::Yes;
    if (b & mbNo) s |= QMessageBox::No;
    if (b & mbOK) s |= QMessageBox::Ok;
    if (b & mbCancel) s |= QMessageBox::Cancel;
    if (b & mbAbort) s |= QMessageBox::Abort;
    if (b & mbRetry) s |= QMessageBox::Retry;
    if (b & mbIgnore) s |= QMessageBox::Ignore;
    // mbAll and mbYesToAll share one Qt button; ToModalResult() tells them apart by the flags, so
    // mbAll alone gives mrAll (8) and mbYesToAll gives mrYesToAll (10).
    if (b & (mbAll | mbYesToAll)) s |= QMessageBox::YesToAll;
    if (b & mbNoToAll) s |= QMessageBox::NoToAll;
    return s ? s : QMessageBox::Ok;
}

int ToModalResult(int button, TMsgDlgButtons buttons)
{
    switch (button) {
    case QMessageBox::Ok: return mrOk;
    case QMessageBox::Cancel: return mrCancel;
    case QMessageBox::Abort: return mrAbort;
    case QMessageBox::Retry: return mrRetry;
    case QMessageBox::Ignore: return mrIgnore;
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    case QMessageBox::NoToAll: return mrNoToAll;
    case QMessageBox::YesToAll: return (buttons & mbYesToAll) ? mrYesToAll : mrAll;
    default: return mrCancel;
    }
}

QMessageBox::Icon ToIcon(TMsgDlgType t)
{
    switch (t) {
    case TMsgDlgType::mtWarning: return QMessageBox::Warning;
    case TMsgDlgType::mtError: return QMessageBox::Critical;
    case TMsgDlgType::mtInformation: return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
    }
}
} // namespace

int MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons, const QString &caption)
{
    const TMessageRequest request{text, caption, type, buttons};
    if (CurrentResponder()) return CurrentResponder()(request);
    // Texts carried over from Windows break lines with a carriage return, which a label would
    // draw as a blank.
    QString shown = text;
    // The pair goes first: replacing the single carriage return first would turn one break into
    // two.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(ToIcon(type), caption.isEmpty() ? ApplicationTitle() : caption, shown, ToStandardButtons(buttons));
    return ToModalResult(box.exec(), buttons);
}

TScopedMessageResponder::TScopedMessageResponder(TMessageResponder responder)
    : m_previous(std::exchange(CurrentResponder(), std::move(responder)))
{
}

TScopedMessageResponder::~TScopedMessageResponder()
{
    CurrentResponder() = std::move(m_previous);
}

// The lambda uses both lists, so m_scope must stay the last member: it is installed after they
// exist and removed before they go. With answers {mrYes, mrNo} the first box gets 6 and later ones
// 7; an empty list gives mrOk.
TRecordingResponder::TRecordingResponder(QList<int> answers)
    : m_answers(std::move(answers)), m_scope([this](const TMessageRequest &request) {
          m_requests.append(request);
          if (m_answers.isEmpty()) return int(mrOk);
          return m_answers.size() > 1 ? m_answers.takeFirst() : m_answers.first();
      })
{
}

QStringList TRecordingResponder::Texts() const
{
    QStringList texts;
    for (const auto &r : m_requests)
        texts << r.Text;
    return texts;
}
