/*
 * Tests the channel that reads from the driver in a thread of its own and hands the blocks over in
 * the main thread. The reader fills a ring of 16 entries, and a delivery happens when the main
 * thread processes events, in order of sequence number. Tests use this split: WaitForReader lets
 * the ring fill without a delivery, while WaitUntil lets the deliveries run. The other tests cover
 * choosing the two logger channels, opening and closing, driver failures, the reset lines and the
 * log files.
 */
#include "devices/ftdi/ftdi_dev.h"
#include "devices/ftdi/ftdi_wrapper.h"
#include "devices/testkit/devices_fixture.h"
#include "devices/testkit/sim_ftdi_device.h"
#include "platform/delphi/exceptions.h"
#include "platform/testkit/wait_until.h"
#include "platform/ui/message_dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <thread>

namespace {

// The simulated logger has two channels: A takes commands, B carries data.
constexpr uint32_t kLocA = 0x11;
constexpr uint32_t kLocB = 0x12;

// Bytes is a copy, since the ring reuses its blocks. Block keeps the address for comparison alone
// and must not be read later.
struct TDelivery
{
    QByteArray Bytes;
    uint32_t Sequence;
    int Entry;
    const uint8_t *Block;
};

// Waits for the reader thread alone: no events are processed, so nothing is delivered.
bool WaitForReader(const std::function<bool()> &done, int timeoutMs = 5000)
{
    // Real time, because the reader is a real thread.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        // False means the time ran out, so callers have to check the result.
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Counts up from First and wraps after 255: Bytes(3, 254) is FE FF 00. Successive pieces join
// without a seam, so Bytes(8) followed by Bytes(40, 8) equals Bytes(48).
QByteArray Bytes(int Count, int First = 0)
{
    QByteArray bytes;
    for (int i = 0; i < Count; ++i)
        bytes.append(char((First + i) & 0xFF));
    return bytes;
}

} // namespace

class FTDIDev : public DevicesFixture
{
protected:
    void SetUp() override
    {
        DevicesFixture::SetUp();
        SetFTDIFileFolder(Dir());
        Sim = std::make_unique<TSimFTDIDevice>(QStringLiteral(FTDI_DRIVER_DOUBLE));
        Sim->AddLogger();
        TFTDIDevInfo info;
        info.Description = QStringLiteral("LB LXII");
        info.SerialNumber = QStringLiteral("LX2001");
        info.ID = TSimFTDIDevice::DualChipId;
        info.LocId = kLocB;
        // Built from hand-made data for location B, without going through the enumeration.
        Dev = std::make_unique<TFTDIDev>(nullptr, info);
        Dev->SetOnData([this](TFTDIDev *, uint8_t *Data, uint32_t Sequence, int Entry, int Length) {
            // Recorded before the hook runs, so Delivered.size() is 1 inside the first delivery.
            Delivered.append({QByteArray(reinterpret_cast<const char *>(Data), Length), Sequence, Entry, Data});
            if (OnDelivery) OnDelivery();
        });
    }
    void TearDown() override
    {
        // The device goes first, while its driver still exists. The sleep function and the folder
        // are reset after that, as they are shared beyond this fixture.
        Dev.reset();
        Sim.reset();
        SetFTDISleepFunction(nullptr);
        SetFTDIFileFolder(QString());
        DevicesFixture::TearDown();
    }

    QByteArray AllDelivered() const
    {
        QByteArray all;
        for (const TDelivery &d : Delivered)
            all += d.Bytes;
        return all;
    }
    // Feeds Count bytes in blocks of BlockSize and waits until the reader has put them all
    // into the ring, without delivering any.
    void FillEntries(int Entries, int BlockSize)
    {
        Sim->Feed(kLocB, Bytes(Entries * BlockSize));
        // Both conditions are needed: the driver may be drained a moment before the last entry
        // counts as filled.
        ASSERT_TRUE(WaitForReader([&] { return Sim->Pending(kLocB) == 0 && Dev->GetBufferLoad() >= Load(Entries); }));
    }
    static int Load(int Entries)
    {
        // 6.25 % each, halves to even: worked out by hand for the cases under test.
        switch (Entries) {
        // 2 * 6.25 = 12.5 goes down to the even 12, and 6 * 6.25 = 37.5 up to the even 38. The
        // default suits counts that do not end in a half, such as 3: 18.75 becomes 19.
        case 2: return 12;
        case 6: return 38;
        case 16: return 100;
        default: return int(Entries * 6.25 + 0.5);
        }
    }

