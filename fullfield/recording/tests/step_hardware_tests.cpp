// The stimulus modules and trigger routing of a step on the fake PCI board and the fake USB
// data logger: the trigger each code group needs, and the trigger left off.

#include "fullfield/recording/core/step_hardware.h"

#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/testkit/devices_fixture.h"
#include "devices/testkit/fake_adc_drivers.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/program_names.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/run_states.h"

#include <functional>
#include <memory>

namespace {

// Trigger inputs and outputs as the controller numbers them.
constexpr uint8_t kOff = 0, kTimer = 1, kSBC = 2, kBnc1 = 3, kBnc3 = 5;
constexpr uint8_t kOutOff = 0, kOutMGF = 1, kOutAEP = 2, kOutFlash = 3, kOutGF = 5, kOutExt = 6;

// Gives a test a record and, on request, a controller on fake hardware. OnBoard or OnLogger sets
// the configuration, installs the factory for its fake, then builds and initialises the TDevCtrl;
// the test passes that controller and a step to ProgramStepHardware and reads the outcome from the
// controller and the fake. m_board and m_logger are plain pointers to fakes whose ownership the
// factory has handed over, so they are not to be used after Release.
class StepHardwareTest : public DevicesFixture
{
protected:
    void SetUp() override
    {
        DevicesFixture::SetUp();
        GeneralData().ChannelCount = 6;
        ProgramNameTables().RestoreBuiltIns();
        m_savedSource = GTriggerSource();
        GTriggerSource() = 0x7F; // not a source: shows whether the programming set it
        m_record = std::make_unique<TPortData>();
    }

    void TearDown() override
    {
        // The controller goes before the record and before the source is restored, so nothing it
        // does while closing can change the restored value.
        Release();
        m_record.reset();
        GTriggerSource() = m_savedSource;
        ProgramNameTables().RestoreBuiltIns();
        DevicesFixture::TearDown();
    }

    // Adds a step to the test's record; the code is cut to eight bits, so it must lie in 0..255.
    TTestSet &NewStep(int Code)
    {
        TTestSet &step = *m_record->AddStep(QString());
        step.SetStimCode(uint8_t(Code));
        return step;
    }

    // The previous controller goes first, then its factories give back the ones before them.
    void Release()
    {
        m_ctrl.reset();
        m_factories.reset();
    }

    TDevCtrl &OnBoard()
    {
        // The old factories must be gone before new ones are installed. Assigning to m_factories
        // directly would build the new object first and destroy the old one after it, which would
        // put back the factories from before and undo the installation.
        Release();
        GeneralData().AduKind = TAduKind::PciBoard;
        GeneralData().ConnectorBoard = TConnectorBoard::KB40D;
        m_factories = std::make_unique<TScopedAdcFactories>(
            [this](QObject *) {
                auto board = std::make_unique<TFakePciBoard>();
                m_board = board.get();
                return board;
            },
            nullptr);
        m_ctrl = std::make_unique<TDevCtrl>();
        m_ctrl->InitHardware();
        return *m_ctrl;
    }

    TDevCtrl &OnLogger()
    {
        Release();
        GeneralData().AduKind = TAduKind::UsbLogger;
        GeneralData().ConnectorBoard = TConnectorBoard::None;
        m_factories = std::make_unique<TScopedAdcFactories>(nullptr, [this](QObject *) {
            auto logger = std::make_unique<TFakeUsbLogger>();
            m_logger = logger.get();
            return logger;
        });
        m_ctrl = std::make_unique<TDevCtrl>();
        m_ctrl->InitHardware();
        // Drops what initialisation sent, so that the tests count the calls of ProgramStepHardware
        // alone.
        m_logger->Stims.clear();
        m_logger->StimResets = 0;
        return *m_ctrl;
    }

