/*
 * Renders the stimulator's state into an off-screen image and checks single pixels against colours
 * worked out by hand. A test sends its commands, advances the test clock where time matters, and
 * calls Render, which reads the state and the clock afresh. The commands must therefore come
 * before the picture, and the time passed since C_START decides which phase is shown. Advancing
 * the clock by hand makes limits such as 499 and 500 ms exact.
 */
#include "apps/Lorvex/stim_render.h"
#include "apps/Lorvex/stimulator.h"
#include "devices/stimpc/stim_commands.h"
#include "platform/clock/clock.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {
const QSize kScreen(1280, 1024);
const QColor kBackground(10, 20, 30);
const QColor kOn(200, 0, 0);
const QColor kOff(0, 0, 200);
const QColor kFixation(0, 255, 0);

// A checkerboard of 64-pixel checks with a plus of arm 10 in the middle; colours low byte red.
QByteArray CheckerBlock(uint8_t Location = 0)
{
    // Bytes 4 to 6 are the background, 7 to 9 the on colour, 10 to 12 the off colour and 24 to 26
    // the fixation colour. Byte 1 is the low part of the check size, 23 the arm of the plus and 28
    // the location, where 0 leaves the whole screen to the pattern.
    QByteArray block(StimBlockSize, '\0');
    block[0] = 0x20;
    block[1] = 64;
    block[4] = 10, block[5] = 20, block[6] = 30;
    block[7] = char(200);
    block[12] = char(200);
    block[22] = 1;
    block[23] = 10;
    block[25] = char(255);
    block[28] = char(Location);
    return block;
}

class StimRender : public ::testing::Test
{
protected:
    void SetUp() override { m_clock.Advance(10000); }

    // Requires a reply of exactly one AckOk byte, so a refused command fails here and not only as
    // a wrong pixel later. The ASSERTs leave just this helper; the test itself goes on.
    void Send(uint8_t Command, const QByteArray &Data = {})
    {
        const auto reply = m_stimulator.Handle(Command, Data, false);
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->Data, QByteArray(1, char(AckOk))) << int(Command);
    }

    QImage Render()
    {
        QImage image(kScreen, QImage::Format_RGB32);
        // No test expects magenta, so a checked pixel that the renderer left unpainted fails.
        image.fill(Qt::magenta);
        QPainter painter(&image);
        RenderStimulus(painter, kScreen, m_stimulator.State(), m_clock.NowMs(), 60.0);
        return image;
    }

    TTestClock m_clock;
    // Keep this between the other two: members are built in order and destroyed in reverse, so the
    // test clock is in place for the stimulator's whole life.
    TScopedClock m_scoped{m_clock};
    TStimulator m_stimulator;
};
} // namespace

TEST_F(StimRender, ChecksLieAroundTheCentreAsWorkedOutByHand)
{
    Send(C_PATTERN, CheckerBlock());
    const QImage image = Render();
    // Check (i, j) covers 640 + 64 i .. and 512 + 64 j ..; even i + j is on.
    struct TPixel
    {
        int X, Y;
        QColor Colour;
    };
    // Left of and above the centre the check numbers are negative and round down: (630, 500) is
    // check (-1, -1), sum -2, so on. (703, 575) is the last pixel of check (0, 0), and (0, 1023)
    // lies in (-10, 7), sum -3, so off.
    const QList<TPixel> pixels = {
        {650, 522, kOn}, {703, 575, kOn},   {704, 522, kOff}, {639, 522, kOff}, {630, 500, kOn},
        {0, 0, kOn},     {1279, 1023, kOn}, {0, 1023, kOff},  {64, 0, kOff},
    };
    for (const TPixel &p : pixels)
        EXPECT_EQ(image.pixelColor(p.X, p.Y), p.Colour) << p.X << "," << p.Y;
}

