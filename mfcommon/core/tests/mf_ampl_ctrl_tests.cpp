#include "mfcommon/core/hardware/mf_ampl_ctrl.h"
#include "mfcommon/core/tests/adc_fixture.h"

#include "common/ini/ext_inifile.h"
#include "devices/amplifier/ampl_slot.h"
#include "platform/delphi/format_settings.h"
#include "platform/paths/paths.h"
#include "platform/testkit/env_guard.h"
#include "platform/testkit/files.h"

#include <QFile>
#include <QFileInfo>

#include <array>

namespace {

using TImage = std::array<uint8_t, 8>;
using TImages = QList<TImage>;

class MfAmplCtrl : public AdcFixture
{
protected:
    void SetUp() override
    {
        AdcFixture::SetUp();
        m_adc = OpenedAdc();
        // The full-field models would take their gain from this; the multifocal one never does.
        GeneralData().AduRange = 1.0f;
    }

    QString TableFile() const { return Dir() + QStringLiteral("/AmplCtrl.ini"); }

    void Init(mfcore::TAmplCtrl &Ampl, int Channels, bool Kind)
    {
        Ampl.SetModuleKind(Kind);
        Ampl.Init(Dir(), TableFile(), Channels, m_adc.get());
    }

    // Channel settings by table entry: range, high-pass, low-pass.
    static void SetChannel(mfcore::TAmplCtrl &Ampl, int Channel, bool Selected, int Range, int HighPass, int LowPass)
    {
        Ampl.SetChannelFlag(Channel, Selected ? 1 : 0);
        Ampl.SetVMax(Channel, Range);
        Ampl.SetFLow(Channel, HighPass);
        Ampl.SetFHigh(Channel, LowPass);
    }

    std::unique_ptr<TAdc> m_adc;
};

// The register images below are worked out by hand from the module's field table: 10-bit
// values bit-reversed and complemented, 2- and 3-bit codes bit-reversed.

TEST_F(MfAmplCtrl, EncodersOfTheModule)
{
    struct TGainCase
    {
        double Gain;
        bool Pre, PostA, PostB;
        int Value;
    };
    // 5 V over 20 uV: base 40000 with 164 beats 4000 with 16; over 10 mV: base 400 with 818.
    for (const TGainCase &c : {TGainCase{250000, true, true, true, 164}, TGainCase{500, true, false, false, 818},
                               TGainCase{150, false, false, false, 273}}) {
        SCOPED_TRACE(c.Gain);
        TAmplSlot slot;
        slot.SetGain(1, c.Gain);
        EXPECT_EQ(slot.GetPrex10(1), c.Pre);
        EXPECT_EQ(slot.GetPostx10A(1), c.PostA);
        EXPECT_EQ(slot.GetPostx10B(1), c.PostB);
        EXPECT_EQ(slot.GetPostAmpl(1), c.Value);
    }
    struct THighPassCase
    {
        double Hz;
        bool Enable, Range;
        int Code;
    };
    for (const THighPassCase &c :
         {THighPassCase{0.1, true, false, 6}, THighPassCase{100, true, true, 3}, THighPassCase{70, true, true, 4}}) {
        SCOPED_TRACE(c.Hz);
        TAmplSlot slot;
        slot.SetHighPass(2, c.Hz);
        EXPECT_EQ(slot.GetPreHPEnable(2), c.Enable);
        EXPECT_EQ(slot.GetPreHPRaw(2), c.Range);
        EXPECT_EQ(slot.GetPreHPFact(2), c.Code);
    }
    TAmplSlot slot;
    slot.SetHighPass(1, 0.03); // 0.33 from 0.02 against 0.67 from 0.05: the stage is off
    EXPECT_FALSE(slot.GetPreHPEnable(1));
    EXPECT_FALSE(slot.GetPreHPRaw(1));
    slot.SetLowPass(1, 300);
    EXPECT_FALSE(slot.GetPostLPRaw(1));
    EXPECT_EQ(slot.GetPostLPFact(1), 679);
    slot.SetLowPass(1, 3000);
    EXPECT_TRUE(slot.GetPostLPRaw(1));
    EXPECT_EQ(slot.GetPostLPFact(1), 309);
}

TEST_F(MfAmplCtrl, ProgramWritesOneImagePerModule)
{
    struct TCase
    {
        bool Kind;
        TImage Image;
    };
    // Channel 1 selected, 20 uV, 0.1 Hz, 300 Hz; channel 2 off, 10 mV, 100 Hz, 3000 Hz. Kind 1
    // switches a selected input with code 3 instead of 1.
    const TCase cases[] = {{false, {0x82, 0xEB, 0xCC, 0xEC, 0xDA, 0xDB, 0x94, 0x1A}},
                           {true, {0xC2, 0xEB, 0xCC, 0xEC, 0xDA, 0xDB, 0x94, 0x1A}}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Kind);
        Board().AmplifierImages.clear();
        Board().Amplifiers.clear();
        mfcore::TAmplCtrl ampl;
        Init(ampl, 2, c.Kind);
        SetChannel(ampl, 1, true, 1, 3, 5);
        SetChannel(ampl, 2, false, 9, 12, 9);
        EXPECT_FLOAT_EQ(ampl.Channels()[1].VMax, 0.01f);
        EXPECT_FLOAT_EQ(ampl.Channels()[1].FLow, 100);
        EXPECT_FLOAT_EQ(ampl.Channels()[1].FHigh, 3000);
        ampl.Program();
        EXPECT_EQ(Board().Amplifiers, QList<int>{1});
        EXPECT_EQ(Board().AmplifierImages, TImages{c.Image});
    }
}

