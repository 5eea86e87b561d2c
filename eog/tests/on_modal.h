#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace eogtest {

// Runs Action on the next modal window that shows, then closes it when still open.
inline void OnModal(std::function<void(QWidget *)> Action)
{
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, Action] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            poll->deleteLater();
            Action(modal);
            if (auto *dialog = qobject_cast<QDialog *>(modal); dialog && dialog->isVisible()) dialog->reject();
        }
    });
    poll->start(5);
}

} // namespace eogtest
