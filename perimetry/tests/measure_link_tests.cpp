/*
 * Runs the window against the stimulation computer in both framings and checks the handshake, the
 * programme download, the calibration pattern, the handling of replies and the offline state.
 * Opening the window performs the handshake, so a test can look at its result right after Open.
 * From then on most steps are driven by direct calls: MClockHdlr stands for a tick of the window's
 * clock, and OnStimMessage delivers a reply that the peer did not send. What the window sent is
 * read from the peer's transcript, usually from an index noted before the step, to keep out the
 * handshake frames.
 */
#include "perimetry/tests/measure_fixture.h"
#include "perimetry/tests/measure_user.h"

#include "mfcommon/core/hardware/scan_msg.h"
#include "mfcommon/windows/acquisition/core/stim_program.h"
#include "perimetry/controls/dart_view.h"
#include "perimetry/measure/core/stim_download.h"
#include "platform/clock/clock.h"
#include "platform/testkit/stepping_clock.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace measuretest;
using mfwindows::TAcqState;
using perimetry::PerCmd::Ack;

namespace {
QStringList Items(const QComboBox *Box)
{
    QStringList items;
    for (int i = 0; i < Box->count(); ++i)
        items << Box->itemText(i);
    return items;
}

// Borrows the array's own buffer, so Data has to outlive the use of the pointer.
const uint8_t *Bytes(const QByteArray &Data)
{
    return reinterpret_cast<const uint8_t *>(Data.constData());
}

// The parameter is the framing; it chooses the peer's options as well as the codes and header
// lengths that the tests expect.
class MeasureLink : public MeasureFixture, public ::testing::WithParamInterface<TLink>
{
protected:
    void StartAndOpen(const QByteArray &Script = {}, const QStringList &Extra = {})
    {
        ASSERT_NO_FATAL_FAILURE(StartPeer(GetParam(), Script, Extra));
        Open();
    }

    // The first frame of Code the peer received after index From, and its index.
    std::optional<TFrame> FrameOf(uint8_t Code, qsizetype From, qsizetype *At = nullptr)
    {
        const QList<TFrame> frames = Incoming();
        for (qsizetype i = From; i < frames.size(); ++i)
            if (frames.at(i).Command == Code) {
                if (At) *At = i;
                return frames.at(i);
            }
        return std::nullopt;
    }

    // Runs the clock's handler until the peer has the whole download.
    void Download()
    {
        // StrList is the last command of a download, so its arrival means that the rest is in the
        // transcript too. The wait counts from the start of the transcript and therefore suits the
        // first download of a test.
        Window->MClockHdlr();
        ASSERT_TRUE(WaitReceived(perimetry::PerCmd::StrList, 1));
    }
};
} // namespace

