/*
 * Runs a measurement window against a scripted stimulator peer, over the Scan link and again over
 * the Sync link. A test starts the peer with an optional script of faults or extra frames and
 * opens the window, then compares what the window shows, logs and stores with what the peer's
 * transcript recorded. Tests that need exact counts stop the window's clock first and call its
 * handler or StimMessage directly, so no timer tick adds traffic. Taking the link offline relies
 * on the peer having been started with the script that leaves one command unanswered.
 */
#include "mfcommon/windows/tests/measure_fixture.h"

#include "mfcommon/core/hardware/art_eye.h"
#include "mfcommon/core/hardware/scan_msg.h"
#include "mfcommon/core/record/scan_raw_data.h"
#include "mfcommon/windows/acquisition/core/stim_messages.h"
#include "platform/testkit/stepping_clock.h"

#include <QComboBox>
#include <QLabel>
#include <QTimer>

using namespace measuretest;
using mfwindows::TAcqState;

namespace {
QStringList Items(const QComboBox *Box)
{
    QStringList items;
    for (int i = 0; i < Box->count(); ++i)
        items << Box->itemText(i);
    return items;
}

const uint8_t *Bytes(const QByteArray &Data)
{
    // The pointer borrows the array's storage, so it holds only while the array lives unchanged. A
    // temporary passed inside a call lasts until that call's full expression ends.
    return reinterpret_cast<const uint8_t *>(Data.constData());
}

// The data of a frame the peer received, after its header.
QByteArray Payload(TLink Format, const TTranscriptLine &Line)
{
    // The header takes 4 bytes on Scan and 8 on Sync. mid() past the end gives an empty array, so
    // a frame without data yields an empty payload.
    return Line.Raw.mid(Format == TLink::Scan ? 4 : 8);
}

// The parameter picks the link, and both runs share the same expectations except where a test asks
// GetParam(). GoOffline and GoOnline use ASSERT macros, which only leave the helper itself, so
// callers wrap them in ASSERT_NO_FATAL_FAILURE to stop the test as well.
class MeasureLink : public MeasureFixture, public ::testing::WithParamInterface<TLink>
{
protected:
    // A command the peer never answers, which puts the link offline.
    static QByteArray SilentScript() { return "{\"command\": 119, \"every\": true, \"fault\": \"silence\"}\n"; }

    // Sends 0x77, which is the 119 of SilentScript, and waits until the missing answer marks the
    // link offline. The peer must have been started with that script. The stepping clock is in
    // force only until the helper returns.
    void GoOffline()
    {
        if (GetParam() == TLink::Scan) {
            // An answer still on its way would count for the silent command.
            ASSERT_TRUE(WaitUntil([&] { return !Window->ScanMsg()->Waiting(); }));
            Window->ScanMsg()->SetWatchIntervalMs(5);
        }
        TSteppingClock clock(100);
        const TScopedClock scoped(clock);
        Window->SendStimCommand(0x77, 0xF1, nullptr, 0, 0);
        ASSERT_TRUE(WaitUntil([&] { return Window->IsStimOffline(); }));
        // Back to its own pace, which reopens the port only every 5 s.
        if (GetParam() == TLink::Scan) Window->ScanMsg()->SetWatchIntervalMs(TScanMsg::WatchInterval);
    }

    // Any answered command will do here. 0x13 is used because the script silences only 0x77, and
    // because it is no alive request, so the link comes back without an alive answer.
    void GoOnline()
    {
        Window->SendStimCommand(0x13, 0xF1, nullptr, 0, 0);
        ASSERT_TRUE(WaitUntil([&] { return !Window->IsStimOffline(); }));
    }
};
} // namespace

