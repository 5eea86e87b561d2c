/*
 * Drives the USB logger class against a simulated logger on a fake COM port and checks both sides:
 * the frames that go out, and the settings, log lines, errors and voltages that come back. A test
 * usually sets up the simulator or an ini file first, then creates and opens the device, programs
 * it with SetADParameters, starts it and feeds it data blocks. The order matters because the
 * logger's configuration is read during Open, so a later change in the simulator goes unnoticed
 * until the next one. Sim.Frames, Errors, DataCalls and TaskDoneCalls collect what happened, and
 * tests clear Sim.Frames when only the next step counts.
 */
#include "platform/clock/clock.h"
#include "usbadu_test_support.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <vector>

using UsbAdu = UsbAduFixture;

namespace {
// The words are joined without padding, so the nine leading words of an MCONF payload take 36
// bytes. That is why the tests find the source mask at offset 28, the pulse width at 32 and the
// first level at 36.
QByteArray Payload(std::initializer_list<uint32_t> words)
{
    QByteArray bytes;
    for (uint32_t w : words)
        bytes.append(U32Bytes(w));
    return bytes;
}

// An empty initializer still gives six zero levels, so Levels({}) adds 12 zero bytes and not an
// empty array. The payload lengths depend on this: 36 + 12 + 12 = 60 bytes for MCONF and 4 + 12 =
// 16 for BGDTA.
QByteArray Levels(std::array<uint16_t, 6> levels)
{
    QByteArray bytes;
    for (uint16_t l : levels)
        bytes.append(U16Bytes(l));
    return bytes;
}
} // namespace

// Follows one successful Open through its results: the commands sent, the decoded configuration,
// the two ini files and the log.
TEST_F(UsbAdu, OpenReadsAndRecordsTheConfiguration)
{
    MakeAdu();
    Adu->Open();
    ASSERT_TRUE(Adu->IsConnected());
    // Stopped first, then the configuration and the device byte.
    EXPECT_EQ(Sim.Commands(), (QList<uint16_t>{AduCmd::RSTAT, AduCmd::RCONF, AduCmd::RDEVC}));
    ASSERT_TRUE(Adu->ConfigValid());
    const TAduConfig &c = Adu->Config();
    EXPECT_EQ(c.ZeroLevel[0], 2048u);
    EXPECT_EQ(c.Serial, 4711u);
    EXPECT_EQ(c.SWVersion, 1203u);
    EXPECT_EQ(c.TrigPeriodMin, 1000u);
    EXPECT_EQ(c.SampleCountMax, 2048u);
    EXPECT_EQ(c.Manufacturer, QStringLiteral("Ostrel Devices"));
    EXPECT_EQ(c.DeviceName, QStringLiteral("LX2C logger"));
    EXPECT_EQ(Adu->DeviceConfig(), 0x5A);
    EXPECT_FALSE(Adu->HasConversion());
    EXPECT_EQ(Adu->AIMode(), TUSBAdu::aiStopped);
    EXPECT_EQ(TaskDoneCalls, 1);

    // The conversion count goes to the section USB-LX of the system ini, while the identity of the
    // logger goes to USB_LX2C in the device's own file. The two section names are easy to confuse.
    EXPECT_EQ(SysValue(QStringLiteral("USB-LX"), QStringLiteral("ConvCount")), QStringLiteral("2048"));
    EXPECT_EQ(AduIni(QStringLiteral("USB_LX2C"), QStringLiteral("Device")),
              QStringLiteral("LX2C logger, Ostrel Devices"));
    EXPECT_EQ(AduIni(QStringLiteral("USB_LX2C"), QStringLiteral("Serial")), QStringLiteral("4711"));
    // The ini keeps the plain number 1100, whereas the log block below prints the same version as
    // 1.100.
    EXPECT_EQ(AduIni(QStringLiteral("USB_LX2C"), QStringLiteral("HW Version")), QStringLiteral("1100"));
    EXPECT_EQ(AduIni(QStringLiteral("USB_LX2C"), QStringLiteral("SW Version")), QStringLiteral("1203"));
    EXPECT_EQ(AduIni(QStringLiteral("USB_LX2C"), QStringLiteral("SW Date")), QStringLiteral("20240115"));
    EXPECT_EQ(AduIni(QStringLiteral("USB_LX2C"), QStringLiteral("Curr_Conversion")), QStringLiteral("0"));
    // The device byte 0x5A is written in decimal, hence 90.
    EXPECT_EQ(AduIni(QStringLiteral("USB_LX2C"), QStringLiteral("Config")), QStringLiteral("90"));
    EXPECT_NE(AduIni(QStringLiteral("USB_LX2C"), QStringLiteral("LastFound")), QStringLiteral("<none>"));
    EXPECT_EQ(Adu->DataFile()->FileName(), Dir() + QStringLiteral("/usbadu.ini"));

    const QStringList log = LogTexts();
    EXPECT_TRUE(log.contains(QStringLiteral("Open USB-LX Called")));
    const QString stars(41, QLatin1Char('*'));
    const QStringList block = {stars,
                               "ADU returned these config data:",
                               "Serial             : 4711",
                               "HW Version         : 1.100",
                               "SW Version         : 1.203",
                               "Trigger period     : 1000-10000000us",
                               "Sample  period     : 100-100000us",
                               "Trigger pulse width: 50-10000us",
                               "Current pulse width: 10-5000us",
                               "Sample count       : 16-2048",
                               "Device name        : LX2C logger",
                               "Manuf. name        : Ostrel Devices",
                               stars};
    // The block is located by its first line of stars and then compared line by line, so its lines
    // must follow each other with no other message in between.
    const qsizetype first = log.indexOf(QStringLiteral("COM5: ") + stars);
    ASSERT_GE(first, 0);
    // QList::value gives an empty string past the end, so a log that breaks off early fails the
    // comparison instead of reading out of range.
    for (qsizetype i = 0; i < block.size(); ++i)
        EXPECT_EQ(log.value(first + i), QStringLiteral("COM5: ") + block[i]);
}