    std::unique_ptr<TPortData> m_record;
    std::unique_ptr<TScopedAdcFactories> m_factories;
    std::unique_ptr<TDevCtrl> m_ctrl;
    TFakePciBoard *m_board = nullptr;
    TFakeUsbLogger *m_logger = nullptr;
    uint8_t m_savedSource = 0;
};

struct TRouteCase
{
    const char *Name;
    int Code;
    // Changes the step or the context before programming; nullptr leaves both at their defaults.
    std::function<void(TTestSet &, TStepHardwareContext &)> Setup;
    uint8_t Source;
    uint8_t Output;
    // Expected ActiveModule, 0 when the code activates none.
    uint8_t Module;
};

class BoardRouteTest : public StepHardwareTest, public ::testing::WithParamInterface<TRouteCase>
{
};

TEST_P(BoardRouteTest, RoutesTheTriggerOfTheCode)
{
    const TRouteCase &c = GetParam();
    TDevCtrl &ctrl = OnBoard();
    TTestSet &step = NewStep(c.Code);
    TStepHardwareContext context;
    if (c.Setup) c.Setup(step, context);

    // false programs the step; true, as in the reset test, takes the modules back.
    const TStepHardwareResult result = ProgramStepHardware(ctrl, &step, context, false);

    EXPECT_TRUE(result.Programmed);
    EXPECT_EQ(int(result.TriggerSource), int(c.Source));
    // The returned source and the global have to agree; the 0x7F from SetUp would show here if the
    // global had been left alone.
    EXPECT_EQ(int(GTriggerSource()), int(c.Source));
    EXPECT_EQ(int(ctrl.TrigOut), int(c.Output));
    EXPECT_EQ(int(ctrl.ActiveModule), int(c.Module));
    EXPECT_EQ(int(ctrl.TrigIn), int(kOff)) << "the trigger stays off until acquisition";
    EXPECT_TRUE(ctrl.BioMode);
}

// The rows set codes against trigger flags: code 10 takes the stimulator's trigger by default and
// the timer's with FlashTrigger. Code 22 stays with the stimulator although MGFTrigger is set,
// while 21 with the same flag moves to the timer. The names become parts of the test names, so
// they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Codes, BoardRouteTest,
    ::testing::Values(
        TRouteCase{"Pattern", 1, nullptr, kSBC, kOutOff, 0}, TRouteCase{"FocalSpot", 81, nullptr, kSBC, kOutOff, 0},
        TRouteCase{"External", 40, nullptr, kSBC, kOutOff, 0},
        TRouteCase{"GogglesFromStimulator", 10, nullptr, kSBC, kOutFlash, 3},
        TRouteCase{"GogglesFromTimer", 10, [](TTestSet &, TStepHardwareContext &C) { C.FlashTrigger = true; }, kTimer,
                   kOutFlash, 3},
        TRouteCase{"FlashSequenceFromStimulator", 10,
                   [](TTestSet &S, TStepHardwareContext &C) {
                       // Flash2 = 10 takes the source back to the stimulator in spite of
                       // FlashTrigger.
                       C.FlashTrigger = true;
                       S.Flash2 = 10;
                   },
                   kSBC, kOutFlash, 3},
        TRouteCase{"MiniGanzfeldFromTimer", 21, [](TTestSet &, TStepHardwareContext &C) { C.MGFTrigger = true; },
                   kTimer, kOutMGF, 2},
        TRouteCase{"GanzfeldFromStimulator", 22, [](TTestSet &, TStepHardwareContext &C) { C.MGFTrigger = true; }, kSBC,
                   kOutGF, 1},
        TRouteCase{"HighFlashFromTimer", 23, [](TTestSet &, TStepHardwareContext &C) { C.GFTrigger = true; }, kTimer,
                   kOutGF, 1},
        TRouteCase{"G380", 26, nullptr, kSBC, kOutGF, 0},
        // No BNC input is configured as the Ganzfeld's on this board: the last one is taken.
        TRouteCase{"G380Flicker", 26, [](TTestSet &S, TStepHardwareContext &) { S.G380Mode = 2; }, kBnc3, kOutOff, 0},
        TRouteCase{"ExternalSourceAndOutput", 42,
                   [](TTestSet &S, TStepHardwareContext &) {
                       // Code 42 takes both ends of the route from the step itself.
                       S.ExtSrc = kBnc1;
                       S.ExtOut = kOutExt;
                   },
                   kBnc1, kOutExt, 0},
        TRouteCase{"HandFlash", 45, [](TTestSet &, TStepHardwareContext &C) { C.GFTrigger = true; }, kTimer, kOutGF, 1},
        TRouteCase{"PatternHandStimulator", 46, nullptr, kSBC, kOutGF, 10}),
    [](const ::testing::TestParamInfo<TRouteCase> &Info) { return std::string(Info.param.Name); });

TEST_F(StepHardwareTest, BusGanzfeldTakesProgramFixationAndBackLight)
{
    TDevCtrl &ctrl = OnBoard();
    TTestSet &step = NewStep(23);
    step.FlashProgram = 5; // "HighFlash 5", code 5
    step.FixType = 1;
    step.BackLight = 2;
    (void)ProgramStepHardware(ctrl, &step, {}, false);
    EXPECT_EQ(ctrl.GFMode, 5);
    EXPECT_TRUE(ctrl.GFLo3);
    EXPECT_FALSE(ctrl.GFLo4);
    EXPECT_TRUE(ctrl.GFLo5);
    EXPECT_FALSE(ctrl.GFLo6);
    EXPECT_TRUE(ctrl.GFLo7) << "high-frequency variant";
    EXPECT_EQ(ctrl.GFHiTop, 5);
}