TEST_P(MeasureLink, GreetsTheStimulatorAndTakesItsReport)
{
    ASSERT_NO_FATAL_FAILURE(StartAndOpen(GetParam()));
    const QList<uint8_t> received = Received();
    ASSERT_FALSE(received.isEmpty());
    // The code of the alive request depends on the link, so it comes from AliveRequest and not
    // from a constant.
    EXPECT_EQ(received.first(), AliveRequest(GetParam()));
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(Window->AcqState(), TAcqState::asReady);
    EXPECT_TRUE(Window->SettingsChanged());
    EXPECT_TRUE(Window->DataLost());
    EXPECT_FLOAT_EQ(Window->StimRecord().FrameHz, 60.0f);
    EXPECT_EQ(Window->StimRecord().Version, 0x3204);
    EXPECT_EQ(Window->StimRecord().DevFlags, 0x000F);
    EXPECT_EQ(Window->StatusText(0), QStringLiteral("Stimulator Version 3.20.4"));
    EXPECT_EQ(Items(Window->cbDeviceSel), QStringList{QStringLiteral("Monitor Hexagons")});
    EXPECT_TRUE(Window->cbDeviceSel->isEnabled());
    EXPECT_EQ(Window->lbSBCVer->text(), QStringLiteral("Alive, V=3204, Freq=60.00"));
    EXPECT_EQ(ProgIni().ReadString(QStringLiteral("Information"), QStringLiteral("StimVersion"), {}),
              QStringLiteral("3204"));
    EXPECT_EQ(ProgIni().ReadString(QStringLiteral("Information"), QStringLiteral("Stimulator-S/W"), {}),
              QStringLiteral("V3204, Devs: 000F"));
    // The ini holds the rate in hundredths of a hertz: 60.00 Hz is stored as 6000.
    EXPECT_EQ(ProgIni().ReadInteger(QStringLiteral("Measure"), QStringLiteral("DefSyncFreq"), 0), 6000);
    EXPECT_EQ(Window->RawData().StimBlock.Version(), 0x3204);
    EXPECT_TRUE(Window->MClock->isActive());

    // The creation's lines in their order.
    const QStringList log = LogTexts();
    // The links log different codes at this point, 90 on Scan and F0 on Sync; the other expected
    // lines are the same for both.
    const QString gotCmd = GetParam() == TLink::Scan ? QStringLiteral("Got cmd 90") : QStringLiteral("Got cmd F0");
    const QStringList order{QStringLiteral("Init all: st:=not avail"),    gotCmd,
                            QStringLiteral("Alive, V=3204, Freq=60.00"),  QStringLiteral("Stimulator version: 0x3204"),
                            QStringLiteral("got alive from sbc, V=3204"), QStringLiteral("Init done...")};
    qsizetype at = -1;
    for (const QString &line : order) {
        // Searching from behind the last match proves the order while allowing other lines in
        // between. A missing line gives -1, which fails the check.
        const qsizetype next = log.indexOf(line, at + 1);
        EXPECT_GT(next, at) << line.toStdString() << " in " << log.join(QStringLiteral(" | ")).toStdString();
        // Keeps the last good position when a line is missing. After a match at 4 and a miss at
        // -1, the next search still starts at 5, so one gap does not disturb the checks that
        // follow.
        at = std::max(at, next);
    }
}

TEST_P(MeasureLink, SilentStimulatorGetsFiveRequestsThenTheProgramEnds)
{
    // The script wants the command as a decimal number, and the code differs per link, so the line
    // is built here. With "every" set, the repeated requests stay unanswered too.
    ASSERT_NO_FATAL_FAILURE(StartPeer(GetParam(), "{\"command\": " + QByteArray::number(AliveRequest(GetParam())) +
                                                      ", \"every\": true, \"fault\": \"silence\"}\n"));
    {
        // The block ends the stepping clock's scope right after opening, before the waits on the
        // peer's transcript below.
        TSteppingClock clock(100);
        const TScopedClock scoped(clock);
        Open();
    }
    EXPECT_TRUE(WaitReceived(AliveRequest(GetParam()), 5));
    // The wait above is met by five requests or more; the exact count is what rules out a sixth.
    EXPECT_EQ(Received().count(AliveRequest(GetParam())), 5);
    EXPECT_FALSE(Window->StimAlive());
    EXPECT_EQ(Messages, QStringList{QStringLiteral("No response from stimulator s/w!")});
    EXPECT_TRUE(ApplicationTerminated());
    EXPECT_FALSE(Window->MClock->isActive());
    EXPECT_FALSE(LogTexts().contains(QStringLiteral("Init done...")));
}

