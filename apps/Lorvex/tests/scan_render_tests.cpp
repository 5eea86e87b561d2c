#include "apps/Lorvex/scan_field.h"
#include "apps/Lorvex/scan_render.h"
#include "apps/Lorvex/scan_stimulator.h"
#include "platform/clock/clock.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {
const QSize kScreen(1280, 1024);
const QColor kBackground(10, 20, 30);
const QColor kLight(200, 200, 0);
const QColor kDark(0, 0, 120);
const QColor kFixation(0, 255, 0);
const QColor kWhite(255, 255, 255);

QByteArray Hex(const char *Text)
{
    return QByteArray::fromHex(QByteArray(Text).replace(' ', ""));
}

QByteArray U16(int Value)
{
    return QByteArray(1, char(Value & 0xFF)) + QByteArray(1, char((Value >> 8) & 0xFF));
}

void PutColour(QByteArray &Block, int At, const QColor &Colour)
{
    Block[At] = char(Colour.red());
    Block[At + 1] = char(Colour.green());
    Block[At + 2] = char(Colour.blue());
}

// The stimulus block of the 7-segment monitor field: distortion 1.00, a cross of size 20 on
// segment 4, colours low byte red.
QByteArray SevenSegmentBlock()
{
    QByteArray block(36, '\0');
    block[0] = 1;    // plain segments
    block[1] = 1;    // 7 segments
    block[2] = 0x0F; // monitor hexagons
    PutColour(block, 4, kBackground);
    PutColour(block, 7, kLight);
    PutColour(block, 10, kDark);
    block[13] = block[14] = block[15] = char(0xFF);
    block[18] = 1, block[19] = 0;
    block[20] = 1, block[21] = 2;
    block[22] = 1;  // cross
    block[23] = 20; // a fifth of the half height
    PutColour(block, 24, kFixation);
    block[27] = 3; // on segment 4
    block[28] = 3; // distortion centre 4
    block[31] = 10;
    return block;
}

// Where the segments of the undistorted 7-segment field lie on a 1280 x 1024 screen, by hand:
// unit hexagons in rows of 2, 3, 2, five radii high, so one radius is 1024 / 5 pixels.
QPointF SegmentCentre(int Segment, const QPointF &Centre = {640, 512}, double Radius = 1024.0 / 5)
{
    const double dx = std::sqrt(3.0) / 2 * Radius, dy = 1.5 * Radius;
    const QPointF offsets[7] = {{-dx, -dy}, {dx, -dy}, {-2 * dx, 0}, {0, 0}, {2 * dx, 0}, {-dx, dy}, {dx, dy}};
    return Centre + offsets[Segment - 1];
}

QColor At(const QImage &Image, const QPointF &Point)
{
    return Image.pixelColor(int(std::floor(Point.x())), int(std::floor(Point.y())));
}

class ScanRender : public ::testing::Test
{
protected:
    void SetUp() override { m_clock.Advance(10000); }

    void Send(uint8_t Command, const QByteArray &Data = {})
    {
        const TStimReply reply = m_stimulator.Handle(Command, Data, TAliveInfo{});
        ASSERT_EQ(reply.Data, Hex("00")) << int(Command);
    }

    // A 7-segment mode as the acquisition window programs it: L = 7 with the sequence byte 0x39
    // (elements 1 0 0 1 1 1 0), three frames a step marked 1, 0, 2, segment s shifted by s - 1,
    // segment 3 in the dark set.
    void ProgramSevenSegments(const QByteArray &Block = SevenSegmentBlock(), bool WhiteOff = false)
    {
        Send(0x12, Hex("01 03 01 07 00 00 00 00 00") + Hex("01 00 02") + QByteArray(9, '\0') + Hex("00"));
        Send(0x14, U16(1) + U16(0) + Hex("39"));
        QByteArray shifts(482, '\0');
        for (int s = 1; s <= 7; ++s)
            shifts.replace(2 * (s - 1), 2, U16(s - 1));
        Send(0x15, shifts);
        QByteArray dark(31, '\0');
        dark[0] = 0x08; // bit 3: segment 3
        Send(0x31, Hex(WhiteOff ? "1F 01" : "1F 00") + dark);
        Send(0x11, Block);
        Send(0x53, Hex("64 F0 00 00 00 00"));
    }

    QImage Render()
    {
        QImage image(kScreen, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        RenderScanStimulus(painter, kScreen, m_stimulator.State(), m_clock.NowMs(), 60.0);
        return image;
    }

    // Segment 4 carries the fixation cross, so its colour is taken beside the cross.
    void ExpectSegments(const QImage &Image, const QList<QColor> &Colours)
    {
        for (int s = 1; s <= 7; ++s) {
            const QPointF at = s == 4 ? SegmentCentre(4) + QPointF(25, 25) : SegmentCentre(s);
            EXPECT_EQ(At(Image, at), Colours.at(s - 1)) << "segment " << s;
        }
    }

    void ExpectCross(const QImage &Image)
    {
        for (const QPointF &arm : {QPointF(40, 0), QPointF(-40, 0), QPointF(0, 40), QPointF(0, -40)})
            EXPECT_EQ(At(Image, SegmentCentre(4) + arm), kFixation) << arm.x() << "," << arm.y();
        EXPECT_NE(At(Image, SegmentCentre(4) + QPointF(60, 0)), kFixation);
    }

    TTestClock m_clock;
    TScopedClock m_scoped{m_clock};
    TScanStimulator m_stimulator;
};
} // namespace