TEST_F(MfAmplCtrl, ModulesWithoutAuxiliaryFlagsKeepBitsOneAndZeroOfR5Set)
{
    // The multifocal modules have no auxiliary flags: R5 bits 1..0 keep the 1s the image starts
    // with (R2..R7 = 0xFF), in ordinary programming and in the impedance set-up alike, whichever
    // module kind.
    for (bool kind : {false, true}) {
        SCOPED_TRACE(kind);
        Board().AmplifierImages.clear();
        mfcore::TAmplCtrl ampl;
        Init(ampl, 4, kind);
        for (int c = 1; c <= 4; ++c)
            SetChannel(ampl, c, c != 2, c, c + 2, c + 1);
        ampl.Program();
        ampl.ProgramImpedance(2, false);
        ASSERT_EQ(Board().AmplifierImages.size(), 4);
        for (const TImage &image : Board().AmplifierImages)
            EXPECT_EQ(image[5] & 0x03, 0x03) << "R5 " << int(image[5]);
    }
}

TEST_F(MfAmplCtrl, ImpedanceSetUpOfTheTestedChannel)
{
    struct TCase
    {
        bool Kind, Reference;
        uint8_t TestedR0;
    };
    // Gain 150 (no stage, 273), 70 Hz (50 Hz: range on, code 4), 300 Hz (low range, 679) on
    // every side; the tested input mode 3 (kind 0, or the reference on kind 1), else 2.
    const TCase cases[] = {{false, false, 0xF3}, {false, true, 0xF3}, {true, false, 0xB3}, {true, true, 0x73}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.Kind << " reference " << c.Reference);
        Board().AmplifierImages.clear();
        Board().Amplifiers.clear();
        m_adc->ChannelFactors.fill(1.0f);
        mfcore::TAmplCtrl ampl;
        Init(ampl, 4, c.Kind);
        ampl.ProgramImpedance(3, c.Reference);
        const TImage idle = {0x33, 0x99, 0xD0, 0x5D, 0x77, 0xAF, 0x86, 0x1A};
        TImage tested = idle;
        tested[0] = c.TestedR0;
        EXPECT_EQ(Board().Amplifiers, (QList<int>{1, 2}));
        EXPECT_EQ(Board().AmplifierImages, (TImages{idle, tested}));
        for (float f : m_adc->ChannelFactors)
            EXPECT_FLOAT_EQ(f, 0.0066666668f);
    }
}