    std::unique_ptr<TSimFTDIDevice> Sim;
    std::unique_ptr<TFTDIDev> Dev;
    QList<TDelivery> Delivered;
    std::function<void()> OnDelivery;
};

TEST_F(FTDIDev, EnumerationListsTheDevicesWithTheirFields)
{
    TFTDIDevInfoList list = EnumerateFTDIDevices();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0]->Description, QStringLiteral("LA LXII"));
    EXPECT_EQ(list[0]->SerialNumber, QStringLiteral("LX2001"));
    EXPECT_EQ(list[0]->ID, 0x04036010u);
    EXPECT_EQ(list[1]->LocId, kLocB);

    // Makes the next call return status 4, once. A count of -1 in a later test keeps the failure
    // going.
    Sim->Fail("FT_CreateDeviceInfoList", 4, 1);
    EXPECT_TRUE(EnumerateFTDIDevices().isEmpty());
}

TEST_F(FTDIDev, EnumerationWithoutTheLibraryIsEmpty)
{
    // No library exists at this path, so loading fails, and the list must be empty without an
    // exception.
    TFTDIWrapper missing(Dir() + QStringLiteral("/none/libftd2xx.so"));
    TScopedFTDIWrapper scope(missing);
    EXPECT_TRUE(EnumerateFTDIDevices().isEmpty());
}

TEST_F(FTDIDev, TheLoggerChannelsAreChosenByChipDescriptionAndSerial)
{
    struct TCase
    {
        const char *Name;
        QList<std::tuple<const char *, const char *, uint32_t>> Devices; // description, serial, id
        int Ctrl;                                                        // index chosen, -1 none
        int Data;
    };
    const uint32_t dual = TSimFTDIDevice::DualChipId;
    // The second letter of the description tells the channels apart, so a single letter matches
    // nothing. In the last case the first A is at index 1 with serial S1. The B at index 0 belongs
    // to S2, which leaves index 3 as its data channel.
    const QList<TCase> cases = {
        {"both channels", {{"LA", "S1", dual}, {"LB", "S1", dual}}, 0, 1},
        {"one-character descriptions", {{"A", "S1", dual}, {"B", "S1", dual}}, -1, -1},
        {"another chip", {{"LA", "S1", 0x04036001}, {"LB", "S1", 0x04036001}}, -1, -1},
        {"data channel of another logger", {{"LA", "S1", dual}, {"LB", "S2", dual}}, 0, -1},
        {"first of two in list order",
         {{"xB", "S2", dual}, {"xA", "S1", dual}, {"yA", "S2", dual}, {"yB", "S1", dual}},
         1,
         3},
    };
    for (const TCase &c : cases) {
        TFTDIDevInfoList list;
        for (const auto &[description, serial, id] : c.Devices) {
            auto info = std::make_shared<TFTDIDevInfo>();
            info->Description = QLatin1String(description);
            info->SerialNumber = QLatin1String(serial);
            info->ID = id;
            // The location is the index plus one, which lets the checks below turn a device back
            // into its index.
            info->LocId = uint32_t(list.size() + 1);
            list.append(info);
        }
        // Devices found become children of this object and are deleted with it at the end of the
        // pass.
        QObject owner;
        TFTDIDev *ctrl = FindCtrlDevice(&owner, list);
        EXPECT_EQ(ctrl ? int(ctrl->Info().LocId) - 1 : -1, c.Ctrl) << c.Name;
        if (ctrl) {
            EXPECT_EQ(ctrl->parent(), &owner) << c.Name;
        }
        // Without a control channel there is no serial number to match, so S1 stands in.
        TFTDIDev *data = FindDataDevice(&owner, list, ctrl ? ctrl->Info().SerialNumber : QStringLiteral("S1"));
        EXPECT_EQ(data ? int(data->Info().LocId) - 1 : -1, c.Data) << c.Name;
    }
}

TEST_F(FTDIDev, OpenSetsTheChannelUpForItsMode)
{
    // True selects data mode, which sets the bit mode. False selects framed mode, which sets
    // timeouts and purges twice.
    Dev->Open(64, true);
    ASSERT_TRUE(Dev->IsOpen());
    Dev->Close();
    Dev->Open(64, false);
    Dev->Close();
    EXPECT_EQ(Sim->Calls(), QStringLiteral("FT_OpenEx FT_SetBitMode FT_Purge FT_Close "
                                           "FT_OpenEx FT_SetTimeouts FT_Purge FT_Purge FT_Close"));
}