// The other tests see a trigger pulse width of 100 with a configured minimum of 50. A minimum of
// 150 lies above that and has to win as soon as the configuration has been read, before any
// parameters are set.
TEST_F(UsbAdu, TriggerPulseWidthRisesToTheConfiguredMinimum)
{
    Sim.Config.TrigPulseMin = 150;
    OpenAdu();
    EXPECT_EQ(Adu->TriggerPulseWidth(), 150u);
}

TEST_F(UsbAdu, WithoutTheLoggerNothingStarts)
{
    // The section has to go before the device is created and opened. With it missing, the port
    // stays closed, the software version falls back to 1100 and that value is written back into
    // the system ini.
    SysIni().EraseSection(QStringLiteral("USB_LX2C"));
    MakeAdu();
    Adu->Open();
    EXPECT_FALSE(Adu->IsConnected());
    EXPECT_EQ(Adu->SWVersion(), 1100u);
    EXPECT_EQ(SysValue(QStringLiteral("USB_LX2C"), QStringLiteral("SW Version")), QStringLiteral("1100"));
    EXPECT_FALSE(Adu->Start());
    EXPECT_EQ(Errors, QStringList{QStringLiteral("Connection not established")});
    uint32_t block = 0, distance = 0;
    std::vector<float> samples(16);
    // Reading without a connection returns false and needs no second channel buffer; a null
    // pointer for channel 2 is accepted here as in the later tests.
    EXPECT_FALSE(Adu->GetVoltageBlock(samples.data(), nullptr, block, distance));
}

// An open connection is not enough to sample: Start also needs an earlier SetADParameters. The
// refusal is reported as an error, no MSTAT reaches the logger and the mode stays stopped.
TEST_F(UsbAdu, StartBeforeProgramming)
{
    OpenAdu();
    EXPECT_FALSE(Adu->Start());
    EXPECT_EQ(Errors, QStringList{QStringLiteral("not programmed")});
    EXPECT_EQ(Sim.Count(AduCmd::MSTAT), 0);
    EXPECT_EQ(Adu->AIMode(), TUSBAdu::aiStopped);
}

// Checks how rate, mode and sample period become the words of MCONF. A rate of 2 Hz gives 1000000
// / 2 = 500000 us, which a configured maximum of 200000 cuts to 200000; 3 Hz gives 333333 us. A
// sample period of 0.00001 s is 10 us and is raised to the minimum of 100.
TEST_F(UsbAdu, MeasurementConfigurationForTheParameterExamples)
{
    struct TCase
    {
        const char *Name;
        double Rate;
        TOpMode Mode;
        double SamplePeriod;
        uint32_t TrigPeriodMax;
        uint32_t Soft, TrigPeriod, TrigPulse, SamplePeriodUs;
    } cases[] = {
        // 0 Hz: no internal trigger; the configured minimum period and pulse width go out.
        {"0 Hz, soft", 0, omSoft, 0.001, 10000000, 1, 1000, 50, 1000},
        {"0 Hz, extern", 0, omExtern, 0.001, 10000000, 1, 1000, 50, 1000},
        {"0 Hz, auto", 0, omAuto, 0.001, 10000000, 0, 1000, 50, 1000},
        {"2 Hz, extern has no internal trigger", 2, omExtern, 0.001, 10000000, 1, 1000, 50, 1000},
        {"2 Hz, auto", 2, omAuto, 0.0005, 10000000, 0, 500000, 100, 500},
        {"2 Hz clamped to the range", 2, omAuto, 0.001, 200000, 0, 200000, 100, 1000},
        {"sample period clamped", 3, omContExtern, 0.00001, 10000000, 0, 333333, 100, 100},
    };
    for (const TCase &c : cases) {
        // The limit belongs to the logger's configuration, so each case changes it first and then
        // opens a fresh device that reads it.
        Sim.Config.TrigPeriodMax = c.TrigPeriodMax;
        Adu.reset();
        OpenAdu();
        Adu->SetTriggerWord(0x0302);
        // The requested channel mask 7 is reduced to 3, as the logger has two channels.
        EXPECT_EQ(Adu->SetADParameters(7, 512, c.SamplePeriod, c.Rate, c.Mode, 1), 0);
        EXPECT_EQ(Adu->ChannelMask(), 3);
        ASSERT_EQ(Sim.Commands(), (QList<uint16_t>{AduCmd::MCONF, AduCmd::BGDTA})) << c.Name;
        // The order of the words is fixed by the protocol. The zero before the last word is the
        // source mask and 1000 the current pulse width in us; both keep these values because no
        // stimulator has been chosen yet.
        const QByteArray expected = Payload({2, 3, c.Soft, c.TrigPeriod, c.TrigPulse, c.SamplePeriodUs, 512, 0, 1000}) +
                                    Levels({}) + Levels({});
        EXPECT_EQ(Sim.LastPayload(AduCmd::MCONF).toHex(), expected.toHex()) << c.Name;
        EXPECT_EQ(Sim.LastPayload(AduCmd::BGDTA).toHex(), (Payload({0}) + Levels({})).toHex()) << c.Name;
        // The frames are as long as the command table says.
        EXPECT_EQ(Sim.Frames[0].size(), 68) << c.Name;
        EXPECT_EQ(Sim.Frames[1].size(), 24) << c.Name;
    }
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("LX sets trigger word to 0x302")));
    // Out of range periods are clamped silently and do not count as errors.
    EXPECT_TRUE(Errors.isEmpty());
}

