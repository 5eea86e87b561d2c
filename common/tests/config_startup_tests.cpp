/*
 * Runs the whole start-up against prepared ini files and registry values and checks three results:
 * the fields of GeneralData, the keys written back to the files, and the log. Most tests follow
 * one path: LayOutBase writes the system ini, Start loads it, and the files are then read afresh.
 * For another start in the same test, FreeSystemConfig releases the loaded configuration first, or
 * ResetConfigGlobals also puts the globals back, after which the program file must be named again.
 * Several tests make a file or folder refuse writes, and their expectations depend on whether the
 * superuser runs them.
 */
#include "common/testkit/config_install.h"

#include "common/config/hardware_config.h"
#include "common/ini/ext_inifile.h"
#include "common/stimdevs/stim_devs.h"
#include "common/translate/multi_lang.h"
#include "common/translate/translate.h"
#include "common/version/version_info.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>

#include <grp.h>

namespace {
// Only the value is replaced, so a missing LastAccess entry still fails the comparison.
QStringList WithoutStamp(QStringList entries)
{
    // The time stamp of a newly made file changes from run to run.
    for (QString &entry : entries)
        if (entry.startsWith(QLatin1String("Info/LastAccess="))) entry = QStringLiteral("Info/LastAccess=<stamp>");
    return entries;
}

// IniEntries returns a sorted list; this lets the expected entries be written in any order.
QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}
} // namespace

class Startup : public ConfigInstall
{
};

TEST_F(Startup, FirstStartWritesExactlyTheDefaultKeys)
{
    // The system ini starts empty, so each key found afterwards was added by the start-up.
    LayOutBase();
    Start();

    // These 17 entries are counted again in the test with the translator; a new default key has to
    // be added here and in that number.
    EXPECT_EQ(IniEntries(SysIniPath()), Sorted({
                                            QStringLiteral("Basics/ComToStim=Com1"),
                                            QStringLiteral("Basics/Micro="),
                                            QStringLiteral("Basics/StimulatorPC=1"),
                                            QStringLiteral("C2/BNC1=FOOT"),
                                            QStringLiteral("C2/BNC2=HRA"),
                                            QStringLiteral("C2/BNC3=LED"),
                                            QStringLiteral("Controls/DBPath=") + Base + QStringLiteral("/redivedi"),
                                            QStringLiteral("Controls/Language=English"),
                                            QStringLiteral("Controls/LogLevel=0"),
                                            QStringLiteral("MeasureHW/ADU=1"),
                                            QStringLiteral("MeasureHW/ADUDigits=2048"),
                                            QStringLiteral("MeasureHW/ADURange=5"),
                                            QStringLiteral("MeasureHW/Board=KPCI"),
                                            QStringLiteral("MeasureHW/ChannelCount=2"),
                                            QStringLiteral("MeasureHW/ConnectorBoard=KB40-C2"),
                                            QStringLiteral("MeasureHW/PowerLineFrequency=50"),
                                            QStringLiteral("OEM/Enabled=0"),
                                        }));
    EXPECT_EQ(WithoutStamp(IniEntries(ProgIniPath())), Sorted({
                                                           QStringLiteral("Controls/FixLogLevel=0"),
                                                           QStringLiteral("Controls/Translate=1"),
                                                           QStringLiteral("Info/LastAccess=<stamp>"),
                                                       }));

    const TGeneralData &g = GeneralData();
    EXPECT_EQ(g.BasePath, Base);
    EXPECT_EQ(g.ModuleName, QStringLiteral("RURI"));
    EXPECT_EQ(StimDevFilterMask(), 0x60503u);
    EXPECT_EQ(g.ChannelCount, 2);
    // One bit for each channel: (1 << 2) - 1 = 3.
    EXPECT_EQ(g.ChannelMask, 0x3);
    EXPECT_EQ(g.AduKind, TAduKind::PciBoard);
    EXPECT_FLOAT_EQ(g.AduRange, 5.0f);
    EXPECT_EQ(g.AduDigits, 2048);
    // The scale is range divided by digits, 5 / 2048, and the inverse is 2048 / 5 = 409.6.
    EXPECT_FLOAT_EQ(g.AduScale, 0.00244140625f);
    EXPECT_FLOAT_EQ(g.AduInvScale, 409.6f);
    EXPECT_EQ(g.ConnectorBoard, TConnectorBoard::KB40C2);
    // The default names FOOT, HRA and LED give the kinds 0, 1 and 2. Of the first two, only FOOT
    // is limited to triggering.
    EXPECT_EQ(g.BncInputs[0].Kind, 0);
    EXPECT_TRUE(g.BncInputs[0].TriggerOnly);
    EXPECT_EQ(g.BncInputs[1].Kind, 1);
    EXPECT_FALSE(g.BncInputs[1].TriggerOnly);
    EXPECT_EQ(g.BncInputs[2].Kind, 2);
    EXPECT_EQ(g.AmplType, 0);
    EXPECT_TRUE(g.StimulatorPC);
    EXPECT_EQ(g.ComToStim, QStringLiteral("Com1"));
    EXPECT_FLOAT_EQ(g.LineFrequency, 50.0f);
    EXPECT_EQ(g.Language, QStringLiteral("English"));
    EXPECT_EQ(g.UserDBPath, Base + QStringLiteral("/redivedi"));
    EXPECT_TRUE(g.UserRootPath.isEmpty());
    EXPECT_EQ(g.LogMask, 0);
    EXPECT_FALSE(g.ProgDirReadOnly);
    EXPECT_FALSE(g.OEMEnabled);
    EXPECT_FALSE(g.ErrorFlag);
    EXPECT_EQ(MicroSign(), QChar(0x00B5));
    EXPECT_FALSE(ApplicationTerminated());
    TFixedFileInfo own;
    // The version is compared with what the running program reports about itself, so a new version
    // number does not break the test.
    ASSERT_TRUE(GetFixedFileInfo(own));
    EXPECT_EQ(g.VersionInfo.Major, own.Major);
    EXPECT_EQ(g.VersionInfo.FileFlags, own.FileFlags);
    ASSERT_NE(g.SysIni, nullptr);
    EXPECT_EQ(g.SysIni->FileName(), SysIniPath());
    ASSERT_NE(g.ProgIni, nullptr);
    EXPECT_EQ(g.ProgIni->FileName(), ProgIniPath());
    EXPECT_EQ(DeleteRoots(), QStringList({Base, Base + QStringLiteral("/redivedi")}));

    // The built-in stimulator list of the full-field program, the monitor first.
    ASSERT_NE(g.StimDevs, nullptr);
    EXPECT_EQ(g.StimDevs->Strings(0), QStringLiteral("Monitor"));
    EXPECT_TRUE(IsMonitorStimulator(0));
    // Only index 0 is the monitor. -1 and Count() lie just outside the list and must give false,
    // not an error.
    EXPECT_FALSE(IsMonitorStimulator(1));
    EXPECT_FALSE(IsMonitorStimulator(-1));
    EXPECT_FALSE(IsMonitorStimulator(g.StimDevs->Count()));
}