TEST_P(MeasureLink, BreakThenAliveAndTheReportIsTaken)
{
    ASSERT_NO_FATAL_FAILURE(StartAndOpen());
    ASSERT_TRUE(Window->AliveReceived()) << Messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QStringLiteral(" | ")).toStdString();
    const QList<TFrame> frames = Incoming();
    // The break and the alive request must both be there before the two are indexed below.
    ASSERT_GE(frames.size(), 2);
    if (GetParam() == TLink::Scan) {
        // The scan link's break is the frame A5 AA FF, which the stimulator does not answer.
        EXPECT_EQ(frames.at(0).Raw.left(3), QByteArray::fromHex("a5aaff"));
        EXPECT_EQ(frames.at(1).Raw, QByteArray::fromHex("a5010090"));
    } else {
        EXPECT_EQ(frames.at(0).Command, 0xFE);
        EXPECT_EQ(frames.at(1).Command, 0xF0);
    }
    EXPECT_EQ(Window->State(), TAcqState::asReady);
    // Both flags are still up after the handshake; they are what the first idle tick has to clear
    // by downloading.
    EXPECT_TRUE(Window->SettingsChangedFlag());
    EXPECT_TRUE(Window->DataLostFlag());
    EXPECT_EQ(Window->StimVersion(), 0x3170);
    EXPECT_EQ(Window->StimDevices(), 0x0100);
    // The version's hex digits are read as 3, 17 and 0: 0x3170 becomes 3.17.0.
    EXPECT_EQ(Window->StatusText(0), QStringLiteral("Stimulator Version 3.17.0"));
    EXPECT_EQ(Items(Window->cbDeviceSel), QStringList{QStringLiteral("CRT Dartboard")});
    EXPECT_TRUE(Window->cbDeviceSel->isEnabled());
    EXPECT_EQ(ProgIni().ReadString(QStringLiteral("Information"), QStringLiteral("Stimulator-S/W"), {}),
              QStringLiteral("V3170, Devs: 0100"));
    // The ini keeps the frame rate in hundredths of a hertz, so 60 Hz is stored as 6000.
    EXPECT_EQ(ProgIni().ReadInteger(QStringLiteral("Measure"), QStringLiteral("DefSyncFreq"), 0), 6000);
    EXPECT_EQ(Window->GetRawData().StimBlock.Version(), 0x3170);
    // The one device shown is the recording's: its code goes into the stimulus block.
    EXPECT_EQ(Window->GetRawData().StimBlock.Device(), 0x0100);
    EXPECT_TRUE(Window->MClock->isActive());
    const QStringList log = LogTexts();
    const QStringList order{QStringLiteral("Init all: st:=not avail"),
                            QStringLiteral("Sending first CBreak, wait for alive response"),
                            QStringLiteral("got alive from sbc"), QStringLiteral("Init done...")};
    qsizetype at = -1;
    for (const QString &line : order) {
        // The search starts behind the previous hit, so the lines must appear in this order and
        // not merely somewhere in the log.
        const qsizetype next = log.indexOf(line, at + 1);
        EXPECT_GT(next, at) << line.toStdString();
        // A missing line gives -1; the maximum keeps the last good position, so the remaining
        // lines are still checked from there.
        at = std::max(at, next);
    }
}

TEST_P(MeasureLink, SilentStimulatorGetsFiveRequestsThenTheProgramEnds)
{
    // The script makes the peer swallow each alive request without an answer. The command is
    // written in decimal, 144 for the scan framing's 0x90.
    ASSERT_NO_FATAL_FAILURE(StartPeer(GetParam(), "{\"command\": " + QByteArray::number(AliveRequest(GetParam())) +
                                                      ", \"every\": true, \"fault\": \"silence\"}\n"));
    {
        // The window is built while the test clock is in place, because the waits for the
        // handshake run inside Open.
        TSteppingClock clock(100);
        const TScopedClock scoped(clock);
        Open();
        // Five waits of 1500 ms on the test clock.
        EXPECT_GE(clock.Ms(), 5 * perimetry::TfmMeasure::kHandshakeWaitMs);
    }
    EXPECT_TRUE(WaitReceived(AliveRequest(GetParam()), 5));
    // The line above waits until five requests have come; this one makes sure that there is no
    // sixth.
    EXPECT_EQ(Received().count(AliveRequest(GetParam())), 5);
    EXPECT_FALSE(Window->AliveReceived());
    EXPECT_EQ(Messages, QStringList{QStringLiteral("No response from stimulator s/w!")});
    EXPECT_TRUE(ApplicationTerminated());
    // A failed handshake leaves the clock stopped, so no tick tries to download to a stimulator
    // that is not there.
    EXPECT_FALSE(Window->MClock->isActive());
    EXPECT_FALSE(LogTexts().contains(QStringLiteral("Init done...")));
}