// Checks the path from the ini entries to the source levels. The on level is read for the program
// taken from the flags, the off level for the background program, and the off level is added to
// the on level: 1000 + 200 = 1200. A sum of 4800 + 200 = 5000 is cut to 4095, the largest 12-bit
// value. Pulse widths are held between 10 and 5000 us, so 20000 becomes 5000 and 5 becomes 10.
TEST_F(UsbAdu, CurrentSourcesFromTheDeviceFile)
{
    struct TEntry
    {
        const char *Section, *Key;
        int Value;
    };
    // Type, Flags and Back are the arguments of SetStimDevice, and Entries are the ini values it
    // looks up. Enable has one bit per source, with bit 0 for source 1, so sources 5 and 6
    // together give 0x30. The levels are listed from source 1 to source 6.
    struct TCase
    {
        const char *Name;
        int Type;
        uint32_t Flags;
        int Back;
        bool Still;
        bool Conversion;
        QList<TEntry> Entries;
        uint32_t Enable;
        std::array<uint16_t, 6> On, Off;
        uint32_t PulseWidth;
    } cases[] = {
        {"MGF: sources 1-4, 5000 counts sent as 4095",
         100,
         1,
         2,
         false,
         false,
         {{"CURRSRC_ON", "MGF_P1_C1", 1000},
          {"CURRSRC_OFF", "MGF_P2_C1", 200},
          {"CURRSRC_ON", "MGF_P1_C2", 4800},
          {"CURRSRC_OFF", "MGF_P2_C2", 200},
          {"CURRSRC_ON", "MGF_P1_C4", 7},
          {"PULSEW_MICROS", "MGF_P1", 20000}},
         15,
         {1200, 4095, 0, 7, 0, 0},
         {200, 200, 0, 0, 0, 0},
         5000},
        {"IOMPad: flag bits 0 and 1 give sources 5 and 6",
         101,
         3,
         0,
         false,
         false,
         {{"CURRSRC_ON", "IOMPad_P3_C5", 300}, {"CURRSRC_ON", "IOMPad_P3_C6", 400}, {"PULSEW_MICROS", "IOMPad_P3", 5}},
         0x30,
         {0, 0, 0, 0, 300, 400},
         {},
         10},
        {"Flash: as IOMPad",
         103,
         2,
         1,
         false,
         false,
         {{"CURRSRC_ON", "Flash_P2_C6", 100}, {"CURRSRC_OFF", "Flash_P1_C6", 50}},
         0x20,
         {0, 0, 0, 0, 0, 150},
         {0, 0, 0, 0, 0, 50},
         1000},
        {"LED4W: the program is the low 4 bits, bit 8 selects source 5",
         102,
         0x103,
         0,
         false,
         false,
         {{"CURRSRC_ON", "LED4W_P3_C5", 900}, {"PULSEW_MICROS", "LED4W_P3", 2000}},
         0x10,
         {0, 0, 0, 0, 900, 0},
         {},
         2000},
        {"LED4W: neither bit 8 nor 9 gives source 1",
         102,
         0x004,
         0,
         false,
         false,
         {{"CURRSRC_ON", "LED4W_P4_C1", 111}},
         0x01,
         {111, 0, 0, 0, 0, 0},
         {},
         1000},
        {"still mode: no on level, pulse width 10",
         100,
         1,
         2,
         true,
         false,
         {{"CURRSRC_ON", "MGF_P1_C1", 1000}, {"CURRSRC_OFF", "MGF_P2_C1", 200}},
         15,
         {200, 0, 0, 0, 0, 0},
         {200, 0, 0, 0, 0, 0},
         10},
        {"converted: offset + value div divisor",
         101,
         1,
         4,
         false,
         true,
         {{"CURRSRC_ON", "IOMPad_P1_C5", 1000}, {"CURRSRC_OFF", "IOMPad_P4_C5", 200}},
         0x10,
         {0, 0, 0, 0, 565, 0},
         {0, 0, 0, 0, 55, 0},
         1000},
        {"flags 0 load nothing", 100, 0, 0, false, false, {{"CURRSRC_ON", "MGF_P0_C1", 1000}}, 0, {}, {}, 1000},
    };
    for (const TCase &c : cases) {
        // Keys left by the previous case would otherwise supply levels that the present case does
        // not list.
        QFile::remove(Dir() + QStringLiteral("/usbadu.ini"));
        // The conversion is applied to each level before the sum. In the converted case, off is 5
        // + 200 div 4 = 55 and on is 10 + 1000 div 2 = 510, so 510 + 55 = 565 is sent.
        Sim.Config.Conversion = c.Conversion;
        // Source 5: on = 10 + on div 2, off = 5 + off div 4.
        Sim.Config.OnOffset[4] = 10;
        Sim.Config.OnDivisor[4] = 2;
        Sim.Config.OffOffset[4] = 5;
        Sim.Config.OffDivisor[4] = 4;
        Adu.reset();
        // The device is created before the entries are written because its DataFile is the object
        // they are written through.
        MakeAdu();
        for (const TEntry &e : c.Entries)
            Adu->DataFile()->WriteInteger(QLatin1String(e.Section), QLatin1String(e.Key), e.Value);
        OpenAdu();
        ASSERT_EQ(Adu->HasConversion(), c.Conversion) << c.Name;
        // Still mode is set before the device is selected. The on level then adds nothing to the
        // off level, so both are 200, and the pulse width drops to 10.
        Adu->SetStillMode(c.Still);
        Adu->SetADParameters(3, 64, 0.001, 0, omSoft, 1);
        // SetADParameters has already sent its own MCONF and BGDTA; clearing them leaves just the
        // pair caused by SetStimDevice.
        Sim.Frames.clear();
        Adu->SetStimDevice(c.Type, c.Flags, c.Back);
        ASSERT_EQ(Sim.Commands(), (QList<uint16_t>{AduCmd::MCONF, AduCmd::BGDTA})) << c.Name;
        const QByteArray mconf = Sim.LastPayload(AduCmd::MCONF);
        EXPECT_EQ(U32At(mconf, 28), c.Enable) << c.Name;
        EXPECT_EQ(U32At(mconf, 32), c.PulseWidth) << c.Name;
        EXPECT_EQ(mconf.mid(36, 12).toHex(), Levels(c.On).toHex()) << c.Name;
        EXPECT_EQ(mconf.mid(48, 12).toHex(), Levels(c.Off).toHex()) << c.Name;
        // BGDTA repeats the source mask and the off levels of MCONF, so the background light and
        // the measurement agree.
        EXPECT_EQ(Sim.LastPayload(AduCmd::BGDTA).toHex(), (Payload({c.Enable}) + Levels(c.Off)).toHex()) << c.Name;
    }
    // The log counts sources from bit 0, so bit 4 is source 5, and enbl=16 is the same bit as a
    // decimal mask. The levels shown are those after conversion.
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Load Current Source IOMPad, Bit 4: On=565, off=55")));
    EXPECT_TRUE(
        LogTexts().contains(QStringLiteral("Program USB Device DEZ Ivi: Prog=1, Back=4, Trg=0, Still=0, enbl=16")));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Program USB device backlight: DEZ Ivi")));
}

