// The raw bio files of the acquisition window: byte-exact against files built here from the
// format tables, read back by an independent reader (python struct, scipy loadmat), round trips,
// and damaged files refused with nothing changed.

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "common/testkit/config_ini_scope.h"
#include "common/testkit/scripted_choosers.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/core/record/scan_raw_data.h"
#include "mfcommon/windows/acquisition/core/raw_bio_file.h"
#include "platform/delphi/delphi_math.h"
#include "platform/testkit/dsp_scipy_reference.h"
#include "platform/testkit/env_guard.h"
#include "platform/testkit/files.h"
#include "platform/testkit/qstring_printer.h"
#include "platform/testkit/temp_folder_test.h"
#include "platform/ui/message_dialogs.h"
#include "records/exam/siro_data.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <bit>
#include <optional>

using namespace mfwindows;

namespace {

// Writes the low byte first by shifting, so the bytes come out the same whatever the byte order of
// the host: 364 = 0x16C becomes 6C 01 00 00.
void Le32(QByteArray &Bytes, uint32_t Value)
{
    for (int i = 0; i < 4; ++i)
        Bytes.append(char((Value >> (8 * i)) & 0xFF));
}

// Passes on the bit pattern, not a converted number, so the comparison with the exported file is
// exact to the last bit.
void LeF32(QByteArray &Bytes, float Value)
{
    Le32(Bytes, std::bit_cast<uint32_t>(Value));
}

// Splits the 64 bits into two words, low word first, which together with Le32 gives one
// little-endian double of 8 bytes.
void LeF64(QByteArray &Bytes, double Value)
{
    const auto bits = std::bit_cast<uint64_t>(Value);
    Le32(Bytes, uint32_t(bits));
    Le32(Bytes, uint32_t(bits >> 32));
}

// Values that float32 holds exactly.
float RawValue(int Take, int Channel, int I)
{
    // Take counts from 0 and Channel from 1. The modulo keeps the values between -100 and 149.875
    // in steps of 1/8; take 2, channel 3, sample 0 gives 23 x 0.125 - 100 = -97.125. Neighbouring
    // samples, takes and channels differ, so a shifted or swapped block is noticed.
    return float((Take * 7 + Channel * 3 + I) % 2000) * 0.125f - 100.0f;
}

// Working signals must be distinguishable from raw ones: -97.125 becomes -47.5625, and the two
// agree only where the raw value is 2. Steps of 1/16 are still exact in float32.
float WorkValue(int Take, int Channel, int I)
{
    return RawValue(Take, Channel, I) * 0.5f + 1.0f;
}

// Fixture with a recording of three takes in which take 1 is invalid and channels 1 and 3 are
// recorded. The gaps in both are deliberate test data: code that confuses a position in the file
// with a take or channel index gives wrong samples. The HandBuilt methods produce the expected
// bytes from the same value formulas that fill the recording, without calling the export code.
class RawBioFiles : public TempFolderTest
{
protected:
    static constexpr int kSegments = 7;

    void SetUp() override
    {
        // The base class comes first because ProgDir() lies in its temporary folder. The
        // environment variable and the ini follow, since the mode list is built from that ini.
        TempFolderTest::SetUp();
        QDir().mkpath(ProgDir());
        m_programDir.emplace("OSTREL_PROGRAM_DIR", QFile::encodeName(ProgDir()));
        m_progIni.emplace(&TGeneralData::ProgIni, ProgDir() + QStringLiteral("/varuvoro.ini"), QByteArray());
        Gen().BuildModeList(m_progIni->Ini(), 60, -1);
        // The tests switch between modes 1 and 2. A fatal failure here also keeps the test body
        // from running.
        ASSERT_GE(Gen().ModeCount(), 2);
        Gen().SetMode(1, kSegments, 60);
        TMfMode mode;
        // The recording gets its own copy of the mode, so tests can move the generator to another
        // mode afterwards and still compare with the mode recorded here.
        Gen().GetCurrentMode(mode);
        m_raw.SetResolution(1);
        m_raw.SetModeRecord(mode);
        // Bits 0 and 2 stand for channels 1 and 3. The sample buffers are indexed by channel - 1,
        // so the data lies in slots 0 and 2 and slot 1 stays unfilled.
        m_raw.SetChannelMask(0b101);
        m_raw.StimBlock.SetVersion(0x3200);
        m_raw.StimBlock.SetDevice(0x000F);
        m_raw.StimBlock.SetViewAngle(26.5f);
        for (int i = 12; i < 48; ++i)
            m_raw.StimBlock.Bytes[size_t(i)] = uint8_t(i * 3 + 1);
        // Only the first 7 shifts, 10 to 16, belong to used segments. The file carries zeros
        // behind them, while the round trip expects the 1 of the unused entries back.
        for (int s = 0; s < 241; ++s)
            m_raw.TimeShifts[size_t(s)] = uint8_t(s < kSegments ? 10 + s : 1);
        // Takes are added only after the mode and the channel mask are set, because the fill loop
        // relies on the buffer sizes that the new take already has.
        for (int t = 0; t < 3; ++t) {
            const int index = m_raw.AddTake();
            m_raw.GetTake(index).Valid = true;
            for (const int c : {1, 3}) {
                auto &raw = m_raw.GetTake(index).RawBio[size_t(c - 1)];
                auto &work = m_raw.GetTake(index).WorkBio[size_t(c - 1)];
                for (int i = 0; i < int(raw.size()); ++i) {
                    raw[size_t(i)] = RawValue(t, c, i);
                    work[size_t(i)] = WorkValue(t, c, i);
                }
            }
        }
        // The invalid take sits in the middle, so the second take in a file is take 2 of the
        // recording and not take 1.
        m_raw.GetTake(1).Valid = false;
        m_record.Patient.Name = QStringLiteral("Doe");
        // The creation date supplies the digits of the file names: 5 November 2021, 9:30:00
        // becomes 20211105093000.
        m_record.CreationDate = EncodeDate(2021, 11, 5) + EncodeTime(9, 30, 0, 0);
    }

