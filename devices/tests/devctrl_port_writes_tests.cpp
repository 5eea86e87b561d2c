/*
 * Plays a short list of port writes on a fake PCI board, with and without a hook, and checks the
 * board's record and the hook's against the list up to the failing write.
 */
#include "devices/adc/ctrl/port_writes.h"
#include "devices/testkit/fake_adc_drivers.h"

#include <gtest/gtest.h>

#include <QList>

namespace {
// Two ports, so a missed port selection puts a write on the wrong one.
const TPortWrites kWrites = {{0, 0, false}, {1, 0x72, false}, {0, 0x11, true}, {0, 0, false}};

struct THeard
{
    TPortWrite Write;
    bool Failed;
    bool operator==(const THeard &) const = default;
};
} // namespace

TEST(PlayPortWrites, PlaysEveryWriteOnItsPortUntilOneFails)
{
    struct TCase
    {
        const char *title;
        // Index into kWrites from 0; -1 matches no write, so none fails.
        int failAt;
        bool result;
        // The failing write counts too: failing at index 1 leaves two writes, 0 and 1.
        qsizetype played;
    };
    const TCase cases[] = {
        {"all pass", -1, true, 4},
        {"the first fails", 0, false, 1},
        {"the data write fails", 1, false, 2},
        {"the last fails", 3, false, 4},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.title);
        TFakePciBoard board;
        board.FailAtWrite = c.failAt;
        QList<THeard> heard;
        const bool result = PlayPortWrites(board, kWrites, [&](const TPortWrite &write, bool failed) {
            heard << THeard{write, failed};
        });
        EXPECT_EQ(result, c.result);
        // Stops here on a wrong count, since the loop would index past a shorter list.
        ASSERT_EQ(board.Writes.size(), c.played);
        ASSERT_EQ(heard.size(), c.played);
        for (qsizetype i = 0; i < c.played; ++i) {
            EXPECT_EQ(board.Writes.at(i), kWrites.at(size_t(i)));
            EXPECT_EQ(heard.at(i), (THeard{kWrites.at(size_t(i)), i == c.failAt}));
        }
    }
}

TEST(PlayPortWrites, WithoutHookAndWithoutWrites)
{
    TFakePciBoard board;
    EXPECT_TRUE(PlayPortWrites(board, {}));
    EXPECT_TRUE(board.Writes.isEmpty());
    // An empty list selects no port either.
    EXPECT_EQ(board.Port, -1);
    EXPECT_TRUE(PlayPortWrites(board, kWrites));
    EXPECT_EQ(board.Writes.size(), 4);
}