// Reading a level that is absent writes the default into the file, where a user can then find and
// edit it. The on keys are created for program 1, the off keys for background 2, each with level
// 0, and the pulse width with 1000.
TEST_F(UsbAdu, MissingCurrentSourceKeysAreAdded)
{
    OpenAdu();
    Adu->SetADParameters(3, 64, 0.001, 0, omSoft, 1);
    Adu->SetStimDevice(100, 1, 2);
    for (int source = 1; source <= 4; ++source) {
        EXPECT_EQ(AduIni(QStringLiteral("CURRSRC_ON"), QStringLiteral("MGF_P1_C%1").arg(source)), QStringLiteral("0"));
        EXPECT_EQ(AduIni(QStringLiteral("CURRSRC_OFF"), QStringLiteral("MGF_P2_C%1").arg(source)), QStringLiteral("0"));
    }
    EXPECT_EQ(AduIni(QStringLiteral("PULSEW_MICROS"), QStringLiteral("MGF_P1")), QStringLiteral("1000"));
}

// Device type 51 takes its flags as a control word, sent as AEPDT ahead of the usual MCONF and
// BGDTA pair. The reset depends on the device selected at that moment, so both kinds are reset in
// turn.
TEST_F(UsbAdu, AcousticStimulatorControlWord)
{
    OpenAdu();
    Adu->SetADParameters(3, 64, 0.001, 5, omAuto, 1);
    Sim.Frames.clear();
    Adu->SetStimDevice(51, 0x123, 0);
    ASSERT_EQ(Sim.Commands(), (QList<uint16_t>{AduCmd::AEPDT, AduCmd::MCONF, AduCmd::BGDTA}));
    EXPECT_EQ(Sim.LastPayload(AduCmd::AEPDT), U32Bytes(0x123));
    EXPECT_EQ(Adu->TriggerPulseWidth(), 100u);
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("LX sends aep control word 0x00000123")));
    EXPECT_EQ(LogTagOf(QStringLiteral("LX sends aep control word 0x00000123")), QStringLiteral("AEP"));

    // Reset sends only the idle control word.
    Sim.Frames.clear();
    Adu->ResetStimDevice();
    EXPECT_EQ(Sim.Commands(), QList<uint16_t>{AduCmd::AEPDT});
    EXPECT_EQ(Sim.LastPayload(AduCmd::AEPDT), U32Bytes(0x2000000));
    // The reset clears the type but keeps the idle word as the program flags.
    EXPECT_EQ(Adu->StimType(), 0);
    EXPECT_EQ(Adu->ProgFlags(), 0x2000000u);

    // Any other device is reprogrammed without sources.
    Adu->SetStimDevice(100, 1, 3);
    Sim.Frames.clear();
    Adu->ResetStimDevice();
    EXPECT_EQ(Sim.Commands(), (QList<uint16_t>{AduCmd::MCONF, AduCmd::BGDTA}));
    // Offset 28 holds the source mask; zero there switches the sources off while the measurement
    // settings are sent again.
    EXPECT_EQ(U32At(Sim.LastPayload(AduCmd::MCONF), 28), 0u);
    EXPECT_EQ(Adu->BackProg(), 0);
}