TEST_F(StimRender, SizeTakesItsHighPartFromByte30)
{
    QByteArray block = CheckerBlock();
    block[1] = 44;
    block[30] = char(0x81); // 44 + 256; bit 7 is not part of the size
    block[22] = 0;
    Send(C_PATTERN, block);
    const QImage image = Render();
    // The middle check is 300 wide and covers 640 to 939, so 940 starts the odd check beside it.
    EXPECT_EQ(image.pixelColor(939, 600), kOn);
    EXPECT_EQ(image.pixelColor(940, 600), kOff);
}

TEST_F(StimRender, ChecksReverseAfterOnePeriod)
{
    Send(C_PATTERN, CheckerBlock());
    // F4 01 is 500, low byte first. The explicit length 5 keeps the zero bytes, at which a plain
    // string would end.
    Send(C_START, QByteArray("\xF4\x01\x00\x00\x01", 5)); // 500 ms
    m_clock.Advance(499);
    EXPECT_EQ(Render().pixelColor(650, 522), kOn);
    // The colours swap at exactly 500 ms, and at 1000 ms they are back.
    m_clock.Advance(1);
    EXPECT_EQ(Render().pixelColor(650, 522), kOff);
    EXPECT_EQ(Render().pixelColor(704, 522), kOn);
    m_clock.Advance(500);
    EXPECT_EQ(Render().pixelColor(650, 522), kOn);
}

TEST_F(StimRender, FixationCrossInTheMiddle)
{
    Send(C_PATTERN, CheckerBlock());
    const QImage image = Render();
    // The bars reach 10 pixels from (640, 512), so x 630 and y 522 still belong to the plus. (653,
    // 512) is past the arm and (645, 515) below the bar; both show check (0, 0), which is on.
    EXPECT_EQ(image.pixelColor(645, 512), kFixation);
    EXPECT_EQ(image.pixelColor(630, 512), kFixation);
    EXPECT_EQ(image.pixelColor(640, 503), kFixation);
    EXPECT_EQ(image.pixelColor(640, 522), kFixation);
    EXPECT_EQ(image.pixelColor(653, 512), kOn);
    EXPECT_EQ(image.pixelColor(645, 515), kOn);
}

TEST_F(StimRender, LocationCodeLimitsThePatternToItsPart)
{
    struct TCase
    {
        uint8_t Code;
        QPoint Inside, Outside;
    };
    // Pattern pixels chosen in an on check: (1000, 100) is check (5, -7), (100, 100) (-9, -7),
    // (1000, 960) (5, 7), (100, 960) (-9, 7), (650, 522) (0, 0).
    const QList<TCase> cases = {
        {1, {1000, 100}, {100, 100}},  {2, {100, 100}, {1000, 100}},  {3, {650, 522}, {100, 100}},
        {4, {1000, 100}, {1000, 960}}, {5, {100, 100}, {1000, 100}},  {6, {1000, 960}, {100, 960}},
        {7, {100, 960}, {100, 100}},   {8, {1000, 100}, {1000, 960}}, {9, {1000, 960}, {1000, 100}},
    };
    // With location 0 the outside pixels would be on as well, so background there shows that the
    // limit works. One stimulator serves all rows, and each new block replaces the location
    // before.
    for (const TCase &c : cases) {
        SCOPED_TRACE(int(c.Code));
        Send(C_PATTERN, CheckerBlock(c.Code));
        const QImage image = Render();
        EXPECT_EQ(image.pixelColor(c.Inside), kOn);
        EXPECT_EQ(image.pixelColor(c.Outside), kBackground);
    }
}

TEST_F(StimRender, MirrorFlipsLeftAndRight)
{
    Send(C_PATTERN, CheckerBlock(1)); // right half only
    Send(C_MIRROR, QByteArray(1, '\1'));
    const QImage image = Render();
    // Device x 100 shows picture x 1179: check (8, -7), odd.
    EXPECT_EQ(image.pixelColor(100, 100), kOff);
    // Device x 1000 shows picture x 279, in the left half that code 1 leaves empty.
    EXPECT_EQ(image.pixelColor(1000, 100), kBackground);
}

