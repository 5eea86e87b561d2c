/*
 * Checks that window messages become Qt events with matching numbers, arrive only when posted
 * events are delivered, and are refused once the target is gone.
 */
#include "platform/wait/window_messages.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {
class TReceiver : public QObject
{
public:
    QList<QEvent::Type> Types;
    intptr_t WParam = 0;

protected:
    bool event(QEvent *Event) override
    {
        // The cast assumes that whatever arrives from User upwards is a TWindowMessage, so nothing
        // else of that range may be sent to this object.
        if (Event->type() >= QEvent::User) {
            Types << Event->type();
            WParam = static_cast<TWindowMessage *>(Event)->WParam();
            return true;
        }
        return QObject::event(Event);
    }
};
} // namespace

TEST(WindowMessages, KeepTheirOffsetsAboveUser)
{
    EXPECT_EQ(WM_REMOTEKEY, 1124);
    EXPECT_EQ(WM_SEPCURRENT, 1125);
    // 1125 lies 101, or 0x65, above the Windows base of 1024, and the same distance is kept above
    // QEvent::User.
    EXPECT_EQ(int(WindowMessageType(WM_SEPCURRENT)), int(QEvent::User) + 0x65);
}

TEST(WindowMessages, PostedLaterAndNeverToAClosedWindow)
{
    auto receiver = std::make_unique<TReceiver>();
    // Turns null by itself when the receiver is destroyed, which makes the last post return false.
    const QPointer<QObject> target(receiver.get());
    EXPECT_TRUE(PostWindowMessage(target, WM_REMOTEKEY, 2, 0));
    EXPECT_TRUE(receiver->Types.isEmpty());
    QCoreApplication::sendPostedEvents(receiver.get());
    ASSERT_EQ(receiver->Types.size(), 1);
    EXPECT_EQ(receiver->Types.at(0), WindowMessageType(WM_REMOTEKEY));
    EXPECT_EQ(receiver->WParam, 2);
    receiver.reset();
    EXPECT_FALSE(PostWindowMessage(target, WM_REMOTEKEY, 1, 0));
}