// Three calls with different second arguments produce two AMPLD frames, so one of them is skipped
// without an error. Each frame is 16 bytes long: 8 of framing and the 8 bytes of the word,
// unchanged.
TEST_F(UsbAdu, AmplifierWord)
{
    OpenAdu();
    const uint8_t word[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    Adu->SendAmplifierWord(word, 1);
    Adu->SendAmplifierWord(word, 0);
    Adu->SendAmplifierWord(word, 2);
    EXPECT_EQ(Sim.Commands(), (QList<uint16_t>{AduCmd::AMPLD, AduCmd::AMPLD}));
    EXPECT_EQ(Sim.LastPayload(AduCmd::AMPLD), HexBytes("0102030405060708"));
    EXPECT_EQ(Sim.Frames[0].size(), 16);
}

// Codes 3 and 4 in an acknowledgement merely report the state of the logger, so Start succeeds and
// nothing is raised, though AckError still keeps the code. Code 5 is a real error and carries its
// number in the text.
TEST_F(UsbAdu, AcknowledgeCodesRunningAndStoppedAreNoErrors)
{
    OpenAdu();
    Adu->SetADParameters(3, 64, 0.001, 5, omAuto, 1);
    Sim.AckCodes[AduCmd::MSTAT] = 3;
    EXPECT_TRUE(Adu->Start());
    EXPECT_TRUE(Errors.isEmpty());
    EXPECT_EQ(Adu->AckError(), 3);
    // The start frame carries one byte: length 9.
    EXPECT_EQ(Sim.Frames.last().size(), 9);
    EXPECT_EQ(Sim.LastPayload(AduCmd::MSTAT), HexBytes("01"));

    Sim.AckCodes[AduCmd::AMPLD] = 4;
    const uint8_t word[8] = {};
    Adu->SendAmplifierWord(word, 1);
    EXPECT_TRUE(Errors.isEmpty());
    Sim.AckCodes[AduCmd::AMPLD] = 5;
    Adu->SendAmplifierWord(word, 1);
    EXPECT_EQ(Errors, QStringList{QStringLiteral("RCVD ack err 5")});
}

TEST_F(UsbAdu, VoltageConversion)
{
    // The amplification is taken from the system ini when the device is created, as the check
    // before OpenAdu shows, so it has to be written before MakeAdu.
    SysIni().WriteFloat(QStringLiteral("MeasureHW"), QStringLiteral("AmpFactor"), 2);
    Sim.Config.Zero2 = 2000;
    Sim.Config.Min2 = 100;
    MakeAdu();
    EXPECT_FLOAT_EQ(Adu->AmpFactor(), 2);
    OpenAdu();
    Adu->SetADParameters(3, 4, 0.001, 5, omAuto, 1);
    ASSERT_TRUE(Adu->Start());
    // Channel 1: z 2048, m 0, so M 4096: raw 0 +5 V, 2048 0 V, 4096 and beyond -5 V, over the
    // amplification 2. Channel 2: z 2000, m 100, M 3900, scale 5/1900.
    const uint16_t raw1[4] = {0, 2048, 4096, 5000};
    const uint16_t raw2[4] = {50, 2000, 3900, 1050};
    Sim.Sample = [&](uint32_t, int i, int channel) { return channel == 1 ? raw1[i] : raw2[i]; };
    ASSERT_TRUE(SendBlock(Sim.DataBlock(7, 4)));
    EXPECT_EQ(DataCalls, 1);
    std::vector<float> ch1(4), ch2(4);
    // The distance starts at 99 so that the zero expected later must have been written by the
    // call; this kind of block carries no trigger distance.
    uint32_t block = 0, distance = 99;
    ASSERT_TRUE(Adu->GetVoltageBlock(ch1.data(), ch2.data(), block, distance));
    EXPECT_EQ(block, 7u);
    EXPECT_EQ(distance, 0u);
    const float expected1[4] = {2.5f, 0, -2.5f, -2.5f};
    const float expected2[4] = {2.5f, 0, -2.5f, 1.25f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(ch1[size_t(i)], expected1[i]) << i;
        EXPECT_FLOAT_EQ(ch2[size_t(i)], expected2[i]) << i;
    }
    // A block can be read once; with nothing left in the ring the call returns false.
    EXPECT_FALSE(Adu->GetVoltageBlock(ch1.data(), ch2.data(), block, distance));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("COM5: Deliver buffer 1, blk=7, td=0")));
}

// With zero level 2048 and no amplification, raw 1024 is (2048 - 1024) x 5 / 2048 = 2.5 V, and
// 65535 is clamped to 4096, giving -5 V. Modes 1 to 3 replace the samples of channel 1 by zero,
// half range and full range signals, while mode 0 passes the measured ones.
TEST_F(UsbAdu, DefaultRangeAndTestSignals)
{
    OpenAdu();
    Adu->SetADParameters(1, 8, 0.001, 5, omAuto, 1);
    struct TCase
    {
        int Mode;
        std::array<float, 8> Volts;
    } cases[] = {
        {0, {5, 0, -5, -5, 5, 0, -5, -5}},
        {1, {0, 0, 0, 0, 0, 0, 0, 0}},
        // Half range: raw z -+ 1024 changing every 8/4 samples, starting below z (positive).
        {2, {2.5f, 2.5f, -2.5f, -2.5f, 2.5f, 2.5f, -2.5f, -2.5f}},
        {3, {5, 5, -5, -5, 5, 5, -5, -5}},
    };
    const uint16_t raw[8] = {0, 2048, 4096, 65535, 0, 2048, 4096, 65535};
    Sim.Sample = [&](uint32_t, int i, int channel) { return channel == 1 ? raw[i] : uint16_t(1024); };
    for (const TCase &c : cases) {
        // From the second pass on the logger is already sampling, and Start then just returns
        // true.
        ASSERT_TRUE(Adu->Start());
        Adu->SetTestSignalMode(c.Mode);
        ASSERT_TRUE(SendBlock(Sim.DataBlock(1, 8)));
        std::vector<float> ch1(8), ch2(8);
        uint32_t block = 0, distance = 0;
        ASSERT_TRUE(Adu->GetVoltageBlock(ch1.data(), ch2.data(), block, distance)) << c.Mode;
        for (int i = 0; i < 8; ++i)
            EXPECT_FLOAT_EQ(ch1[size_t(i)], c.Volts[size_t(i)]) << "mode " << c.Mode << " sample " << i;
        // Channel 2 is never replaced.
        EXPECT_FLOAT_EQ(ch2[0], 2.5f) << c.Mode;
    }
}

