/*
 * Exercises the TZIVIzud link from library loading to eye tracking, using a simulated device
 * library instead of real hardware. A test scripts the simulation through a control function,
 * drives the link through create, initialise and capture, then checks return values, the
 * simulation's counters and the text log. Order matters throughout: the library is chosen before
 * the link is first obtained, and the simulation is scripted before the device is created.
 * Pictures arrive from the library's own thread, so the capture tests wait on conditions instead
 * of assuming a picture is already there.
 */
#include "imaging/tests/slo_fixture.h"

#include "platform/testkit/qstring_printer.h"
#include "platform/testkit/wait_until.h"

#include <QElapsedTimer>

#include <thread>
#include <vector>

namespace {
// The helpers are protected because TEST_F derives a class from this one for every test, and the
// test bodies call them as members.
class SloLinkTest : public SloFixture
{
protected:
    // A link on the simulation, scripted before the device is created.
    TZIVIzud &MakeLink(const std::function<void(TZIVIzudSimControl)> &Script = {})
    {
        TZIVIzud &link = EnsureZIVIzud();
        EXPECT_TRUE(link.IsLibraryAvailable());
        m_control = Control(link);
        // The reset has to come before the script; the other way round it would discard the
        // failures or intervals the script has just set.
        m_control(zscReset, 0, 0, 0);
        if (Script) Script(m_control);
        return link;
    }

    // Goes one stage further than MakeLink: the device is created in mode 2 and initialised from
    // the system ini, but capture is not started. Tests that need ini values of their own must
    // write them before calling this, because InitDevice reads them here.
    TZIVIzud &InitialisedLink(int PictureIntervalMs = 5)
    {
        TZIVIzud &link = MakeLink([=](TZIVIzudSimControl c) { c(zscPictureInterval, PictureIntervalMs, 0, 0); });
        link.CreateDevice(2);
        EXPECT_TRUE(link.InitDevice(&SysIni()));
        return link;
    }

    // Null until MakeLink has run. Tests that obtain the link through EnsureZIVIzud directly, such
    // as those with a partial or missing library, leave it null and must not call it.
    TZIVIzudSimControl m_control = nullptr;
};

TEST_F(SloLinkTest, LoadsTheConfiguredLibraryAndLogsItsPath)
{
    TZIVIzud &link = MakeLink();
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("ZQmap: Trying to LoadLibrary(REVEvidOdezida.dll)")));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("ZQmap: LoadLib ") + link.LibraryPath()));
    // The configured name is a Windows DLL name, while the path actually loaded ends in a shared
    // object name, so this pins the translation between the two.
    EXPECT_TRUE(link.LibraryPath().endsWith(QStringLiteral("librevevidodezida.so")));
    EXPECT_EQ(LogTexts().last(), QStringLiteral("ZQmap: Library with all function successfully loaded."));
    EXPECT_EQ(LogTagOf(QStringLiteral("ZQmap: Library with all function successfully loaded.")).size(), 3);
}

TEST_F(SloLinkTest, ALibraryLackingAnEntryIsNotUsed)
{
    // Must precede EnsureZIVIzud, which makes the load attempt whose messages are checked below.
    UseLibrary(QStringLiteral(ZIVIZUD_SIM_PARTIAL));
    TZIVIzud &link = EnsureZIVIzud();
    EXPECT_FALSE(link.IsLibraryAvailable());
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("ZQmap: Error with dll functions!")));
    QStringList logged;
    link.OnLog = [&logged](const QString &Text) { logged << Text; };
    link.CreateDevice(2);
    // Comparing the whole list, not just searching it, also proves that CreateDevice logs nothing
    // else. Text received through OnLog lacks the "ZQmap: " prefix seen in LogTexts.
    EXPECT_EQ(logged, QStringList{QStringLiteral("Lib not available - Cant CreateSLO")});
    EXPECT_FALSE(link.InitDevice(&SysIni()));
    EXPECT_FALSE(link.StartCapture());
}

TEST_F(SloLinkTest, AMissingLibraryIsReported)
{
    UseLibrary(Dir() + QStringLiteral("/missing.so"));
    TZIVIzud &link = EnsureZIVIzud();
    EXPECT_FALSE(link.IsLibraryAvailable());
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("ZQmap: LoadLib REVEvidOdezida.dll failed")));
    EXPECT_EQ(LogTexts().last(), QStringLiteral("ZQmap: Error with dll functions!"));
}