TEST_P(MeasureLink, OldStimulatorSoftwareEndsTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(StartAndOpen(GetParam(), {}, {QStringLiteral("--version"), QStringLiteral("0x3190")}));
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages.first().startsWith(QStringLiteral("Installation corrupted! Please contact distributor.")));
    EXPECT_TRUE(Messages.first().endsWith(QStringLiteral("Incompatible Stimulator S/W Version")));
    EXPECT_TRUE(ApplicationTerminated());
    // Nothing else: no selector, no report in the ini, the window not ready.
    EXPECT_EQ(Window->cbDeviceSel->count(), 0);
    EXPECT_EQ(Window->AcqState(), TAcqState::asNotReady);
    EXPECT_TRUE(ProgIni().ReadString(QStringLiteral("Information"), QStringLiteral("Stimulator-S/W"), {}).isEmpty());
}

// Device flag 0x80 alone lets a version pass that would otherwise be too old: 0x3000 is below the
// 0x3190 refused in the test before. The record then holds 0x3191 and not the reported number, and
// the status text follows the record as 3.19.1.
TEST_P(MeasureLink, LedStimulatorRunsOlderSoftware)
{
    ASSERT_NO_FATAL_FAILURE(StartAndOpen(
        GetParam(), {},
        {QStringLiteral("--version"), QStringLiteral("0x3000"), QStringLiteral("--devflags"), QStringLiteral("0x80")}));
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(ApplicationTerminated());
    EXPECT_EQ(Window->StimRecord().Version, 0x3191);
    EXPECT_EQ(Window->StatusText(0), QStringLiteral("Stimulator Version 3.19.1"));
    EXPECT_EQ(Items(Window->cbDeviceSel), QStringList{QStringLiteral("LED Stimulator")});
}

TEST_P(MeasureLink, SelectorFollowsTheReportedDevicesAndTheErgSwitch)
{
    // Set before opening, because the selector is filled while the alive report is taken during
    // StartAndOpen.
    SetMfOpModes(kOpModes | MfOp::CmdERG);
    ASSERT_NO_FATAL_FAILURE(StartAndOpen(GetParam(), {}, {QStringLiteral("--devflags"), QStringLiteral("0x3FF")}));
    EXPECT_EQ(Items(Window->cbDeviceSel),
              (QStringList{QStringLiteral("Monitor Hexagons"), QStringLiteral("SLO Rodenstock"),
                           QStringLiteral("HRA Heidelberg"), QStringLiteral("LED Ganzfeld 1"),
                           QStringLiteral("LED Ganzfeld 2"), QStringLiteral("LED Stimulator")}));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Check Stim: No dartboard in ERG version!")));
}