TEST_P(MeasureLink, AliveReportsAsTheStimulatorSendsThem)
{
    ASSERT_NO_FATAL_FAILURE(StartAndOpen());
    ASSERT_TRUE(Window->AliveReceived());
    struct TCase
    {
        const char *Title;
        // Six bytes: whole hertz, hundredths of a hertz, then the version and the device mask, low
        // byte first. 3c0017030001 is 60.00 Hz, version 0x0317 and mask 0x0100.
        QByteArray Data;
        uint16_t Version;
        uint16_t Devices;
        QStringList Offered;
        float Hz;
    };
    // The order of the cases matters: the window keeps its state between them, and the last three
    // expect the 75 Hz that the second one set. A three-digit version such as 0x0317 is moved up
    // one hex digit to 0x3170, and a mask of 0x5500 counts as no devices, which leaves the
    // selection empty.
    const TCase cases[] = {
        {"three-digit version",
         QByteArray::fromHex("3c0017030001"),
         0x3170,
         0x0100,
         {QStringLiteral("CRT Dartboard")},
         60.0f},
        {"mask high byte 0x55", QByteArray::fromHex("4b0070310055"), 0x3170, 0x0000, {}, 75.0f},
        {"frame frequency 0 changes nothing",
         QByteArray::fromHex("000080310001"),
         0x3180,
         0x0100,
         {QStringLiteral("CRT Dartboard")},
         75.0f},
        // A rate that rounds to 0 Hz is refused as 0 Hz is.
        {"frame frequency 0.01",
         QByteArray::fromHex("000180310001"),
         0x3180,
         0x0100,
         {QStringLiteral("CRT Dartboard")},
         75.0f},
        {"frame frequency 0.49",
         QByteArray::fromHex("003180310001"),
         0x3180,
         0x0100,
         {QStringLiteral("CRT Dartboard")},
         75.0f},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Title);
        // Delivered straight to the handler, without the peer; code 0x90 is taken in the sync
        // framing too.
        Window->OnStimMessage(0x90, Bytes(c.Data), int(c.Data.size()));
        EXPECT_EQ(Window->StimVersion(), c.Version);
        EXPECT_EQ(Window->StimDevices(), c.Devices);
        EXPECT_EQ(Items(Window->cbDeviceSel), c.Offered);
        EXPECT_FLOAT_EQ(Window->GetRawData().GetSyncFreq(), c.Hz);
        // A refused rate must not reach the ini either: the last three cases still find 7500.
        EXPECT_EQ(ProgIni().ReadInteger(QStringLiteral("Measure"), QStringLiteral("DefSyncFreq"), 0), int(c.Hz * 100));
        EXPECT_EQ(Window->State(), TAcqState::asReady);
    }
    EXPECT_FALSE(ApplicationTerminated());
    // A reply shorter than its layout is left alone.
    const QByteArray shortReply = QByteArray::fromHex("3c0017");
    // Three bytes end in the middle of the version, so neither version nor mask could be read from
    // them.
    Window->OnStimMessage(0xF0, Bytes(shortReply), 3);
    EXPECT_EQ(Window->StimVersion(), 0x3180);
}

TEST_P(MeasureLink, OldStimulatorSoftwareEndsTheProgram)
{
    // The test's own --version replaces the default of StartPeer. 0x3169 lies just below the
    // 0x3170 that the other tests connect with.
    ASSERT_NO_FATAL_FAILURE(StartAndOpen({}, {QStringLiteral("--version"), QStringLiteral("0x3169")}));
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages.first().startsWith(QStringLiteral("Installation corrupted! Please contact distributor.")));
    EXPECT_TRUE(Messages.first().endsWith(QStringLiteral("Incompatible Stimulator S/W Version")));
    EXPECT_TRUE(ApplicationTerminated());
    EXPECT_EQ(Window->State(), TAcqState::asNotReady);
    // The refused version is not recorded in the program ini.
    EXPECT_TRUE(ProgIni().ReadString(QStringLiteral("Information"), QStringLiteral("Stimulator-S/W"), {}).isEmpty());
}