TEST_F(SloLinkTest, PixelRangeOrdersAndLimitsItsEnds)
{
    struct Case
    {
        int A, B, Min, Max, Range;
    };
    // The ends may come in either order and are capped at 2047. For 3000 and 100 they are swapped
    // to 100 and 3000, the upper one is cut to 2047, and the range is 2047 - 100 = 1947.
    const Case cases[] = {
        {3000, 100, 100, 2047, 1947},
        {100, 3000, 100, 2047, 1947},
        {500, 500, 500, 500, 1}, // an empty window is widened, never divides by zero
        {0, 2047, 0, 2047, 2047},
    };
    TZIVIzud &link = MakeLink();
    for (const Case &c : cases) {
        link.SetPixelRange(c.A, c.B);
        EXPECT_EQ(link.PixelMin(), c.Min) << c.A << " " << c.B;
        EXPECT_EQ(link.PixelMax(), c.Max) << c.A << " " << c.B;
        EXPECT_EQ(link.PixelRange(), c.Range) << c.A << " " << c.B;
    }
    // Depends on 0 and 2047 being the last table row; a row appended after it would change the
    // final log line.
    EXPECT_EQ(LogTexts().last(), QStringLiteral("ZQmap: set min/max for pixel value conversion to 0/2047"));
}

TEST_F(SloLinkTest, SamplesBecomeGreyInsideTheWindow)
{
    // Window 100..1120, range 1020: grey = round((s - 100) * 255 / 1020), i.e. (s - 100) / 4.
    struct Case
    {
        int16_t Sample;
        uint8_t Grey;
    };
    // At the top end, 1120 gives 1020 / 4 = 255 exactly, and 2047 lies above the window and stays
    // at 255 instead of wrapping round in the byte.
    const Case cases[] = {
        {-5, 0},                           // negative counts as 0, below the window: the minimum's grey
        {0, 0},     {100, 0},    {102, 0}, // 0.5 rounds to the even 0
        {106, 2},                          // 1.5 rounds to the even 2
        {500, 100}, {1120, 255}, {2047, 255},
    };
    std::vector<int16_t> samples(kZIVIzudPictureSize * kZIVIzudPictureSize, 0);
    for (size_t i = 0; i < std::size(cases); ++i)
        samples[i] = cases[i].Sample;
    const QImage picture = TZIVIzud::SamplesToPicture(samples.data(), 100, 1120, 1020);
    ASSERT_EQ(picture.format(), QImage::Format_RGB888);
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The cases occupy the first pixels of row 0, and RGB888 stores three bytes per pixel, so
        // case i starts at byte 3 * i. Grey means all three bytes are equal.
        const uint8_t *px = picture.constScanLine(0) + 3 * i;
        EXPECT_EQ(int(px[0]), int(cases[i].Grey)) << cases[i].Sample;
        EXPECT_EQ(px[0], px[1]);
        EXPECT_EQ(px[1], px[2]);
    }
}

TEST_F(SloLinkTest, InitialisationFallsBackOnceToModeZero)
{
    struct Case
    {
        bool FailMode2, FailMode0;
        bool Initialised;
        int Creates;
        int Failures;
    };
    // With only mode 2 failing, the device is created twice and one failure is logged before mode
    // 0 succeeds. With both failing there are still two creations, so the fallback is not
    // repeated.
    const Case cases[] = {
        {false, false, true, 1, 0},
        {true, false, true, 2, 1},
        {true, true, false, 2, 2},
    };
    for (const Case &c : cases) {
        // Each row needs a fresh link, and the log position is taken so that messages from earlier
        // rows do not enter the counts below.
        FreeZIVIzud();
        const qsizetype start = LogSize();
        TZIVIzud &link = MakeLink([&c](TZIVIzudSimControl s) {
            s(zscFailInit, 2, c.FailMode2 ? 1 : 0, 0);
            s(zscFailInit, 0, c.FailMode0 ? 1 : 0, 0);
        });
        link.CreateDevice(2);
        EXPECT_EQ(link.InitDevice(&SysIni()), c.Initialised);
        EXPECT_EQ(m_control(zscCreateCount, 0, 0, 0), c.Creates);
        const QStringList log = LogTexts(start);
        EXPECT_EQ(log.count(QStringLiteral("ZQmap: InitDevice failed")), c.Failures);
        EXPECT_EQ(log.count(QStringLiteral("ZQmap: InitDevice Ok")), c.Initialised ? 1 : 0);
        // The flag records that the fallback was attempted, not that it worked: it is also
        // expected to be true in the row where mode 0 fails too.
        EXPECT_EQ(link.CreatedInModeZero(), c.FailMode2);
        if (c.FailMode2) {
            EXPECT_TRUE(log.contains(QStringLiteral("ZQmap: Trying to CreateSLO - Modus = 0")));
            EXPECT_TRUE(log.contains(QStringLiteral("ZQmap: ZIVIzudDestroy ok.")));
        }
    }
}