TEST_F(FTDIDev, AFailingOpenLeavesTheDeviceClosedAndRaises)
{
    // The channel is already open in the driver when this call fails, so Open has to undo its
    // work.
    Sim->Fail("FT_SetTimeouts", 4, 1);
    EXPECT_THROW(Dev->Open(64, false), EFTDIError);
    EXPECT_FALSE(Dev->IsOpen());
    EXPECT_FALSE(Dev->ReaderRunning());
}

TEST_F(FTDIDev, TheLoadCountsFilledEntries)
{
    for (const int entries : {2, 6, 16}) {
        Dev->Open(4, true);
        ASSERT_NO_FATAL_FAILURE(FillEntries(entries, 4));
        // No events are processed here, so nothing is delivered and the load holds still.
        EXPECT_EQ(Dev->GetBufferLoad(), Load(entries)) << entries;
        Dev->ClearRing();
        EXPECT_EQ(Dev->GetBufferLoad(), 0);
        Dev->Close();
    }
}

TEST_F(FTDIDev, EntriesArriveInSequenceFromTheFirstSequenceTwo)
{
    Dev->Open(4, true);
    ASSERT_NO_FATAL_FAILURE(FillEntries(3, 4));
    ASSERT_TRUE(WaitUntil([&] { return Delivered.size() == 3; }));
    // Numbering begins at 2 for a new device, while the first entry used is 1.
    EXPECT_EQ(Delivered[0].Sequence, 2u);
    EXPECT_EQ(Delivered[0].Entry, 1);
    EXPECT_EQ(Delivered[2].Sequence, 4u);
    EXPECT_EQ(AllDelivered(), Bytes(12));
}

TEST_F(FTDIDev, ALowerEntryFilledLaterIsDeliveredAfterTheEarlierOnes)
{
    Dev->Open(4, true);
    ASSERT_NO_FATAL_FAILURE(FillEntries(3, 4));
    // The reader holds entry 4 already. While entry 1 is being delivered it is free again:
    // the reader fills entry 4 and then entry 1, whose later sequence number must wait
    // behind entries 2 to 4.
    OnDelivery = [&] {
        // Feeds once; later deliveries must not add more data.
        if (Delivered.size() != 1) return;
        Sim->Feed(kLocB, Bytes(8, 12));
        // 25 percent are four entries: 2, 3, 4 and the refilled 1. The entry being delivered no
        // longer counts.
        EXPECT_TRUE(WaitForReader([&] { return Sim->Pending(kLocB) == 0 && Dev->GetBufferLoad() == 25; }));
    };
    ASSERT_TRUE(WaitUntil([&] { return Delivered.size() == 5; }));
    QList<std::pair<uint32_t, int>> order;
    for (const TDelivery &d : Delivered)
        order.append({d.Sequence, d.Entry});
    const QList<std::pair<uint32_t, int>> expected = {{2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 1}};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(AllDelivered(), Bytes(20));
}

TEST_F(FTDIDev, AHandlerThatProcessesEventsCausesNoNestedDelivery)
{
    int depth = 0;
    int deepest = 0;
    OnDelivery = [&] {
        ++depth;
        deepest = std::max(deepest, depth);
        // Continues the byte pattern at 8, so the total can be compared with Bytes(48).
        if (Delivered.size() == 1) Sim->Feed(kLocB, Bytes(40, 8));
        // Let the reader hand more entries over, and their feedback be dispatched here.
        WaitForReader([&] { return Sim->Pending(kLocB) == 0; });
        // Without protection against re-entry this call would start a second delivery inside the
        // first, and depth would reach 2.
        QCoreApplication::processEvents();
        --depth;
    };
    Dev->Open(4, true);
    Sim->Feed(kLocB, Bytes(8));
    ASSERT_TRUE(WaitUntil([&] { return AllDelivered().size() == 48; })) << AllDelivered().size();
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(AllDelivered(), Bytes(48));
    std::set<uint32_t> sequences;
    // A repeated sequence number would mean that an entry was delivered twice.
    for (const TDelivery &d : Delivered)
        EXPECT_TRUE(sequences.insert(d.Sequence).second) << d.Sequence;
}

TEST_F(FTDIDev, TheBlockHandedOverIsTheOneTheDriverFilled)
{
    Dev->Open(16, true);
    for (int i = 0; i < 3; ++i) {
        const qsizetype before = Delivered.size();
        // Five bytes in a block of 16: a short read is delivered without waiting for a full block.
        Sim->Feed(kLocB, Bytes(5, i));
        ASSERT_TRUE(WaitUntil([&] { return Delivered.size() == before + 1; }));
        // The same address shows that the data was not copied between driver and handler.
        EXPECT_EQ(static_cast<const void *>(Delivered.last().Block), Sim->LastReadBuffer()) << i;
    }
}

