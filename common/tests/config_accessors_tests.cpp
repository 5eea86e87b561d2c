/*
 * Checks the functions that read and write single settings, convert between volts and ADC counts,
 * describe the hardware and keep the list of electrode names. Most tests lay out the ini files,
 * call Start to load them into GeneralData, and then compare both the returned values and what the
 * files hold afterwards. The files have to be in place before Start. The tests that skip Start
 * either need no configuration or set the fields of GeneralData themselves.
 */
#include "common/testkit/config_install.h"

#include "common/config/electrodes.h"
#include "common/config/hardware_config.h"
#include "common/config/settings_access.h"

class Accessors : public ConfigInstall
{
};

// The system ini gives the log mask as a hexadecimal number after "$", and start-up removes
// DebugLevel from the program ini. The last argument of AccessLogLevel chooses between reading
// (true) and writing (false).
TEST_F(Accessors, LogLevel)
{
    LayOutBase(QStringLiteral("[Controls]\nLogLevel=$00008100\n"));
    WriteText(ProgIniPath(), QStringLiteral("[Controls]\nDebugLevel=7\n"));
    Start();
    EXPECT_EQ(GeneralData().LogMask, 0x8100);
    EXPECT_EQ(IniValue(ProgIniPath(), QStringLiteral("Controls"), QStringLiteral("DebugLevel")),
              QStringLiteral("<missing>"));

    // A write returns the value and stores it as "$" with eight hexadecimal digits.
    EXPECT_EQ(AccessLogLevel(0x12345, false), 0x12345);
    EXPECT_EQ(IniValue(SysIniPath(), QStringLiteral("Controls"), QStringLiteral("LogLevel")),
              QStringLiteral("$00012345"));
    EXPECT_EQ(AccessLogLevel(0, true), 0x12345);

    // A fixed level of the program wins.
    GeneralData().ProgIni->WriteString(QStringLiteral("Controls"), QStringLiteral("FixLogLevel"),
                                       QStringLiteral("$20"));
    // The system ini still holds $00012345 here, so 0x20 can only come from FixLogLevel.
    EXPECT_EQ(AccessLogLevel(0, true), 0x20);
}

TEST_F(Accessors, MonitorDelayPrintMaskAndAutodetection)
{
    LayOutBase();
    Start();
    // The last argument picks the key, Delay for false and SLODelay for true; the one before it
    // means reading. After this read the ini holds Delay=0.
    EXPECT_EQ(AccessMonitorDelay(0, true, false), 0);
    EXPECT_EQ(IniValue(SysIniPath(), QStringLiteral("Monitor"), QStringLiteral("Delay")), QStringLiteral("0"));
    EXPECT_EQ(AccessMonitorDelay(25, false, true), 25);
    EXPECT_EQ(IniValue(SysIniPath(), QStringLiteral("Monitor"), QStringLiteral("SLODelay")), QStringLiteral("25"));
    EXPECT_EQ(AccessMonitorDelay(0, true, true), 25);
    // The two delays are independent: the 25 written to SLODelay leaves Delay at 0.
    EXPECT_EQ(AccessMonitorDelay(0, true, false), 0);

    // Reading without a stored mask gives the default and leaves it in the ini; a later write
    // replaces it.
    EXPECT_EQ(AccessPrintFileMask(QString(), true), QStringLiteral("$N_$F_$D_$T"));
    EXPECT_EQ(IniValue(SysIniPath(), QStringLiteral("PrintToCS"), QStringLiteral("Mask")),
              QStringLiteral("$N_$F_$D_$T"));
    EXPECT_EQ(AccessPrintFileMask(QStringLiteral("$N_$D"), false), QStringLiteral("$N_$D"));
    EXPECT_EQ(AccessPrintFileMask(QString(), true), QStringLiteral("$N_$D"));

    // Plain reads: nothing is added.
    EXPECT_FALSE(AccessAutodetectUSB(false, true));
    EXPECT_FALSE(AccessAutodetectSBC(false, true));
    EXPECT_EQ(IniValue(SysIniPath(), QStringLiteral("Controls"), QStringLiteral("AutodetectSBC")),
              QStringLiteral("<missing>"));
    // Each detection has its own switch: turning on SBC leaves USB off until USB is written
    // itself.
    EXPECT_TRUE(AccessAutodetectSBC(true, false));
    EXPECT_TRUE(AccessAutodetectSBC(false, true));
    EXPECT_FALSE(AccessAutodetectUSB(false, true));
    EXPECT_TRUE(AccessAutodetectUSB(true, false));
    EXPECT_EQ(IniValue(SysIniPath(), QStringLiteral("Controls"), QStringLiteral("AutodetectUSB")), QStringLiteral("1"));

    EXPECT_FALSE(GetSyncVersion());
    // Written straight to the open ini: GetSyncVersion sees the change without another Start.
    GeneralData().SysIni->WriteBool(QStringLiteral("Basics"), QStringLiteral("SyncVersion"), true);
    EXPECT_TRUE(GetSyncVersion());
}