TEST_F(SloLinkTest, InitialisationWithoutADeviceSaysSo)
{
    // Here creation itself fails, not initialisation. Without a handle InitDevice refuses at once,
    // and the mode 0 fallback is not what gets logged last.
    TZIVIzud &link = MakeLink([](TZIVIzudSimControl s) { s(zscFailCreate, 2, 1, 0); });
    link.CreateDevice(2);
    EXPECT_EQ(LogTexts().last(), QStringLiteral("ZQmap: CreateSLO failed."));
    EXPECT_FALSE(link.InitDevice(&SysIni()));
    EXPECT_EQ(LogTexts().last(), QStringLiteral("ZQmap: Cannot InitSLO! LibAvailable = false OR ZIVIzudHandle = nil"));
}

TEST_F(SloLinkTest, InitialisationAddsTheMissingKeysWithTheLinksDefaults)
{
    // Written before initialisation so that the check for 123 shows that a value already present
    // is kept and only missing keys receive defaults.
    SysIni().WriteInteger(QStringLiteral("ZQSLO"), QStringLiteral("irdetgain"), 123); // any case
    InitialisedLink();
    const struct
    {
        const char *Section, *Key, *Value;
    } keys[] = {
        {"ZQSLO", "Ruri", ""},
        {"ZQSLO", "Baudrate", "38400"},
        {"ZQSLO", "Timeout", "2000"},
        {"ZQSLO", "InitializationTimeout", "20000"},
        {"ZQSLO", "Logging", "1"},
        {"ZQSLO", "XScanner", "0"},
        {"ZQSLO", "Devicename", "Dev1"},
        {"ZQSLO", "IRName", "ai0"},
        {"ZQSLO", "AnName", "ai2"},
        {"ZQSLO", "IRDetGain", "123"},
        {"EyeTracker", "WantCntWholeImg", "160"},
        {"EyeTracker", "RANSAC_MinConsSetSize", "5"},
        {"EyeTracker", "onlyTranslation", "1"},
        {"EyeTracker", "scaleIsOn", "0"},
    };
    // A second ini object opened on the path checks what reached the file, not what SysIni() holds
    // in memory.
    TExtInifile reread(SysIniPath());
    for (const auto &k : keys) {
        EXPECT_TRUE(reread.ValueExists(QLatin1String(k.Section), QLatin1String(k.Key))) << k.Key;
        // The fallback "?" matches no expected value, so a key that was not written cannot pass by
        // accident. The numeric reads below use 9 and 0 for the same reason.
        EXPECT_EQ(reread.ReadString(QLatin1String(k.Section), QLatin1String(k.Key), QStringLiteral("?")),
                  QLatin1String(k.Value))
            << k.Key;
    }
    for (const char *key : {"YScannerMin", "YScannerMax", "MinAmplifierRange", "AnMaxAmplifierRange"})
        EXPECT_DOUBLE_EQ(reread.ReadFloat(QStringLiteral("ZQSLO"), QLatin1String(key), 9), 0.0) << key;
    EXPECT_DOUBLE_EQ(reread.ReadFloat(QStringLiteral("EyeTracker"), QStringLiteral("RANSAC_MinProbOfFindingOutl"), 0),
                     0.999);
    // Follows the gain all the way: from the ini, through InitDevice, to the value the library
    // received.
    EXPECT_EQ(m_control(zscLastDetectorGain, 0, 0, 0), 123);
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("ZQmap: DetectorGain: 123")));
    EXPECT_TRUE(LogTexts().contains(
        QStringLiteral("ZQmap: Trying to InitDevice. Ruri= Baudrate=38400 TimeOut=2000 InitializationTimeout=20000")));
}

TEST_F(SloLinkTest, PicturesAreTakenOverOnlyWithANewImageHandler)
{
    TZIVIzud &link = InitialisedLink();
    ASSERT_TRUE(link.StartCapture());
    ASSERT_TRUE(WaitUntil([this] { return m_control(zscCallbackCount, 0, 0, 0) >= 3; }));
    // Lets anything already queued for this thread run first, so the null picture shows that
    // nothing was taken over, not merely that delivery was still pending.
    QCoreApplication::processEvents();
    EXPECT_TRUE(link.LastPicture().isNull());

    int published = 0;
    QImage target;
    link.SetTargetGraphic(&target);
    link.SetOnNewImage([&published](TZIVIzud *) { ++published; });
    ASSERT_TRUE(WaitUntil([&published] { return published >= 2; }));
    EXPECT_EQ(link.LastPicture().size(), QSize(512, 512));
    EXPECT_EQ(target.size(), QSize(512, 512));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("ZQmap: Synch done")));
    EXPECT_TRUE(link.StopCapture());
    EXPECT_EQ(LogTexts().last(), QStringLiteral("ZQmap: Stop capture ok"));
}