TEST_F(MfAmplCtrl, CalibrationReachesTheRightChannelOfTheRightModule)
{
    // Module 2: its channel A (3) at 10 mV and 3000 Hz, its channel B (4) at 100 Hz.
    WriteBytes(Dir() + QStringLiteral("/amplcorr2.ini"), "[AMPL_1_500]\nPostx10A=1\nPostAmpl=100\n"
                                                         "[HPASS_2_100000]\nPreHPFact=5\nPreHPEnable=1\n"
                                                         "[LPASS_1_3000]\nPostLPFact=400\n"
                                                         "[AMPL_2_250000]\nPostAmpl=1\n");
    mfcore::TAmplCtrl ampl;
    Init(ampl, 4, false);
    for (int c = 1; c <= 4; ++c)
        SetChannel(ampl, c, true, 9, 12, 9);
    ampl.Program();
    const TImage plain = {0xAA, 0xEE, 0xC0, 0x2C, 0xB3, 0xD3, 0x54, 0x53};
    const TImage corrected = {0xB8, 0xDE, 0xC8, 0xEC, 0xD9, 0xDB, 0x54, 0xF6};
    EXPECT_EQ(Board().Amplifiers, (QList<int>{1, 2}));
    EXPECT_EQ(Board().AmplifierImages, (TImages{plain, corrected}));
}

TEST_F(MfAmplCtrl, ATableFileWithFourRangesOffersFour)
{
    WriteBytes(TableFile(), "[Ranges]\nR1=0.00002\nR2=0.00005\nR3=0.0001\nR4=0.0002\n");
    mfcore::TAmplCtrl ampl;
    Init(ampl, 2, false);
    EXPECT_EQ(ampl.RangeCount(), 4);
    EXPECT_EQ(ampl.FindRangeIndex(1.0f), 4);
    EXPECT_EQ(ampl.FindRangeIndex(0.00003f), 2);
    EXPECT_EQ(ampl.HighPassCount(), 0);
    EXPECT_EQ(ampl.LowPassCount(), 0);
    // Entries clamp into the table; channels beyond the count and empty tables change nothing.
    ampl.SetVMax(1, 7);
    EXPECT_FLOAT_EQ(ampl.Channels()[0].VMax, 0.0002f);
    ampl.SetVMax(3, 1);
    EXPECT_FLOAT_EQ(ampl.Channels()[2].VMax, 0);
    ampl.SetFLow(1, 1);
    EXPECT_FLOAT_EQ(ampl.Channels()[0].FLow, 0);
    EXPECT_FLOAT_EQ(ampl.GetVMax(1, 0), 0.00002f);
    EXPECT_FLOAT_EQ(ampl.GetVMax(3, 1), 0);
    EXPECT_FLOAT_EQ(ampl.GetHighPassValue(1, 1), 0);
    QStringList items{QStringLiteral("old")};
    ampl.FillVMaxItems(items);
    EXPECT_EQ(items.size(), 4);
}

TEST_F(MfAmplCtrl, AMissingTableFileIsWrittenWithAPoint)
{
    const TDecimalSeparatorGuard comma(QLatin1Char(','));
    mfcore::TAmplCtrl ampl;
    Init(ampl, 2, false);
    ASSERT_TRUE(QFile::exists(TableFile()));
    const QByteArray text = ReadBytes(TableFile());
    EXPECT_TRUE(text.contains("HP3=0.1")) << text.constData();
    EXPECT_FALSE(text.contains(',')) << text.constData();
    EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char(','));

    // Read back, the written tables are the built-in ones.
    mfcore::TAmplCtrl again;
    Init(again, 2, false);
    EXPECT_EQ(again.RangeCount(), 9);
    EXPECT_EQ(again.HighPassCount(), 15);
    EXPECT_EQ(again.LowPassCount(), 11);
    EXPECT_FLOAT_EQ(again.GetVMax(1, 1), 0.00002f);
    EXPECT_FLOAT_EQ(again.GetFHigh(1, 11), 10000);
}