TEST_F(Startup, SecondStartKeepsTheFilesAsTheyAre)
{
    LayOutBase();
    Start();
    FreeSystemConfig();
    const QByteArray sys = ReadBytes(SysIniPath());
    const QByteArray prog = ReadBytes(ProgIniPath());
    Start();
    // Comparing bytes instead of entries also catches a changed order or layout.
    EXPECT_EQ(ReadBytes(SysIniPath()), sys);
    EXPECT_EQ(ReadBytes(ProgIniPath()), prog);
}

TEST_F(Startup, WithoutSystemConfigurationInTheBaseFolderTheBareNameIsUsed)
{
    // Only the registry names the base folder and no ini is laid out. The start-up creates the
    // folder but opens diroduro.ini by its bare name, which ends up below the per-user
    // configuration folder.
    WriteRegValue(TRegistryRoot::HKEY_LOCAL_MACHINE, kSiroKey, QStringLiteral("RootPath"), Base);
    Start(6);

    const TGeneralData &g = GeneralData();
    EXPECT_TRUE(QFileInfo(Base).isDir()); // created
    // The count is the maximum passed to Start, not the 2 that an empty ini in the base folder
    // gives, and ChannelCount is not added to the per-user file.
    EXPECT_EQ(g.ChannelCount, 6);
    EXPECT_EQ(g.ChannelMask, 0x3F);
    EXPECT_FALSE(QFileInfo::exists(SysIniPath()));
    const QString profileIni = ProfileIniPath(QStringLiteral("diroduro.ini"));
    EXPECT_EQ(IniValue(profileIni, QStringLiteral("MeasureHW"), QStringLiteral("ADU")), QStringLiteral("1"));
    EXPECT_EQ(IniValue(profileIni, QStringLiteral("MeasureHW"), QStringLiteral("ChannelCount")),
              QStringLiteral("<missing>"));
}