TEST_F(SloLinkTest, PictureErrorsReachOnlyTheLog)
{
    TZIVIzud &link = InitialisedLink();
    m_control(zscPictureError, 7, 0, 0);
    QStringList logged;
    link.OnLog = [&logged](const QString &Text) { logged << Text; };
    int published = 0;
    link.SetOnNewImage([&published](TZIVIzud *) { ++published; });
    ASSERT_TRUE(link.StartCapture());
    ASSERT_TRUE(WaitUntil([&logged] { return logged.contains(QStringLiteral("Error with Image. Errorcode: 7")); }));
    EXPECT_TRUE(link.StopCapture());
    // A publication still queued when capture stopped would run here, so the zero count covers
    // late deliveries as well.
    QCoreApplication::processEvents();
    EXPECT_EQ(published, 0);
    EXPECT_FALSE(LogTexts().contains(QStringLiteral("ZQmap: Error with Image. Errorcode: 7")));
}

TEST_F(SloLinkTest, StoppingWhileTheLibraryDeliversDoesNotWaitForTheGuiThread)
{
    TZIVIzud &link = InitialisedLink(1);
    link.SetOnNewImage([](TZIVIzud *) {});
    ASSERT_TRUE(link.StartCapture());
    // The GUI thread processes nothing meanwhile: a picture waits in the mailbox and the
    // library's thread keeps calling back.
    const int before = m_control(zscCallbackCount, 0, 0, 0);
    QElapsedTimer waited;
    waited.start();
    // This loop only yields and never runs Qt events, which is what keeps the picture waiting. The
    // 5000 ms limit ends it if callbacks stall, and the assertion after it turns that into a
    // failure.
    while (m_control(zscCallbackCount, 0, 0, 0) < before + 3 && waited.elapsed() < 5000)
        std::this_thread::yield();
    ASSERT_GE(m_control(zscCallbackCount, 0, 0, 0), before + 3);
    QElapsedTimer stopping;
    stopping.start();
    EXPECT_TRUE(link.StopCapture());
    // This thread is busy inside StopCapture, so a stop that waited for it to handle a picture
    // could not finish promptly.
    EXPECT_LT(stopping.elapsed(), 2000);
    EXPECT_FALSE(link.IsCapturing());
}

TEST_F(SloLinkTest, TrackingBeforeAnyPictureHasNoReference)
{
    TZIVIzud &link = InitialisedLink();
    link.SetTracking(true);
    // Tracking stays switched on although no tracker could be created, so IsTracking alone does
    // not mean results are available.
    EXPECT_TRUE(link.IsTracking());
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("ZQmap: CreateEyetracker failed.")));

    int published = 0;
    link.SetOnNewImage([&published](TZIVIzud *) { ++published; });
    ASSERT_TRUE(link.StartCapture());
    ASSERT_TRUE(WaitUntil([&published] { return published >= 1; }));
    // No tracker: the result must not claim a tracked eye.
    EXPECT_FALSE(link.TrackingResult().Succeeded());
    EXPECT_TRUE(link.StopCapture());
}

TEST_F(SloLinkTest, TrackerReportsTheDisplacementFromTheReference)
{
    TZIVIzud &link = InitialisedLink();
    int published = 0;
    link.SetOnNewImage([&published](TZIVIzud *) { ++published; });
    ASSERT_TRUE(link.StartCapture());
    // A picture must exist before SetTracking(true), since the tracker takes its reference from
    // it; the previous test shows creation failing without one.
    ASSERT_TRUE(WaitUntil([&published] { return published >= 1; }));
    link.SetTracking(true);
    EXPECT_EQ(LogTexts().last(), QStringLiteral("ZQmap: CreateEyetracker ok."));
    m_control(zscFixedDisplacement, 1, 101, -3.5);
    // Remembering the count makes the wait demand a further picture, as those already published
    // would satisfy a plain check for one.
    const int seen = published;
    ASSERT_TRUE(WaitUntil([&published, seen] { return published >= seen + 1; }));
    EXPECT_TRUE(link.TrackingResult().Succeeded());
    EXPECT_FLOAT_EQ(link.TrackingResult().Dx(), 101);
    EXPECT_FLOAT_EQ(link.TrackingResult().Dy(), -3.5);
    link.SetTracking(false);
    EXPECT_EQ(LogTexts().last(), QStringLiteral("ZQmap: DestroyEyetracker ok."));
    EXPECT_TRUE(link.StopCapture());
}
} // namespace