TEST_F(FTDIDev, AFullRingReadsNothingUntilAnEntryIsDelivered)
{
    Dev->SetDebugLog(true);
    Dev->Open(4, true);
    // One block more than the 16 entries can hold.
    Sim->Feed(kLocB, Bytes(17 * 4));
    ASSERT_TRUE(WaitForReader([&] { return Dev->GetBufferLoad() == 100; }));
    // The reader finds no free entry and logs so (entry 0) until one is delivered.
    ASSERT_TRUE(WaitForReader([&] {
        // The reader thread appends to this log, so it is read under its lock.
        std::lock_guard<std::mutex> guard(Dev->DebugLock());
        return Dev->ReaderLog()->filter(QRegularExpression(QStringLiteral(" I00000 B00 S0 DD=0$"))).size() >= 2;
    }));
    // The seventeenth block stays in the driver and is not lost.
    EXPECT_EQ(Sim->Pending(kLocB), 4);
    ASSERT_TRUE(WaitUntil([&] { return AllDelivered().size() == 17 * 4; }));
    EXPECT_EQ(AllDelivered(), Bytes(17 * 4));
    Dev->Close();
    Dev->SetDebugLog(false);
}

TEST_F(FTDIDev, CloseLeavesAFreeRingAndReopeningKeepsOrReallocatesTheBlocks)
{
    Dev->Open(4, true);
    Sim->Feed(kLocB, Bytes(8));
    ASSERT_TRUE(WaitUntil([&] { return Delivered.size() == 2; }));
    // Three entries are filled and left undelivered, so Close has something to clear.
    ASSERT_NO_FATAL_FAILURE(FillEntries(3, 4));
    Dev->Close();
    EXPECT_EQ(Dev->GetBufferLoad(), 0);
    std::set<const uint8_t *> blocks;
    for (const TDelivery &d : Delivered)
        blocks.insert(d.Block);

    // Opening an open device changes nothing.
    Dev->Open(4, true);
    // Ignored because the channel is open: the block size stays 4 until Close and the next Open.
    Dev->Open(8, true);
    EXPECT_EQ(Dev->BlockSize(), 4);
    const qsizetype before = Delivered.size();
    Sim->Feed(kLocB, Bytes(4));
    ASSERT_TRUE(WaitUntil([&] { return Delivered.size() == before + 1; }));
    EXPECT_EQ(Delivered.last().Bytes, Bytes(4));
    Dev->Close();

    Dev->Open(8, true);
    EXPECT_EQ(Dev->BlockSize(), 8);
    Sim->Feed(kLocB, Bytes(8));
    ASSERT_TRUE(WaitUntil([&] { return Delivered.size() == before + 2; }));
    EXPECT_EQ(Delivered.last().Bytes, Bytes(8));
    // The sequence numbers go on counting across opens.
    EXPECT_GT(Delivered.last().Sequence, Delivered[before].Sequence);
}

TEST_F(FTDIDev, QueueStatusFailuresAreReportedOnceUntilReopened)
{
    int errors = 0;
    Dev->SetOnReadError([&](TFTDIDev *Sender) {
        EXPECT_EQ(Sender, Dev.get());
        ++errors;
    });
    // The failure persists, so the reader meets it again and again.
    Sim->Fail("FT_GetQueueStatus", 4, -1);
    Dev->Open(4, true);
    ASSERT_TRUE(WaitUntil([&] { return errors == 1; }));
    // Keeps events running for 60 ms, to give a second report the chance to show up.
    WaitUntil([] { return false; }, 60);
    EXPECT_EQ(errors, 1);
    Dev->Close();
    // Opening again rearms the report, although the driver fails as before.
    Dev->Open(4, true);
    ASSERT_TRUE(WaitUntil([&] { return errors == 2; }));
    Dev->Close();
}

TEST_F(FTDIDev, AFailingReadIsShownOnceAndReportedAsAReadError)
{
    TRecordingResponder boxes;
    int errors = 0;
    Dev->SetOnReadError([&](TFTDIDev *) { ++errors; });
    Sim->Fail("FT_Read", 4, 1);
    Dev->Open(4, true);
    Sim->Feed(kLocB, Bytes(4));
    ASSERT_TRUE(WaitUntil([&] { return errors == 1; }));
    // Status 4 is worded as an I/O error. The box appears once, besides the call to the error
    // handler.
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("A I/O error occured (WinAPI error code: 0).")});
    Dev->Close();
    EXPECT_FALSE(Dev->IsOpen());
}