TEST_P(MeasureLink, UnaskedFramesOfThePeer)
{
    ASSERT_NO_FATAL_FAILURE(StartAndOpen(GetParam(),
                                         "{\"send\": \"class\", \"text\": \"ABC\", \"after\": 1}\n"
                                         "{\"send\": \"sbcinfo\", \"text\": \"hello\", \"after\": 1}\n"
                                         "{\"send\": \"unknown\", \"code\": 119, \"data\": [1, 2], \"after\": 1}\n"
                                         "{\"send\": \"ackerror\", \"byte\": 2, \"after\": 2}\n",
                                         {QStringLiteral("--timeshift"), QStringLiteral("37")}));
    // No programming of the clock sends in between: what the peer sends and when it goes out is
    // read from its transcript, not guessed from timing.
    Window->MClock->stop();
    // Lines that are not incoming are frames the peer sent. Here 0x76 is the class text, 0x91 the
    // info text and 0x77 the unknown code 119 from the script.
    const auto sent = [&](uint8_t Command) {
        for (const TTranscriptLine &line : Transcript())
            if (!line.Incoming && line.Command == Command) return true;
        return false;
    };
    ASSERT_TRUE(WaitUntil([&] { return sent(0x76) && sent(0x91) && sent(0x77); }));
    // The error goes out after the second command; a command of ours hands over whatever the
    // link kept during its sends.
    Window->SendStimCommand(0x13, 0xF1, nullptr, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return Window->StatusText(2).startsWith(QStringLiteral("Stimulator-Error")); }))
        << Window->StatusText(2).toStdString() << " | " << Window->StatusText(0).toStdString();
    ASSERT_TRUE(WaitUntil([&] { return Window->StatusText(0) == QStringLiteral("Info: hello"); }))
        << Window->StatusText(0).toStdString();
    EXPECT_EQ(ProgIni().ReadString(QStringLiteral("Information"), QStringLiteral("Class"), {}), QStringLiteral("ABC"));
    EXPECT_TRUE(Host.Validate.last());
    EXPECT_EQ(Window->StatusText(0), QStringLiteral("Info: hello"));
    EXPECT_EQ(Window->StatusText(2), QStringLiteral("Stimulator-Error 02 ** Please retry! **"));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Got cmd 77")));

    // The time shifts of every segment, asked for.
    Window->SendStimCommand(0x30, 0x30, nullptr, 0, 0);
    // Index 240 is the last of the 241 segments, so waiting for it shows that the whole table has
    // arrived.
    ASSERT_TRUE(WaitUntil([&] { return Window->RawData().TimeShifts[240] == 37; }));
    EXPECT_EQ(Window->RawData().TimeShifts[0], 37);
    // A shift counts hundredths of a frame: 37 is 0.37 of a frame, which at 60 Hz is 0.37 / 60,
    // about 0.00617 s, entered as a negative start phase.
    EXPECT_DOUBLE_EQ(Window->Session().ArtEye()->StartPhases[0], -(0.37 / 60.0));
}

TEST_P(MeasureLink, OfflineTicksAskForAliveOnEveryFourth)
{
    ASSERT_NO_FATAL_FAILURE(StartAndOpen(GetParam(), SilentScript()));
    Window->MClock->stop();
    // Programmed now, so the ticks below only watch the link.
    ASSERT_TRUE(Window->TestInit());
    const uint8_t alive = AliveRequest(GetParam());
    // Opening has already sent alive requests, so the later counts are taken relative to this one.
    const qsizetype greeted = Received().count(alive);

    ASSERT_NO_FATAL_FAILURE(GoOffline());
    for (int tick = 1; tick <= 3; ++tick)
        Window->MClockHdlr();
    EXPECT_EQ(Window->OfflineTicks(), 3);
    EXPECT_EQ(Received().count(alive), greeted);
    Window->MClockHdlr();
    EXPECT_EQ(Window->StatusText(2), QStringLiteral("Stimulator Offline!"));
    ASSERT_TRUE(WaitReceived(alive, greeted + 1));
    // The answer resets the count.
    ASSERT_TRUE(WaitUntil([&] { return Window->OfflineTicks() == 0 && !Window->IsStimOffline(); }));
    // The alive answer asks for programming again; done here, not in the ticks.
    ASSERT_TRUE(Window->TestInit());

    // Three offline ticks, a time online without an alive answer, one more offline tick.
    ASSERT_NO_FATAL_FAILURE(GoOffline());
    for (int tick = 1; tick <= 3; ++tick)
        Window->MClockHdlr();
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    Window->MClockHdlr();
    // A tick while online clears the offline text but neither raises nor resets the count; only
    // the alive answer brought it to 0 earlier. The next offline tick is therefore the fourth and
    // sends the request.
    EXPECT_EQ(Window->OfflineTicks(), 3);
    EXPECT_TRUE(Window->StatusText(2).isEmpty());
    EXPECT_EQ(Received().count(alive), greeted + 1);
    ASSERT_NO_FATAL_FAILURE(GoOffline());
    Window->MClockHdlr();
    ASSERT_TRUE(WaitReceived(alive, greeted + 2));
    EXPECT_EQ(Received().count(alive), greeted + 2);
}

