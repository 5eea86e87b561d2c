/*
 * Checks how the stimulator device list is built from the configuration: which devices a program
 * lists, which are switched on and how the hardware shapes them. The fixture resets the shared
 * GeneralData record and opens ini files in a temporary folder. A case then sets the record and
 * the global program mask and loads a local TStimDevs, whose LoadFromConfig takes its input from
 * those globals, so they must be set before the call. Several tests compare the bytes of the ini
 * file afterwards to show whether reading has changed it.
 */
#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "common/stimdevs/animal_birth_year.h"
#include "common/stimdevs/filter_masks.h"
#include "common/stimdevs/stim_devs.h"
#include "common/stimdevs/stim_version.h"
#include "common/testkit/config_ini_scope.h"
#include "platform/testkit/files.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {
// The stimulators section used by the program-mask cases: G380 and SLO chosen, the monitor
// explicitly off, everything else missing (off).
const QByteArray ChosenStimulators = "[Stimulators]\r\n"
                                     "Monitor=0\r\n"
                                     "Ganzfeld G380=1\r\n"
                                     "SLO=1\r\n"
                                     "ZED-Iru 7=1\r\n"
                                     "TFTMonitor=1\r\n";

// Lists are compared item by item, so this fixes the order as well as the 26 names. ZED-Iru 7 is
// not among them, so its key in ChosenStimulators enables nothing for Vantrel.
const QStringList VantrelAll = {"Monitor",
                                "Ganzfeld G370",
                                "Ganzfeld G370 HF",
                                "Ganzfeld G370 HF2",
                                "Ganzfeld G380",
                                "USB Nidlux",
                                "Dare-RI",
                                "Dare-RI U8",
                                "DEZ Ivi",
                                "Zirar Edoviri (LX)",
                                "LED-Flash 4W",
                                "ZQ SEP 5mA",
                                "ZQ SEP 100mA",
                                "Flash-Goggles",
                                "Extern",
                                "Flash Stim. HH",
                                "Pattern Hand Held",
                                "SLO",
                                "HRA",
                                "BUS-LED",
                                "LED-AREA",
                                "AEP/Animal",
                                "MGF (LX2)",
                                "Zirar Edoviri (LX2)",
                                "LED-Flash 4W (LX2)",
                                "Pattern HH (LX2)"};
const QStringList OcumbraAll = {
    "Monitor",    "Ganzfeld G370", "Ganzfeld G370 HF",    "Ganzfeld G370 HF2",  "Ganzfeld G380",   "Dare-RI",
    "Dare-RI U8", "DEZ Ivi",       "Zirar Edoviri (LX)",  "LED-Flash 4W",       "Flash-Goggles",   "ZED-Iru 7",
    "Extern",     "MGF (LX2)",     "Zirar Edoviri (LX2)", "LED-Flash 4W (LX2)", "Pattern HH (LX2)"};
// The built-in list has spellings of its own, such as "Ganzfeld G370HF" where the lists above have
// "Ganzfeld G370 HF", so the names alone show which source a list came from.
const QStringList BuiltInAll = {"Monitor",       "Flash Google",    "Mini-Ganzfeld",    "Ganzfeld K27",
                                "Ganzfeld G370", "Ganzfeld G370HF", "Ganzfeld G370HF2", "AEP_A"};

QStringList Names(const TStimDevs &devs)
{
    QStringList names;
    for (int i = 0; i < devs.Count(); ++i)
        names << devs.Strings(i);
    return names;
}

QStringList EnabledNames(const TStimDevs &devs)
{
    QStringList names;
    for (int i = 0; i < devs.Count(); ++i)
        if (devs.GetDev(i)->Enabled) names << devs.Strings(i);
    return names;
}
} // namespace