    // Needs the temporary folder, so it is usable only after the base class has been set up.
    QString ProgDir() const { return Path(QStringLiteral("prog")); }
    TModeGen &Gen() { return m_gen.Gen(); }
    int B() const { return m_raw.GetBioLength(); }
    QString ModeName() const { return m_raw.GetModeRecord().Name.trimmed(); }
    QString SrbPath() const
    {
        // The expected name in full: surname, mode name, a fixed part and the time tag behind DTD,
        // from which the import takes the exam time.
        return ProgDir() + QStringLiteral("/bio/Doe_") + ModeName() + QStringLiteral("_2C_DTD20211105093000.srb");
    }
    // Take is the index in the recording, counted from 0, so the valid takes give names ending in
    // _0 and _2. These names have no DTD in front of the time.
    QString BioPath(int Take) const
    {
        return ProgDir() + QStringLiteral("/oldbio/Doe_") + ModeName() + QStringLiteral("_2C_20211105093000_") +
               QString::number(Take) + QStringLiteral(".bio");
    }
    // Switches export and import between one .srb file in the bio folder and one .bio file per
    // take in the oldbio folder. It writes to the scoped ini, so the setting reaches the code
    // under test without being passed as an argument.
    void SetOldBio(bool On) { m_progIni->Ini().WriteBool(QStringLiteral("Controls"), QStringLiteral("OldBio"), On); }

    // The raw bio file of takes 1 and 3, channels 1 and 3, from the format's table.
    QByteArray HandBuiltSrb() const
    {
        QByteArray f("FBQZ");
        Le32(f, 364);
        // Byte 8 is the number of takes and byte 9 tells whether working signals follow. The take
        // count has just one byte, which is where the limit of 255 takes comes from.
        f.append(char(2)).append(char(1)).append(2, '\0');
        // The mask sits at offset 12, the channel count at 16 and the bio length at 20. Tests
        // patch these offsets directly, so a change of the layout must be carried over to them.
        Le32(f, 5);
        Le32(f, 2);
        Le32(f, uint32_t(B()));
        f.append(reinterpret_cast<const char *>(m_raw.StimBlock.Bytes.data()), 48);
        // The frame rate is stored in hundredths: 60 Hz x 100 = 6000.
        Le32(f, 6000);
        // The name field has exactly 16 bytes. A shorter name is filled up with zeros, a name of
        // 16 or more characters has no closing zero.
        QByteArray name = ModeName().toLatin1().left(16);
        f.append(name).append(16 - name.size(), '\0');
        Le32(f, m_raw.GetModeCode());
        // Samples per frame at offset 96, then 80 milliseconds at 100, which the import returns as
        // 0.08 seconds, then the segment count at 104.
        Le32(f, 8);
        Le32(f, 80);
        Le32(f, kSegments);
        for (int s = 0; s < kSegments; ++s)
            f.append(char(10 + s));
        // The shifts start at offset 108, so seven of them end at 115 and 249 zeros complete the
        // header of 364 bytes.
        f.append(364 - f.size(), '\0');
        // All raw blocks come before all working blocks. That is why a file without working
        // signals can be made by cutting off the second half of the data. The whole file has 364 +
        // 8 x 4 x B() bytes.
        for (const bool working : {false, true})
            for (const int t : {0, 2})
                for (const int c : {1, 3})
                    for (int i = 0; i < B(); ++i)
                        LeF32(f, working ? WorkValue(t, c, i) : RawValue(t, c, i));
        return f;
    }

    // The expected bytes of one take as a MAT level 4 matrix: five 32-bit integers for type, rows,
    // columns, imaginary flag and name length, then the name field and the samples as doubles.
    QByteArray HandBuiltBio(int Take) const
    {
        const TMfMode &m = m_raw.GetModeRecord();
        QByteArray f;
        Le32(f, 0);
        Le32(f, uint32_t(B()));
        Le32(f, 2);
        Le32(f, 0);
        // The name field is 44 bytes long because it carries parameters behind the name: 4 bytes
        // RTS with its zero, two doubles and six integers, 4 + 16 + 24 = 44. The samples therefore
        // start at 20 + 44 = 64.
        Le32(f, 44);
        f.append("RTS", 3).append('\0');
        LeF64(f, 0.0);
        LeF64(f, 1.0 / double(m_raw.GetSamplePeriod()));
        Le32(f, 8);
        Le32(f, m.StimBlockLen);
        Le32(f, kSegments);
        Le32(f, uint32_t(m.LeadInSteps));
        Le32(f, uint32_t(m.SeqLen));
        Le32(f, m.Code);
        // MAT level 4 stores a matrix column by column, so each channel is one unbroken run of B()
        // doubles.
        for (const int c : {1, 3})
            for (int i = 0; i < B(); ++i)
                LeF64(f, double(RawValue(Take, c, i)));
        return f;
    }

