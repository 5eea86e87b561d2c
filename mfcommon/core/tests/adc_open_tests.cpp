/*
 * Checks how a TAdc comes out of its simulated state by opening a board, and what it reports when
 * that fails. Most tests build the TAdc with MakeAdc, adjust the fake board through Board() and
 * then call OpenHardware, so the fake's settings decide the outcome. The others cover the driver
 * version read from the registry store, calls on a board that was never opened, and a start that
 * the driver refuses. Errors are checked twice, as the text of a raised ELinkIOFailed and as
 * StatusText, which lacks the prefix of the exception.
 */
#include "mfcommon/core/tests/adc_fixture.h"

#include "platform/registry/registry.h"

#include <functional>

namespace {

using AdcOpen = AdcFixture;

const QString kNotInitialised =
    QStringLiteral("DrvLINX-ERROR: AD Converter software does not respond or is not initialised!");

TEST_F(AdcOpen, ABoardLeavesSimulationAndIsReady)
{
    auto adc = MakeAdc();
    // A new TAdc starts in simulation; only a successful OpenHardware ends it.
    EXPECT_TRUE(adc->SimulationMode());
    EXPECT_EQ(adc->StatusText(), QStringLiteral("Opening DrvLINX-Hardware"));
    ASSERT_TRUE(adc->OpenHardware());
    EXPECT_TRUE(adc->Opened());
    EXPECT_FALSE(adc->SimulationMode());
    EXPECT_FALSE(Board().SimMode());
    EXPECT_EQ(adc->AnalogInputs(), 16);
    EXPECT_EQ(adc->DigitalInputs(), 16);
    EXPECT_EQ(adc->DriverVersion(), QStringLiteral("not installed"));
    // The digital-output service is prepared on port 0.
    EXPECT_EQ(Board().Port, 0);
    EXPECT_EQ(adc->Board(), &Board());
}

TEST_F(AdcOpen, RefusedBoardsGiveTheirReasonAndStaySimulated)
{
    struct TCase
    {
        const char *Name;
        // Changes the fake between MakeAdc and OpenHardware. This works because the board is
        // already made when MakeAdc returns.
        std::function<void(TFakePciBoard &)> Prepare;
        QString Status;
        // Stays empty except for the board with four analog inputs, where the reason goes here and
        // the status keeps its opening text.
        QString LastError;
    };
    const TCase cases[] = {
        {"driver silent", [](TFakePciBoard &b) { b.Caps = TPciCapabilities(); },
         QStringLiteral("KPCI3100 not found: no board registered with its driver"), QString()},
        {"driver text",
         [](TFakePciBoard &b) {
             b.Caps = TPciCapabilities();
             // With the same empty capabilities as the case before, the driver's own text takes
             // the place of the general one.
             b.OpenError = QStringLiteral("driver not found");
         },
         QStringLiteral("driver not found"), QString()},
        {"no digital output", [](TFakePciBoard &b) { b.Caps.DigitalOutput = false; },
         QStringLiteral("No Digital Subsystem found"), QString()},
        {"no digital input", [](TFakePciBoard &b) { b.Caps.DigitalInput = false; },
         QStringLiteral("No Digital Input Subsystem found"), QString()},
        {"no analog input", [](TFakePciBoard &b) { b.Caps.AnalogInput = false; },
         QStringLiteral("No Analog Input Subsystem found"), QString()},
        {"no counter", [](TFakePciBoard &b) { b.Caps.Counter = false; }, QStringLiteral("No Counter Subsystem found"),
         QString()},
        {"four analog inputs", [](TFakePciBoard &b) { b.Caps.AnalogInputs = 4; },
         QStringLiteral("Opening DrvLINX-Hardware"), QStringLiteral("Cannot found 8 analog Input-Channels (Found 4)")},
        {"refused", [](TFakePciBoard &b) { b.OpenOk = false; }, QStringLiteral("KPCI3100 refused by its driver"),
         QString()},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // A new TAdc and board for each case, so that no change made by Prepare carries over to
        // the next.
        auto adc = MakeAdc();
        c.Prepare(Board());
        EXPECT_FALSE(adc->OpenHardware());
        EXPECT_FALSE(adc->Opened());
        EXPECT_EQ(adc->StatusText(), c.Status);
        EXPECT_EQ(adc->LastError(), c.LastError);
        EXPECT_TRUE(adc->SimulationMode());
        // After a refusal no data callback may be left on the board.
        EXPECT_FALSE(Board().DataAvail);
    }
}

TEST_F(AdcOpen, WithoutABoardHereTheRealDriverRefusesAndTheSimulationRuns)
{
    // The real board over no registered board: the factory of this build.
    TAdc adc;
    adc.SetSeedSource([] { return 7u; });
    EXPECT_FALSE(adc.OpenHardware());
    EXPECT_EQ(adc.StatusText(), QStringLiteral("KPCI3100 not found: no board registered with its driver"));
    EXPECT_TRUE(adc.SimulationMode());
    adc.SetSimulationMode(true);
    // A simulated read gives at most this many samples per call, so the request for 10 below is
    // met in full.
    adc.SamplesPerPoll = 10;
    adc.StartSampling(0x01, true, 0, 1000, 8);
    adc.SetRunning(true);
    std::vector<uint16_t> samples(10);
    EXPECT_EQ(adc.ReadSamples(1, samples.data(), 10), 10);
}

TEST_F(AdcOpen, DriverVersionFromTheRegistryStore)
{
    // Nothing has been written to the test's registry store yet, so this is the fallback text.
    EXPECT_EQ(TAdc::GetDriverVersion(), QStringLiteral("not installed"));
    TRegistry reg(TRegistryRoot::HKEY_LOCAL_MACHINE);
    // The key is absent until now; the second argument lets OpenKey create it.
    ASSERT_TRUE(reg.OpenKey(
        QStringLiteral("SOFTWARE\\Scientific_Software_Tools\\DriverLINX\\InstalledDrivers\\KPCI3100"), true));
    ASSERT_TRUE(reg.WriteString(QStringLiteral("Version"), QStringLiteral("4.1.2")));
    EXPECT_EQ(TAdc::GetDriverVersion(), QStringLiteral("4.1.2"));
    auto adc = OpenedAdc();
    EXPECT_EQ(adc->DriverVersion(), QStringLiteral("4.1.2"));
}

TEST_F(AdcOpen, NotOpenedOutOfSimulationRaises)
{
    auto adc = MakeAdc();
    // Leaving simulation by hand gives the one state in which there is neither a board nor
    // simulated data to work with.
    adc->SetSimulationMode(false); // a board that was never opened
    ASSERT_FALSE(adc->SimulationMode());
    std::vector<uint16_t> samples(4);
    // Kept as separate calls so that each must raise by itself; in a single block the first
    // exception would hide the other two.
    const std::function<void()> calls[] = {
        [&] { adc->StartSampling(0x01, true, 0, 1000, 8); },
        [&] { adc->SetRunning(true); },
        [&] { adc->ReadSamples(1, samples.data(), 4); },
    };
    for (const auto &call : calls) {
        try {
            call();
            // Records the failure without leaving the test, so the remaining calls are still
            // tried.
            ADD_FAILURE() << "no error raised";
        } catch (const ELinkIOFailed &e) {
            EXPECT_EQ(e.Message(), kNotInitialised);
        }
    }
    EXPECT_EQ(adc->StatusText(), QStringLiteral("AD Converter software does not respond or is not initialised!"));
    EXPECT_EQ(adc->ReadSamples(1, samples.data(), 0), 0); // nothing asked, nothing raised
}

TEST_F(AdcOpen, RefusedStartAndSetUpRaiseTheDriversReport)
{
    auto adc = OpenedAdc();
    // Set after the board has opened, so only the start fails. StartSampling still succeeds,
    // because the task is not submitted until SetRunning.
    Board().StartOk = false;
    Board().StartError = QStringLiteral("no buffers");
    adc->StartSampling(0x01, true, 0, 1000, 8);
    try {
        adc->SetRunning(true);
        ADD_FAILURE() << "no error raised";
    } catch (const ELinkIOFailed &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("DrvLINX-ERROR: no buffers (17 at 2)"));
    }
    // The state must stay false after a refused start: SetRunning submits nothing when the state
    // is unchanged, so a true here would turn the retry below into a no-op.
    EXPECT_FALSE(adc->Running());
    EXPECT_EQ(adc->StatusText(), QStringLiteral("no buffers (17 at 2)"));
    // A later start that succeeds runs.
    Board().StartOk = true;
    adc->SetRunning(true);
    EXPECT_TRUE(adc->Running());

    // The sample rate is 10^6 divided by the interval, so 0 µs gives no usable rate and the set-up
    // is refused.
    EXPECT_THROW(adc->StartSampling(0x01, true, 0, 0, 8), ELinkIOFailed);
}

} // namespace