TEST_F(ScanRender, SevenSegmentFieldStepsThroughTheSequence)
{
    ProgramSevenSegments();
    const QColor L = kLight, D = kDark;
    // Programmed and not started: the still field.
    QImage image = Render();
    ExpectSegments(image, {D, D, D, D, D, D, D});
    ExpectCross(image);
    EXPECT_EQ(image.pixelColor(0, 0), kBackground);
    EXPECT_EQ(image.pixelColor(1279, 1023), kBackground);

    Send(0x22, U16(2) + Hex("00"));
    // Step 2, frame 0 (mark 1): segment s takes element (2 + s - 1) mod 7, that is elements
    // 2 3 4 5 6 0 1 = 0 1 1 1 0 1 0; segment 3 is in the dark set.
    image = Render();
    ExpectSegments(image, {D, L, D, L, D, L, D});
    ExpectCross(image);
    // Frame 1 (mark 0) lights nothing; frame 2 (mark 2) everything but the dark set.
    m_clock.Advance(17);
    ExpectSegments(Render(), {D, D, D, D, D, D, D});
    m_clock.Advance(17);
    ExpectSegments(Render(), {L, L, D, L, L, L, L});
    // 151 ms after the start: frame 9, step 5, frame 0; elements 5 6 0 1 2 3 4 = 1 0 1 0 0 1 1.
    m_clock.Advance(151 - 34);
    image = Render();
    ExpectSegments(image, {L, D, D, D, D, L, L});
    ExpectCross(image);

    // Flags 0xC0: the background and the fixation mark alone.
    Send(0x22, U16(0) + Hex("C0"));
    image = Render();
    const QColor B = kBackground;
    ExpectSegments(image, {B, B, B, B, B, B, B});
    ExpectCross(image);

    // Flags 0x80 and the stop: the still field.
    Send(0x22, U16(0) + Hex("80"));
    ExpectSegments(Render(), {D, D, D, D, D, D, D});
    Send(0x22, U16(2) + Hex("00"));
    Send(0xFE);
    ExpectSegments(Render(), {D, D, D, D, D, D, D});
}

TEST_F(ScanRender, WhiteOffShowsTheDarkSetWhite)
{
    ProgramSevenSegments(SevenSegmentBlock(), true);
    EXPECT_EQ(At(Render(), SegmentCentre(3)), kWhite);
    Send(0x22, U16(2) + Hex("00"));
    m_clock.Advance(34); // the "G" frame
    const QImage image = Render();
    EXPECT_EQ(At(image, SegmentCentre(3)), kWhite);
    EXPECT_EQ(At(image, SegmentCentre(1)), kLight);
}

TEST_F(ScanRender, CycleCodedModeShowsTheStillField)
{
    QByteArray block = SevenSegmentBlock();
    block[0] = char(101);
    ProgramSevenSegments(block);
    Send(0x22, U16(2) + Hex("00"));
    m_clock.Advance(34);
    const QColor D = kDark;
    ExpectSegments(Render(), {D, D, D, D, D, D, D});
}

TEST_F(ScanRender, CalibrationScreenUntilTheStop)
{
    ProgramSevenSegments();
    Send(0x13);
    QImage image = Render();
    EXPECT_EQ(image.pixelColor(10, 512), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(1270, 512), QColor(255, 255, 255));
    EXPECT_NE(At(image, SegmentCentre(4) + QPointF(40, 0)), kFixation);
    Send(0xFE);
    image = Render();
    EXPECT_EQ(At(image, SegmentCentre(5)), kDark);
    ExpectCross(image);
}

TEST_F(ScanRender, ZoomAndSignedOffsetsMoveTheField)
{
    // Zoom 50 %, 100 pixels left and 40 down: the field is half the size round (540, 552).
    const QByteArray forms[] = {Hex("32 F0 9C FF 28 00"), Hex("32 9C FF 28 00")};
    for (const QByteArray &geometry : forms) {
        SCOPED_TRACE(geometry.toHex(' ').toStdString());
        ProgramSevenSegments();
        Send(0x53, geometry);
        const QImage image = Render();
        for (int s : {1, 2, 3, 5, 6, 7})
            EXPECT_EQ(At(image, SegmentCentre(s, {540, 552}, 512.0 / 5)), kDark) << s;
        EXPECT_EQ(At(image, SegmentCentre(4, {540, 552}, 512.0 / 5) + QPointF(20, 0)), kFixation);
        EXPECT_EQ(At(image, SegmentCentre(5)), kBackground);
        EXPECT_EQ(At(image, SegmentCentre(2)), kBackground);
    }
    // A zoom outside 25..100 shows the field at full size.
    Send(0x53, Hex("14 F0 00 00 00 00"));
    EXPECT_EQ(At(Render(), SegmentCentre(5)), kDark);
}

