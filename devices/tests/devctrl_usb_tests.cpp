/*
 * Checks what the device controller sends to a fake logger that records the calls it receives.
 * WithLogger gives a controller tied to m_logger; a test then calls the controller and compares
 * the recorded trigger words, stimuli, masks and modes. The recordings add up from call to call,
 * so the tests clear them before a step whose exact output they compare.
 */
#include "devices/tests/devctrl_fixture.h"

#include "common/config/general_data.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using TStim = TFakeUsbLogger::TStim;

TEST_F(DevCtrlTest, LoggerTriggerWordFromItsDeviceSection)
{
    // The output takes the second byte of the word and the input the low byte. With the default
    // settings SBC in and GF out give 2 * 256 + 1 = 0x201, and Ext1 gives 3. Bio mode drops the
    // output part, so Ext1 with ExtOut is 0x003 there and not 0x203.
    struct TCase
    {
        uint8_t In, Out;
        bool Bio;
        uint32_t Word;
    };
    const TCase cases[] = {
        {TDevCtrl::tiSBC, TDevCtrl::toGF, false, 0x201},    {TDevCtrl::tiExt1, TDevCtrl::toOff, false, 0x003},
        {TDevCtrl::tiTimer, TDevCtrl::toAEP, false, 0x200}, {TDevCtrl::tiExt1, TDevCtrl::toExtOut, true, 0x003},
        {TDevCtrl::tiExt2, TDevCtrl::toMGF, false, 0x000},  {TDevCtrl::tiOff, TDevCtrl::toExtOut, false, 0x200},
    };
    auto ctrl = WithLogger();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Word);
        ctrl->TrigIn = c.In;
        ctrl->TrigOut = c.Out;
        ctrl->BioMode = c.Bio;
        m_logger->TriggerWords.clear();
        ctrl->ProgramTrigger();
        EXPECT_EQ(m_logger->TriggerWords, QList<uint32_t>{c.Word});
    }
    // The defaults were added to the section; a configured value is taken as it stands.
    EXPECT_EQ(SysIni().ReadInteger(QStringLiteral("USB_LX2C"), QStringLiteral("TriggerOut"), -1), 2);
    // Written after the section has been used, so the expected 9 also shows that ProgramTrigger
    // reads the section anew on a later call.
    SysIni().WriteInteger(QStringLiteral("USB_LX2C"), QStringLiteral("SBCTrigger"), 9);
    ctrl->TrigIn = TDevCtrl::tiSBC;
    ctrl->TrigOut = TDevCtrl::toOff;
    m_logger->TriggerWords.clear();
    ctrl->ProgramTrigger();
    EXPECT_EQ(m_logger->TriggerWords, QList<uint32_t>{9});
    // Nothing reaches the device bus of a connector board.
    EXPECT_EQ(CountLog(QStringLiteral("Program KPCI Trigger via Board 0")), 0);
}

TEST_F(DevCtrlTest, LoggerCarriesTheAcousticStimulatorAndOutputPrograms)
{
    auto ctrl = WithLogger();
    const uint32_t words[3] = {0x12345678, 1, 2};
    ctrl->ProgramAEPA(words);
    // ProgramAEPA chooses the trigger routing itself: timer in and AEP out give 0 + 2 * 256 =
    // 0x200.
    EXPECT_EQ(ctrl->TrigIn, TDevCtrl::tiTimer);
    EXPECT_EQ(ctrl->TrigOut, TDevCtrl::toAEP);
    EXPECT_EQ(m_logger->TriggerWords, QList<uint32_t>{0x200});
    EXPECT_EQ(m_logger->Stims, QList<TStim>{(TStim{51, 0x12345678, 0})});
    EXPECT_EQ(CountLog(QStringLiteral("Prog AEP via USB-LX: trg in=CTC/out=Aep, data=0x12345678")), 1);

    // The pattern flash on the logger only routes and names its device.
    m_logger->Stims.clear();
    m_logger->TriggerWords.clear();
    ctrl->ProgramPatternHH();
    // Low byte 1 is the default for SBC as input, high byte 2 the output.
    EXPECT_EQ(m_logger->TriggerWords, QList<uint32_t>{0x201});
    EXPECT_EQ(m_logger->Stims, QList<TStim>{(TStim{46, 0, 0})});
    EXPECT_EQ(ctrl->ActiveModule, 10);
    EXPECT_EQ(ctrl->TrigOut, TDevCtrl::toGF);

    m_logger->Stims.clear();
    m_logger->TriggerWords.clear();
    // The three arguments arrive unchanged as one stimulus. The module number falls back from 10
    // to 0, and the input returns to the timer.
    ctrl->ProgramExternalOutput(3, 100, 2);
    EXPECT_EQ(ctrl->ActiveModule, 0);
    EXPECT_EQ(ctrl->TrigIn, TDevCtrl::tiTimer);
    EXPECT_EQ(m_logger->TriggerWords, QList<uint32_t>{0x200});
    EXPECT_EQ(m_logger->Stims, QList<TStim>{(TStim{3, 100, 2})});

    ctrl->ClearOutputProgram();
    EXPECT_EQ(m_logger->StimResets, 1);
}

