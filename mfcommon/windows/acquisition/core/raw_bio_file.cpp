/*
 * Exports and imports recordings in two forms: one raw bio file with a header and the samples of
 * the valid takes, or a folder with one Matlab-style file per take and a stim.ini. ExportRawBio
 * and ImportRawBio choose the form by the OldBio setting. Samples carry no marks of their own, so
 * writer and reader must loop in the same order: raw before working signals, then takes, then
 * listed channels. An import builds a new TScanRawData and returns it only when reading succeeded;
 * a failed or cancelled one returns an empty result.
 */
#include "mfcommon/windows/acquisition/core/raw_bio_file.h"

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/files/file_chooser.h"
#include "common/files/path_names.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/core/record/scan_raw_data.h"
#include "platform/delphi/delphi_math.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/ui/message_dialogs.h"
#include "records/exam/siro_data.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <vector>

namespace mfwindows {

namespace {

const QByteArray kMagic = QByteArrayLiteral("FBQZ");
// The position in this table is also the number passed to SetResolution on import, so the order
// matters as well as the values.
constexpr std::array<int, 7> kSegmentCounts = {1, 7, 19, 37, 61, 103, 241};
// These offsets count from the start of the file; WriteRawBioHeader subtracts its base where it
// fills the second part.
constexpr int kStimBlockAt = 24;
constexpr int kModeNameAt = 76;
constexpr int kModeNameSize = 16;
constexpr int kShiftsAt = 108;

// Little-endian packing by hand, so the files are the same on every machine.
void PutU32(QByteArray &Bytes, int At, uint32_t Value)
{
    for (int i = 0; i < 4; ++i)
        Bytes[At + i] = char((Value >> (8 * i)) & 0xFF);
}

// No bounds are checked here: the caller makes sure that four bytes follow At.
uint32_t GetU32(const QByteArray &Bytes, int At)
{
    // The cast to uint8_t below matters where char is signed: a byte of 0xFF would otherwise
    // extend its sign into the higher bits.
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(uint8_t(Bytes[At + i])) << (8 * i);
    return value;
}

void AppendU32(QByteArray &Bytes, uint32_t Value)
{
    const int at = int(Bytes.size());
    Bytes.resize(at + 4);
    PutU32(Bytes, at, Value);
}

void AppendDouble(QByteArray &Bytes, double Value)
{
    // The bit pattern goes out low word first, which gives the eight little-endian bytes that
    // GetDouble puts together again.
    const auto bits = std::bit_cast<uint64_t>(Value);
    AppendU32(Bytes, uint32_t(bits & 0xFFFFFFFFu));
    AppendU32(Bytes, uint32_t(bits >> 32));
}

double GetDouble(const char *Bytes)
{
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= uint64_t(uint8_t(Bytes[i])) << (8 * i);
    return std::bit_cast<double>(bits);
}

bool WriteAll(QIODevice &Device, const QByteArray &Bytes)
{
    // A partial write counts as a failure, so SaveFile drops the temporary file.
    return Device.write(Bytes) == Bytes.size();
}

// B floats of a buffer (zeros where it is shorter).
bool WriteFloats(QIODevice &Device, const std::vector<float> &Values, int Count)
{
    QByteArray bytes(qsizetype(Count) * 4, '\0');
    for (int i = 0; i < Count && i < int(Values.size()); ++i)
        PutU32(bytes, 4 * i, std::bit_cast<uint32_t>(Values[size_t(i)]));
    return WriteAll(Device, bytes);
}

bool ReadFloats(QIODevice &Device, std::vector<float> &Values, int Count)
{
    const QByteArray bytes = Device.read(qsizetype(Count) * 4);
    // On a short read Values keeps its old content and size.
    if (bytes.size() != qsizetype(Count) * 4) return false;
    Values.assign(size_t(Count), 0.0f);
    for (int i = 0; i < Count; ++i)
        Values[size_t(i)] = std::bit_cast<float>(GetU32(bytes, 4 * i));
    return true;
}

int SegmentCountIndex(int Count)
{
    const auto *it = std::find(kSegmentCounts.begin(), kSegmentCounts.end(), Count);
    // The result -1 lets the header check refuse a segment count that has no resolution.
    return it == kSegmentCounts.end() ? -1 : int(it - kSegmentCounts.begin());
}

QString ExamTimeText(const TSIROdata &Record)
{
    // These 14 digits are what TimeTagOfFileName reads back after the mark DTD in a raw bio file
    // name.
    return FormatDateTime(QStringLiteral("yyyymmddhhnnss"), Record.CreationDate);
}

QString ModeNameOf(const TScanRawData &Raw)
{
    return Raw.GetModeRecord().Name.trimmed();
}

bool OldBio()
{
    TExtInifile *ini = GeneralData().ProgIni;
    return ini && ini->ReadOrAddBool(QStringLiteral("Controls"), QStringLiteral("OldBio"), false);
}

void Mismatch(const QString &Name, qint64 Found, qint64 Expected)
{
    // This just reports; the caller decides whether the import goes on, as it does for a differing
    // signal length.
    ShowMessageText(TranslateText(Name) + QStringLiteral(" Differs: ") + QString::number(Found) +
                    QStringLiteral(", expected ") + QString::number(Expected));
}

// A folder beside the program, created when missing.
QString ProgramSubFolder(const QString &Name)
{
    const QString folder = WritableProgramDir() + QLatin1Char('/') + Name;
    QDir().mkpath(folder);
    return folder;
}

// Writes through a temporary file that replaces the target only when every byte went out, so
// a full disk leaves no cut file that an import would take for a recording.
bool SaveFile(const QString &FileName, const std::function<bool(QIODevice &)> &Write)
{
    QSaveFile file(FileName);
    // The order of the tests matters: commit runs only after Write has returned true, and until
    // then an existing target keeps its content.
    if (!file.open(QIODevice::WriteOnly) || !Write(file) || !file.commit()) {
        ShowMessageText(TranslateText(QStringLiteral("Unable to create ")) + FileName + QStringLiteral(", Cause:") +
                        file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

// The recording settings of From on a new raw data object without takes.
std::unique_ptr<TScanRawData> CopySettings(const TScanRawData &From)
{
    auto to = std::make_unique<TScanRawData>();
    to->SetResolution(From.GetResolution());
    to->SetCTime(From.GetCTime());
    to->SetSyncFreq(From.GetSyncFreq());
    to->SetPowerFreq(From.GetPowerFreq());
    to->SetModeRecord(From.GetModeRecord());
    to->Fixation = From.Fixation;
    to->StimBlock = From.StimBlock;
    to->SloScale = From.SloScale;
    to->SloDx = From.SloDx;
    to->SloDy = From.SloDy;
    to->SloImageFolder = From.SloImageFolder;
    to->StimVersion = From.StimVersion;
    to->ArtLvlMax = From.ArtLvlMax;
    to->ArtLvlMin = From.ArtLvlMin;
    to->AutoStart = From.AutoStart;
    to->RateSelect = From.RateSelect;
    to->TimeShifts = From.TimeShifts;
    to->ElecDataStored = From.ElecDataStored;
    // The electrode configuration is copied only when the source has one; the flag above tells
    // later users whether it counts.
    if (From.ElecDataStored) to->ElecConfig.Assign(From.ElecConfig);
    to->ArtifactLvl = From.ArtifactLvl;
    to->Electrode = From.Electrode;
    to->MainsGain = From.MainsGain;
    to->SetChannelRecords(From.GetChannelRecords());
    to->SetChannelMask(From.GetChannelMask());
    // The setters above may lead to other lengths than the source has, so this comparison must
    // follow them and the stored lengths then win.
    if (to->GetBioLength() != From.GetBioLength() || to->GetRawLength() != From.GetRawLength())
        to->SetStoredLengths(From.GetRawLength(), From.GetBioLength());
    return to;
}

int ValidTakeCount(const TScanRawData &Raw)
{
    int count = 0;
    for (int i = 0; i < Raw.GetTakeCount(); ++i)
        if (Raw.GetTake(i).Valid) ++count;
    return count;
}

} // namespace

TRawBioHeader RawBioHeaderOf(const TScanRawData &Raw, int Takes)
{
    TRawBioHeader h;
    // The cast would wrap above 255, which is why ExportRawBio checks the number of takes before
    // it builds the header.
    h.Takes = uint8_t(Takes);
    // The flag promises a second block with the working signals, which ExportRawBio writes for the
    // same takes.
    h.WorkingFlag = 1;
    h.ChannelMask = Raw.GetChannelMask();
    h.ChannelCount = Raw.GetChannelCount();
    h.BioLength = Raw.GetBioLength();
    h.StimBlock = Raw.StimBlock;
    // Rates are stored in hundredths of a hertz and the curve time in milliseconds: 75.02 Hz
    // becomes 7502 and 0.08 s becomes 80. The import divides them back.
    h.FrameRate100 = int32_t(Round(double(Raw.GetSyncFreq()) * 100.0));
    h.ModeName = ModeNameOf(Raw).left(kModeNameSize);
    h.ModeCode = Raw.GetModeCode();
    h.SamplesPerFrame = Raw.GetSamplesPerFrame();
    h.CTimeMs = int32_t(Round(double(Raw.GetCTime()) * 1000.0));
    h.SegmentCount = Raw.GetSegmentCount();
    h.TimeShifts = Raw.TimeShifts;
    return h;
}

bool WriteStimBlock(QIODevice &Device, const TScanStimBlock &Block)
{
    return WriteAll(Device, QByteArray(reinterpret_cast<const char *>(Block.Bytes.data()), TScanStimBlock::kSize));
}

bool ReadStimBlock(QIODevice &Device, TScanStimBlock &Block)
{
    const QByteArray bytes = Device.read(TScanStimBlock::kSize);
    if (bytes.size() != TScanStimBlock::kSize) return false;
    std::memcpy(Block.Bytes.data(), bytes.constData(), TScanStimBlock::kSize);
    return true;
}

bool WriteRawBioHeader(QIODevice &Device, const TRawBioHeader &Header)
{
    // The header goes out in three pieces, the fields up to the stimulus block, the block itself
    // and the rest. Zero filling gives the bytes that no field sets, such as 10 and 11, a fixed
    // value.
    QByteArray head(kStimBlockAt, '\0');
    std::memcpy(head.data(), kMagic.constData(), 4);
    // ReadRawBioHeader refuses a file whose stored size differs from kRawBioHeaderSize, so
    // changing that constant shuts out existing files.
    PutU32(head, 4, kRawBioHeaderSize);
    head[8] = char(Header.Takes);
    head[9] = char(Header.WorkingFlag);
    PutU32(head, 12, Header.ChannelMask);
    PutU32(head, 16, uint32_t(Header.ChannelCount));
    PutU32(head, 20, uint32_t(Header.BioLength));
    if (!WriteAll(Device, head) || !WriteStimBlock(Device, Header.StimBlock)) return false;

    QByteArray tail(kRawBioHeaderSize - kStimBlockAt - TScanStimBlock::kSize, '\0');
    constexpr int base = kStimBlockAt + TScanStimBlock::kSize;
    PutU32(tail, 72 - base, uint32_t(Header.FrameRate100));
    // The name is cut before and after encoding so that at most 16 bytes reach the copy below.
    // Shorter names are padded with zeros; a name of full length has no closing zero.
    const QByteArray name = EncodeWindows1252(Header.ModeName.left(kModeNameSize)).left(kModeNameSize);
    std::memcpy(tail.data() + kModeNameAt - base, name.constData(), size_t(name.size()));
    PutU32(tail, 92 - base, Header.ModeCode);
    PutU32(tail, 96 - base, uint32_t(Header.SamplesPerFrame));
    PutU32(tail, 100 - base, uint32_t(Header.CTimeMs));
    PutU32(tail, 104 - base, uint32_t(Header.SegmentCount));
    // The clamp bounds the copy when a header has a negative or too large segment count.
    const int shifts = std::clamp(Header.SegmentCount, 0, kRawBioMaxShifts);
    std::memcpy(tail.data() + kShiftsAt - base, Header.TimeShifts.data(), size_t(shifts));
    return WriteAll(Device, tail);
}

TRawBioRefusal ReadRawBioHeader(QIODevice &Device, TRawBioHeader &Header)
{
    // The expected size is compared with the whole device, so the header must be read from its
    // start. On success the device stands at the first sample, where ImportRawBioFile goes on.
    const qint64 fileSize = Device.size();
    const QByteArray head = Device.read(kRawBioHeaderSize);
    if (head.size() < kRawBioHeaderSize) return TRawBioRefusal::TooShort;
    if (head.left(4) != kMagic) return TRawBioRefusal::NoMagic;
    // The fields are collected in a local header, so the caller's one stays untouched when the
    // file is refused.
    TRawBioHeader h;
    // Without the unsigned cast a count above 127 could turn negative where char is signed.
    h.Takes = uint8_t(head[8]);
    h.WorkingFlag = uint8_t(head[9]);
    h.ChannelMask = GetU32(head, 12);
    h.ChannelCount = int32_t(GetU32(head, 16));
    h.BioLength = int32_t(GetU32(head, 20));
    std::memcpy(h.StimBlock.Bytes.data(), head.constData() + kStimBlockAt, TScanStimBlock::kSize);
    h.FrameRate100 = int32_t(GetU32(head, 72));
    QByteArray name = head.mid(kModeNameAt, kModeNameSize);
    // The name ends at the first padding zero; without one all 16 bytes belong to it.
    if (const int zero = int(name.indexOf('\0')); zero >= 0) name.truncate(zero);
    h.ModeName = DecodeWindows1252(name);
    h.ModeCode = GetU32(head, 92);
    h.SamplesPerFrame = int32_t(GetU32(head, 96));
    h.CTimeMs = int32_t(GetU32(head, 100));
    h.SegmentCount = int32_t(GetU32(head, 104));

    // Everything that sizes a buffer is checked before anything is allocated.
    if (GetU32(head, 4) != uint32_t(kRawBioHeaderSize) || SegmentCountIndex(h.SegmentCount) < 0)
        return TRawBioRefusal::TooShort;
    // At least one of six channels must be set, and the number of set bits must equal the stored
    // count: mask 5 stands for channels 1 and 3 and needs a count of 2.
    if (h.ChannelMask == 0 || h.ChannelMask > 0x3Fu || std::popcount(h.ChannelMask) != h.ChannelCount)
        return TRawBioRefusal::TooShort;
    if (h.BioLength < 0 || h.BioLength > TScanRawData::kMaxBioLength) return TRawBioRefusal::TooShort;
    const qint64 blocks = h.WorkingFlag ? 2 : 1;
    // Two takes of three channels with 1000 samples and a working block need 2 x 2 x 3 x 1000 x 4
    // = 48000 bytes after the header. The factors are widened to 64 bits so that the product
    // cannot overflow an int.
    const qint64 expected =
        kRawBioHeaderSize + blocks * qint64(h.Takes) * qint64(h.ChannelCount) * qint64(h.BioLength) * 4;
    // The size must match exactly, so a file with extra bytes is refused as well as a cut one.
    if (fileSize != expected) return TRawBioRefusal::TooShort;
    // The length of this copy relies on the segment count having passed the table check above,
    // where 241 is the largest.
    std::memcpy(h.TimeShifts.data(), head.constData() + kShiftsAt, size_t(h.SegmentCount));
    Header = h;
    return TRawBioRefusal::None;
}

bool WriteBioTakeFile(QIODevice &Device, const TScanRawData &Raw, int Take)
{
    const TScanTake &take = Raw.GetTake(Take);
    const TMfMode &mode = Raw.GetModeRecord();
    const int rows = Raw.GetBioLength();
    QByteArray head;
    // The first five words are the header of a Matlab level 4 matrix: type, rows, columns,
    // imaginary flag and name length. Type 0 stands for a full matrix of little-endian doubles.
    AppendU32(head, 0);
    AppendU32(head, uint32_t(rows));
    AppendU32(head, uint32_t(Raw.GetChannelCount()));
    AppendU32(head, 0);
    // The name field carries more than the name: what is appended from RTS to the mode code takes
    // 4 + 2 x 8 + 6 x 4 = 44 bytes. A reader skips the stored length to reach the samples, so
    // kBioNameLength has to change with these fields.
    AppendU32(head, kBioNameLength);
    head.append("RTS", 3);
    head.append('\0');
    AppendDouble(head, 0.0);
    const float period = Raw.GetSamplePeriod();
    // The sampling rate is the inverse of the period, or 0 when there is no period.
    AppendDouble(head, period > 0 ? 1.0 / double(period) : 0.0);
    AppendU32(head, uint32_t(mode.SamplesPerFrame));
    AppendU32(head, mode.StimBlockLen);
    AppendU32(head, uint32_t(Raw.GetSegmentCount()));
    AppendU32(head, uint32_t(mode.LeadInSteps));
    AppendU32(head, uint32_t(mode.SeqLen));
    AppendU32(head, mode.Code);
    if (!WriteAll(Device, head)) return false;
    // The matrix is stored column by column, one column for each listed channel, as Matlab expects
    // it.
    for (const TScanChannelEntry &entry : Raw.GetChannelList()) {
        const std::vector<float> &bio = take.RawBio[size_t(entry.Channel - 1)];
        QByteArray column;
        column.reserve(qsizetype(rows) * 8);
        // A signal shorter than the bio length is filled up with zeros, so that the next column
        // starts where the header implies.
        for (int i = 0; i < rows; ++i)
            AppendDouble(column, i < int(bio.size()) ? double(bio[size_t(i)]) : 0.0);
        if (!WriteAll(Device, column)) return false;
    }
    return true;
}

bool TimeTagOfFileName(const QString &FileName, TDateTime &Time)
{
    const QString name = QFileInfo(FileName).fileName();
    const int at = int(name.indexOf(QStringLiteral("DTD")));
    if (at < 0) return false;
    const QString digits = name.mid(at + 3, 14);
    if (digits.size() != 14) return false;
    // The digits are checked one by one because toInt would also accept a sign or blanks inside a
    // field.
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    const auto field = [&](int From, int Length) { return digits.mid(From, Length).toInt(); };
    TDateTime date = 0;
    TDateTime time = 0;
    // Impossible values such as month 13 or minute 75 are refused here, and Time is left as it
    // was.
    if (!TryEncodeDate(field(0, 4), field(4, 2), field(6, 2), date) ||
        !TryEncodeTime(field(8, 2), field(10, 2), field(12, 2), 0, time))
        return false;
    // A TDateTime counts days with the time of day as the fraction, so date and time simply add
    // up.
    Time = date + time;
    return true;
}

QString BioNameComponent(const QString &Text)
{
    QString name = MakeValidFileName(Text);
    // Control characters are replaced one for one, so the length of the name does not change here.
    for (QChar &c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char('_');
    // Leading dots would make "." and ".." or a file the folder listing hides.
    for (QChar &c : name) {
        // The loop stops at the first other character: leading dots become underscores, while dots
        // further inside stay.
        if (c != QLatin1Char('.')) break;
        c = QLatin1Char('_');
    }
    return name;
}

QString FittedFileName(const QString &Name, const QString &Rest)
{
    QString name = Name;
    // The limit is in bytes of UTF-8, not in characters; an umlaut takes two. Rest is kept whole,
    // since it holds the time and the extension that an import needs, and only the front part
    // gives way.
    const qsizetype rest = Rest.toUtf8().size();
    while (!name.isEmpty() && name.toUtf8().size() + rest > kMaxFileNameBytes) {
        name.chop(1);
        // A character outside the basic plane takes two UTF-16 units; when the second has been cut
        // off, the first must go too or the name would end in half a character.
        if (!name.isEmpty() && name.back().isHighSurrogate()) name.chop(1);
    }
    return name + Rest;
}

QString RawBioFileName(const TSIROdata &Record, const TScanRawData &Raw)
{
    // The patient's name is the part that may be shortened. The rest follows the pattern
    // _mode_2C_DTD, 14 digits and .srb, and DTD is the mark ImportRawBioFile looks for.
    return FittedFileName(BioNameComponent(Record.Patient.Name),
                          QLatin1Char('_') + BioNameComponent(ModeNameOf(Raw)) + QLatin1Char('_') +
                              QString::number(Raw.GetChannelCount()) + QStringLiteral("C_DTD") + ExamTimeText(Record) +
                              QStringLiteral(".srb"));
}

QString BioTakeFileName(const TSIROdata &Record, const TScanRawData &Raw, int Take)
{
    // Take is the index among all takes, so numbers are missing where a take is not valid. The
    // name has no DTD mark, as the folder import does not read a time from it.
    return FittedFileName(BioNameComponent(Record.Patient.Name),
                          QLatin1Char('_') + BioNameComponent(ModeNameOf(Raw)) + QLatin1Char('_') +
                              QString::number(Raw.GetChannelCount()) + QStringLiteral("C_") + ExamTimeText(Record) +
                              QLatin1Char('_') + QString::number(Take) + QStringLiteral(".bio"));
}

QString RawBioFolder()
{
    return WritableProgramDir() + QStringLiteral("/bio");
}

QString OldBioFolder()
{
    return WritableProgramDir() + QStringLiteral("/oldbio");
}

bool ExportRawBio(const TSIROdata &Record, const TScanRawData &Raw)
{
    // Only valid takes are exported, and both forms below skip the others by the same flag.
    const int valid = ValidTakeCount(Raw);
    if (valid == 0) {
        ShowTranslatedMessage(QStringLiteral("No valid takes found (nothing measured)"));
        return false;
    }
    if (OldBio()) {
        const QString folder = ProgramSubFolder(QStringLiteral("oldbio"));
        for (int i = 0; i < Raw.GetTakeCount(); ++i) {
            if (!Raw.GetTake(i).Valid) continue;
            // The name is built from patient and mode, so it is resolved against the folder first;
            // an empty result ends the export. Since SaveFile commits take by take, files written
            // before a failure stay.
            const QString file = ResolveInsideFolder(folder, BioTakeFileName(Record, Raw, i));
            if (file.isEmpty() || !SaveFile(file, [&](QIODevice &d) { return WriteBioTakeFile(d, Raw, i); }))
                return false;
        }
        // So that the folder imports again as it stands.
        auto ini = OpenExtIniFile(ExistingNameIn(folder, QStringLiteral("stim.ini")), 0);
        // ImportBioFolder reads these three keys, because the take files do not hold the
        // stimulator's version and device.
        ini->WriteFloat(QStringLiteral("Stim"), QStringLiteral("Syncf"), double(Raw.GetSyncFreq()));
        ini->WriteInteger(QStringLiteral("Stim"), QStringLiteral("Version"), Raw.StimBlock.Version());
        ini->WriteInteger(QStringLiteral("Stim"), QStringLiteral("Device"), Raw.StimBlock.Device());
        return true;
    }
    // The count is one byte in the file.
    if (valid > kRawBioMaxTakes) {
        ShowTranslatedMessage(QStringLiteral("Too many takes for a raw bio file (at most 255), aborted."));
        return false;
    }
    const QString file = ResolveInsideFolder(ProgramSubFolder(QStringLiteral("bio")), RawBioFileName(Record, Raw));
    if (file.isEmpty()) return false;
    return SaveFile(file, [&](QIODevice &d) {
        // The number of takes in the header must equal the number written below, since the reader
        // derives the file size from it.
        if (!WriteRawBioHeader(d, RawBioHeaderOf(Raw, valid))) return false;
        const int length = Raw.GetBioLength();
        // With two takes of channels 1 and 3 the order is take 1 channel 1, take 1 channel 3, take
        // 2 channel 1, take 2 channel 3, and then the same again for the working signals.
        for (const bool working : {false, true})
            for (int i = 0; i < Raw.GetTakeCount(); ++i) {
                const TScanTake &take = Raw.GetTake(i);
                if (!take.Valid) continue;
                for (const TScanChannelEntry &entry : Raw.GetChannelList()) {
                    const auto &bio = working ? take.WorkBio : take.RawBio;
                    if (!WriteFloats(d, bio[size_t(entry.Channel - 1)], length)) return false;
                }
            }
        return true;
    });
}

TRawBioImport ImportRawBioFile(const QString &FileName, TModeGen &Modes)
{
    // The header holds no time of the examination, so the file name must supply it; a file without
    // the tag is refused before it is opened.
    TDateTime examTime = 0;
    if (!TimeTagOfFileName(FileName, examTime)) {
        ShowTranslatedMessage(QStringLiteral("Time tag not found in file name, aborted."));
        return {};
    }
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessageText(TranslateText(QStringLiteral("Unable to open for read ")) + FileName +
                        QStringLiteral(", Cause:") + file.errorString());
        return {};
    }
    TRawBioHeader h;
    switch (ReadRawBioHeader(file, h)) {
    case TRawBioRefusal::None: break;
    case TRawBioRefusal::TooShort: ShowTranslatedMessage(QStringLiteral("File too short, aborted.")); return {};
    case TRawBioRefusal::NoMagic:
        ShowTranslatedMessage(QStringLiteral("This is no VARUvoro bio file, aborted."));
        return {};
    }

    // The generator is changed on a copy, which replaces it only when the file was read.
    TModeGen modes = Modes;
    auto raw = std::make_unique<TScanRawData>();
    raw->StimBlock = h.StimBlock;
    // The file does not store the fixation position, so the middle number is taken: 61 segments
    // give 31.
    raw->Fixation.FixPos = uint8_t(h.SegmentCount / 2 + 1);
    // The header check has already ruled out the index -1.
    raw->SetResolution(SegmentCountIndex(h.SegmentCount));
    const double frameRate = h.FrameRate100 / 100.0;
    modes.SetMode(modes.IndexOfModeCode(h.ModeCode), h.SegmentCount, frameRate);
    modes.SetSamplesPerFrameAll(h.SamplesPerFrame);
    raw->SetCTime(float(h.CTimeMs * 0.001));
    // The file holds one shift per segment; the entries beyond the segment count keep the value 1.
    raw->TimeShifts.fill(1);
    std::copy_n(h.TimeShifts.begin(), h.SegmentCount, raw->TimeShifts.begin());
    raw->SetSyncFreq(float(frameRate));
    TMfMode mode;
    modes.GetCurrentMode(mode);
    raw->SetModeRecord(mode);
    raw->SetChannelMask(h.ChannelMask);
    // The length is not set from the file but results from the settings above. If the two differ,
    // the samples would not fit the buffers and the import stops, with Modes unchanged.
    if (raw->GetBioLength() != h.BioLength) {
        ShowTranslatedMessage(QStringLiteral("Bio size mismatch, aborted."));
        return {};
    }
    // All takes are created before any samples are read, because the working signals come in a
    // second pass over the same takes. They are marked valid as the export writes no others.
    for (int t = 0; t < h.Takes; ++t) {
        const int index = raw->AddTake();
        raw->GetTake(index).Valid = true;
    }
    for (const bool working : {false, true}) {
        if (working && !h.WorkingFlag) break;
        for (int t = 0; t < h.Takes; ++t)
            for (const TScanChannelEntry &entry : raw->GetChannelList()) {
                TScanTake &take = raw->GetTake(t);
                auto &bio = working ? take.WorkBio : take.RawBio;
                if (!ReadFloats(file, bio[size_t(entry.Channel - 1)], h.BioLength)) {
                    ShowTranslatedMessage(QStringLiteral("File too short, aborted."));
                    return {};
                }
            }
    }
    // A file with a working block keeps the working signals just read; only one without it needs
    // them restored from the raw signals. This must come before the average is rebuilt.
    if (!h.WorkingFlag) raw->RestoreRawBio();
    raw->SetCurrentTake(0);
    raw->RebuildAverage();
    Modes = modes;
    return {std::move(raw), examTime};
}

TRawBioImport ImportBioFolder(const QString &Folder, const TScanRawData &Raw)
{
    std::unique_ptr<TScanRawData> raw = CopySettings(Raw);
    {
        auto ini = OpenExtIniFile(ExistingNameIn(Folder, QStringLiteral("stim.ini")), 0);
        const QString stim = QStringLiteral("Stim");
        // The values in stim.ini take precedence over those copied from the current recording.
        // Missing keys fall back to the copied values, which are then written into the file.
        const double syncf = ini->ReadFloat(stim, QStringLiteral("Syncf"), double(raw->GetSyncFreq()));
        raw->SetSyncFreq(float(syncf));
        ini->WriteFloat(stim, QStringLiteral("Syncf"), double(raw->GetSyncFreq()));
        raw->StimBlock.SetVersion(
            uint16_t(ini->ReadOrAddInteger(stim, QStringLiteral("Version"), raw->StimBlock.Version())));
        raw->StimBlock.SetDevice(
            uint16_t(ini->ReadOrAddInteger(stim, QStringLiteral("Device"), raw->StimBlock.Device())));
    }

    // Name order without case, as the Windows folder listing gives them.
    QStringList files = QDir(Folder).entryList({QStringLiteral("*.bio")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    // Length and channel count are taken after stim.ini has been applied, so the files are
    // compared with the final settings. A folder without take files gives an object that has
    // settings but no takes.
    const int length = raw->GetBioLength();
    const int channels = raw->GetChannelCount();
    for (const QString &name : files) {
        QFile file(QDir(Folder).filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            ShowMessageText(TranslateText(QStringLiteral("Unable to open for read ")) + file.fileName() +
                            QStringLiteral(", Cause:") + file.errorString());
            return {};
        }
        const QByteArray head = file.read(kBioHeaderSize);
        if (head.size() < kBioHeaderSize) {
            ShowTranslatedMessage(QStringLiteral("File too short, aborted."));
            return {};
        }
        const auto type = int32_t(GetU32(head, 0));
        const auto rows = int32_t(GetU32(head, 4));
        const auto columns = int32_t(GetU32(head, 8));
        const auto nameLength = int32_t(GetU32(head, 16));
        if (type != 0) {
            Mismatch(QStringLiteral("No Matlab file? Type"), type, 0);
            return {};
        }
        // A differing length is reported but accepted, since the copy below can cut or pad the
        // signal.
        if (rows != length) Mismatch(QStringLiteral("Signal length"), rows, length);
        // A differing number of columns ends the import, because the columns are assigned to the
        // listed channels by their order alone.
        if (columns != channels) {
            Mismatch(QStringLiteral("Channel Count"), columns, channels);
            return {};
        }
        // The counts come from the file, so they are checked before they size a read: 1000 rows in
        // 2 columns need 16000 bytes after the header and name. A longer file is accepted.
        if (nameLength < 1 || nameLength > kBioMaxNameLength || rows < 0 ||
            kBioHeaderSize + qint64(nameLength) + qint64(rows) * columns * 8 > file.size()) {
            ShowTranslatedMessage(QStringLiteral("File too short, aborted."));
            return {};
        }
        file.seek(kBioHeaderSize + nameLength);
        const int index = raw->AddTake();
        raw->SetCurrentTake(index);
        TScanTake &take = raw->GetTake(index);
        take.Valid = true;
        // With 1200 rows in the file and a length of 1000 the last 200 are dropped; with 800 rows
        // the last 200 samples stay zero.
        const int taken = std::min(rows, length);
        for (const TScanChannelEntry &entry : raw->GetChannelList()) {
            // The whole column is read even when part of it is not used, so that the next channel
            // starts at its own column.
            const QByteArray column = file.read(qsizetype(rows) * 8);
            std::vector<float> &bio = take.RawBio[size_t(entry.Channel - 1)];
            // A short column leaves zeros, never an older take's samples.
            std::fill(bio.begin(), bio.end(), 0.0f);
            for (int i = 0; i < taken && i < int(bio.size()); ++i)
                bio[size_t(i)] = float(GetDouble(column.constData() + qsizetype(i) * 8));
        }
    }
    // These files hold raw signals alone, so the working signals are restored from them once all
    // takes are in, and the average is built after that.
    raw->RestoreRawBio();
    raw->RebuildAverage();
    // The time 0 tells the caller that the folder gives no time of examination.
    return {std::move(raw), 0};
}

TRawBioImport ImportRawBio(const TScanRawData &Raw)
{
    // The question comes only when there are valid takes to lose; any answer but yes leaves
    // everything as it is.
    if (ValidTakeCount(Raw) > 0 &&
        ConfirmYesNo(QStringLiteral("Already collected cycles will be lost - Continue?")) != mrYes)
        return {};
    if (OldBio()) {
        QString folder = ProgramSubFolder(QStringLiteral("oldbio"));
        if (!SelectFolderDialog(folder)) return {};
        return ImportBioFolder(folder, Raw);
    }
    const QString file = FileChooser().SelectOpenFile(ProgramSubFolder(QStringLiteral("bio")),
                                                      ToQtFileFilter(QStringLiteral("Raw Bio File|*.srb")));
    if (file.isEmpty()) return {};
    // The generator is passed by reference, so a successful import also switches ModeGen() to the
    // mode of the file. The folder import leaves it alone.
    return ImportRawBioFile(file, ModeGen());
}

} // namespace mfwindows