TEST_P(MeasureLink, TheFirstIdleTickDownloadsTheProgramme)
{
    // The peer is told to report a time shift of 30, so that a shift taken over by mistake would
    // differ from the 1 expected further down.
    ASSERT_NO_FATAL_FAILURE(StartAndOpen({}, {QStringLiteral("--timeshift"), QStringLiteral("30")}));
    ASSERT_TRUE(Window->AliveReceived());
    // The left eye (its board starts without dark segments), two dark segments, a fixation
    // cross of 2 degrees on 30 degrees.
    ASSERT_TRUE(ShowWindow(*Window));
    // The eye is chosen before the segments are clicked, because the clicks are meant to darken
    // two segments of the left eye's board.
    ASSERT_NO_FATAL_FAILURE(Choose(Window->cbEye, QStringLiteral("Left")));
    ASSERT_TRUE(OpenPage(*Window, Window->tsTests));
    ASSERT_TRUE(ClickSegment(Window->dvTest, 3));
    ASSERT_TRUE(ClickSegment(Window->dvTest, 57));
    ASSERT_TRUE(OpenPage(*Window, Window->tsStimulus));
    ASSERT_TRUE(Type(Window->edFixSize, QStringLiteral("2")));
    Leave(Window->edFixSize);
    // Frames up to here belong to the handshake; the download is what follows this index.
    const qsizetype before = Incoming().size();
    ASSERT_NO_FATAL_FAILURE(Download());
    EXPECT_FALSE(Window->SettingsChangedFlag());
    EXPECT_FALSE(Window->DataLostFlag());
    EXPECT_TRUE(Window->sbCalibrate->isEnabled());

    const TMfMode &mode = Window->GetRawData().GetModeRecord();
    const QList<TFrame> frames = Incoming().mid(before);
    QList<uint8_t> codes;
    for (const TFrame &frame : frames)
        codes << frame.Command;
    // The order is fixed: mode first, then the sequence in as many blocks as SequenceChunks cuts,
    // then distances, dark segments, pattern and last the string list.
    QList<uint8_t> expected{perimetry::PerCmd::PrgMode};
    const QList<QByteArray> blocks = mfwindows::SequenceChunks(mode);
    for (qsizetype i = 0; i < blocks.size(); ++i)
        expected << perimetry::PerCmd::SetMSeq;
    expected << perimetry::PerCmd::SetDist << perimetry::PerCmd::OffList << perimetry::PerCmd::Pattern
             << perimetry::PerCmd::StrList;
    // Fatal on a mismatch, since the checks below pick the frames by their place in this list.
    ASSERT_EQ(codes, expected);

    const QByteArray header = Payload(GetParam(), frames.at(0));
    const int l = mode.StimBlockLen;
    // The length depends on the stimulus block: four groups of l bytes plus 10 fixed ones.
    ASSERT_EQ(header.size(), 4 * l + 10);
    EXPECT_EQ(uint8_t(header[0]), mode.RepCount);
    EXPECT_EQ(uint8_t(header[1]), l);
    // The sequence length is sent low byte first, in bytes 3 and 4.
    EXPECT_EQ(uint8_t(header[3]) | uint8_t(header[4]) << 8, mode.SeqLen);
    EXPECT_EQ(uint8_t(header[5]), mode.LeadInSteps & 0xFF);
    for (int i = 0; i < l; ++i) {
        // The bit masks travel unpacked, one byte for each step: bit i of StimS1 is byte 9 + i,
        // and StimS0 follows 2 x l bytes later.
        EXPECT_EQ(header[9 + i], char((mode.StimS1 >> i) & 1));
        EXPECT_EQ(header[9 + 2 * l + i], char((mode.StimS0 >> i) & 1));
    }
    for (qsizetype i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(Payload(GetParam(), frames.at(1 + i)), blocks.at(i));
    const QByteArray dist = Payload(GetParam(), frames.at(1 + blocks.size()));
    EXPECT_EQ(dist, mfwindows::SegmentShiftsData(mode));
    // A two-byte length of 8, low byte first, and then the dark segments as bits. Segment 3 is bit
    // 3 of byte 0, which gives 08; segment 57 = 7 x 8 + 1 is bit 1 of byte 7, which gives 02.
    EXPECT_EQ(Payload(GetParam(), frames.at(2 + blocks.size())),
              QByteArray::fromHex("0800") + QByteArray::fromHex("0800000000000002"));
    const QByteArray pattern = Payload(GetParam(), frames.at(3 + blocks.size()));
    ASSERT_EQ(pattern.size(), 36);
    EXPECT_EQ(uint8_t(pattern[0]), 100);
    EXPECT_EQ(uint8_t(pattern[1]), 58);
    EXPECT_EQ(uint8_t(pattern[2]), 0x00); // the dartboard's 0x0100
    EXPECT_EQ(pattern.mid(7, 3), QByteArray::fromHex("ffffff"));
    EXPECT_EQ(pattern.mid(13, 3), QByteArray::fromHex("000000"));
    EXPECT_EQ(uint8_t(pattern[22]), 1);                           // cross
    // 6.67 is rounded to the nearest whole percent, not cut off to 6.
    EXPECT_EQ(uint8_t(pattern[23]), 7);                           // 2 / 30 x 100
    EXPECT_EQ(pattern.mid(24, 3), QByteArray::fromHex("ff0000")); // red from TColor 0x0000FF
    EXPECT_EQ(uint8_t(pattern[28]), 1);                           // the left eye
    // The stimulator's time shifts came; the simulated board keeps the 1 of every segment.
    ASSERT_TRUE(WaitUntil([&] {
        const QList<TFrame> frames = Transcript();
        return std::any_of(frames.cbegin(), frames.cend(),
                           [](const TFrame &Frame) { return !Frame.Incoming && Frame.Command == 0x30; });
    }));
    EXPECT_EQ(Window->TimeShifts()[0], 1);
    EXPECT_EQ(Window->TimeShifts()[240], 1);
    EXPECT_EQ(Window->GetRawData().Fixation.FixPos, 2);
    // A second tick has nothing to download.
    const qsizetype after = Incoming().size();
    Window->MClockHdlr();
    // Here the wait is meant to run out: no further frame may arrive within 300 ms.
    EXPECT_FALSE(WaitUntil([&] { return Incoming().size() > after; }, 300));
}

TEST_P(MeasureLink, TheCalibrationPatternShowsAndStops)
{
    ASSERT_NO_FATAL_FAILURE(StartAndOpen());
    ASSERT_TRUE(Window->AliveReceived());
    ASSERT_TRUE(ShowWindow(*Window));
    // The button stays locked until the stimulator has a programme; the download below unlocks it.
    EXPECT_FALSE(Window->sbCalibrate->isEnabled()) << "before the first download";
    ASSERT_NO_FATAL_FAILURE(Download());
    ASSERT_TRUE(Window->sbCalibrate->isEnabled());
    // Taken after the download, so that the calibration command is the first code behind this
    // index.
    const qsizetype before = Incoming().size();
    ASSERT_TRUE(ClickVisible(Window->sbCalibrate));
    EXPECT_TRUE(Window->sbCalibrate->isChecked());
    EXPECT_EQ(Window->sbCalibrate->text(), QStringLiteral("Stop Calibration"));
    // Showing the pattern counts as a running state, and the second click has to lead back to
    // ready.
    EXPECT_EQ(Window->State(), TAcqState::asRunning);
    ASSERT_TRUE(WaitReceived(perimetry::PerCmd::Calibrt, 1));
    ASSERT_TRUE(ClickVisible(Window->sbCalibrate));
    EXPECT_FALSE(Window->sbCalibrate->isChecked());
    EXPECT_EQ(Window->sbCalibrate->text(), QStringLiteral("Show Calibration Pattern"));
    EXPECT_EQ(Window->State(), TAcqState::asReady);
    ASSERT_TRUE(WaitReceived(perimetry::PerCmd::Break, 1));
    const QList<uint8_t> codes = Received().mid(before);
    EXPECT_EQ(codes.first(), perimetry::PerCmd::Calibrt);
    EXPECT_TRUE(codes.contains(perimetry::PerCmd::Break));
    // Both acknowledged with 0: no error shows.
    Settle();
    // An acknowledge other than 0 would have left an error text here, as the 07 in
    // RepliesOfTheStimulator does.
    EXPECT_TRUE(Window->StatusText(2).isEmpty()) << Window->StatusText(2).toStdString();
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QStringLiteral(" | ")).toStdString();
}