TEST_F(FTDIDev, AFailingWriteGivesZeroAndAReadError)
{
    int errors = 0;
    Dev->SetOnReadError([&](TFTDIDev *) { ++errors; });
    // Writing to a closed channel gives 0 without a read error, so the count of 1 below belongs to
    // the failing write.
    EXPECT_EQ(Dev->Write("ab", 2), 0);
    Dev->Open(4, false);
    EXPECT_EQ(Dev->Write("ab", 2), 2);
    Sim->Fail("FT_Write", 10, 1);
    EXPECT_EQ(Dev->Write("ab", 2), 0);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(Sim->Written(kLocB), QByteArray("ab"));
}

TEST_F(FTDIDev, ResetDrivesTheModemLinesInOrder)
{
    SetLogMask(0x1000);
    QList<int> sleeps;
    // With the channel closed, Reset logs the reason and returns.
    Dev->Reset();
    EXPECT_EQ(CountLog(QStringLiteral("Reset LX2 impossible, ctrl device closed")), 1);

    // Set while no reader runs; the reader's own short pauses stay real.
    SetFTDISleepFunction([&](int Ms) {
        // Pauses of 200 ms and more are those of Reset and are recorded without waiting. Shorter
        // ones are really slept, or the reader would spin.
        if (Ms >= 200)
            sleeps.append(Ms);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
    });
    Dev->Open(4, false);
    const QString before = Sim->Calls();
    Dev->Reset();
    // RTS is cleared, then DTR set and cleared again. The recorded pauses are compared separately.
    EXPECT_EQ(Sim->Calls().mid(before.size()), QStringLiteral(" FT_ClrRts FT_SetDtr FT_ClrDtr"));
    EXPECT_EQ(sleeps, (QList<int>{200, 300, 1000}));
    EXPECT_EQ(CountLog(QStringLiteral("Reset LX2")), 1);
    EXPECT_EQ(CountLog(QStringLiteral("Reset LX2 done")), 1);

    // Status 1 is worded as an invalid handle. Reset logs the failure and does not raise.
    Sim->Fail("FT_SetDtr", 1, 1);
    Dev->Reset();
    EXPECT_EQ(CountLog(QStringLiteral("Reset LX2 failed: Error: Invalid handle (WinAPI error code: 0).")), 1);
}

TEST_F(FTDIDev, DebugLogsAreWrittenOnlyAfterBeingSwitchedOn)
{
    // Switching off what was not on must not create the folder.
    Dev->SetDebugLog(false);
    EXPECT_FALSE(QDir(Dir() + QStringLiteral("/_FTDILogs")).exists());

    Dev->SetDebugLog(true);
    Dev->Open(4, true);
    Sim->Feed(kLocB, Bytes(4, 0xA0));
    ASSERT_TRUE(WaitUntil([&] { return Delivered.size() == 1; }));
    Dev->Close();
    // Switched off after Close, when no reader is left to add lines.
    Dev->SetDebugLog(false);
    const QStringList files = QDir(Dir() + QStringLiteral("/_FTDILogs")).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 3) << files.join(u' ').toStdString();
    const QRegularExpression name(QStringLiteral("^\\d{8}_\\d{4}_\\d{3}_([rbm])\\.log$"));
    QString kinds;
    for (const QString &file : files) {
        const auto match = name.match(file);
        ASSERT_TRUE(match.hasMatch()) << file.toStdString();
        kinds += match.captured(1);
    }
    // Sorted so that the comparison does not depend on the order in which the files were listed.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, QStringLiteral("bmr"));

    QString merged;
    for (const QString &file : files)
        if (file.endsWith(QStringLiteral("_m.log"))) merged = Dir() + QStringLiteral("/_FTDILogs/") + file;
    QFile file(merged);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    // The first line after switching on: entry 2, slot 1 taken for sequence 2.
    EXPECT_EQ(lines[0], QStringLiteral("00000002 I00002 B01 S0 DD=0"));
    EXPECT_TRUE(lines.contains(QStringLiteral("00000003 I00002 B01 S1 DTA=A0 L=4 DD=0")))
        << lines.join(u'\n').toStdString();
    // Neither group nor others may read the log.
    EXPECT_EQ(QFile(merged).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
}

