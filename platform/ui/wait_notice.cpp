/*
 * Runs a wait that can be cancelled, through a progress dialog or an installed responder. The
 * constructor fixes which of them serves the notice, WaitCancelled() can then be called in a loop,
 * and the destructor ends the notice. With neither a responder nor a QApplication the wait is a
 * plain sleep that cannot be cancelled.
 */
#include "platform/ui/wait_notice.h"
#include "platform/ui/app_title.h"

#include "platform/wait/wait.h"

#include <QApplication>
#include <QProgressDialog>
#include <QThread>

#include <utility>

namespace {
TWaitNoticeResponder *&CurrentResponder()
{
    static TWaitNoticeResponder *responder = nullptr;
    return responder;
}
} // namespace

// The responder is remembered, so Hidden() reaches the one that got Shown() even if another was
// installed since; it must outlive the notice.
TWaitNotice::TWaitNotice(const QString &Text) : m_responder(CurrentResponder())
{
    if (m_responder) {
        m_responder->Shown(Text);
        return;
    }
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) return;
    // No range: a busy bar, as nobody knows how long the other one takes.
    m_dialog = std::make_unique<QProgressDialog>(Text, QApplication::translate("QProgressDialog", "Cancel"), 0, 0,
                                                 QApplication::activeWindow());
    m_dialog->setObjectName(QStringLiteral("fmWaitNotice"));
    m_dialog->setWindowTitle(ApplicationTitle());
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setMinimumDuration(0);
    m_dialog->show();
}

TWaitNotice::~TWaitNotice()
{
    if (m_responder) m_responder->Hidden();
}

bool TWaitNotice::WaitCancelled(int Ms)
{
    // Once cancelled, later calls return at once without waiting.
    if (m_cancelled) return true;
    if (m_dialog) {
        WaitProcessingMessages(Ms, [this] { return m_dialog->wasCanceled(); });
        m_cancelled = m_dialog->wasCanceled();
    } else {
        // A negative Ms would become a huge unsigned sleep.
        if (Ms > 0) QThread::msleep(static_cast<unsigned long>(Ms));
        m_cancelled = m_responder && m_responder->Cancelled();
    }
    return m_cancelled;
}

TScopedWaitNoticeResponder::TScopedWaitNoticeResponder(TWaitNoticeResponder &Responder)
    : m_previous(std::exchange(CurrentResponder(), &Responder))
{
}

TScopedWaitNoticeResponder::~TScopedWaitNoticeResponder()
{
    CurrentResponder() = m_previous;
}