// A block whose sample count differs from the programmed 512 is reported and dropped before it
// reaches the ring or the consumer. Blocks 1 and 4 are therefore missing when the ring is read,
// and blocks 2 and 3 come out in order.
TEST_F(UsbAdu, PlotLength)
{
    OpenAdu();
    Adu->SetADParameters(3, 512, 0.001, 5, omAuto, 1);
    ASSERT_TRUE(Adu->Start());
    ASSERT_TRUE(SendBlock(Sim.DataBlock(1, 511)));
    EXPECT_EQ(Errors, QStringList{QStringLiteral("Wrong plot length returned")});
    EXPECT_EQ(DataCalls, 0);
    ASSERT_TRUE(SendBlock(Sim.DataBlock(2, 512)));
    EXPECT_EQ(DataCalls, 1);
    // DATA2 carries the trigger distance in 8 + 4 x 512 bytes.
    Sim.Data2 = true;
    Sim.TrigDist = 321;
    ASSERT_TRUE(SendBlock(Sim.DataBlock(3, 512)));
    EXPECT_EQ(DataCalls, 2);
    ASSERT_TRUE(SendBlock(Sim.DataBlock(4, 511)));
    EXPECT_EQ(Errors.size(), 2);
    std::vector<float> ch1(512);
    uint32_t block = 0, distance = 0;
    ASSERT_TRUE(Adu->GetVoltageBlock(ch1.data(), nullptr, block, distance));
    EXPECT_EQ(block, 2u);
    ASSERT_TRUE(Adu->GetVoltageBlock(ch1.data(), nullptr, block, distance));
    EXPECT_EQ(block, 3u);
    EXPECT_EQ(distance, 321u);
}

TEST_F(UsbAdu, RingOverflow)
{
    OpenAdu();
    Adu->SetADParameters(3, 16, 0.001, 5, omAuto, 1);
    ASSERT_TRUE(Adu->Start());
    for (uint32_t b = 1; b <= 16; ++b)
        ASSERT_TRUE(SendBlock(Sim.DataBlock(b, 16)));
    EXPECT_TRUE(Errors.isEmpty());
    // Sixteen unread blocks fill the ring and bring the write index to 1. The next block is then
    // the one dropped, so unread data are not overwritten and blocks 1 to 16 can still be fetched
    // in order.
    EXPECT_EQ(Adu->WriteIndex(), 1);
    ASSERT_TRUE(SendBlock(Sim.DataBlock(17, 16)));
    EXPECT_EQ(Errors, QStringList{QStringLiteral("AD Buffer overflow: 1")});
    // The consumer is called all the same, to catch up.
    EXPECT_EQ(DataCalls, 17);
    std::vector<float> ch1(16);
    uint32_t block = 0, distance = 0;
    for (uint32_t b = 1; b <= 16; ++b) {
        ASSERT_TRUE(Adu->GetVoltageBlock(ch1.data(), nullptr, block, distance));
        EXPECT_EQ(block, b);
    }
    EXPECT_FALSE(Adu->GetVoltageBlock(ch1.data(), nullptr, block, distance));

    // Without a consumer no block is kept.
    Adu->SetOnData({});
    ASSERT_TRUE(SendBlock(Sim.DataBlock(18, 16)));
    EXPECT_FALSE(Adu->GetVoltageBlock(ch1.data(), nullptr, block, distance));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("COM5: data: notifier off")));
}

// The device is programmed but never started. A block that arrives in this state is logged and
// discarded, so the consumer sees no data from outside a measurement.
TEST_F(UsbAdu, DataOutsideSamplingIsSuppressed)
{
    OpenAdu();
    Adu->SetADParameters(3, 16, 0.001, 5, omAuto, 1);
    ASSERT_TRUE(SendBlock(Sim.DataBlock(1, 16)));
    EXPECT_EQ(DataCalls, 0);
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("COM5: suppress data, stopped")));
}

// A rate of 0 in soft mode makes Start run a single sweep that ends with its first block. The mode
// has to become stopped before the task-done handler runs: set afterwards, it would wipe out the
// sweep that the handler has just started.
TEST_F(UsbAdu, SingleSweepEndsWithItsBlock)
{
    OpenAdu();
    Adu->SetADParameters(3, 16, 0.001, 0, omSoft, 1);
    // The task-done handler starts the next sweep, as the device controller does.
    int restarts = 0;
    Adu->SetOnTaskDone([&](TUSBAdu *adu) {
        ++TaskDoneCalls;
        // Only the first call restarts, otherwise each finished sweep would start another and the
        // mode would never return to stopped.
        if (++restarts == 1) adu->Start();
    });
    ASSERT_TRUE(Adu->Start());
    EXPECT_EQ(Adu->AIMode(), TUSBAdu::aiSingle);
    ASSERT_TRUE(SendBlock(Sim.DataBlock(1, 16)));
    EXPECT_EQ(DataCalls, 1);
    EXPECT_EQ(TaskDoneCalls, 1);
    // The sweep the handler started stays in force.
    EXPECT_EQ(Adu->AIMode(), TUSBAdu::aiSingle);
    EXPECT_EQ(Sim.Count(AduCmd::MSTAT), 2);
    ASSERT_TRUE(SendBlock(Sim.DataBlock(2, 16)));
    EXPECT_EQ(DataCalls, 2);
    EXPECT_EQ(Adu->AIMode(), TUSBAdu::aiStopped);
}

// A repeated Start succeeds without a second MSTAT, so callers need not check the mode first.
TEST_F(UsbAdu, StartWhileSamplingSendsNothing)
{
    OpenAdu();
    Adu->SetADParameters(3, 16, 0.001, 5, omAuto, 1);
    ASSERT_TRUE(Adu->Start());
    ASSERT_TRUE(Adu->Start());
    EXPECT_EQ(Sim.Count(AduCmd::MSTAT), 1);
    EXPECT_EQ(Adu->AIMode(), TUSBAdu::aiSampling);
}