TEST_F(ScanRender, FreeFixationDotAndBlinking)
{
    QByteArray block = SevenSegmentBlock();
    block[22] = 2 | 0x40; // a blinking dot
    block[23] = 5;        // radius 5 % of the half height: 25.6 pixels
    block[27] = 7;        // the segment count: a free position
    block.replace(32, 4, U16(250) + U16(750));
    ProgramSevenSegments(block);
    // The field's box runs from 640 - 3 x sqrt(3) / 2 radii to as far right, over the height.
    const double half = 3 * std::sqrt(3.0) / 2 * 1024 / 5;
    const QPointF dot(640 - half + 0.25 * 2 * half, 0.75 * 1024);
    m_clock.Advance(1000 - m_clock.NowMs() % 1000);
    QImage image = Render();
    EXPECT_EQ(At(image, dot), kFixation);
    EXPECT_EQ(At(image, dot + QPointF(20, 0)), kFixation);
    EXPECT_NE(At(image, dot + QPointF(32, 0)), kFixation);
    m_clock.Advance(ScanBlinkMs);
    EXPECT_NE(At(Render(), dot), kFixation);
    m_clock.Advance(ScanBlinkMs);
    EXPECT_EQ(At(Render(), dot), kFixation);
}

TEST_F(ScanRender, DartboardOfDevice0x100)
{
    QByteArray block = SevenSegmentBlock();
    block[0] = char(100);
    block[1] = 4; // 61 segments
    block[2] = 0;
    block[22] = 0; // no fixation
    ProgramSevenSegments(block, true);
    QByteArray dark(31, '\0');
    dark[0] = 0x02;                           // segment 1
    dark[57 / 8] = char(dark[57 / 8] | 0x02); // segment 57
    Send(0x31, Hex("1F 01") + dark);
    const QImage image = Render();
    // A board of radius 512 round the middle; ring sectors clockwise from the top, the outer
    // ring 0.644 .. 1 of the radius, the middle quarters within 0.039.
    const auto onBoard = [](double Radius, double Deg) {
        const double a = Deg * M_PI / 180;
        return QPointF(640 + Radius * 512 * std::sin(a), 512 - Radius * 512 * std::cos(a));
    };
    EXPECT_EQ(At(image, onBoard(0.82, 15)), kWhite); // segment 1
    EXPECT_EQ(At(image, onBoard(0.82, 45)), kDark);  // segment 2
    EXPECT_EQ(At(image, onBoard(0.82, 345)), kDark); // segment 12
    EXPECT_EQ(At(image, onBoard(0.53, 15)), kDark);  // segment 13
    EXPECT_EQ(At(image, onBoard(0.02, 45)), kWhite); // segment 57
    EXPECT_EQ(At(image, onBoard(0.02, 135)), kDark); // segment 58
    EXPECT_EQ(image.pixelColor(5, 5), kBackground);
}

TEST(ScanField, DistortionAboutTheCentre)
{
    // In the unit box a radius is g = 2 / (3 sqrt 3); segment 5's centre lies sqrt 3 g = 2/3 out
    // and its right corners at (1, g / 2). The distortion 4 scales by 1 + r: the centre goes to
    // 10/9 and the corner to 1 + sqrt(1 + g^2 / 4) times itself.
    const double g = 2 / (3 * std::sqrt(3.0));
    const double corner = std::sqrt(1 + g * g / 4);
    const double distorted = (2.0 / 3 * 5.0 / 3) / ((1 + corner) * 1.0);
    struct TCase
    {
        const char *name;
        uint8_t device, whole, hundredths;
        double ratio;
    };
    const TCase cases[] = {
        {"none", 0x0F, 1, 0, 2.0 / 3},
        {"4.00", 0x0F, 4, 0, distorted},
        {"flash device: a flicker frequency", 0x80, 4, 0, 2.0 / 3},
        {"0.00 counts as none", 0x0F, 0, 0, 2.0 / 3},
    };
    for (const TCase &c : cases) {
        TScanStimulator stimulator;
        QByteArray block = SevenSegmentBlock();
        block[2] = char(c.device);
        block[18] = char(c.whole);
        block[19] = char(c.hundredths);
        ASSERT_EQ(stimulator.Handle(0x11, block, TAliveInfo{}).Data, Hex("00"));
        const TScanField field = ScanFieldOn(stimulator.State(), kScreen);
        ASSERT_EQ(field.Centres.size(), 7);
        const double centre = field.Centres.at(3).x();
        EXPECT_NEAR(centre, field.Bounds.center().x(), 1e-3) << c.name;
        EXPECT_NEAR((field.Centres.at(4).x() - centre) / (field.Bounds.right() - centre), c.ratio, 1e-4) << c.name;
    }
}