TEST_F(DevCtrlTest, LoggerParametersAndTheFirmwareCheck)
{
    auto ctrl = WithLogger();
    QStringList errors;
    ctrl->SetOnError([&](const QString &Msg, int) { errors << Msg; });
    // Mask 0x0F asks for four channels, but the logger gets mask 3 and the count is 2. The monitor
    // distance of 5 arrives as 5000 microseconds.
    EXPECT_TRUE(ctrl->SetADParameters(0x0F, 100, 0.001, 0, 1, omAuto, 1, 1, 5));
    EXPECT_EQ(m_logger->LastMask, 3);
    EXPECT_EQ(ctrl->ChannelCount(), 2u);
    EXPECT_EQ(m_logger->MonitorUs, 5000u);
    // A distance of 0 passes as 0, which needs no particular firmware.
    EXPECT_TRUE(ctrl->SetADParameters(1, 100, 0.001, 0, 1, omAuto, 1, 1, 0));
    EXPECT_EQ(m_logger->MonitorUs, 0u);
    EXPECT_TRUE(errors.isEmpty());

    // One below 2000, the lowest number that counts as version 2.0.
    m_logger->Version = 1999;
    // -1 is no valid mask, so a call that still reached the logger would show.
    m_logger->LastMask = -1;
    EXPECT_FALSE(ctrl->SetADParameters(3, 100, 0.001, 0, 1, omAuto, 1, 1, 5));
    EXPECT_EQ(errors, QStringList{QStringLiteral("Firmware Version >= 2.0 required to monitor triggers")});
    EXPECT_EQ(ctrl->ChannelMask(), 3u); // already the new mask
    EXPECT_EQ(m_logger->LastMask, -1);  // nothing reached the logger
}

TEST_F(DevCtrlTest, LoggerBlocksModesAndAmplifiers)
{
    auto ctrl = WithLogger();
    ASSERT_FALSE(ctrl->Simulate());
    ctrl->SetADParameters(3, 4, 0.001, 0, 1, omAuto, 1, 1, 0);
    ctrl->ChannelGain[1] = 2.0f;
    std::vector<std::vector<float>> data(2, std::vector<float>(4, 0.0f));
    float *buffers[8] = {data[0].data(), data[1].data()};
    int no = 0, dist = 0;
    // The fake hands out a single block, so the second GetVoltageBlock must return false.
    m_logger->BlocksReady = 1;
    ASSERT_TRUE(ctrl->GetVoltageBlock(buffers, no, dist));
    EXPECT_EQ(no, 7);
    EXPECT_EQ(dist, 250);
    EXPECT_EQ(data[1][3], 4.0f);
    EXPECT_FALSE(ctrl->GetVoltageBlock(buffers, no, dist));

    ctrl->SetBioMode(true);
    // Repeating the same mode sends nothing more: one entry is recorded for two calls.
    ctrl->SetBioMode(true);
    EXPECT_EQ(m_logger->StillModes, QList<bool>{true});
    ctrl->SetLoggerTestMode(2);
    EXPECT_EQ(m_logger->TestModes, QList<int>{2});
    const uint8_t settings[8] = {};
    ctrl->WriteAmplifier(settings, 1, 2);
    EXPECT_EQ(m_logger->Amplifiers, QList<int>{1});

    // A logger that lost its port: simulation, and nothing written to it.
    m_logger->IsConnected = false;
    // Asking to leave simulation fails without a connection, and Simulate stays true.
    ctrl->SetSimulate(false);
    EXPECT_TRUE(ctrl->Simulate());
    ctrl->WriteAmplifier(settings, 2, 2);
    EXPECT_EQ(m_logger->Amplifiers, QList<int>{1});
}

} // namespace