TEST_F(Startup, ChannelCountAndHardwareKind)
{
    struct TCase
    {
        const char *sysIni;
        int maxChannels;
        int channels;
        // Bits for the channel count before the hardware kind limits it, so it can have more bits
        // than there are channels.
        int mask;
        int aduKind;
        // The ADU text after the start. It can differ from the kind in use: 4 stays in the file
        // while kind 0 serves, and an unknown board stores -1.
        const char *aduInFile;
    };
    // A count outside 1 to the maximum becomes the maximum: 0, 9 and -2 all give 6 and the mask
    // 0x3F. Without a usable ADU the board decides, by number or by its exact name, and the kind
    // found is written as ADU; zq lx fails because case counts. A negative ADU such as -5 is
    // treated as absent and replaced. With a maximum of 0 channels the kind is 4 and ADU is
    // neither read nor added.
    const TCase cases[] = {
        {"[MeasureHW]\nChannelCount=0\nADU=1\n", 6, 6, 0x3F, 1, "1"},
        {"[MeasureHW]\nChannelCount=9\nADU=1\n", 6, 6, 0x3F, 1, "1"},
        {"[MeasureHW]\nChannelCount=-2\nADU=1\n", 6, 6, 0x3F, 1, "1"},
        {"[MeasureHW]\nChannelCount=4\nADU=1\n", 6, 4, 0xF, 1, "1"},
        // The USB data logger has two channels; the mask is taken before that limit.
        {"[MeasureHW]\nChannelCount=3\nADU=2\n", 6, 2, 0x7, 2, "2"},
        {"[MeasureHW]\nChannelCount=1\nADU=2\n", 6, 1, 0x1, 2, "2"},
        {"[MeasureHW]\nChannelCount=4\nADU=3\n", 6, 4, 0xF, 3, "3"},
        {"[MeasureHW]\nChannelCount=2\nADU=0\n", 6, 2, 0x3, 0, "0"},
        {"[MeasureHW]\nChannelCount=2\nADU=4\n", 6, 2, 0x3, 0, "4"},
        {"[MeasureHW]\nBoard=ZQ LX\n", 6, 2, 0x3, 2, "2"},
        {"[MeasureHW]\nBoard=ZQ-USB 2C\n", 6, 2, 0x3, 2, "2"},
        {"[MeasureHW]\nBoard=2\n", 6, 2, 0x3, 2, "2"},
        {"[MeasureHW]\nBoard=1\n", 6, 2, 0x3, 1, "1"},
        {"[MeasureHW]\nADU=-5\nBoard=KPCI\n", 6, 2, 0x3, 1, "1"},
        {"[MeasureHW]\nBoard=zq lx\n", 6, 2, 0x3, 0, "-1"},
        {"[MeasureHW]\nBoard=Unknown board\n", 6, 2, 0x3, 0, "-1"},
        {"[MeasureHW]\nChannelCount=2\n", 0, 0, 0x0, 4, "<missing>"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.sysIni);
        // Each case needs a fresh start: the reset drops the configuration of the case before, and
        // LayOutBase overwrites the ini that start had added keys to.
        ResetConfigGlobals();
        SetConfigProgramFile(Prog + QStringLiteral("/Vantrel"));
        LayOutBase(QString::fromLatin1(c.sysIni));
        Start(c.maxChannels);
        const TGeneralData &g = GeneralData();
        EXPECT_EQ(g.ChannelCount, c.channels);
        EXPECT_EQ(g.ChannelMask, c.mask);
        EXPECT_EQ(int(g.AduKind), c.aduKind);
        EXPECT_EQ(IniValue(SysIniPath(), QStringLiteral("MeasureHW"), QStringLiteral("ADU")),
                  QString::fromLatin1(c.aduInFile));
    }
}

TEST_F(Startup, AduScaling)
{
    struct TCase
    {
        const char *measureHW;
        float range;
        int digits;
        // Range / digits / AmpFactor. For the third case that is 10 / 4096 / 2 = 0.001220703125,
        // and the inverse is 4096 * 2 / 10 = 819.2.
        float scale;
        float invScale;
        // The ADURange text after the start: -1 is replaced by the default 5, while 2,5 with its
        // decimal comma is understood and kept.
        const char *rangeInFile;
    };
    // The factors 200 and 0.001 leave the scale at 5 / 2048, as if none were given, whereas 100
    // and 0.01 are applied: 8 / 2048 / 0.01 = 0.390625. For the data logger II the scale covers
    // twice the range, 20 / 65535, and the inverse is 65535 / 20 = 3276.75.
    const TCase cases[] = {
        {"ADU=1\nADURange=-1\nAmpFactor=200\n", 5, 2048, 0.00244140625f, 409.6f, "5"},
        {"ADU=1\nAmpFactor=0.001\n", 5, 2048, 0.00244140625f, 409.6f, "5"},
        {"ADU=1\nADURange=10\nADUDigits=4096\nAmpFactor=2\n", 10, 4096, 0.001220703125f, 819.2f, "10"},
        {"ADU=1\nADURange=2,5\nADUDigits=1000\nAmpFactor=100\n", 2.5f, 1000, 0.000025f, 40000.0f, "2,5"},
        {"ADU=0\nADURange=8\nAmpFactor=0.01\n", 8, 2048, 0.390625f, 2.56f, "8"},
        // A range no unit has: the default serves and the file keeps its text.
        {"ADU=1\nADURange=1e30\n", 5, 2048, 0.00244140625f, 409.6f, "1e30"},
        {"ADU=1\nADURange=1e300\n", 5, 2048, 0.00244140625f, 409.6f, "1e300"},
        // The data logger II has its own range, whatever the file says.
        {"ADU=3\nADURange=1\nADUDigits=10\n", 10, 65535, 0.00030518044f, 3276.75f, "1"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.measureHW);
        ResetConfigGlobals();
        SetConfigProgramFile(Prog + QStringLiteral("/Vantrel"));
        LayOutBase(QStringLiteral("[MeasureHW]\n") + QString::fromLatin1(c.measureHW));
        Start();
        const TGeneralData &g = GeneralData();
        EXPECT_FLOAT_EQ(g.AduRange, c.range);
        EXPECT_EQ(g.AduDigits, c.digits);
        EXPECT_FLOAT_EQ(g.AduScale, c.scale);
        EXPECT_FLOAT_EQ(g.AduInvScale, c.invScale);
        EXPECT_EQ(IniValue(SysIniPath(), QStringLiteral("MeasureHW"), QStringLiteral("ADURange")),
                  QString::fromLatin1(c.rangeInFile));
    }
}

