#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Every message box and modal question goes through MessageDlg. It shows a QMessageBox,
// unless a responder is installed: then the responder gives the answer (tests, batch runs).

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Button set, as bit flags.
enum TMsgDlgBtn : unsigned {
    mbYes = 0x1,
    mbNo = 0x2,
    mbOK = 0x4,
    mbCancel = 0x8,
    mbAbort = 0x10,
    mbRetry = 0x20,
    mbIgnore = 0x40,
    mbAll = 0x80,
    mbNoToAll = 0x100,
    mbYesToAll = 0x200,
};
using TMsgDlgButtons = unsigned;

// Modal results with the original runtime's values.
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

struct TMessageRequest
{
    QString Text;
    QString Caption;
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
};

using TMessageResponder = std::function<int(const TMessageRequest &)>;

// Shows the box (or asks the responder) and returns the modal result.
int MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons, const QString &caption = QString());

// Installs a responder for the lifetime of the object; the previous one comes back after it.
class TScopedMessageResponder
{
public:
    explicit TScopedMessageResponder(TMessageResponder responder);
    ~TScopedMessageResponder();
    TScopedMessageResponder(const TScopedMessageResponder &) = delete;
    TScopedMessageResponder &operator=(const TScopedMessageResponder &) = delete;

private:
    TMessageResponder m_previous;
};

// Test helper: answers every box with the next of the given results (the last repeats),
// and records each request.
class TRecordingResponder
{
public:
    explicit TRecordingResponder(QList<int> answers = {mrOk});
    const QList<TMessageRequest> &Requests() const { return m_requests; }
    QStringList Texts() const;

private:
    QList<int> m_answers;
    QList<TMessageRequest> m_requests;
    TScopedMessageResponder m_scope;
};