// Points the configuration record at a diroduro.ini and a program ini in a temporary folder
// and puts back everything it touched.
class StimDevsConfig : public ::testing::Test
{
protected:
    // Saves the globals, then clears the pointers so that a test starts without any ini or device
    // list. The expected trigger mode 2 rests on the PCI board without a connector board chosen
    // here.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        TGeneralData &gd = GeneralData();
        // The values reach m_saved by position, so their order must match the order of its fields.
        m_saved = {gd.SysIni,         gd.ProgIni,      gd.StimDevs,  gd.AduKind,
                   gd.ConnectorBoard, gd.StimulatorPC, gd.BncInputs, StimDevFilterMask()};
        gd.SysIni = nullptr;
        gd.ProgIni = nullptr;
        gd.StimDevs = nullptr;
        gd.AduKind = TAduKind::PciBoard;
        gd.ConnectorBoard = TConnectorBoard::None;
        gd.StimulatorPC = true;
        for (TBncInput &input : gd.BncInputs)
            input = TBncInput{4, QString(), false};
    }

    // The scopes end first and the saved values are written last, so whatever a scope does to the
    // ini pointers when it closes, the record ends up as SetUp found it.
    void TearDown() override
    {
        m_sysScope.reset();
        m_progScope.reset();
        TGeneralData &gd = GeneralData();
        gd.SysIni = m_saved.sysIni;
        gd.ProgIni = m_saved.progIni;
        gd.StimDevs = m_saved.stimDevs;
        gd.AduKind = m_saved.aduKind;
        gd.ConnectorBoard = m_saved.board;
        gd.StimulatorPC = m_saved.stimPC;
        gd.BncInputs = m_saved.bnc;
        StimDevFilterMask() = m_saved.mask;
    }

    QString SysPath() const { return m_dir.filePath(QStringLiteral("diroduro.ini")); }
    QString ProgPath() const { return m_dir.filePath(QStringLiteral("siro_opm.ini")); }

    // Can be called again in a loop: emplace destroys the previous scope before it constructs the
    // new one, so two scopes never hold the same file at once. Pointers taken from the earlier
    // scope are invalid from then on.
    void OpenSysIni(const QByteArray &content)
    {
        m_sysIni = &m_sysScope.emplace(&TGeneralData::SysIni, SysPath(), content).Ini();
    }

    void OpenProgIni(const QByteArray &content)
    {
        m_progIni = &m_progScope.emplace(&TGeneralData::ProgIni, ProgPath(), content).Ini();
    }

    // Declared before the scopes and therefore destroyed after them, so the folder outlives the
    // ini files opened in it.
    QTemporaryDir m_dir;
    std::optional<TScopedConfigIni> m_sysScope;
    std::optional<TScopedConfigIni> m_progScope;
    TExtInifile *m_sysIni = nullptr;
    TExtInifile *m_progIni = nullptr;

private:
    struct
    {
        TExtInifile *sysIni;
        TExtInifile *progIni;
        TStimDevs *stimDevs;
        TAduKind aduKind;
        TConnectorBoard board;
        bool stimPC;
        std::array<TBncInput, 3> bnc;
        uint32_t mask;
    } m_saved{};
};