TEST_F(Startup, ConnectorBoardIsReadOnlyWithThePciBoard)
{
    struct TCase
    {
        const char *measureHW;
        int board;
        bool bncWritten;
    };
    // The name is matched with its case, so kb40-c2 gives 0 like None. With ADU=2 even the right
    // name gives 0. Only KB40-C2 has its BNC keys added to the ini.
    const TCase cases[] = {
        {"ADU=1\nConnectorBoard=KB40-C2\n", 1, true},
        {"ADU=1\nConnectorBoard=KB40-D\n", 2, false},
        {"ADU=1\nConnectorBoard=KB40-C3\n", 3, false},
        {"ADU=1\nConnectorBoard=kb40-c2\n", 0, false},
        {"ADU=1\nConnectorBoard=None\n", 0, false},
        {"ADU=2\nConnectorBoard=KB40-C2\n", 0, false},
        {"ADU=0\n", 0, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.measureHW);
        ResetConfigGlobals();
        SetConfigProgramFile(Prog + QStringLiteral("/Vantrel"));
        LayOutBase(QStringLiteral("[MeasureHW]\n") + QString::fromLatin1(c.measureHW));
        Start();
        EXPECT_EQ(int(GeneralData().ConnectorBoard), c.board);
        EXPECT_EQ(IniValue(SysIniPath(), QStringLiteral("C2"), QStringLiteral("BNC1")) != QLatin1String("<missing>"),
                  c.bncWritten);
        if (!c.bncWritten) {
            // Kind 4 marks an input without a use; it is also what n.c., an empty entry and an
            // unknown name give.
            for (const TBncInput &input : GeneralData().BncInputs)
                EXPECT_EQ(input.Kind, 4);
        }
    }
    // Without the PCI board the board's name is not read, so it is not added either.
    EXPECT_EQ(IniValue(SysIniPath(), QStringLiteral("MeasureHW"), QStringLiteral("ConnectorBoard")),
              QStringLiteral("<missing>"));
}

TEST_F(Startup, BncInputsOfTheC2Board)
{
    LayOutBase(QStringLiteral("[MeasureHW]\nADU=1\n[C2]\nBNC1=n.c.\nBNC2=ext\nBNC3=g380sc\n"));
    Start();
    const TGeneralData &g = GeneralData();
    EXPECT_EQ(g.BncInputs[0].Kind, 4);
    EXPECT_EQ(g.BncInputs[1].Kind, 3);
    // Without an identifier the name is made from EXT and the number of the input, counted from 1.
    EXPECT_EQ(g.BncInputs[1].Name, QStringLiteral("EXT2"));
    EXPECT_FALSE(g.BncInputs[1].TriggerOnly);
    EXPECT_EQ(g.BncInputs[2].Kind, 5);
    // The result is the position counted from 1, with 0 for not found: kind 3 is in BncInputs[1],
    // so 2 is returned, and no input has kind 0.
    EXPECT_EQ(FindBncInput(3), 2);
    EXPECT_EQ(FindBncInput(5), 3);
    EXPECT_EQ(FindBncInput(0), 0);

    ResetConfigGlobals();
    SetConfigProgramFile(Prog + QStringLiteral("/Vantrel"));
    LayOutBase(QStringLiteral("[MeasureHW]\nADU=1\n[C2]\nBNC1=Ext\nBNCID1=Cam\nTrgOnly1=1\nBNC2=\nBNC3=xyz\n"));
    Start();
    // g still refers to the current data, because the reset assigns into the same global object.
    EXPECT_EQ(g.BncInputs[0].Kind, 3);
    EXPECT_EQ(g.BncInputs[0].Name, QStringLiteral("Cam"));
    EXPECT_TRUE(g.BncInputs[0].TriggerOnly);
    EXPECT_EQ(g.BncInputs[1].Kind, 4);
    EXPECT_EQ(g.BncInputs[2].Kind, 4);
    // Inputs 2 and 3 both have kind 4; the lower position is returned.
    EXPECT_EQ(FindBncInput(4), 2);
    // Identifier and trigger flag are read, never added.
    EXPECT_EQ(IniValue(SysIniPath(), QStringLiteral("C2"), QStringLiteral("BNCID2")), QStringLiteral("<missing>"));
    EXPECT_EQ(IniValue(SysIniPath(), QStringLiteral("C2"), QStringLiteral("TrgOnly2")), QStringLiteral("<missing>"));

    // Another board has no BNC inputs to find.
    GeneralData().ConnectorBoard = TConnectorBoard::KB40D;
    // BncInputs[0] still has kind 3 here. The changed board alone turns the result into 0.
    EXPECT_EQ(FindBncInput(3), 0);
}