    // The import of File, expected to be refused with Message; the generator keeps its mode.
    void ExpectRefused(const QString &File, const QString &Message)
    {
        // Remembered before the import, so that a file that gets as far as switching the generator
        // before it is refused is caught.
        const int index = Gen().CurrentIndex();
        const int spf = Gen().CurrentMode().SamplesPerFrame;
        TRecordingResponder boxes;
        const TRawBioImport result = ImportRawBioFile(File, Gen());
        EXPECT_FALSE(result.Data) << File.toStdString();
        // Comparing the whole list also requires that the refusal shows exactly one box.
        EXPECT_EQ(boxes.Texts(), QStringList{Message}) << File.toStdString();
        EXPECT_EQ(Gen().CurrentIndex(), index);
        EXPECT_EQ(Gen().CurrentMode().SamplesPerFrame, spf);
    }

    // Writes the bytes under the given name in the temporary folder. The name matters to the
    // caller, since the import reads the time tag from it; a repeated name replaces the earlier
    // file.
    QString Copy(const QString &Name, const QByteArray &Bytes) const
    {
        const QString file = Path(Name);
        WriteBytes(file, Bytes);
        return file;
    }

    // Optional because both need a path that exists only during SetUp. Members are destroyed in
    // reverse order, so the ini scope ends before the environment variable is restored.
    std::optional<TEnvGuard> m_programDir;
    std::optional<TScopedConfigIni> m_progIni;
    TScopedModeGen m_gen;
    TScanRawData m_raw;
    TSIROdata m_record;
};

// Compares the export with the hand-built bytes first and then lets the Python reader interpret
// it. The second step guards against a misreading of the format shared by the writer and the
// hand-built file.
TEST_F(RawBioFiles, TheRawBioFileHoldsTwoValidTakesOfThreeByteForByte)
{
    TRecordingResponder boxes;
    ASSERT_TRUE(ExportRawBio(m_record, m_raw));
    EXPECT_TRUE(boxes.Texts().isEmpty());
    EXPECT_EQ(QDir(ProgDir() + QStringLiteral("/bio")).entryList(QDir::Files),
              QStringList{QFileInfo(SrbPath()).fileName()});
    const QByteArray written = ReadBytes(SrbPath());
    ASSERT_EQ(written.size(), HandBuiltSrb().size());
    EXPECT_TRUE(written == HandBuiltSrb());

    QString skip;
    const auto answer = RunPythonReference(QStringLiteral(MFWINDOWS_TEST_DIR "/raw_bio_reader.py"),
                                           QJsonObject{{"srb", SrbPath()}}, &skip);
    // Without a usable Python the test is reported as skipped, but the byte comparison above has
    // already run and its failures still count.
    if (!answer) GTEST_SKIP() << skip.toStdString();
    const QJsonObject srb = (*answer)["srb"].toObject();
    EXPECT_EQ(srb["magic"].toString(), "FBQZ");
    EXPECT_EQ(srb["takes"].toInt(), 2);
    EXPECT_EQ(srb["mask"].toInt(), 5);
    EXPECT_EQ(srb["count"].toInt(), 2);
    EXPECT_EQ(srb["length"].toInt(), B());
    EXPECT_EQ(srb["rate100"].toInt(), 6000);
    EXPECT_EQ(srb["name"].toString(), ModeName().left(16));
    EXPECT_EQ(srb["ctime_ms"].toInt(), 80);
    EXPECT_EQ(srb["segs"].toInt(), kSegments);
    EXPECT_EQ(srb["shifts"].toArray(), (QJsonArray{10, 11, 12, 13, 14, 15, 16}));
    EXPECT_TRUE(srb["rest_zero"].toBool());
    const QJsonArray blocks = srb["blocks"].toArray();
    // Two kinds of signal x two takes x two channels. For each block the reader returns the first
    // and last sample, which is enough to show a wrong order or length.
    ASSERT_EQ(blocks.size(), 8);
    int k = 0;
    for (const bool working : {false, true})
        for (const int t : {0, 2})
            for (const int c : {1, 3}) {
                const QJsonArray ends = blocks[k++].toArray();
                const auto value = working ? WorkValue : RawValue;
                EXPECT_EQ(ends[0].toDouble(), double(value(t, c, 0)));
                EXPECT_EQ(ends[1].toDouble(), double(value(t, c, B() - 1)));
            }
}

TEST_F(RawBioFiles, TheRawBioFileReadsBackIntoANewRecordingAndTheFileMode)
{
    TRecordingResponder boxes;
    ASSERT_TRUE(ExportRawBio(m_record, m_raw));
    // The generator stands on another mode and sample rate, which the import replaces.
    Gen().SetMode(2, 19, 75);
    // 12 differs from the 8 in the file, so the check after the import can pass only if the value
    // was taken from the file.
    Gen().SetSamplesPerFrameAll(12);
    const TRawBioImport in = ImportRawBioFile(SrbPath(), Gen());
    ASSERT_TRUE(in.Data) << boxes.Texts().join('|').toStdString();
    const TScanRawData &r = *in.Data;
    EXPECT_EQ(Gen().CurrentIndex(), 1);
    EXPECT_EQ(Gen().CurrentMode().SamplesPerFrame, 8);
    EXPECT_EQ(r.GetModeCode(), m_raw.GetModeCode());
    EXPECT_EQ(r.GetModeRecord().Name, m_raw.GetModeRecord().Name);
    EXPECT_EQ(r.GetSegmentCount(), kSegments);
    EXPECT_EQ(r.GetResolution(), 1);
    EXPECT_EQ(r.Fixation.FixPos, 4);
    EXPECT_FLOAT_EQ(r.GetCTime(), 0.08f);
    EXPECT_EQ(r.GetSyncFreq(), 60.0f);
    EXPECT_TRUE(r.StimBlock == m_raw.StimBlock);
    EXPECT_TRUE(r.TimeShifts == m_raw.TimeShifts);
    EXPECT_EQ(r.GetChannelMask(), 5u);
    // The exam time comes from the DTD tag of the file name.
    EXPECT_EQ(in.ExamTime, m_record.CreationDate);
    ASSERT_EQ(r.GetTakeCount(), 2);
    EXPECT_EQ(r.CountValidTakes(), 2);
    for (int t = 0; t < 2; ++t)
        for (const int c : {1, 3}) {
            // The file numbers its takes without gaps, so take t read back is take 2t of the
            // original: 0 and 2.
            EXPECT_TRUE(r.GetTake(t).RawBio[size_t(c - 1)] == m_raw.GetTake(t * 2).RawBio[size_t(c - 1)]);
            EXPECT_TRUE(r.GetTake(t).WorkBio[size_t(c - 1)] == m_raw.GetTake(t * 2).WorkBio[size_t(c - 1)]);
        }
}

TEST_F(RawBioFiles, WithoutWorkingSignalsTheyAreCopiesOfTheRawOnes)
{
    QByteArray f = HandBuiltSrb();
    // Clears the flag for working signals at offset 9. The file must shrink with it, to 2 takes x
    // 2 channels = 4 blocks of B() floats, since the size has to agree with the header.
    f[9] = 0;
    f.truncate(364 + 4 * B() * 4);
    const TRawBioImport in = ImportRawBioFile(Copy(QStringLiteral("x_DTD20211105093000.srb"), f), Gen());
    ASSERT_TRUE(in.Data);
    // Take 1 of the file is take 2 of the recording, and slot 2 is channel 3.
    EXPECT_TRUE(in.Data->GetTake(1).WorkBio[2] == m_raw.GetTake(2).RawBio[2]);
}

TEST_F(RawBioFiles, DamagedRawBioFilesAreRefusedBeforeAnythingChanges)
{
    const QByteArray good = HandBuiltSrb();
    const QString name = QStringLiteral("bad_DTD20211105093000.srb");
    // A mode other than that of the file, so that ExpectRefused can tell an untouched generator
    // from one that was switched.
    Gen().SetMode(2, 19, 75);
    // Tries every length from 0 to 363 bytes, so that no field of the header can be read past the
    // end of the file.
    for (int cut = 0; cut < 364; ++cut)
        ExpectRefused(Copy(name, good.left(cut)), QStringLiteral("File too short, aborted."));

    const auto changed = [&](int At, const QByteArray &Bytes) {
        QByteArray f = good;
        f.replace(At, Bytes.size(), Bytes);
        return f;
    };
    ExpectRefused(Copy(name, changed(0, "FBQY")), QStringLiteral("This is no VARUvoro bio file, aborted."));
    QByteArray v;
    // One more than the 241 time shifts a recording has room for.
    Le32(v, 242);
    ExpectRefused(Copy(name, changed(104, v)), QStringLiteral("File too short, aborted."));
    v.clear();
    // A header size one byte larger than the format's 364.
    Le32(v, 365);
    ExpectRefused(Copy(name, changed(4, v)), QStringLiteral("File too short, aborted."));
    v.clear();
    // Three channel bits against a channel count that still says 2.
    Le32(v, 7);
    ExpectRefused(Copy(name, changed(12, v)), QStringLiteral("File too short, aborted."));
    v.clear();
    // Bits 0 and 6: two channels, in agreement with the count, so here it is the position of the
    // bit, channel 7, that must be refused.
    Le32(v, 0x41);
    ExpectRefused(Copy(name, changed(12, v)), QStringLiteral("File too short, aborted."));
    // One float too few, and below one float too many: the size must match the header exactly, not
    // merely suffice.
    ExpectRefused(Copy(name, good.left(good.size() - 4)), QStringLiteral("File too short, aborted."));
    ExpectRefused(Copy(name, good + QByteArray(4, '\0')), QStringLiteral("File too short, aborted."));
    v.clear();
    // The size that follows, 364 + 32 x 2147483647, does not fit into 32 bits, and the length must
    // be refused before buffers are made from it.
    Le32(v, 0x7FFFFFFF);
    ExpectRefused(Copy(name, changed(20, v)), QStringLiteral("File too short, aborted."));

    // A bio length that the file's mode does not give, with a file of the matching size.
    v.clear();
    // One sample more in each of the 8 blocks makes 32 bytes. With these appended the size check
    // passes, and only the comparison with the bio length of the mode can refuse the file.
    Le32(v, uint32_t(B() + 1));
    ExpectRefused(Copy(name, changed(20, v) + QByteArray(8 * 4 * 1, '\0')),
                  QStringLiteral("Bio size mismatch, aborted."));

    ExpectRefused(Copy(QStringLiteral("bad.srb"), good), QStringLiteral("Time tag not found in file name, aborted."));
    ExpectRefused(Copy(QStringLiteral("bad_DTD2021110509.srb"), good),
                  QStringLiteral("Time tag not found in file name, aborted."));
    ExpectRefused(Copy(QStringLiteral("bad_DTD20211305093000.srb"), good),
                  QStringLiteral("Time tag not found in file name, aborted."));
    // The name has a valid time tag, so the failure reported is that of opening the file.
    ExpectRefused(Path(QStringLiteral("missing_DTD20211105093000.srb")),
                  QStringLiteral("Unable to open for read ") + Path(QStringLiteral("missing_DTD20211105093000.srb")) +
                      QStringLiteral(", Cause:No such file or directory"));
}

// The tag needs 14 digits that form a real date and time; 13 digits, 30 February or the time 24:60
// are no tag. Only the file name is searched, so the DTD1999 of a folder does not count, and of
// two tags in the name the first one wins.
TEST_F(RawBioFiles, TheTimeTagFollowsTheFirstDTD)
{
    struct Case
    {
        const char *Name;
        bool Found;
        TDateTime Time;
    };
    const TDateTime nov5 = EncodeDate(2021, 11, 5) + EncodeTime(9, 30, 0, 0);
    const Case cases[] = {
        {"Doe_FOK_2C_DTD20211105093000.srb", true, nov5},
        {"/some/DTD1999/Doe_DTD20211105093000_DTD19990101000000.srb", true, nov5},
        {"Doe_FOK_2C_20211105093000.srb", false, 0},
        {"Doe_DTD2021110509300.srb", false, 0},
        {"Doe_DTD2021110509300x.srb", false, 0},
        {"Doe_DTD20210230093000.srb", false, 0},
        {"Doe_DTD20211105246000.srb", false, 0},
    };
    for (const Case &c : cases) {
        TDateTime time = -1;
        EXPECT_EQ(TimeTagOfFileName(QString::fromUtf8(c.Name), time), c.Found) << c.Name;
        // The time is compared only when a tag was found; its value after a failure is left open.
        if (c.Found) {
            EXPECT_EQ(time, c.Time) << c.Name;
        }
    }
}

// An empty recording and one with only invalid takes get the same message, the latter with the
// per-take format switched on. Then the upper limit on takes is tested.
TEST_F(RawBioFiles, ExportsRefuseNothingToWriteAndTooManyTakes)
{
    TScanRawData empty;
    {
        TRecordingResponder boxes;
        EXPECT_FALSE(ExportRawBio(m_record, empty));
        EXPECT_EQ(boxes.Texts(), QStringList{"No valid takes found (nothing measured)"});
    }
    {
        SetOldBio(true);
        TRecordingResponder boxes;
        m_raw.InvalidateTakes();
        EXPECT_FALSE(ExportRawBio(m_record, m_raw));
        EXPECT_EQ(boxes.Texts(), QStringList{"No valid takes found (nothing measured)"});
        SetOldBio(false);
    }
    EXPECT_FALSE(QFileInfo::exists(ProgDir() + QStringLiteral("/bio")) &&
                 !QDir(ProgDir() + QStringLiteral("/bio")).isEmpty());
    // Undoes the InvalidateTakes above, so that all 256 takes are valid and the count is what gets
    // refused.
    for (int i = 0; i < m_raw.GetTakeCount(); ++i)
        m_raw.GetTake(i).Valid = true;
    while (m_raw.GetTakeCount() < 256)
        m_raw.GetTake(m_raw.AddTake()).Valid = true;
    TRecordingResponder boxes;
    EXPECT_FALSE(ExportRawBio(m_record, m_raw));
    EXPECT_EQ(boxes.Texts(), QStringList{"Too many takes for a raw bio file (at most 255), aborted."});
    EXPECT_FALSE(QFileInfo::exists(SrbPath()));
}

// Each dot, slash and control character turns into one underscore: ../x becomes ___x and a tab
// between c and d gives c_d. The four surnames must give four separate files.
TEST_F(RawBioFiles, ASurnameWithSeparatorsStaysInsideTheBioFolder)
{
    TRecordingResponder boxes;
    for (const char *surname : {"../x", "a/b", "..", "c\td"}) {
        m_record.Patient.Name = QString::fromUtf8(surname);
        ASSERT_TRUE(ExportRawBio(m_record, m_raw)) << surname;
    }
    const QString tail = QStringLiteral("_") + ModeName() + QStringLiteral("_2C_DTD20211105093000.srb");
    QStringList expected{QStringLiteral("___x") + tail, QStringLiteral("__") + tail, QStringLiteral("a_b") + tail,
                         QStringLiteral("c_d") + tail};
    expected.sort();
    // Hidden files are listed too, because a name that kept its leading dot would otherwise go
    // unnoticed. Both lists are sorted, so the order of the folder listing does not matter.
    QStringList found = QDir(ProgDir() + QStringLiteral("/bio")).entryList(QDir::Files | QDir::Hidden);
    found.sort();
    EXPECT_EQ(found, expected);
    // Looks one and two levels up for files that a surname with .. could have placed there.
    EXPECT_EQ(QDir(ProgDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"bio", "varuvoro.ini"}));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"prog"});
}