TEST_F(FTDIDev, StreamFilesHoldTheBytesAsReadAndAsDelivered)
{
    Dev->Open(4, true);
    // The time goes into the file names as date, hour and minute, then milliseconds:
    // 20260304_0506_089. The seconds are left out.
    Dev->StartStreamFiles(EncodeDate(2026, 3, 4) + EncodeTime(5, 6, 7, 89));
    // Ten bytes do not fit into two blocks of 4, so the files must join several reads without a
    // gap.
    Sim->Feed(kLocB, Bytes(10, 0x30));
    ASSERT_TRUE(WaitUntil([&] { return AllDelivered().size() == 10; }));
    Dev->StopStreamFiles();
    for (const char *suffix : {"_b.bin", "_r.bin"}) {
        QFile file(Dir() + QStringLiteral("/_DataStreams/20260304_0506_089") + QLatin1String(suffix));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << suffix;
        EXPECT_EQ(file.readAll(), Bytes(10, 0x30)) << suffix;
    }
}

TEST_F(FTDIDev, ClosingDropsEntriesNotYetDelivered)
{
    Dev->Open(4, true);
    // Closed from inside a delivery: the entries filled meanwhile are never delivered.
    OnDelivery = [&] {
        if (Delivered.size() != 1) return;
        Sim->Feed(kLocB, Bytes(12, 4));
        // Load(3) is 19: three filled entries are waiting behind the one being delivered.
        EXPECT_TRUE(WaitForReader([&] { return Sim->Pending(kLocB) == 0 && Dev->GetBufferLoad() == Load(3); }));
        Dev->Close();
    };
    Sim->Feed(kLocB, Bytes(4));
    ASSERT_TRUE(WaitUntil([&] { return !Dev->IsOpen(); }));
    // Gives a notification still queued from before Close time to arrive and do harm.
    WaitUntil([] { return false; }, 30);
    EXPECT_EQ(Delivered.size(), 1);
    EXPECT_EQ(Dev->GetBufferLoad(), 0);

    OnDelivery = nullptr;
    Dev->Open(4, true);
    Sim->Feed(kLocB, Bytes(4, 0x40));
    ASSERT_TRUE(WaitUntil([&] { return Delivered.size() == 2; }));
    // The first delivery after reopening holds the new bytes and none of the dropped ones.
    EXPECT_EQ(Delivered[1].Bytes, Bytes(4, 0x40));
}

TEST_F(FTDIDev, DataModeNeedsTheBitModeFunction)
{
    // The fixture's device and driver are released before the partial driver takes their place.
    Dev.reset();
    Sim.reset();
    TSimFTDIDevice partial{QStringLiteral(FTDI_DRIVER_DOUBLE_PARTIAL)};
    partial.AddLogger();
    TFTDIDevInfoList list = EnumerateFTDIDevices();
    // Found without a parent, so the pointer owns the device. It is declared after the driver and
    // therefore destroyed before it.
    std::unique_ptr<TFTDIDev> data{FindDataDevice(nullptr, list, QStringLiteral("LX2001"))};
    ASSERT_TRUE(data);
    try {
        data->Open(64, true);
        ADD_FAILURE() << "opened without FT_SetBitMode";
    } catch (const EFTDIError &e) {
        // The missing function is noticed when data mode needs it, since the enumeration above
        // already worked with this driver.
        EXPECT_EQ(e.Message(), QStringLiteral("Error loading procedure adress (WinAPI error code: 0)."));
    }
    EXPECT_FALSE(data->IsOpen());
    // Framed mode does without it.
    data->Open(64, false);
    EXPECT_TRUE(data->IsOpen());
}

TEST_F(FTDIDev, AFailingDataHandlerIsShownAndDeliveryGoesOn)
{
    TRecordingResponder boxes;
    OnDelivery = [&] {
        // The delivery is already recorded at this point, so Delivered counts the failed block
        // too.
        if (Delivered.size() == 1) throw Exception(QStringLiteral("block not understood"));
    };
    Dev->Open(4, true);
    Sim->Feed(kLocB, Bytes(4));
    ASSERT_TRUE(WaitUntil([&] { return Delivered.size() == 1; }));
    // The exception must leave the channel able to deliver: the second block arrives and adds no
    // further box.
    Sim->Feed(kLocB, Bytes(4, 4));
    ASSERT_TRUE(WaitUntil([&] { return Delivered.size() == 2; }));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("block not understood")});
}