TEST_F(Startup, AmplifierKindStimulationComputerAndMains)
{
    struct TCase
    {
        const char *sysIni;
        int amplType;
        const char *amplTypeInFile;
    };
    // AmplType wins whenever it is present, even as 0 against SMD_Ampl=1. SMD_Ampl serves only
    // without it, and its result is not stored as AmplType.
    const TCase cases[] = {
        {"[MeasureHW]\nAmplType=2\nSMD_Ampl=0\n", 2, "2"},
        {"[MeasureHW]\nAmplType=0\nSMD_Ampl=1\n", 0, "0"},
        {"[MeasureHW]\nSMD_Ampl=1\n", 1, "<missing>"},
        {"[MeasureHW]\n", 0, "<missing>"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.sysIni);
        ResetConfigGlobals();
        SetConfigProgramFile(Prog + QStringLiteral("/Vantrel"));
        // Each case ends inside [MeasureHW], so PowerLineFrequency still belongs to that section;
        // a case that ended in another one would move it.
        LayOutBase(QString::fromLatin1(c.sysIni) +
                   QStringLiteral("PowerLineFrequency=60\n[Basics]\nStimulatorPC=0\nComToStim=COM4\nMicro=u\n"));
        Start();
        const TGeneralData &g = GeneralData();
        EXPECT_EQ(g.AmplType, c.amplType);
        EXPECT_EQ(IniValue(SysIniPath(), QStringLiteral("MeasureHW"), QStringLiteral("AmplType")),
                  QString::fromLatin1(c.amplTypeInFile));
        EXPECT_FALSE(g.StimulatorPC);
        EXPECT_EQ(g.ComToStim, QStringLiteral("COM4"));
        EXPECT_FLOAT_EQ(g.LineFrequency, 60.0f);
        EXPECT_EQ(MicroSign(), QLatin1Char('u'));
    }
}

TEST_F(Startup, LanguageOnlyWhenTheProgramTranslates)
{
    LayOutBase(QStringLiteral("[Controls]\nLanguage=Deutsch\n"));
    WriteText(ProgIniPath(), QStringLiteral("[Controls]\nTranslate=0\n"));
    Start();
    // Translate=0 in the program ini overrules the language of the system ini.
    EXPECT_EQ(GeneralData().Language, QStringLiteral("English"));

    // The loaded files are released before the program ini is rewritten, so that the second start
    // reads the new text.
    FreeSystemConfig();
    WriteText(ProgIniPath(), QStringLiteral("[Controls]\nTranslate=1\n"));
    Start();
    EXPECT_EQ(GeneralData().Language, QStringLiteral("Deutsch"));
}

TEST_F(Startup, FirstStartWithTheTranslatorAddsTheDictionaryKeys)
{
    LayOutBase();
    TMultiLang translator;
    Start(6, &translator);
    translator.SetFailFileName(Root + QStringLiteral("/dictfail.csv"));

    EXPECT_EQ(Translator(), &translator);
    EXPECT_TRUE(translator.Enabled());
    EXPECT_TRUE(QFileInfo::exists(Base + QStringLiteral("/dict.csv")));
    const QStringList entries = IniEntries(SysIniPath());
    const QStringList dictionaryKeys{
        QStringLiteral("Language/Dict=") + Base + QStringLiteral("/dict.csv"),
        QStringLiteral("Language/Language=English"),
        QStringLiteral("Languages/1=English"),
        QStringLiteral("Languages/2=German"),
        QStringLiteral("Languages/3=French"),
        QStringLiteral("Languages/4=Spanish"),
    };
    for (const QString &entry : dictionaryKeys)
        EXPECT_TRUE(entries.contains(entry)) << entry.toStdString();
    // The sum is the 17 keys of a first start without a translator plus the six above, so an
    // unexpected extra key fails here.
    EXPECT_EQ(entries.size(), 17 + dictionaryKeys.size());
}