TEST_P(MeasureLink, RepliesOfTheStimulator)
{
    ASSERT_NO_FATAL_FAILURE(StartAndOpen());
    ASSERT_TRUE(Window->AliveReceived());
    const QByteArray error = QByteArray::fromHex("07");
    // A non-zero acknowledge is an error, and its code is shown in hex.
    Window->OnStimMessage(Ack, Bytes(error), 1);
    EXPECT_EQ(Window->StatusText(2), QStringLiteral("Stimulator-Error 07 ** Please retry! **"));
    // The length is given because the array holds a zero byte in the middle; the text shown must
    // end there and leave "junk" out.
    const QByteArray info = QByteArray("ready\0junk", 10);
    Window->OnStimMessage(0x91, Bytes(info), int(info.size()));
    EXPECT_EQ(Window->StatusText(0), QStringLiteral("Info: ready"));
    // Twelve bytes in all. The carriage return and the byte 0xe9 cannot be stored as they are, and
    // each turns into "_?_".
    const QByteArray cls = QByteArray("ab\rc\xe9") + QByteArray(7, 'x');
    Window->OnStimMessage(118, Bytes(cls), int(cls.size()));
    EXPECT_EQ(ProgIni().ReadString(QStringLiteral("Information"), QStringLiteral("Class"), {}),
              QStringLiteral("ab_?_c_?_xxxxxxx"));
    // Twelve blanks are an empty class, which the ini records as "not set".
    const QByteArray blank = QByteArray(12, ' ');
    Window->OnStimMessage(118, Bytes(blank), 12);
    EXPECT_EQ(ProgIni().ReadString(QStringLiteral("Information"), QStringLiteral("Class"), {}),
              QStringLiteral("not set"));
    const QByteArray other = QByteArray::fromHex("0102");
    // A code the window does not know is reported as a system error with its data bytes in hex.
    Window->OnStimMessage(0x55, Bytes(other), 2);
    EXPECT_EQ(Window->StatusText(2), QStringLiteral("System error (01, 02)"));
    // Shifts shorter than the segments set only what came; a simulated board keeps its own.
    const QByteArray shifts = QByteArray::fromHex("050607");
    Window->OnStimMessage(48, Bytes(shifts), 3);
    // The board is still simulated at this point, so the third value, 07, is not taken.
    EXPECT_EQ(Window->TimeShifts()[2], 0);
    // With the simulation off, the same message is taken: index 2 becomes 7, while index 3, beyond
    // the three bytes, keeps its 0.
    Window->Session().SetSimulated(false);
    Window->OnStimMessage(48, Bytes(shifts), 3);
    EXPECT_EQ(Window->TimeShifts()[2], 7);
    EXPECT_EQ(Window->TimeShifts()[3], 0);
}