TEST_P(MeasureLink, FixationTextGoesOutInChunks)
{
    ASSERT_NO_FATAL_FAILURE(StartAndOpen(GetParam(), SilentScript()));
    Window->MClock->stop();
    EXPECT_TRUE(Window->SendFixText(QString(300, QLatin1Char('a'))));
    ASSERT_TRUE(WaitReceived(0x16, 2));
    QList<TTranscriptLine> texts;
    // Both codes are collected in order of arrival, so the size check also catches an extra chunk
    // and the indexes show that 0x17 comes first, without data.
    for (const TTranscriptLine &line : Transcript())
        if (line.Incoming && (line.Command == 0x16 || line.Command == 0x17)) texts << line;
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0].Command, 0x17);
    EXPECT_TRUE(Payload(GetParam(), texts[0]).isEmpty());
    // A chunk starts with its length, low byte first: 300 characters split into 256 (00 01) and 44
    // (2C 00). The explicit size of 2 is needed because the literals contain zero bytes.
    EXPECT_EQ(Payload(GetParam(), texts[1]), QByteArray("\x00\x01", 2) + QByteArray(256, 'a'));
    EXPECT_EQ(Payload(GetParam(), texts[2]), QByteArray("\x2C\x00", 2) + QByteArray(44, 'a'));

    // A link that is offline reports the text as not sent.
    ASSERT_NO_FATAL_FAILURE(GoOffline());
    EXPECT_FALSE(Window->SendFixText(QStringLiteral("hello")));
}