TEST_F(Startup, DictionaryFallsBackToEnglishAndAFailureThereIsSurvived)
{
    LayOutBase(QStringLiteral("[Controls]\nLanguage=Deutsch\n"));
    TMultiLang translator;
    QStringList asked;
    bool englishFails = false;
    // Takes the place of the built-in opener. It records the languages in the order they are asked
    // for and fails for every one but English, or for English too once englishFails is set.
    SetDictionaryOpener([&](TMultiLang &t, TExtInifile &ini, const QString &language) {
        EXPECT_EQ(&t, &translator);
        EXPECT_EQ(&ini, GeneralData().SysIni);
        asked.append(language);
        if (language != QLatin1String("English") || englishFails) throw Exception(QStringLiteral("no dictionary"));
    });

    Start(6, &translator);
    // Deutsch throws, so English is tried next and succeeds.
    EXPECT_EQ(asked, QStringList({QStringLiteral("Deutsch"), QStringLiteral("English")}));
    EXPECT_EQ(Translator(), &translator);

    FreeSystemConfig();
    asked.clear();
    englishFails = true;
    EXPECT_NO_THROW(Start(6, &translator));
    EXPECT_EQ(asked, QStringList({QStringLiteral("Deutsch"), QStringLiteral("English")}));
    EXPECT_TRUE(SavedLogs().contains(QStringLiteral("no dictionary")));
    // The start-up went on to its end, untranslated.
    EXPECT_EQ(IniValue(SysIniPath(), QStringLiteral("OEM"), QStringLiteral("Enabled")), QStringLiteral("0"));
    EXPECT_FALSE(translator.Enabled());
    // With the translator disabled, the text comes back as it was passed in.
    EXPECT_EQ(TranslateText(QStringLiteral("Ch.")), QStringLiteral("Ch."));

    FreeSystemConfig();
    asked.clear();
    Start(6, nullptr);
    // Without a translator the opener is not called at all, although the ini still says Deutsch.
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(Translator(), nullptr);
}

// Lines logged while the configuration is read (the connector board, at level 0x1000) come
// after a header and dump that show the configuration as read, not as it stood at that line.
TEST_F(Startup, LogHeaderAndDumpShowTheConfigurationAsRead)
{
    // LogLevel 4112 is 0x1010, which contains the bit 0x1000 that the connector board line needs.
    const QString sysIni = QStringLiteral("[Basics]\nStimulatorPC=1\nComToStim=Com3\n"
                                          "[Controls]\nLogLevel=4112\nLanguage=German\n");
    const QString board = QStringLiteral("DEV: Found connector board KB40-C2 = 1");
    // Gives the index of the first line that contains the text, or -1. A missing board line
    // therefore fails the comparison with the dump below.
    const auto indexOf = [](const QStringList &lines, const QString &text) {
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].contains(text)) return i;
        return qsizetype(-1);
    };
    const auto expectStartOfLog = [&](const QStringList &log) {
        ASSERT_FALSE(log.isEmpty());
        EXPECT_EQ(log.first(), QString(80, QLatin1Char('*')));
        // Exactly one language line with the value of the ini is accepted; a header built before
        // the ini was read would show something else.
        EXPECT_EQ(log.filter(QStringLiteral("Language  : ")), QStringList{QStringLiteral("Language  : German")});
        EXPECT_EQ(log.filter(QStringLiteral("Stimulator PC")), QStringList{QStringLiteral("Stimulator PC at: Com3")});
        const qsizetype dump = indexOf(log, QStringLiteral("SIRO System configuration:"));
        EXPECT_GT(dump, 0);
        EXPECT_GT(indexOf(log, board), dump);
    };

    LayOutBase(sysIni);
    Start();
    expectStartOfLog(DebugLog());
    EXPECT_EQ(DebugLog().filter(QStringLiteral("Logfile of: ")).size(), 1);

    // An error saved at once while the configuration is read: that file has its header, and
    // the dump waits for the configuration.
    FreeSystemConfig();
    // Puts the log back to where it was before the first start: no lines in memory, no saved files
    // and no mask. The system ini stays, so the second start reads the same settings.
    ResetDebugLog();
    QDir(LogBase + QStringLiteral("/logs")).removeRecursively();
    GeneralData().LogMask = 0;
    // The file has to go first, since a folder cannot be made under the same name.
    ASSERT_TRUE(QFile::remove(ProgIniPath()));
    ASSERT_TRUE(QDir().mkpath(ProgIniPath())); // refuses every write, also to the superuser
    Start();
    // The refused write saves the log before the configuration is complete. The file therefore has
    // the header and the error but no dump, while the log in memory ends up with both in the right
    // order.
    const QString saved = SavedLogs();
    EXPECT_TRUE(saved.startsWith(QString(80, QLatin1Char('*')))) << saved.toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("Unable to write to ini ") + ProgIniPath())) << saved.toStdString();
    EXPECT_FALSE(saved.contains(QStringLiteral("SIRO System configuration:"))) << saved.toStdString();
    expectStartOfLog(DebugLog());
}

TEST_F(Startup, ARefusedWriteToAProtectedIniDoesNotEndTheStartUp)
{
    LayOutBase(QStringLiteral("[MeasureHW]\nADU=2\n"));
    // A folder in place of the program ini refuses every write, also to the superuser.
    QDir().mkpath(ProgIniPath());
    EXPECT_NO_THROW(Start());
    const TGeneralData &g = GeneralData();
    ASSERT_NE(g.ProgIni, nullptr);
    // After the refused write the ini is marked read-only, while its settings, or their defaults,
    // still serve.
    EXPECT_TRUE(g.ProgIni->ReadOnly());
    EXPECT_EQ(g.Language, QStringLiteral("English"));
    EXPECT_EQ(g.AduKind, TAduKind::UsbLogger);
    // This key is missing from the ini laid out above; finding it shows that the start-up kept
    // writing to the system ini after the program ini had refused.
    EXPECT_EQ(IniValue(SysIniPath(), QStringLiteral("OEM"), QStringLiteral("Enabled")), QStringLiteral("0"));
    EXPECT_TRUE(SavedLogs().contains(QStringLiteral("Unable to write to ini ") + ProgIniPath()));
}

