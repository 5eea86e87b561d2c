// Our stimulation computer for the perimetry program: its dark set of 8 bytes, its stimulus
// block of 58 segments, its time shifts, and the board it shows.

#include "apps/Lorvex/link_codec.h"
#include "apps/Lorvex/scan_field.h"
#include "apps/Lorvex/scan_render.h"
#include "apps/Lorvex/scan_stimulator.h"
#include "common/geometry/dart_segments.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {
const QSize kScreen(1280, 1024);
const QColor kBackground(10, 20, 30);
const QColor kLight(200, 200, 0);
const QColor kDark(0, 0, 120);
const QColor kFixation(0, 255, 0);

void PutColour(QByteArray &Block, int At, const QColor &Colour)
{
    Block[At] = char(Colour.red());
    Block[At + 1] = char(Colour.green());
    Block[At + 2] = char(Colour.blue());
}

// The perimetry program's block: the dartboard, a fixation dot of size 10, the eye.
QByteArray PerimetryBlock(uint8_t Eye)
{
    QByteArray block(36, '\0');
    block[0] = 100;
    block[1] = 58;
    PutColour(block, 4, kBackground);
    PutColour(block, 7, kLight);
    PutColour(block, 10, kDark);
    block[22] = 2;
    block[23] = 10;
    PutColour(block, 24, kFixation);
    block[27] = 1;
    block[28] = char(Eye);
    return block;
}

const TAliveInfo kAlive;

QImage Render(const TScanState &State)
{
    QImage image(kScreen, QImage::Format_RGB32);
    QPainter painter(&image);
    RenderScanStimulus(painter, kScreen, State, 0, 60.0);
    return image;
}
} // namespace

TEST(PerimetryRole, DarkSetOfEightBytesAndTheBlockMarkThePerimetryProgram)
{
    TScanStimulator stimulator;
    const QByteArray dark = QByteArray::fromHex("08002000000000000080");
    EXPECT_EQ(stimulator.Handle(0x31, dark, kAlive).Data, QByteArray(1, '\0'));
    EXPECT_TRUE(stimulator.State().Perimetry);
    EXPECT_EQ(stimulator.State().DarkSet[0], 0x20);
    EXPECT_EQ(stimulator.State().DarkSet[7], 0x80);
    // The multifocal program's dark set of 31 bytes is the other program's.
    QByteArray multifocal(33, '\0');
    multifocal[0] = 31;
    EXPECT_EQ(stimulator.Handle(0x31, multifocal, kAlive).Data, QByteArray(1, '\0'));
    EXPECT_FALSE(stimulator.State().Perimetry);
    // A dark set of 8 bytes with another count is refused.
    QByteArray wrong = dark;
    wrong[0] = 9;
    EXPECT_EQ(stimulator.Handle(0x31, wrong, kAlive).Data, QByteArray(1, '\1'));
    EXPECT_EQ(stimulator.Handle(0x11, PerimetryBlock(2), kAlive).Data, QByteArray(1, '\0'));
    EXPECT_TRUE(stimulator.State().Perimetry);
    // Calibration and break are acknowledged with 0.
    EXPECT_EQ(stimulator.Handle(0x13, {}, kAlive).Data, QByteArray(1, '\0'));
    EXPECT_TRUE(stimulator.State().TestScreen);
    EXPECT_EQ(stimulator.Handle(0xFE, {}, kAlive).Data, QByteArray(1, '\0'));
    EXPECT_FALSE(stimulator.State().TestScreen);
}

TEST(PerimetryRole, TimeShiftsAre1UnlessGiven)
{
    TScanStimulator stimulator;
    stimulator.TimeShifts.fill(100);
    EXPECT_EQ(stimulator.Handle(0x30, {}, kAlive).Data, QByteArray(241, char(100)));
    stimulator.Handle(0x11, PerimetryBlock(2), kAlive);
    const TStimReply reply = stimulator.Handle(0x30, {}, kAlive);
    EXPECT_EQ(reply.Command, 0x30);
    EXPECT_EQ(reply.Data, QByteArray(241, char(1)));
    stimulator.TimeShiftsGiven = true;
    EXPECT_EQ(stimulator.Handle(0x30, {}, kAlive).Data, QByteArray(241, char(100)));
}