// Separates two questions: the program mask decides which devices are listed, the section decides
// which of those are on. For Mosquel the section sets both G380 and SLO, yet SLO alone is enabled,
// because G380 is not in that program's list.
TEST_F(StimDevsConfig, ProgramMasksWithStimulatorsSection)
{
    const struct
    {
        const char *program;
        uint32_t mask;
        QByteArray ini;
        QStringList names;
        QStringList enabled;
    } cases[] = {
        {"Vantrel", StimDevMaskVantrel, ChosenStimulators, VantrelAll, {"Ganzfeld G380", "SLO"}},
        {"Mosquel", StimDevMaskMosquel, ChosenStimulators, {"Monitor", "SLO", "HRA", "BUS-LED", "LED-AREA"}, {"SLO"}},
        // Enabled, but of another program's examination kinds.
        {"Mosquel G380 only",
         StimDevMaskMosquel,
         "[Stimulators]\r\nGanzfeld G380=1\r\n",
         {"Monitor", "SLO", "HRA", "BUS-LED", "LED-AREA"},
         {}},
        {"Pervane", StimDevMaskPervane, ChosenStimulators, {"Monitor"}, {}},
        {"Ocumbra", StimDevMaskOcumbra, ChosenStimulators, OcumbraAll, {"Ganzfeld G380", "ZED-Iru 7"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program);
        OpenSysIni(c.ini);
        StimDevFilterMask() = c.mask;
        TStimDevs devs;
        devs.LoadFromConfig();
        EXPECT_EQ(Names(devs), c.names);
        EXPECT_EQ(EnabledNames(devs), c.enabled);
        EXPECT_FALSE(devs.AllDevices());
        for (int i = 0; i < devs.Count(); ++i) {
            EXPECT_TRUE(devs.GetDev(i)->Available) << i; // the hardware mask holds every group
            EXPECT_EQ(devs.GetDev(i)->TriggerMode, 2) << i;
        }
        // Nothing here is read-or-add: the file stays as it was.
        EXPECT_EQ(ReadBytes(SysPath()), c.ini);
    }
}

TEST_F(StimDevsConfig, DeviceFieldsComeFromTheTable)
{
    OpenSysIni(ChosenStimulators);
    StimDevFilterMask() = StimDevMaskVantrel;
    TStimDevs devs;
    devs.LoadFromConfig();
    EXPECT_TRUE(devs.TFTMonitor());

    // An unknown name gives index -1, for which GetDev returns null, so the assertion below ends
    // the test before any field is read.
    const TStimDev *ext = devs.GetDev(devs.IndexOf(QStringLiteral("Extern")));
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(ext->DevId, 0xF0);
    EXPECT_EQ(ext->TypeCode, 42);
    EXPECT_EQ(ext->ProgramMask, 0x63u);
    EXPECT_EQ(ext->Flag, 1);

    const TStimDev *g380 = devs.GetDev(devs.IndexOf(QStringLiteral("Ganzfeld G380")));
    ASSERT_NE(g380, nullptr);
    EXPECT_EQ(g380->DevId, 0x14);
    EXPECT_EQ(g380->TypeCode, 26);
    EXPECT_EQ(g380->Flag, 0);
    EXPECT_TRUE(g380->Enabled);
    EXPECT_TRUE(devs.IsDevEnabled(0x14));
    EXPECT_FALSE(devs.IsDevEnabled(0x01));
}

// Without keys in the Stimulators section the list comes from a fixed set, still filtered by
// program, and the listed devices are on. Where the filter leaves nothing, a single monitor with a
// program mask of all ones takes its place, so the list is not empty.
TEST_F(StimDevsConfig, BuiltInListWithoutStimulatorsSection)
{
    const struct
    {
        const char *program;
        uint32_t mask;
        QStringList names;
        uint32_t monitorProgramMask;
    } cases[] = {
        {"Vantrel", StimDevMaskVantrel, BuiltInAll, 0x0F},
        {"Mosquel", StimDevMaskMosquel, {"Monitor"}, 0x0F},
        // No built-in entry is theirs: the fallback monitor for every program.
        {"Pervane", StimDevMaskPervane, {"Monitor"}, 0xFFFFFFFF},
        {"Ocumbra", StimDevMaskOcumbra, {"Monitor"}, 0xFFFFFFFF},
    };
    // A section without keys does not count as present.
    const QByteArray ini = "[Basics]\r\nStimulatorPC=1\r\n[Stimulators]\r\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program);
        OpenSysIni(ini);
        StimDevFilterMask() = c.mask;
        TStimDevs devs;
        devs.LoadFromConfig();
        EXPECT_EQ(Names(devs), c.names);
        EXPECT_EQ(EnabledNames(devs), c.names);
        ASSERT_GT(devs.Count(), 0);
        EXPECT_EQ(devs.GetDev(0)->DevId, 1);
        EXPECT_EQ(devs.GetDev(0)->Flag, 1);
        // Both monitors have the same name, id and flag; the mask tells them apart, 0x0F for the
        // built-in entry and 0xFFFFFFFF for the fallback.
        EXPECT_EQ(devs.GetDev(0)->ProgramMask, c.monitorProgramMask);
        EXPECT_FALSE(devs.TFTMonitor());
        EXPECT_EQ(ReadBytes(SysPath()), ini);
    }

    {
        OpenSysIni(ini);
        StimDevFilterMask() = StimDevMaskVantrel;
        TStimDevs devs;
        devs.LoadFromConfig();
        // The program mask of AEP_A is bit 17 alone, so a mask cut to 16 bits on its way into the
        // device would arrive as 0.
        const TStimDev *aep = devs.GetDev(devs.IndexOf(QStringLiteral("AEP_A")));
        ASSERT_NE(aep, nullptr);
        EXPECT_EQ(aep->DevId, 161);
        EXPECT_EQ(aep->TypeCode, 51);
        EXPECT_EQ(aep->ProgramMask, 0x20000u);
    }

    // Without any system configuration the same list.
    GeneralData().SysIni = nullptr;
    StimDevFilterMask() = StimDevMaskVantrel;
    TStimDevs devs;
    devs.LoadFromConfig();
    EXPECT_EQ(Names(devs), BuiltInAll);
}