TEST_F(Startup, ARefusedWriteToTheSystemConfigurationDoesNotEndTheStartUp)
{
    if (geteuid() == 0) GTEST_SKIP() << "the superuser writes into any folder";
    LayOutBase(QStringLiteral("[MeasureHW]\nChannelCount=4\nADU=2\n"));
    // Taken before the start so that the comparison below can show that not one byte changed.
    const QByteArray before = ReadBytes(SysIniPath());
    // The file carries write permission, but its folder refuses the replacement.
    SetFileMode(Base, 0555);
    EXPECT_NO_THROW(Start());
    const TGeneralData &g = GeneralData();
    EXPECT_TRUE(g.SysIni->ReadOnly());
    // The two-channel limit of the USB logger applies after the mask is taken from the four
    // configured channels: (1 << 4) - 1 = 0xF.
    EXPECT_EQ(g.ChannelCount, 2);
    EXPECT_EQ(g.ChannelMask, 0xF);
    // The default serves in memory even though it could not be added to the file.
    EXPECT_EQ(g.ComToStim, QStringLiteral("Com1"));
    EXPECT_EQ(ReadBytes(SysIniPath()), before);
    EXPECT_TRUE(SavedLogs().contains(QStringLiteral("Unable to write to ini ") + SysIniPath()));
}

TEST_F(Startup, ProgramIniOfAProtectedProgramFolder)
{
    LayOutBase();
    SetFileMode(Prog, 0555);
    Start();
    const TGeneralData &g = GeneralData();
    if (geteuid() == 0) {
        // The superuser leaves protected folders as they are: the ini goes to the per-user folder.
        EXPECT_TRUE(g.ProgDirReadOnly);
        // The name has no folder, which sends the file to the per-user configuration folder, where
        // the next check finds it.
        EXPECT_EQ(g.ProgIni->FileName(), QStringLiteral("davididi.ini"));
        EXPECT_EQ(IniValue(ProfileIniPath(QStringLiteral("davididi.ini")), QStringLiteral("Controls"),
                           QStringLiteral("Translate")),
                  QStringLiteral("1"));
        EXPECT_FALSE(QFileInfo::exists(ProgIniPath()));
    } else {
        // A user's own folder is made writable again.
        EXPECT_FALSE(g.ProgDirReadOnly);
        EXPECT_EQ(g.ProgIni->FileName(), ProgIniPath());
    }
}

TEST_F(Startup, ReadOnlyProgramIniTakesNoWrites)
{
    LayOutBase();
    // DebugLevel is a key the start-up removes when it may write, so its presence afterwards shows
    // whether the file was touched.
    WriteText(ProgIniPath(), QStringLiteral("[Controls]\nDebugLevel=5\n"));
    SetFileMode(ProgIniPath(), 0444);
    Start();
    if (geteuid() == 0) {
        EXPECT_TRUE(GeneralData().ProgIni->ReadOnly());
        EXPECT_EQ(ReadBytes(ProgIniPath()), QByteArray("[Controls]\nDebugLevel=5\n"));
    } else {
        // The owner's file is made writable again, so the key is gone; for the superuser the file
        // stays read-only and unchanged.
        EXPECT_FALSE(GeneralData().ProgIni->ReadOnly());
        EXPECT_EQ(IniValue(ProgIniPath(), QStringLiteral("Controls"), QStringLiteral("DebugLevel")),
                  QStringLiteral("<missing>"));
    }
}

TEST_F(Startup, IniNameGetsItsExtension)
{
    LayOutBase();
    // An empty name becomes controls.ini. The second call shows that an extension already given is
    // not added twice.
    InitSystemConfig(6, QString(), QStringLiteral("SCAN"), nullptr, 0xE18000C);
    EXPECT_EQ(GeneralData().ProgIni->FileName(), Prog + QStringLiteral("/controls.ini"));
    FreeSystemConfig();
    InitSystemConfig(6, QStringLiteral("varuvoro.ini"), QStringLiteral("SCAN"), nullptr, 0xE18000C);
    EXPECT_EQ(GeneralData().ProgIni->FileName(), Prog + QStringLiteral("/varuvoro.ini"));
    EXPECT_EQ(StimDevFilterMask(), 0xE18000Cu);
}