// Without Start there is no system ini. Writes then have no effect and return the default, not the
// value passed in: a delay of 30 comes back as 0. The stimulator port and baud rate have no such
// default and throw.
TEST_F(Accessors, WithoutSystemConfiguration)
{
    ASSERT_EQ(GeneralData().SysIni, nullptr);
    EXPECT_EQ(AccessMonitorDelay(30, false, false), 0);
    EXPECT_EQ(AccessMonitorDelay(0, true, true), 0);
    EXPECT_EQ(AccessPrintFileMask(QStringLiteral("x"), false), QStringLiteral("$N_$F_$D_$T"));
    EXPECT_EQ(AccessPrintFileMask(QString(), true), QStringLiteral("$N_$F_$D_$T"));
    EXPECT_FALSE(GetSyncVersion());
    EXPECT_EQ(AccessLogLevel(0, true), 0);
    for (const auto &call : {std::function<void()>([] { GetStimulatorComPort(); }),
                             std::function<void()>([] { GetStimulatorBaudRate(); })}) {
        try {
            call();
            // Reached only when the call did not throw.
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Config inifile closed"));
        }
    }
    // The scale without a configuration is 5 V on 2048 counts, or 409.6 counts per volt, so 1 V
    // rounds to 410.
    EXPECT_EQ(SignalToAdcCounts(1.0f), 410);
    EXPECT_FLOAT_EQ(AdcCountsToSignal(2048), 5.0f);
}

// COM5 is mapped to /dev/null, a device that exists on the machine, so that the port lister below
// can report it as an adapter.
TEST_F(Accessors, StimulatorPort)
{
    LayOutBase(QStringLiteral("[SerialPorts]\nCOM5=/dev/null\n"));
    Start();
    EXPECT_EQ(GetStimulatorBaudRate(), 57600);
    // The start-up added ComToStim=Com1, which the detection's starting point takes.
    EXPECT_EQ(GetStimulatorComPort(), QStringLiteral("Com1"));
    EXPECT_EQ(IniValue(SysIniPath(), QStringLiteral("Basics"), QStringLiteral("DefComToStim")), QStringLiteral("Com1"));

    // Once DefComToStim is set it decides the port, ahead of the Com1 in ComToStim.
    GeneralData().SysIni->WriteString(QStringLiteral("Basics"), QStringLiteral("DefComToStim"), QStringLiteral("COM2"));
    GeneralData().SysIni->WriteInteger(QStringLiteral("Basics"), QStringLiteral("BaudToStim"), 115200);
    EXPECT_EQ(GetStimulatorComPort(), QStringLiteral("COM2"));
    EXPECT_EQ(GetStimulatorBaudRate(), 115200);

    // With the detection on, a present stimulation-computer adapter elsewhere wins.
    SetSerialPortLister([] {
        return QList<TSerialPortEntry>{{QStringLiteral("/dev/null"), 0x0403, 0xDD32, QStringLiteral("S1")}};
    });
    // The adapter is listed, but detection is still off, so the configured port stands.
    EXPECT_EQ(GetStimulatorComPort(), QStringLiteral("COM2"));
    AccessAutodetectSBC(true, false);
    // With detection on, the adapter's device path is turned back into its port name through the
    // SerialPorts section.
    EXPECT_EQ(GetStimulatorComPort(), QStringLiteral("COM5"));
    // The same device with another product number is not taken for the adapter. The answer returns
    // to COM2, so the detected COM5 has not replaced the configured port.
    SetSerialPortLister([] {
        return QList<TSerialPortEntry>{{QStringLiteral("/dev/null"), 0x0403, 0x6001, QStringLiteral("S1")}};
    });
    EXPECT_EQ(GetStimulatorComPort(), QStringLiteral("COM2"));
}

TEST_F(Accessors, StimulatorPortWithoutComToStim)
{
    LayOutBase();
    Start();
    // Deleted after Start, because start-up adds the key. The capitals in "COM1" tell this
    // fallback from the "Com1" of start-up.
    GeneralData().SysIni->DeleteKey(QStringLiteral("Basics"), QStringLiteral("ComToStim"));
    EXPECT_EQ(GetStimulatorComPort(), QStringLiteral("COM1"));
    EXPECT_EQ(IniValue(SysIniPath(), QStringLiteral("Basics"), QStringLiteral("ComToStim")), QStringLiteral("COM1"));
    EXPECT_EQ(IniValue(SysIniPath(), QStringLiteral("Basics"), QStringLiteral("DefComToStim")), QStringLiteral("COM1"));
}