// Without a connector board, kinds 0 and 1 give mode 2 and kinds 2 to 4 give mode 1. Board 1 moves
// kind 1 from mode 2 to mode 1, while boards 2 and 3 leave it at 2. The list is loaded anew for
// each pair because the mode is stored in the devices.
TEST_F(StimDevsConfig, TriggerModeFollowsTheHardware)
{
    const struct
    {
        uint8_t adu, board, mode;
    } cases[] = {
        {0, 0, 2}, {1, 0, 2}, {1, 2, 2}, {1, 3, 2}, {1, 1, 1}, {2, 0, 1}, {3, 0, 1}, {4, 0, 1},
    };
    OpenSysIni(ChosenStimulators);
    StimDevFilterMask() = StimDevMaskMosquel;
    for (const auto &c : cases) {
        GeneralData().AduKind = TAduKind(c.adu);
        GeneralData().ConnectorBoard = TConnectorBoard(c.board);
        TStimDevs devs;
        devs.LoadFromConfig();
        ASSERT_EQ(devs.Count(), 5);
        for (int i = 0; i < devs.Count(); ++i)
            EXPECT_EQ(devs.GetDev(i)->TriggerMode, c.mode) << int(c.adu) << "/" << int(c.board);
    }
}

// On this board a BNC input can add a device behind the configured list. An input holds a code, a
// name and a trigger-only flag; in these cases it becomes a device when the flag is false and its
// program mask fits the program. A given name replaces the one belonging to the code: code 3
// appears as EXT2, code 1 with an empty name as HRA.
TEST_F(StimDevsConfig, BncInputsOfTheC2Board)
{
    OpenSysIni("[Basics]\r\nStimulatorPC=1\r\n");
    TGeneralData &gd = GeneralData();
    gd.ConnectorBoard = TConnectorBoard::KB40C2;
    gd.BncInputs[0] = {0, QString(), true};               // FOOT
    gd.BncInputs[1] = {3, QStringLiteral("EXT2"), false}; // EXT
    gd.BncInputs[2] = {1, QString(), false};              // HRA

    StimDevFilterMask() = StimDevMaskVantrel; // HRA (program mask 0x0C) is not Vantrel's
    {
        TStimDevs devs;
        devs.LoadFromConfig();
        EXPECT_EQ(Names(devs), BuiltInAll + QStringList{"EXT2"});
        // Input devices go to the end, so the last index is EXT2. Its id 240 and mask 0x63 equal
        // those of the table's Extern, but its type code is 0, not 42.
        const TStimDev *ext = devs.GetDev(devs.Count() - 1);
        EXPECT_EQ(ext->DevId, 240);
        EXPECT_EQ(ext->TypeCode, 0);
        EXPECT_EQ(ext->ProgramMask, 0x63u);
        EXPECT_EQ(ext->Flag, 1);
        EXPECT_TRUE(ext->Enabled);
        EXPECT_EQ(ext->TriggerMode, 1);
    }

    // Input 2 keeps its HRA setting from above and now counts, as it fits Mosquel. Devices follow
    // the order of the inputs: LED from input 0, none from input 1, HRA from input 2.
    StimDevFilterMask() = StimDevMaskMosquel;
    gd.BncInputs[0] = {2, QString(), false};            // LED
    gd.BncInputs[1] = {3, QStringLiteral("Cam"), true}; // EXT, trigger only: no device
    {
        TStimDevs devs;
        devs.LoadFromConfig();
        EXPECT_EQ(Names(devs), (QStringList{"Monitor", "LED", "HRA"}));
        EXPECT_EQ(devs.GetDev(1)->DevId, 128);
        EXPECT_EQ(devs.GetDev(2)->DevId, 144);
        EXPECT_EQ(EnabledNames(devs), Names(devs));
    }

    // The inputs count only on the "KB40-C2" board.
    gd.ConnectorBoard = TConnectorBoard::KB40D;
    TStimDevs devs;
    devs.LoadFromConfig();
    EXPECT_EQ(Names(devs), QStringList{"Monitor"});
}

// Calls LoadDevs directly to pass a narrower hardware mask. The same object is loaded three times,
// and the exact results show that a load replaces the earlier content instead of adding to it.
TEST_F(StimDevsConfig, LoadDevsWithHardwareFilterAndAllDevices)
{
    OpenSysIni(ChosenStimulators);
    const int mask = TStimDevs::GetFilterMask(false, false, TAduKind::Simulation,
                                              TConnectorBoard::None); // the always-present group only

    TStimDevs devs;
    devs.LoadDevs(false, StimDevMaskVantrel, mask, 2);
    EXPECT_EQ(Names(devs), (QStringList{"Ganzfeld G380", "USB Nidlux", "ZQ SEP 5mA", "ZQ SEP 100mA"}));

    // Every device of the program, marked by what the hardware drives; the unknown device too.
    devs.LoadDevs(true, StimDevMaskVantrel, mask, 2);
    EXPECT_TRUE(devs.AllDevices());
    EXPECT_EQ(Names(devs), VantrelAll + QStringList{"Unknown"});
    QStringList available;
    for (int i = 0; i < devs.Count(); ++i)
        if (devs.GetDev(i)->Available) available << devs.Strings(i);
    EXPECT_EQ(available, (QStringList{"Ganzfeld G380", "USB Nidlux", "ZQ SEP 5mA", "ZQ SEP 100mA"}));

    // No program filter: every row that some hardware group drives.
    devs.LoadDevs(false, 0, hgAllGroups, 2);
    // The table has 28 rows, and leaving out Unknown makes 27. ZED-Iru 7 stands between
    // Flash-Goggles and Extern: row 15 counted from 1, thus index 14.
    EXPECT_EQ(devs.Count(), 27);
    EXPECT_EQ(devs.IndexOf(QStringLiteral("ZED-Iru 7")), 14);
}