TEST_F(Startup, PasswordTakeOver)
{
    const QString newKey = QStringLiteral("Software\\Ostrel\\DUREdeduro\\Redivedi");
    const QString oldKey = QStringLiteral("Software\\Tarvenic\\Redivedi");
    const auto hklm = TRegistryRoot::HKEY_LOCAL_MACHINE;
    // Naming the primary group of whoever runs the test as the administrator group makes that user
    // an administrator, which the take-over requires.
    const QString primaryGroup = [] {
        const group *gr = getgrgid(getegid());
        return gr ? QString::fromLocal8Bit(gr->gr_name) : QString();
    }();
    ASSERT_FALSE(primaryGroup.isEmpty());
    SetAdministratorGroup(primaryGroup);

    LayOutBase();
    WriteRegValue(hklm, oldKey, QStringLiteral("Design"), QStringLiteral("x#1"));
    Start();
    EXPECT_EQ(RegValue(hklm, newKey, QStringLiteral("Design")), QStringLiteral("x#1"));

    // A stored value stays.
    FreeSystemConfig();
    // The old key now differs from the new one, so a second take-over would show up as other.
    WriteRegValue(hklm, oldKey, QStringLiteral("Design"), QStringLiteral("other"));
    Start();
    EXPECT_EQ(RegValue(hklm, newKey, QStringLiteral("Design")), QStringLiteral("x#1"));

    // Nothing to take over: the empty value is written all the same.
    FreeSystemConfig();
    TRegistry reg(hklm);
    // Deleting the parent removes the Redivedi key below it. Both keys must be gone, or the stored
    // password would be kept.
    ASSERT_TRUE(reg.DeleteKey(QStringLiteral("Software\\Tarvenic")));
    ASSERT_TRUE(reg.DeleteKey(newKey));
    Start();
    // An empty string instead of the fallback shows that the value was really written.
    EXPECT_EQ(RegValue(hklm, newKey, QStringLiteral("Design")), QString());

    if (geteuid() != 0) {
        FreeSystemConfig();
        ASSERT_TRUE(reg.DeleteKey(newKey));
        WriteRegValue(hklm, oldKey, QStringLiteral("Design"), QStringLiteral("x#1"));
        // The user is not in this group, so the start-up must leave the new key alone even though
        // there is a password to take over.
        SetAdministratorGroup(QStringLiteral("no-such-group-here"));
        Start();
        EXPECT_EQ(RegValue(hklm, newKey, QStringLiteral("Design")), QStringLiteral("<missing>"));
    }
    // The administrator group is not among the globals the fixture resets, so it is put back here
    // for the tests that follow.
    SetAdministratorGroup(QStringLiteral("sudo"));
}

TEST_F(Startup, OemIcon)
{
    const QString icon = Root + QStringLiteral("/oem.png");
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(icon));
    WriteText(Root + QStringLiteral("/broken.png"), QStringLiteral("not an image"));
    // The window icon belongs to the application and outlives a test, so it is cleared before the
    // checks and again at the end.
    QGuiApplication::setWindowIcon(QIcon());

    // The file exists but holds no image. The start-up goes on without an icon and OEM stays
    // enabled.
    LayOutBase(QStringLiteral("[OEM]\nEnabled=1\nIcon=") + Root + QStringLiteral("/broken.png\n"));
    EXPECT_NO_THROW(Start());
    EXPECT_TRUE(GeneralData().OEMEnabled);
    EXPECT_TRUE(QGuiApplication::windowIcon().isNull());

    FreeSystemConfig();
    WriteText(SysIniPath(), QStringLiteral("[OEM]\nEnabled=1\nIcon=") + Root + QStringLiteral("/missing.ico\n"));
    EXPECT_NO_THROW(Start());
    EXPECT_TRUE(QGuiApplication::windowIcon().isNull());

    FreeSystemConfig();
    WriteText(SysIniPath(), QStringLiteral("[OEM]\nEnabled=1\n"));
    Start();
    // With OEM enabled, a missing Icon key is added with an empty value. The first-start test has
    // no such key, because OEM is off there.
    EXPECT_EQ(IniValue(SysIniPath(), QStringLiteral("OEM"), QStringLiteral("Icon")), QString());

    FreeSystemConfig();
    WriteText(SysIniPath(), QStringLiteral("[OEM]\nEnabled=1\nIcon=") + icon + QLatin1Char('\n'));
    Start();
    EXPECT_FALSE(QGuiApplication::windowIcon().isNull());
    QGuiApplication::setWindowIcon(QIcon());
}

TEST_F(Startup, FreeSystemConfigReleasesTheFilesOnce)
{
    LayOutBase();
    Start();
    FreeSystemConfig();
    const TGeneralData &g = GeneralData();
    EXPECT_EQ(g.ProgIni, nullptr);
    EXPECT_EQ(g.SysIni, nullptr);
    EXPECT_EQ(g.StimDevs, nullptr);
    // Without a stimulator list even index 0 is no monitor.
    EXPECT_FALSE(IsMonitorStimulator(0));
    // The pointers are already null, so a second call must do nothing. The fixture depends on
    // this, as TearDown frees again after a test that has done so itself.
    EXPECT_NO_THROW(FreeSystemConfig());
    // A second start-up in the same run opens the files again.
    Start();
    EXPECT_NE(g.SysIni, nullptr);
}