// Stop first asks for the status, sends MSTAT with 0 because the logger reports that it is
// running, and asks again to confirm. Task-done follows once, after the confirmed stop.
TEST_F(UsbAdu, StopAsksUntilTheLoggerStopped)
{
    OpenAdu();
    Adu->SetADParameters(3, 16, 0.001, 5, omAuto, 1);
    ASSERT_TRUE(Adu->Start());
    EXPECT_TRUE(Sim.Running);
    Sim.Frames.clear();
    EXPECT_TRUE(Adu->Stop());
    EXPECT_EQ(Sim.Commands(), (QList<uint16_t>{AduCmd::RSTAT, AduCmd::MSTAT, AduCmd::RSTAT}));
    EXPECT_EQ(Sim.LastPayload(AduCmd::MSTAT), HexBytes("00"));
    EXPECT_EQ(Adu->AIMode(), TUSBAdu::aiStopped);
    EXPECT_EQ(TaskDoneCalls, 1);
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("COM5: Set AIMode to: stopping")));
}

TEST_F(UsbAdu, StopGivesUpAfterTwoSeconds)
{
    TTestClock clock;
    // The test clock is installed before the device is opened, so the start time and the timeout
    // are measured on the same clock.
    TScopedClock scope(clock);
    OpenAdu();
    // Every status request is refused, so no status arrives; time runs on meanwhile.
    Sim.AckCodes[AduCmd::RSTAT] = 2;
    QTimer ticks;
    // A QTimer fires only while events are processed, so the clock moves only if Stop keeps the
    // event loop running as it waits. Each tick adds 50 ms to the test clock.
    QObject::connect(&ticks, &QTimer::timeout, [&] { clock.Advance(50); });
    ticks.start(1);
    const qint64 start = clock.NowMs();
    EXPECT_TRUE(Adu->Stop());
    ticks.stop();
    EXPECT_GE(clock.NowMs() - start, TUSBAdu::StopTimeoutMs);
    EXPECT_EQ(Adu->AIMode(), TUSBAdu::aiStopped);
    EXPECT_EQ(TaskDoneCalls, 1);
    // A request, then 100 ms of waiting, each round.
    EXPECT_GE(Sim.Count(AduCmd::RSTAT), 2);
    // At 100 ms a round, the 2000 ms limit leaves room for 20 requests and one more at the edge.
    // MSTAT is not sent at all, since no status has said that the logger is running.
    EXPECT_LE(Sim.Count(AduCmd::RSTAT), 21);
    EXPECT_EQ(Sim.Count(AduCmd::MSTAT), 0);
}

// With the port gone no answer can come, so Stop sends nothing, yet it still sets the mode to
// stopped and reports task-done as a normal stop does.
TEST_F(UsbAdu, StopEndsAtOnceWhenDisconnected)
{
    TTestClock clock;
    TScopedClock scope(clock);
    OpenAdu();
    Adu->SetADParameters(3, 16, 0.001, 5, omAuto, 1);
    ASSERT_TRUE(Adu->Start());
    Com5->Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !Adu->IsConnected(); }));
    Sim.Frames.clear();
    // The clock does not move: only leaving the loop at once ends this stop.
    EXPECT_TRUE(Adu->Stop());
    EXPECT_TRUE(Sim.Frames.isEmpty());
    EXPECT_EQ(Adu->AIMode(), TUSBAdu::aiStopped);
    EXPECT_EQ(TaskDoneCalls, 1);
}

TEST_F(UsbAdu, StopEndsWhenTheLoggerFallsSilent)
{
    TTestClock clock;
    TScopedClock scope(clock);
    OpenAdu();
    Sim.Silent.insert(AduCmd::RSTAT);
    // Each frame sent queues one jump of 1001 ms, which runs when the event loop is next entered.
    // The wait for the reply thus times out at once, without real time passing.
    Sim.OnFrame = [&](const QByteArray &) { QTimer::singleShot(0, [&] { clock.Advance(1001); }); };
    EXPECT_TRUE(Adu->Stop());
    // Two tries, the reset and the third try of one request; the port is then closed.
    EXPECT_EQ(Sim.Count(AduCmd::RSTAT), 3);
    EXPECT_FALSE(Adu->IsConnected());
    EXPECT_EQ(Adu->AIMode(), TUSBAdu::aiStopped);
    EXPECT_TRUE(
        LogTexts().contains(QStringLiteral("COM5: VCP closed or reopen failed: Response Timeout (win error code: 0)")));
}

TEST_F(UsbAdu, LateConfigurationWithBrokenConversionIsADeviceError)
{
    OpenAdu();
    ASSERT_FALSE(Adu->HasConversion());
    // A configuration that announces conversion data but is cut short after them, then one
    // with a zero divisor: neither may escape the port's poll.
    TSimLoggerConfig config = Sim.Config;
    config.Conversion = true;
    // The cut block is built before the divisor is set to zero, so each payload has a single
    // defect: the first is too short, the second has the zero divisor.
    const QByteArray cut = config.Block().left(AduConfigSize + 40);
    config.OnDivisor[2] = 0;
    const QByteArray zero = config.Block();
    const QString text = QStringLiteral("Serious: Data logger device not correctly set up (current conversion data)");
    for (const QByteArray &payload : {cut, zero}) {
        Errors.clear();
        // The frame arrives unasked, as a late configuration would, and replaces the valid one.
        // The port stays open although the configuration no longer counts.
        ASSERT_TRUE(SendBlock(ZQTestFrame(AduCmd::CONFG, payload)));
        EXPECT_EQ(Errors, QStringList{text});
        EXPECT_FALSE(Adu->ConfigValid());
        EXPECT_FALSE(Adu->HasConversion());
        EXPECT_TRUE(Adu->IsConnected());
    }
    // The logger counts as not set up until a sound configuration arrives.
    Adu->SetADParameters(3, 16, 0.001, 5, omAuto, 1);
    Errors.clear();
    EXPECT_FALSE(Adu->Start());
    // The text speaks of the connection although the port is open: Start treats a missing valid
    // configuration in the same way.
    EXPECT_EQ(Errors, QStringList{QStringLiteral("Connection not established")});
    config.OnDivisor[2] = 3;
    ASSERT_TRUE(SendBlock(ZQTestFrame(AduCmd::CONFG, config.Block())));
    EXPECT_TRUE(Adu->ConfigValid());
    EXPECT_TRUE(Adu->HasConversion());
    EXPECT_EQ(Adu->Conversion().OnDivisor[2], 3u);
}