TEST(PerimetryRole, TheBoardHas58SegmentsWithTheExtensionOnTheEyesSide)
{
    TScanStimulator stimulator;
    stimulator.Handle(0x11, PerimetryBlock(2), kAlive);
    const TScanField right = ScanFieldOn(stimulator.State(), kScreen);
    ASSERT_EQ(right.Segments.size(), 58);
    EXPECT_EQ(right.SegCount, 58);
    const QPointF centre(kScreen.width() / 2.0, kScreen.height() / 2.0);
    // The extension lies outside the main board's outer ring.
    EXPECT_GT(right.Centres.at(56).x(), centre.x() + right.Bounds.width() / 2.0);
    stimulator.Handle(0x11, PerimetryBlock(1), kAlive);
    const TScanField left = ScanFieldOn(stimulator.State(), kScreen);
    EXPECT_LT(left.Centres.at(56).x(), centre.x() - left.Bounds.width() / 2.0);
    // Segment 1 begins at six o'clock: its centre lies below the middle.
    EXPECT_GT(left.Centres.at(0).y(), centre.y());
    const std::optional<TScanFixation> fixation = ScanFixationOf(stimulator.State(), left);
    ASSERT_TRUE(fixation);
    EXPECT_EQ(fixation->At, centre);
}

TEST(PerimetryRole, DarkSegmentsStayDarkAndTheMarkIsDrawn)
{
    TScanStimulator stimulator;
    stimulator.Handle(0x11, PerimetryBlock(2), kAlive);
    stimulator.Handle(0x31, QByteArray::fromHex("08000200000000000000"), kAlive); // segment 1
    const TScanState &state = stimulator.State();
    const TScanField field = ScanFieldOn(state, kScreen);
    const QImage image = Render(state);
    // Still: every segment dark, the fixation dot in the middle, the background outside.
    EXPECT_EQ(image.pixelColor(field.Centres.at(0).toPoint()), kDark);
    EXPECT_EQ(image.pixelColor(field.Centres.at(20).toPoint()), kDark);
    EXPECT_EQ(image.pixelColor(kScreen.width() / 2, kScreen.height() / 2), kFixation);
    EXPECT_EQ(image.pixelColor(5, 5), kBackground);
    // The calibration pattern.
    stimulator.Handle(0x13, {}, kAlive);
    EXPECT_NE(Render(stimulator.State()), image);
}

TEST(PerimetryRole, TheBreakFrameStopsWithoutAReply)
{
    // The perimetry program's break on the scan link is code 255, sent as A5 AA FF.
    TLinkCodec codec(TLinkFormat::Scan);
    const QByteArray bytes = QByteArray::fromHex("a5aaffa5010090");
    const QList<TLinkFrame> frames =
        codec.Feed(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()));
    ASSERT_EQ(frames.size(), 2);
    EXPECT_TRUE(frames.at(0).Reset);
    EXPECT_EQ(frames.at(0).Command, ASResetCommand);
    EXPECT_EQ(frames.at(0).Raw, QByteArray::fromHex("a5aaff"));
    EXPECT_FALSE(frames.at(1).Reset);
    EXPECT_EQ(frames.at(1).Command, 0x90);

    TScanStimulator stimulator;
    stimulator.Handle(0x11, PerimetryBlock(2), kAlive);
    stimulator.Handle(0x22, QByteArray::fromHex("000000"), kAlive);
    ASSERT_TRUE(stimulator.State().Running);
    stimulator.Break();
    EXPECT_FALSE(stimulator.State().Running);
}