TEST_P(MeasureLink, AnOfflineStimulatorIsAskedEveryFourthTick)
{
    // A command the peer never answers puts the link offline.
    ASSERT_NO_FATAL_FAILURE(StartAndOpen("{\"command\": 119, \"every\": true, \"fault\": \"silence\"}\n"));
    ASSERT_TRUE(Window->AliveReceived());
    // The window's own clock is stopped, so that the ticks counted below are the test's alone.
    Window->MClock->stop();
    Window->SetStateForTest(TAcqState::asNotReady);
    if (GetParam() == TLink::Scan) {
        // The scan link must have nothing outstanding before its watch interval is shortened, so
        // that the timeout hits the command sent below and not an earlier one.
        ASSERT_TRUE(WaitUntil([&] { return !Window->ScanLink()->Waiting(); }));
        Window->ScanLink()->SetWatchIntervalMs(5);
    }
    {
        // The missing reply is waited for on the test clock, which spares the test the real delay.
        TSteppingClock clock(100);
        const TScopedClock scoped(clock);
        Window->SendStimCommand(0x77, Ack, 0, 0, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return Window->IsStimOffline(); }));
    }
    // Back to the normal interval before the next alive request, which the peer does answer.
    if (GetParam() == TLink::Scan) Window->ScanLink()->SetWatchIntervalMs(TScanMsg::WatchInterval);
    // Counted once the link is offline, so that the requests of the handshake do not blur the
    // comparison.
    const qsizetype requests = Received().count(AliveRequest(GetParam()));
    for (int tick = 1; tick <= 3; ++tick)
        Window->MClockHdlr();
    EXPECT_TRUE(Window->StatusText(2).isEmpty());
    // Three ticks neither show a text nor send a request; the fourth does both.
    EXPECT_EQ(Received().count(AliveRequest(GetParam())), requests);
    Window->MClockHdlr();
    EXPECT_EQ(Window->StatusText(2), QStringLiteral("Stimulator Offline!"));
    EXPECT_TRUE(WaitReceived(AliveRequest(GetParam()), requests + 1));
}

// Each test above runs once for each framing, with LinkName supplying the suffix Scan or Sync.
INSTANTIATE_TEST_SUITE_P(Framings, MeasureLink, ::testing::Values(TLink::Scan, TLink::Sync), LinkName);