TEST_F(StimRender, BreakLeavesBackgroundAndFixation)
{
    Send(C_PATTERN, CheckerBlock());
    Send(C_START, QByteArray("\xF4\x01\x00\x00\x00", 5));
    // Handle is called directly because only the presence of a reply is required here, whatever
    // its status.
    ASSERT_TRUE(m_stimulator.Handle(C_BREAK, {}, false));
    const QImage image = Render();
    EXPECT_FALSE(m_stimulator.State().Running);
    // Both pixels lie in on checks of the pattern, so background at both means the pattern is gone
    // while the plus stays.
    EXPECT_EQ(image.pixelColor(650, 522), kBackground);
    EXPECT_EQ(image.pixelColor(0, 0), kBackground);
    EXPECT_EQ(image.pixelColor(645, 512), kFixation);
}

TEST_F(StimRender, OnsetShowsThePatternForItsFramesOnly)
{
    QByteArray block = CheckerBlock();
    block[0] = '1';
    block[2] = 6; // 6 frames at 60 Hz: 100 ms
    Send(C_PATTERN, block);
    Send(C_START, QByteArray("\xE8\x03\x00\x00\x00", 5)); // 1000 ms
    m_clock.Advance(99);
    EXPECT_EQ(Render().pixelColor(650, 522), kOn);
    // The limit itself already belongs to the background: 99 ms is the last checked moment with
    // the pattern.
    m_clock.Advance(1);
    EXPECT_EQ(Render().pixelColor(650, 522), kBackground);
}

TEST_F(StimRender, GanzfeldCodeShowsBackgroundOnly)
{
    QByteArray block = CheckerBlock();
    // Only the code differs from the checkerboard, for which the pixel below is on.
    block[0] = '$';
    Send(C_PATTERN, block);
    EXPECT_EQ(Render().pixelColor(650, 522), kBackground);
}

TEST_F(StimRender, EOGDotAtEachPositionOnTheBackground)
{
    // Size 5: a dot of 20 pixels; at 10, 50 and 90 % of 1280 pixels, in the middle height.
    const QColor white(255, 255, 255), red(255, 0, 0);
    // The size comes first, then the background and the dot colour. No dot appears until the first
    // jump.
    Send(C_EOGPREP, QByteArray::fromHex("05FFFFFFFF0000"));
    QImage image = Render();
    for (const int x : {128, 640, 1152})
        EXPECT_EQ(image.pixelColor(x, 512), white) << x;
    struct TCase
    {
        uint8_t Code;
        int X;
    };
    for (const TCase c : {TCase{1, 128}, TCase{2, 640}, TCase{3, 1152}}) {
        SCOPED_TRACE(c.Code);
        Send(C_EOGJUMP, QByteArray(1, char(c.Code)));
        image = Render();
        EXPECT_EQ(image.pixelColor(c.X, 512), red);
        // The radius is 10 pixels, so 8 to the side is still dot and 12 is not.
        EXPECT_EQ(image.pixelColor(c.X + 8, 512), red);
        EXPECT_EQ(image.pixelColor(c.X + 12, 512), white);
        EXPECT_EQ(image.pixelColor(c.X, 512 - 12), white);
        // A jump moves the dot, so the other two places must be empty again.
        for (const int other : {128, 640, 1152}) {
            if (other != c.X) {
                EXPECT_EQ(image.pixelColor(other, 512), white) << other;
            }
        }
    }
    // Position 0 takes the dot away; 1152 is where it was last.
    Send(C_EOGJUMP, QByteArray(1, '\0'));
    image = Render();
    EXPECT_EQ(image.pixelColor(1152, 512), white);
    // The dark background keeps the dot's size and colour.
    Send(C_EOGPREP, QByteArray::fromHex("05000000FF0000"));
    Send(C_EOGJUMP, QByteArray(1, '\1'));
    image = Render();
    EXPECT_EQ(image.pixelColor(128, 512), red);
    EXPECT_EQ(image.pixelColor(640, 512), QColor(0, 0, 0));
}