TEST_F(StepHardwareTest, MiniGanzfeldGetsTheProgramCode)
{
    TDevCtrl &ctrl = OnBoard();
    TTestSet &step = NewStep(21);
    // The position 2 and the code 13 differ, so the check shows that the looked-up code reaches
    // the controller.
    step.FlashProgram = 2; // "Standard Flash", code 13
    (void)ProgramStepHardware(ctrl, &step, {}, false);
    EXPECT_EQ(ctrl.MGFProg(), 13);
}

TEST_F(StepHardwareTest, LoggerSendsExternalOutputPrograms)
{
    struct TCase
    {
        int Code;
        int FlashProgram;
        int Location;
        int BackLight;
        // Expected code, program word and background, in that order.
        TFakeUsbLogger::TStim Stim;
    };
    // LED programs of the program ini: code = index; 0x100 x the location (1 right) on top.
    const TCase cases[] = {{102, 4, 1, 1, {102, 0x104, 1}},
                           {100, 3, 0, 0, {100, 3, 0}},
                           {101, 4, 0, 1, {101, 5, 1}}}; // "Right Eye, -25dB", code 5
    // Row 1: 0x100 x 1 + 4 = 0x104. Row 3: position 4 looks up code 5.
    for (const TCase &c : cases) {
        // A new logger per row, so exactly one stimulus is expected in its list.
        TDevCtrl &ctrl = OnLogger();
        TTestSet &step = NewStep(c.Code);
        step.FlashProgram = c.FlashProgram;
        step.PatternLocation = c.Location;
        step.BackLight = c.BackLight;
        const TStepHardwareResult result = ProgramStepHardware(ctrl, &step, {}, false);
        ASSERT_EQ(m_logger->Stims.size(), 1) << "code " << c.Code;
        EXPECT_EQ(m_logger->Stims.first(), c.Stim) << "code " << c.Code;
        EXPECT_EQ(int(result.TriggerSource), int(kTimer));
        EXPECT_EQ(int(ctrl.TrigOut), int(kOutExt));
        ASSERT_FALSE(m_logger->TriggerWords.isEmpty());
        EXPECT_EQ(m_logger->TriggerWords.last(), 0u) << "trigger left off";
    }
}

TEST_F(StepHardwareTest, LoggerProgramsTheAcousticStimulator)
{
    TDevCtrl &ctrl = OnLogger();
    TTestSet &step = NewStep(51);
    // The program word has to arrive unchanged.
    step.AEPSettings.Program = 0x2064032;
    const TStepHardwareResult result = ProgramStepHardware(ctrl, &step, {}, false);
    ASSERT_EQ(m_logger->Stims.size(), 1);
    EXPECT_EQ(m_logger->Stims.first(), (TFakeUsbLogger::TStim{51, 0x2064032, 0}));
    EXPECT_EQ(int(result.TriggerSource), int(kTimer));
    EXPECT_EQ(int(ctrl.TrigOut), int(kOutAEP));
}

TEST_F(StepHardwareTest, PatternStepClearsTheLoggerOutputProgram)
{
    TDevCtrl &ctrl = OnLogger();
    const TStepHardwareResult result = ProgramStepHardware(ctrl, &NewStep(1), {}, false);
    // OnLogger set the counter to 0, so this one reset comes from programming the pattern step.
    EXPECT_EQ(m_logger->StimResets, 1);
    EXPECT_EQ(int(result.TriggerSource), int(kSBC));
}

TEST_F(StepHardwareTest, ResetReturnsEveryModuleAndLeavesNoTrigger)
{
    TDevCtrl &ctrl = OnLogger();
    TTestSet &step = NewStep(102);
    (void)ProgramStepHardware(ctrl, &step, {}, false);
    // The first call sets an output program and a source, so this reset has something to take
    // back.
    const TStepHardwareResult result = ProgramStepHardware(ctrl, &step, {}, true);
    EXPECT_TRUE(result.Programmed);
    EXPECT_EQ(int(GTriggerSource()), int(kOff));
    EXPECT_GE(m_logger->StimResets, 1);
    EXPECT_EQ(ctrl.ActiveModule, 0);
}

TEST_F(StepHardwareTest, WithoutModulesNothingIsRouted)
{
    GeneralData().AduKind = TAduKind::Simulation;
    GeneralData().ConnectorBoard = TConnectorBoard::None;
    // Built without factories or InitHardware, on a simulated converter and no connector board.
    TDevCtrl ctrl;
    const TStepHardwareResult result = ProgramStepHardware(ctrl, &NewStep(22), {}, false);
    EXPECT_FALSE(result.Programmed);
    // The marker from SetUp is still there: a call that programs nothing must not touch the
    // global. On the board the same code routes to the Ganzfeld output.
    EXPECT_EQ(int(GTriggerSource()), 0x7F);
    EXPECT_EQ(ctrl.ActiveModule, 0);
}

} // namespace