// An installed program folder that cannot be written (here one that does not exist, which no
// user can write, the superuser neither) keeps no table file: the tables go to the program's
// per-user folder and are read back from there.
TEST_F(MfAmplCtrl, ATableFileForAProgramFolderThatCannotBeWrittenGoesToThePerUserFolder)
{
    const QString data = Dir() + QStringLiteral("/data");
    const TEnvGuard env("XDG_DATA_HOME", QFile::encodeName(data));
    const QString installed = Dir() + QStringLiteral("/installed/apps/AmplCtrl.ini");
    const QString perUser = data + QStringLiteral("/Ostrel/") + QFileInfo(ProgramFileName()).completeBaseName() +
                            QStringLiteral("/AmplCtrl.ini");
    mfcore::TAmplCtrl ampl;
    ampl.Init(Dir(), installed, 2, m_adc.get());
    EXPECT_EQ(ampl.TableFile(), perUser);
    EXPECT_TRUE(ReadBytes(perUser).contains("HP3=0.1"));
    EXPECT_FALSE(QFileInfo::exists(installed));

    mfcore::TAmplCtrl again;
    again.Init(Dir(), installed, 2, m_adc.get());
    EXPECT_EQ(again.TableFile(), perUser);
    EXPECT_EQ(again.RangeCount(), 9);
}

TEST_F(MfAmplCtrl, ListTexts)
{
    mfcore::TAmplCtrl ampl;
    QStringList ranges, highPasses, lowPasses;
    ampl.FillVMaxItems(ranges);
    ampl.ListHighPassValues(highPasses);
    ampl.FillFHighItems(lowPasses);
    const QString mu = QString(QChar(0x00B5));
    EXPECT_EQ(ranges, (QStringList{QStringLiteral("20.0") + mu + QStringLiteral("V"),
                                   QStringLiteral("50.0") + mu + QStringLiteral("V"),
                                   QStringLiteral("100") + mu + QStringLiteral("V"),
                                   QStringLiteral("200") + mu + QStringLiteral("V"),
                                   QStringLiteral("500") + mu + QStringLiteral("V"), QStringLiteral("1.00mV"),
                                   QStringLiteral("2.00mV"), QStringLiteral("5.00mV"), QStringLiteral("10.0mV")}));
    EXPECT_EQ(highPasses, (QStringList{"0.02", "0.05", "0.1", "0.2", "0.5", "1.0", "2.0", "5.0", "10", "20", "50",
                                       "100", "200", "500", "1000"}));
    EXPECT_EQ(lowPasses,
              (QStringList{"30", "50", "100", "200", "300", "500", "1000", "2000", "3000", "5000", "10000"}));
}

TEST_F(MfAmplCtrl, ChannelRecordsAndFlags)
{
    mfcore::TAmplCtrl ampl;
    for (const TAmplChanRec &rec : ampl.Channels()) {
        EXPECT_TRUE(rec.Name.isEmpty());
        EXPECT_EQ(rec.Selected, 0);
    }
    Init(ampl, 3, false);
    EXPECT_EQ(ampl.ModuleCount(), 2);
    ampl.SetChannelFlag(3, 1);
    ampl.SetChannelFlag(4, 1); // beyond the channel count
    EXPECT_EQ(ampl.Channels()[2].Selected, 1);
    EXPECT_EQ(ampl.Channels()[3].Selected, 0);

    TAmplChanRecs recs;
    InitAmplChannels(recs, 1e-5f, 5, 100);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(recs[size_t(i)].Name, QStringLiteral("C") + QString::number(i + 1));
        EXPECT_EQ(recs[size_t(i)].Selected, 0);
        EXPECT_FLOAT_EQ(recs[size_t(i)].VMax, 1e-5f);
        EXPECT_FLOAT_EQ(recs[size_t(i)].FLow, 5);
        EXPECT_FLOAT_EQ(recs[size_t(i)].FHigh, 100);
        EXPECT_EQ(recs[size_t(i)].Reserved, 0);
    }
}

} // namespace
