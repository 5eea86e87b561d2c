#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <cstdint>

// The window messages that devices post to the main window, as custom event types that keep
// the offsets of their numbers above WM_USER.
constexpr int WM_USER = 0x400;
constexpr int WM_DATAREADY = WM_USER + 1;
constexpr int WM_RESTARTADU = WM_USER + 2;
constexpr int WM_REMOTEKEY = WM_USER + 0x64;
constexpr int WM_SEPCURRENT = WM_USER + 0x65;

// QEvent type of a window message number.
constexpr QEvent::Type WindowMessageType(int Msg)
{
    return QEvent::Type(QEvent::User + (Msg - WM_USER));
}

class TWindowMessage : public QEvent
{
public:
    TWindowMessage(int Msg, intptr_t WParam, intptr_t LParam)
        : QEvent(WindowMessageType(Msg)), m_msg(Msg), m_wParam(WParam), m_lParam(LParam)
    {
    }
    int Msg() const { return m_msg; }
    intptr_t WParam() const { return m_wParam; }
    intptr_t LParam() const { return m_lParam; }

private:
    int m_msg;
    intptr_t m_wParam;
    intptr_t m_lParam;
};

// Posts the message for handling after the running handler returns; a window already closed
// gets nothing (false).
bool PostWindowMessage(const QPointer<QObject> &Target, int Msg, intptr_t WParam, intptr_t LParam);