// Kinds 2 and 3 are described without a connector board. Kinds 0 and 4 get the same text as kind 1
// with board 0, and a channel count of 0 is printed as it stands.
TEST_F(Accessors, SystemDescription)
{
    struct TCase
    {
        uint8_t aduKind;
        uint8_t board;
        int channels;
        const char *text;
    };
    const TCase cases[] = {
        {2, 1, 2, "USB LX, 2Ch., BDE/Redivedi"},          {3, 0, 4, "USB LX II, 4Ch., BDE/Redivedi"},
        {1, 0, 6, "KPCI3101, KB40C, 6Ch., BDE/Redivedi"}, {1, 1, 2, "KPCI3101, KB40C2, 2Ch., BDE/Redivedi"},
        {1, 2, 3, "KPCI3101, KB40D, 3Ch., BDE/Redivedi"}, {1, 3, 1, "KPCI3101, KB40C3, 1Ch., BDE/Redivedi"},
        {0, 0, 2, "KPCI3101, KB40C, 2Ch., BDE/Redivedi"}, {4, 0, 0, "KPCI3101, KB40C, 0Ch., BDE/Redivedi"},
    };
    for (const TCase &c : cases) {
        GeneralData().AduKind = TAduKind(c.aduKind);
        GeneralData().ConnectorBoard = TConnectorBoard(c.board);
        GeneralData().ChannelCount = c.channels;
        EXPECT_EQ(GetSystemDescription(), QString::fromLatin1(c.text));
    }
}

TEST_F(Accessors, VoltsAndCounts)
{
    // 8 V on 2048 counts: exactly 256 counts per volt, so the halves are exact.
    LayOutBase(QStringLiteral("[MeasureHW]\nADU=1\nADURange=8\n"));
    Start();
    ASSERT_FLOAT_EQ(GeneralData().AduInvScale, 256.0f);
    struct TCase
    {
        float volts;
        int counts;
    };
    // Halves go to the even neighbour: 0.5 gives 0, while 1.5 and 2.5 both give 2. -0.6 is no half
    // and goes to the nearest count, -1.
    const TCase cases[] = {
        {1.0f, 256}, {0.5f / 256, 0}, {1.5f / 256, 2}, {2.5f / 256, 2}, {-1.5f / 256, -2}, {-0.6f / 256, -1},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(SignalToAdcCounts(c.volts), c.counts) << c.volts;
    EXPECT_FLOAT_EQ(AdcCountsToSignal(256), 1.0f);
    EXPECT_FLOAT_EQ(AdcCountsToSignal(-2048), -8.0f);
}

TEST_F(Accessors, StimulusCodes)
{
    for (int code : {1, 2, 3, 4, 5, 6, 7, 8, 9, 80, 81, 83, 84})
        EXPECT_TRUE(IsMonitorStimType(code)) << code;
    // 82 lies between accepted codes, so a plain range from 80 to 84 would fail here.
    for (int code : {0, 10, 22, 79, 82, 85, 255, -1})
        EXPECT_FALSE(IsMonitorStimType(code)) << code;
    for (int code : {6, 7, 8, 80})
        EXPECT_TRUE(IsDartboardStimType(code)) << code;
    for (int code : {1, 5, 9, 81, 83, 84})
        EXPECT_FALSE(IsDartboardStimType(code)) << code;
}

class Electrodes : public ConfigInstall
{
};

// Sorting and comparing ignore case: "a" comes before "B", and the program ini's "A" counts as the
// "a" already there, whose spelling is kept.
TEST_F(Electrodes, NamesOfBothFilesSortedWithoutDuplicates)
{
    LayOutBase(QStringLiteral("[Electrodes]\n1=B\n2=a\n"));
    WriteText(ProgIniPath(), QStringLiteral("[Electrodes]\nType1=A\n"));
    Start();
    // Taken after Start, since start-up may itself add keys to the files.
    const QByteArray sys = ReadBytes(SysIniPath());
    const QByteArray prog = ReadBytes(ProgIniPath());

    // The old entry shows that the list is replaced, not extended.
    QStringList list{QStringLiteral("old")};
    GetElectrodeList(list);
    EXPECT_EQ(list, QStringList({QStringLiteral("a"), QStringLiteral("B")}));
    // Nothing new came from the program ini, so neither file changes.
    EXPECT_EQ(ReadBytes(SysIniPath()), sys);
    EXPECT_EQ(ReadBytes(ProgIniPath()), prog);
}

// Reading stops at the empty entry 2, so "Skipped" is not taken and disappears when the section is
// rewritten. "gold CUP" repeats "Gold cup"; the remaining three names are sorted and numbered from
// 1.
TEST_F(Electrodes, OlderNamesMoveIntoTheSystemConfiguration)
{
    LayOutBase(QStringLiteral("[Electrodes]\n1=Gold cup\n2=\n3=Skipped\n"));
    WriteText(ProgIniPath(), QStringLiteral("[Electrodes]\nType1=DTL\nType2=gold CUP\nType3=Burian-Allen\n"));
    Start();
    QStringList list;
    GetElectrodeList(list);
    const QStringList expected{QStringLiteral("Burian-Allen"), QStringLiteral("DTL"), QStringLiteral("Gold cup")};
    EXPECT_EQ(list, expected);
    EXPECT_EQ(IniEntries(SysIniPath()).filter(QStringLiteral("Electrodes/")),
              QStringList({QStringLiteral("Electrodes/1=Burian-Allen"), QStringLiteral("Electrodes/2=DTL"),
                           QStringLiteral("Electrodes/3=Gold cup")}));
    EXPECT_TRUE(IniEntries(ProgIniPath()).filter(QStringLiteral("Electrodes/")).isEmpty());

    // The program ini has no names left, so this result comes from the system ini alone.
    GetElectrodeList(list);
    EXPECT_EQ(list, expected);
}

// The multifocal programs copy the names and keep the list their acquisition window edits.
TEST_F(Electrodes, MultifocalProgramsKeepTheProgramIniList)
{
    const struct
    {
        const char *Module;
        // Whether the Type entries stay in the program ini after their names were copied.
        bool Kept;
    } cases[] = {{"RURI", false}, {"SCAN", true}, {"SCAN-OPM", true}, {"SCANNER", false}};
    // SCANNER shows that a name merely beginning with SCAN does not count, although SCAN-OPM does.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Module);
        // Laid out anew in each pass, because GetElectrodeList changes the files.
        LayOutBase(QStringLiteral("[Electrodes]\n1=Gold cup\n"));
        WriteText(ProgIniPath(), QStringLiteral("[Electrodes]\nType1=Thread\nType2=HK-loop\n"));
        Start();
        GeneralData().ModuleName = QString::fromLatin1(c.Module);
        QStringList list;
        GetElectrodeList(list);
        EXPECT_EQ(list, QStringList({QStringLiteral("Gold cup"), QStringLiteral("HK-loop"), QStringLiteral("Thread")}));
        EXPECT_EQ(IniEntries(SysIniPath()).filter(QStringLiteral("Electrodes/")).size(), 3);
        EXPECT_EQ(IniEntries(ProgIniPath()).filter(QStringLiteral("Electrodes/")).size(), c.Kept ? 2 : 0);
    }
}