// A name of 300 characters is cut to what a file name takes (255 bytes), the time tag kept, in
// both formats; a name in two-byte letters is cut on a whole letter.
TEST_F(RawBioFiles, AVeryLongSurnameIsShortenedToAFileNameTheFolderTakes)
{
    TRecordingResponder boxes;
    const QString tail = QStringLiteral("_") + ModeName() + QStringLiteral("_2C_DTD20211105093000.srb");
    struct TCase
    {
        QString Name;
        QString Kept;
    };
    const QString umlauts(300, QChar(0xE4));
    // The tail is kept whole and the surname gets the rest. With a mode name of three letters the
    // tail has 29 bytes, leaving 226: 226 letters a, or 113 umlauts of two bytes each in UTF-8. An
    // odd rest leaves one byte unused.
    const TCase cases[] = {
        {QString(300, QLatin1Char('a')), QString(255 - tail.size(), QLatin1Char('a'))},
        {umlauts, QString((255 - tail.size()) / 2, QChar(0xE4))},
    };
    for (const TCase &c : cases) {
        // Starts each case with no folder, so that exactly one file is expected in the listing.
        QDir(ProgDir() + QStringLiteral("/bio")).removeRecursively();
        m_record.Patient.Name = c.Name;
        ASSERT_TRUE(ExportRawBio(m_record, m_raw)) << boxes.Texts().join(QLatin1Char('|')).toStdString();
        const QStringList found = QDir(ProgDir() + QStringLiteral("/bio")).entryList(QDir::Files);
        ASSERT_EQ(found, QStringList{c.Kept + tail});
        EXPECT_LE(found.first().toUtf8().size(), 255);
        TDateTime time = 0;
        EXPECT_TRUE(TimeTagOfFileName(found.first(), time));
    }
    SetOldBio(true);
    m_record.Patient.Name = QString(300, QLatin1Char('b'));
    ASSERT_TRUE(ExportRawBio(m_record, m_raw)) << boxes.Texts().join(QLatin1Char('|')).toStdString();
    for (const QString &file : QDir(ProgDir() + QStringLiteral("/oldbio")).entryList({QStringLiteral("*.bio")}))
        EXPECT_LE(file.toUtf8().size(), 255) << file.toStdString();
    // Two files prove that the shortening keeps the take number; without it both takes would share
    // one name.
    EXPECT_EQ(QDir(ProgDir() + QStringLiteral("/oldbio")).entryList({QStringLiteral("*.bio")}).size(), 2);
}