// The same conversion fault, met during Open. The port stays connected and the error is raised
// once, while the ini still records that the logger announced conversion data.
TEST_F(UsbAdu, BrokenConversionAtOpen)
{
    Sim.Config.Conversion = true;
    Sim.Config.OffDivisor[0] = 0;
    MakeAdu();
    Adu->Open();
    ASSERT_TRUE(Adu->IsConnected());
    EXPECT_FALSE(Adu->ConfigValid());
    EXPECT_EQ(Errors, QStringList{QStringLiteral(
                          "Serious: Data logger device not correctly set up (current conversion data)")});
    // Without a valid configuration the device byte is not asked for.
    EXPECT_EQ(Sim.Count(AduCmd::RDEVC), 0);
    EXPECT_EQ(AduIni(QStringLiteral("USB_LX2C"), QStringLiteral("Curr_Conversion")), QStringLiteral("1"));
}

// A block of 100 bytes cannot hold the 212 bytes of the fixed part, so nothing is taken from it
// and the message names both lengths.
TEST_F(UsbAdu, ShortConfigurationIsIgnored)
{
    Sim.ConfigOverride = Sim.Config.Block().left(100);
    MakeAdu();
    Adu->Open();
    EXPECT_FALSE(Adu->ConfigValid());
    EXPECT_EQ(Errors, QStringList{QStringLiteral("Configuration of 100 bytes is shorter than 212, ignored")});
}

TEST_F(UsbAdu, ReconnectStopsAndReprograms)
{
    OpenAdu();
    Adu->SetADParameters(3, 32, 0.001, 5, omAuto, 1);
    const QByteArray programmed = Sim.LastPayload(AduCmd::MCONF);
    Com5->Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !Adu->IsConnected(); }));
    Com5->Replug();
    // Both records are emptied after the unplugging, so what follows comes from the reopen alone.
    Com5->ClearRecord();
    Sim.Frames.clear();
    // The reopen attempt of the 5 s poll.
    Adu->PollTimer();
    ASSERT_TRUE(Adu->IsConnected());
    // The logger is reset by the reopen, stopped and programmed with the last settings.
    EXPECT_EQ(Com5->DtrChanges.mid(Com5->DtrChanges.size() - 2), (QList<bool>{true, false}));
    EXPECT_EQ(Sim.Commands(), (QList<uint16_t>{AduCmd::RSTAT, AduCmd::MCONF, AduCmd::BGDTA}));
    // Byte for byte the same payload as before the loss: the settings live in the device object
    // and survive a closed port, so the caller need not program again.
    EXPECT_EQ(Sim.LastPayload(AduCmd::MCONF), programmed);
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("COM5: USB-LX reconnected")));
}

// Messages raised by the port layer reach the same error handler as the device's own, with the
// text unchanged.
TEST_F(UsbAdu, PortMessagesBecomeDeviceErrors)
{
    OpenAdu();
    Adu->RaiseMessage(QStringLiteral("disconnected - restart!"));
    EXPECT_EQ(Errors, QStringList{QStringLiteral("disconnected - restart!")});
}

// The lists are indexed by code - 1. A length of 0 stands for commands without payload, but also
// for DATA1 and DATA2, whose size depends on the sample count. The codes 22 and 23 have no name of
// their own and show their hexadecimal value. Codes outside 1 to 28 give a question mark or length
// 0.
TEST_F(UsbAdu, CommandTable)
{
    OpenAdu();
    const QStringList names = {"ACKNL", "STATM", "RSTAT", "MSTAT", "RAMPL", "AMPLD", "RADCD", "ADC_D", "RDEVC", "DEVIC",
                               "RCSRC", "CSRCD", "RCONF", "CONFG", "RDACC", "DACDT", "RMCFG", "MCONF", "DATA1", "BGDTA",
                               "RBGDT", "C0x16", "C0x17", "SEPDT", "RSEPD", "AEPDT", "RAEPD", "DATA2"};
    const QList<int> lengths = {4, 1,   0, 1,  0, 8,  4, 4, 0, 1,  0, 26, 0, 212,
                                0, 768, 0, 60, 0, 16, 0, 0, 0, 16, 0, 4,  0, 0};
    for (uint16_t code = 1; code <= 28; ++code) {
        EXPECT_EQ(Adu->GetCmdName(code), names[code - 1]) << code;
        EXPECT_EQ(Adu->GetCmdDataLen(code), lengths[code - 1]) << code;
    }
    EXPECT_EQ(Adu->GetCmdName(0), QStringLiteral("?"));
    EXPECT_EQ(Adu->GetCmdName(29), QStringLiteral("?"));
    EXPECT_EQ(Adu->GetCmdDataLen(29), 0);
    EXPECT_FALSE(Adu->IsAckError(3));
    EXPECT_FALSE(Adu->IsAckError(4));
    EXPECT_TRUE(Adu->IsAckError(1));
    EXPECT_TRUE(Adu->IsAckError(5));
}