// The default name is also stored as entry 1, not just returned.
TEST_F(Electrodes, DefaultNameWhenThereAreNone)
{
    LayOutBase();
    Start();
    QStringList list;
    GetElectrodeList(list);
    EXPECT_EQ(list, QStringList({QStringLiteral("DTL Thread")}));
    EXPECT_EQ(IniValue(SysIniPath(), QStringLiteral("Electrodes"), QStringLiteral("1")), QStringLiteral("DTL Thread"));
}

TEST_F(Electrodes, OlderNamesStayWhenTheSystemConfigurationIsReadOnly)
{
    LayOutBase(QStringLiteral("[Electrodes]\n1=Gold cup\n"));
    WriteText(ProgIniPath(), QStringLiteral("[Electrodes]\nType1=DTL\n"));
    // Set before Start, so that the ini is already read-only when it is opened.
    SetFileMode(SysIniPath(), 0444);
    Start();
    ASSERT_TRUE(GeneralData().SysIni->ReadOnly());
    QStringList list;
    GetElectrodeList(list);
    EXPECT_EQ(list, QStringList({QStringLiteral("DTL"), QStringLiteral("Gold cup")}));
    // The merged list exists only in memory here; removing Type1 would lose the name, as the
    // system ini could not take it.
    EXPECT_EQ(IniValue(ProgIniPath(), QStringLiteral("Electrodes"), QStringLiteral("Type1")), QStringLiteral("DTL"));
}

// Two names replace three, so entry 3 has to go as well, or the old "Z" would be read again. The
// given order is kept, without sorting.
TEST_F(Electrodes, SaveReplacesTheSection)
{
    LayOutBase(QStringLiteral("[Electrodes]\n1=X\n2=Y\n3=Z\n"));
    Start();
    SaveElectrodeList({QStringLiteral("Z"), QStringLiteral("A")});
    EXPECT_EQ(IniEntries(SysIniPath()).filter(QStringLiteral("Electrodes/")),
              QStringList({QStringLiteral("Electrodes/1=Z"), QStringLiteral("Electrodes/2=A")}));
}