TEST_F(RawBioFiles, PerTakeFilesAreMatLevel4FilesOfEveryValidTake)
{
    SetOldBio(true);
    TRecordingResponder boxes;
    ASSERT_TRUE(ExportRawBio(m_record, m_raw));
    EXPECT_TRUE(boxes.Texts().isEmpty());
    for (const int t : {0, 2}) {
        const QByteArray written = ReadBytes(BioPath(t));
        ASSERT_EQ(written.size(), HandBuiltBio(t).size());
        EXPECT_TRUE(written == HandBuiltBio(t)) << t;
    }
    // The invalid take gets no file, and the others keep their own numbers instead of moving up.
    EXPECT_FALSE(QFileInfo::exists(BioPath(1)));
    TExtInifile stim(ProgDir() + QStringLiteral("/oldbio/stim.ini"));
    EXPECT_EQ(stim.ReadFloat("Stim", "Syncf", 0), 60.0);
    EXPECT_EQ(stim.ReadInteger("Stim", "Version", 0), 0x3200);
    EXPECT_EQ(stim.ReadInteger("Stim", "Device", 0), 0x000F);

    QString skip;
    const auto answer = RunPythonReference(QStringLiteral(MFWINDOWS_TEST_DIR "/raw_bio_reader.py"),
                                           QJsonObject{{"bio", BioPath(2)}}, &skip);
    if (!answer) GTEST_SKIP() << skip.toStdString();
    const QJsonArray vars = (*answer)["bio"].toArray();
    ASSERT_EQ(vars.size(), 1);
    const QJsonObject var = vars[0].toObject();
    // Only the beginning is compared, because the name field carries binary parameters behind RTS
    // that a reader may return as part of the name.
    EXPECT_TRUE(var["name"].toString().startsWith("RTS")) << var["name"].toString().toStdString();
    EXPECT_EQ(var["rows"].toInt(), B());
    EXPECT_EQ(var["columns"].toInt(), 2);
    EXPECT_EQ(var["first"].toArray(), (QJsonArray{double(RawValue(2, 1, 0)), double(RawValue(2, 3, 0))}));
    EXPECT_EQ(var["last"].toArray(), (QJsonArray{double(RawValue(2, 1, B() - 1)), double(RawValue(2, 3, B() - 1))}));
}