// The index refers to GeneralData().StimDevs, and a missing list or an index outside it gives an
// empty string. Whether the device is on does not matter: LED-AREA is named although the section
// does not enable it.
TEST_F(StimDevsConfig, GetStimDevNameReadsTheGlobalList)
{
    EXPECT_EQ(GetStimDevName(0), QString()); // no list yet
    OpenSysIni(ChosenStimulators);
    StimDevFilterMask() = StimDevMaskMosquel;
    TStimDevs devs;
    devs.LoadFromConfig();
    GeneralData().StimDevs = &devs;
    EXPECT_EQ(GetStimDevName(1), QStringLiteral("SLO"));
    EXPECT_EQ(GetStimDevName(4), QStringLiteral("LED-AREA"));
    EXPECT_EQ(GetStimDevName(5), QString());
    EXPECT_EQ(GetStimDevName(-1), QString());
    // The list is a local object, so the record must drop its address before the test returns.
    GeneralData().StimDevs = nullptr;
}

// Two files decide: Animals in the program ini must be 1 before AnimalYearBDate in the system ini
// counts, and that key defaults to 1. The first case shows the order, since the missing system key
// is not added while Animals is missing too.
TEST_F(StimDevsConfig, UseAnimalBirthYear)
{
    EXPECT_TRUE(UseAnimalBirthYear()); // no system configuration

    const struct
    {
        const char *name;
        QByteArray prog, sys;
        bool result;
        QByteArray sysAfter;
    } cases[] = {
        {"not veterinary", "[Controls]\r\nTranslate=1\r\n", "[Controls]\r\nLanguage=English\r\n", false,
         "[Controls]\r\nLanguage=English\r\n"},
        {"veterinary off", "[Controls]\r\nAnimals=0\r\n", "[Controls]\r\nAnimalYearBDate=1\r\n", false,
         "[Controls]\r\nAnimalYearBDate=1\r\n"},
        // The default is added to the file.
        {"veterinary, key missing", "[Controls]\r\nAnimals=1\r\n", "[Controls]\r\nLanguage=English\r\n", true,
         "[Controls]\r\nLanguage=English\r\nAnimalYearBDate=1\r\n"},
        {"veterinary, full dates", "[Controls]\r\nAnimals=1\r\n", "[Controls]\r\nAnimalYearBDate=0\r\n", false,
         "[Controls]\r\nAnimalYearBDate=0\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        OpenProgIni(c.prog);
        OpenSysIni(c.sys);
        EXPECT_EQ(UseAnimalBirthYear(), c.result);
        EXPECT_EQ(ReadBytes(SysPath()), c.sysAfter);
    }
}

// Values are stored as four upper-case hexadecimal digits, so 0x1A2 becomes 01A2. The two calls
// before OpenProgIni have no ini to work on and must return without effect.
TEST_F(StimDevsConfig, StimVersionInProgramIni)
{
    ClearStimVersion(); // no program ini: nothing to do
    WriteStimVersion(0x12);

    OpenProgIni("[Controls]\r\nTranslate=1\r\n");
    WriteStimVersion(0x1A2);
    // The default "x" tells a missing key from an empty value, which matters below:
    // ClearStimVersion keeps the key and empties it.
    EXPECT_EQ(m_progIni->ReadString(StimVersionSection, StimVersionKey, "x"), QStringLiteral("01A2"));
    ClearStimVersion();
    EXPECT_TRUE(m_progIni->ValueExists(StimVersionSection, StimVersionKey));
    EXPECT_EQ(m_progIni->ReadString(StimVersionSection, StimVersionKey, "x"), QString());
    WriteStimVersion(0xBEEF);
    EXPECT_EQ(ReadBytes(ProgPath()),
              QByteArray("[Controls]\r\nTranslate=1\r\n\r\n[Information]\r\nStimVersion=BEEF\r\n"));
}