TEST_P(MeasureLink, MessagesCutAtEveryLength)
{
    ASSERT_NO_FATAL_FAILURE(StartAndOpen(GetParam()));
    Window->MClock->stop();
    // The literal is split because a hex escape takes in all hex digits that follow: written in
    // one piece, the A to F after E9 would become part of the escape.
    const QByteArray classText = QByteArray("\xE9"
                                            "ABCDEFGHIJKLMNO");
    for (int n = 0; n <= classText.size(); ++n) {
        Window->StimMessage(nullptr, 0x76, Bytes(classText), n);
        // The ini keeps no blanks around a value.
        EXPECT_EQ(ProgIni().ReadString(QStringLiteral("Information"), QStringLiteral("Class"), {}),
                  mfwindows::ParseClassText(Bytes(classText), n).trimmed())
            << n;
        EXPECT_TRUE(Host.Validate.last());
    }
    // 11 characters and a closing zero. At length 12 the zero must not show up in the text, hence
    // the limit of 11 in the expectation.
    const QByteArray info("status text\0", 12);
    for (int n = 0; n <= info.size(); ++n) {
        Window->StimMessage(nullptr, 0x91, Bytes(info), n);
        EXPECT_EQ(Window->StatusText(0), QStringLiteral("Info: ") + QString::fromLatin1(info.left(std::min(n, 11))));
    }
    const QByteArray unknown("\xAB\xCD\xEF", 3);
    // Indexed by message length: absent bytes show as 00, and a third byte changes nothing. The
    // buffer always holds all three bytes, so a read past the given length would show AB or CD in
    // place of 00.
    const QStringList systemErrors{QStringLiteral("System error (00, 00)"), QStringLiteral("System error (AB, 00)"),
                                   QStringLiteral("System error (AB, CD)"), QStringLiteral("System error (AB, CD)")};
    for (int n = 0; n <= unknown.size(); ++n) {
        Window->StimMessage(nullptr, 0x42, Bytes(unknown), n);
        EXPECT_EQ(Window->StatusText(2), systemErrors.at(n));
    }
    // An acknowledgement without its byte is no error.
    Window->SetStatusText(2, QString());
    Window->StimMessage(nullptr, 0xF1, Bytes(unknown), 0);
    EXPECT_TRUE(Window->StatusText(2).isEmpty());
    Window->StimMessage(nullptr, 0xF1, Bytes(QByteArray(1, '\0')), 1);
    EXPECT_TRUE(Window->StatusText(2).isEmpty());
    Window->StimMessage(nullptr, 0xF1, Bytes(unknown), 1);
    EXPECT_EQ(Window->StatusText(2), QStringLiteral("Stimulator-Error AB ** Please retry! **"));

    QByteArray shifts;
    // Values run from 1 to 200 and then start again, so none is 0. A 0 in the table can then only
    // mean a segment that the message did not reach.
    for (int s = 0; s < 241; ++s)
        shifts.append(char(s % 200 + 1));
    for (int n : {0, 1, 120, 240, 241}) {
        Window->StimMessage(nullptr, 0x30, Bytes(shifts), n);
        for (int s = 0; s < 241; ++s)
            ASSERT_EQ(Window->RawData().TimeShifts[size_t(s)], s < n ? uint8_t(shifts.at(s)) : 0) << n << " " << s;
    }

    // Alive answers cut short read their missing bytes as 0: too old a version.
    const QByteArray alive = QByteArray::fromHex("3C00043280 00");
    for (int n = 0; n <= 6; ++n) {
        // Both are cleared on each pass; otherwise the refusal at length 3 would still be seen at
        // length 4.
        Messages.clear();
        ResetApplicationTerminated();
        Window->StimMessage(nullptr, 0x90, Bytes(alive), n);
        EXPECT_EQ(ApplicationTerminated(), n < 4) << n;
        EXPECT_EQ(Messages.size(), n < 4 ? 1 : 0) << n;
    }
    EXPECT_EQ(Window->StimRecord().DevFlags, 0x0080);
}

// An alive answer whose frame rate rounds to 0 Hz leaves the recording at the rate it has, and the
// window ready.
TEST_P(MeasureLink, AFrameRateBelowHalfAHertzIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(StartAndOpen(GetParam()));
    Window->MClock->stop();
    // Only the second byte varies, under a first byte of 0. Version 0x3204 and flags 0x000F match
    // the report accepted at opening, so the rate alone decides the outcome.
    for (const char *hex : {"000004320F00", "000104320F00", "003104320F00", "003204320F00"}) {
        SCOPED_TRACE(hex);
        const QByteArray alive = QByteArray::fromHex(hex);
        EXPECT_NO_THROW(Window->StimMessage(nullptr, 0x90, Bytes(alive), int(alive.size())));
        EXPECT_EQ(Window->AcqState(), TAcqState::asReady);
        // 60 Hz and the stored 6000 come from the answer taken during opening, so these checks
        // show that the refused rate reached neither the recording nor the ini.
        EXPECT_FLOAT_EQ(Window->RawData().GetSyncFreq(), 60.0f);
        EXPECT_EQ(ProgIni().ReadInteger(QStringLiteral("Measure"), QStringLiteral("DefSyncFreq"), 0), 6000);
    }
    EXPECT_FALSE(ApplicationTerminated());
}

// Creates the two runs of each test above, with LinkName supplying the suffix that tells them
// apart in the test names.
INSTANTIATE_TEST_SUITE_P(BothLinks, MeasureLink, ::testing::Values(TLink::Scan, TLink::Sync), LinkName);