TEST_F(RawBioFiles, PerTakeFilesReadBackIntoANewRecordingWithTheStimIni)
{
    SetOldBio(true);
    TRecordingResponder boxes;
    ASSERT_TRUE(ExportRawBio(m_record, m_raw));
    const QString folder = ProgDir() + QStringLiteral("/oldbio");
    // Makes the ini differ from the recording's 0x3200, so the check below shows that the version
    // was read from stim.ini and not taken over from m_raw.
    TExtInifile(folder + QStringLiteral("/stim.ini")).WriteInteger("Stim", "Version", 0x3300);
    const TRawBioImport in = ImportBioFolder(folder, m_raw);
    ASSERT_TRUE(in.Data);
    EXPECT_TRUE(boxes.Texts().isEmpty());
    const TScanRawData &r = *in.Data;
    ASSERT_EQ(r.GetTakeCount(), 2);
    EXPECT_EQ(r.CountValidTakes(), 2);
    EXPECT_EQ(r.StimBlock.Version(), 0x3300);
    EXPECT_EQ(r.GetModeCode(), m_raw.GetModeCode());
    for (int t = 0; t < 2; ++t)
        for (const int c : {1, 3}) {
            EXPECT_TRUE(r.GetTake(t).RawBio[size_t(c - 1)] == m_raw.GetTake(t * 2).RawBio[size_t(c - 1)]);
            // The per-take files hold raw samples only, so the working signals start as copies of
            // them.
            EXPECT_TRUE(r.GetTake(t).WorkBio[size_t(c - 1)] == r.GetTake(t).RawBio[size_t(c - 1)]);
        }
    // The window's recording is left as it was.
    EXPECT_EQ(m_raw.GetTakeCount(), 3);
    EXPECT_EQ(m_raw.CountValidTakes(), 2);
    EXPECT_EQ(m_raw.StimBlock.Version(), 0x3200);
}

TEST_F(RawBioFiles, DamagedPerTakeFilesEndTheImportWithoutAResult)
{
    SetOldBio(true);
    TRecordingResponder quiet;
    ASSERT_TRUE(ExportRawBio(m_record, m_raw));
    const QByteArray good = HandBuiltBio(0);
    // Puts an intact file in front of the damaged one. The import has then already read a take
    // when it meets the damage, and must still return no data at all.
    const auto folderWith = [&](const QString &Name, const QByteArray &Second) {
        const QString folder = Path(Name);
        QDir().mkpath(folder);
        WriteBytes(folder + QStringLiteral("/A.bio"), good);
        WriteBytes(folder + QStringLiteral("/b.bio"), Second);
        return folder;
    };
    const auto changed = [&](int At, uint32_t Value) {
        QByteArray f = good;
        QByteArray v;
        Le32(v, Value);
        f.replace(At, 4, v);
        return f;
    };
    struct Case
    {
        const char *Folder;
        QByteArray Second;
        QStringList Messages;
    };
    const QString b = QString::number(B());
    // Offset 0 is the type, 4 the rows and 16 the name length. The row count 0x10000000 x 2
    // columns x 8 bytes is exactly 2 to the 32nd, which would wrap to 0 in 32 bits. A differing
    // signal length is only reported and reading goes on, hence two messages there. 19 bytes are
    // one short of the five leading integers.
    const Case cases[] = {
        {"type", changed(0, 1), {"No Matlab file? Type Differs: 1, expected 0"}},
        {"name", changed(16, 0x7FFFFFFF), {"File too short, aborted."}},
        {"name0", changed(16, 0), {"File too short, aborted."}},
        {"rows",
         changed(4, 0x10000000),
         {"Signal length Differs: 268435456, expected " + b, "File too short, aborted."}},
        {"short", good.left(good.size() - 8), {"File too short, aborted."}},
        {"head", good.left(19), {"File too short, aborted."}},
    };
    for (const Case &c : cases) {
        TRecordingResponder boxes;
        EXPECT_FALSE(ImportBioFolder(folderWith(QString::fromUtf8(c.Folder), c.Second), m_raw).Data) << c.Folder;
        EXPECT_EQ(boxes.Texts(), c.Messages) << c.Folder;
    }

    // Three channels recorded, two columns in the file.
    TScanRawData three;
    // Same mode, so that the channel count is the only thing in which the recording and the files
    // disagree.
    three.SetModeRecord(m_raw.GetModeRecord());
    three.SetChannelMask(0b111);
    TRecordingResponder boxes;
    EXPECT_FALSE(ImportBioFolder(ProgDir() + QStringLiteral("/oldbio"), three).Data);
    EXPECT_EQ(boxes.Texts(), QStringList{"Channel Count Differs: 2, expected 3"});
}

TEST_F(RawBioFiles, AShortColumnLeavesZerosBehindItsSamples)
{
    QByteArray f = HandBuiltBio(0);
    QByteArray rows;
    Le32(rows, uint32_t(B() - 10));
    f.replace(4, 4, rows);
    // Column 1 without its last 10 values, column 2 likewise.
    QByteArray cut = f.left(64);
    // Takes the first B() - 10 samples of each column. Column 2 moves forward by 80 bytes, so a
    // reader that steps by the expected length instead of the rows in the file would find the
    // wrong samples.
    cut += f.mid(64, (B() - 10) * 8);
    cut += f.mid(64 + B() * 8, (B() - 10) * 8);
    const QString folder = Path(QStringLiteral("short"));
    QDir().mkpath(folder);
    WriteBytes(folder + QStringLiteral("/t.bio"), cut);
    TRecordingResponder boxes;
    const TRawBioImport in = ImportBioFolder(folder, m_raw);
    ASSERT_TRUE(in.Data);
    EXPECT_EQ(boxes.Texts(), QStringList{"Signal length Differs: " + QString::number(B() - 10) + ", expected " +
                                         QString::number(B())});
    // Slot 2 is channel 3, the second column. Its last sample, B() - 11, is checked as well as the
    // ten zeros behind it.
    const std::vector<float> &bio = in.Data->GetTake(0).RawBio[2];
    EXPECT_EQ(bio[size_t(B() - 11)], RawValue(0, 3, B() - 11));
    for (int i = B() - 10; i < B(); ++i)
        EXPECT_EQ(bio[size_t(i)], 0.0f) << i;
}

TEST_F(RawBioFiles, AnImportAsksBeforeValidTakesAreLostAndOpensInTheBioFolder)
{
    TScriptedFileChooser chooser;
    {
        TRecordingResponder boxes({mrNo});
        EXPECT_FALSE(ImportRawBio(m_raw).Data);
        EXPECT_EQ(boxes.Texts(), QStringList{"Already collected cycles will be lost - Continue?"});
        // After a No the file chooser must not open at all.
        EXPECT_TRUE(chooser.OpenDir.isEmpty());
    }
    {
        TRecordingResponder boxes({mrYes});
        // No answer has been scripted for the chooser yet, so the import ends without data; what
        // counts is the folder and filter it was opened with.
        EXPECT_FALSE(ImportRawBio(m_raw).Data);
        EXPECT_EQ(chooser.OpenDir, ProgDir() + QStringLiteral("/bio"));
        EXPECT_EQ(chooser.OpenFilter, QStringLiteral("Raw Bio File (*.srb)"));
    }
    ASSERT_TRUE(ExportRawBio(m_record, m_raw));
    chooser.OpenAnswer = SrbPath();
    // A recording without takes has nothing to lose, so no question is expected.
    TScanRawData empty;
    TRecordingResponder none;
    const TRawBioImport in = ImportRawBio(empty);
    EXPECT_TRUE(none.Texts().isEmpty());
    ASSERT_TRUE(in.Data);
    EXPECT_EQ(in.Data->CountValidTakes(), 2);

    SetOldBio(true);
    chooser.FolderAnswers = QStringList{};
    // With the per-take format the import asks for a folder instead of a file and starts in
    // oldbio.
    EXPECT_FALSE(ImportRawBio(empty).Data);
    EXPECT_EQ(chooser.FolderStarts, QStringList{ProgDir() + QStringLiteral("/oldbio")});
}

// A device that takes Room bytes and refuses the rest.
class TShortDevice : public QIODevice
{
public:
    explicit TShortDevice(qint64 Room) : m_room(Room) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 Length) override
    {
        // Accepts part of a write when not all of it fits, and fails only once nothing is left:
        // with room for 10, a write of 8 takes 8, a write of 4 takes 2, the next returns -1. A
        // writer must therefore compare the count and not just look for -1. A write of length 0 is
        // no failure.
        const qint64 taken = std::min(Length, m_room);
        m_room -= taken;
        return taken == 0 && Length > 0 ? -1 : taken;
    }

private:
    qint64 m_room;
};

TEST_F(RawBioFiles, AShortWriteAnywhereIsReportedAndLeavesNoFile)
{
    const TRawBioHeader header = RawBioHeaderOf(m_raw, 2);
    // Stops the header at each possible byte, so a single unchecked write of a field would show;
    // exactly 364 bytes must then be enough.
    for (qint64 room = 0; room < 364; ++room) {
        TShortDevice device(room);
        EXPECT_FALSE(WriteRawBioHeader(device, header)) << room;
    }
    TShortDevice enough(364);
    EXPECT_TRUE(WriteRawBioHeader(enough, header));
    const qint64 bioSize = HandBuiltBio(0).size();
    // The limits lie around the parts of the file: nothing, one byte short of the five integers,
    // one short of the name field, the header without samples, half the file, and all but the last
    // byte.
    for (const qint64 room : {qint64(0), qint64(19), qint64(63), qint64(64), bioSize / 2, bioSize - 1}) {
        TShortDevice device(room);
        EXPECT_FALSE(WriteBioTakeFile(device, m_raw, 0)) << room;
    }

    // The folder cannot take the file: the system's reason, no file.
    WriteBytes(ProgDir() + QStringLiteral("/bio"), "not a folder");
    TRecordingResponder boxes;
    // A plain file named bio occupies the place of the folder, so creating the export fails inside
    // the system. The message must name the full path, and the file in the way must survive
    // unchanged.
    EXPECT_FALSE(ExportRawBio(m_record, m_raw));
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_TRUE(
        boxes.Texts()[0].startsWith(QStringLiteral("Unable to create ") + SrbPath() + QStringLiteral(", Cause:")))
        << boxes.Texts()[0].toStdString();
    EXPECT_EQ(ReadBytes(ProgDir() + QStringLiteral("/bio")), QByteArray("not a folder"));
}

} // namespace
