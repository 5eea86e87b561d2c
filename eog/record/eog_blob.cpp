// The data BLOB of the EOG record: the current layout, the older layouts it reads, and the
// examination data of the database XML export.

#include "common/config/general_data.h"
#include "common/config/guarded_ini.h"
#include "eog/record/blob_cursor.h"
#include "eog/record/eog_data.h"
#include "platform/text/cp1252.h"

#include <QBuffer>
#include <QFileDevice>
#include <QIODevice>

namespace {

// An older layout has SamplesPerTick where a marker would stand. The markers are negative, so they
// cannot be taken for a sample count.
constexpr int32_t kFlagsMarker = -1;
constexpr int32_t kChannelMarker = -2;
// The fixed part from ProtocolVersion to BKLight, with its filler bytes. Any change to the fields
// read there has to change this number.
constexpr int kHeaderBytes = 52;
// Nine floats and two int32: 36 + 8 bytes.
constexpr int kResultBytes = 44;
constexpr int kNameSize = 10;
constexpr int kCodeSize = 2;
// Forms of the channel block, newest first.
constexpr int kChannelForms[] = {28, 16, 32};
const QString kBlankCode = QStringLiteral("  ");

// The order of the fields is the stored format. ReadResult has to list them in the same order, the
// reserved ones included.
void WriteResult(TBlobBuilder &B, const TEOGResult &R)
{
    for (float f :
         {R.FOMin, R.FOMax, R.Reserved1, R.ArdenRatio, R.Reserved2, R.Reserved3, R.PeakTime, R.Peak, R.Trough})
        B.F32(f);
    B.I32(R.PeakIndex);
    B.I32(R.TroughIndex);
}

TEOGResult ReadResult(TBlobCursor &C, const char *Item)
{
    C.Need(kResultBytes, Item);
    TEOGResult r;
    for (float *f :
         {&r.FOMin, &r.FOMax, &r.Reserved1, &r.ArdenRatio, &r.Reserved2, &r.Reserved3, &r.PeakTime, &r.Peak, &r.Trough})
        *f = C.F32(Item);
    r.PeakIndex = C.I32(Item);
    r.TroughIndex = C.I32(Item);
    return r;
}

void WriteChannel(TBlobBuilder &B, const TAmplChannel &C)
{
    // Encoded before the cut to ten bytes. Windows-1252 has one byte per character, so the cut
    // cannot split one.
    B.ShortString(EncodeWindows1252(C.Name), kNameSize);
    B.U8(C.Active ? 1 : 0);
    B.F32(C.Range);
    B.F32(C.HPass);
    B.F32(C.LPass);
    B.ShortString(EncodeWindows1252(C.RLCode), kCodeSize);
    B.Zeros(1);
}

// Channel 1 in one of the three forms; the two older ones carry no name and no code.
TAmplChannel ReadChannel(TBlobCursor &C, int Form, TAmplChannel Channel)
{
    // Channel arrives as a copy of the present one, so the name survives in the two forms that
    // carry none. The sizes add up to 11 + 1 + 12 + 3 + 1 = 28, 1 + 3 + 12 = 16 and 11 + 1 + 12 +
    // 8 = 32 bytes.
    const char *item = "Channel 1 record";
    C.Need(Form, item);
    if (Form == 28) Channel.Name = DecodeWindows1252(C.ShortString(kNameSize, item));
    if (Form == 32) C.Skip(kNameSize + 1, item);
    Channel.Active = C.U8(item) != 0;
    if (Form == 16) C.Skip(3, item);
    Channel.Range = C.F32(item);
    Channel.HPass = C.F32(item);
    Channel.LPass = C.F32(item);
    if (Form == 28) {
        Channel.RLCode = DecodeWindows1252(C.ShortString(kCodeSize, item));
        C.Skip(1, item);
    } else {
        Channel.RLCode = kBlankCode;
        if (Form == 32) C.Skip(8, item);
    }
    return Channel;
}

// An int32 that may be missing at the end of the data: nothing when fewer than four bytes are
// left.
bool ReadOptionalCount(TBlobCursor &C, int32_t &Count)
{
    Count = 0;
    if (C.Left() < 4) return false;
    Count = C.I32("count");
    return true;
}

bool ProgIniSwitch(const char *Key)
{
    TExtInifile *ini = GeneralData().ProgIni;
    // Without a ProgIni the switch counts as off.
    return ini && GuardedReadOrAddBool(*ini, QStringLiteral("Controls"), QLatin1String(Key), false);
}

void CheckResultBlocks(const TEOGResult &R, const char *Name, int32_t BlockCount)
{
    const struct
    {
        const char *Field;
        int32_t Value;
    } indexes[] = {{"PeakIndex", R.PeakIndex}, {"TroughIndex", R.TroughIndex}};
    // Zero is allowed, as it is the index stored when no peak or trough was found.
    for (const auto &i : indexes)
        if (i.Value < 0 || i.Value > BlockCount)
            throw Exception(QStringLiteral("%1 %2 %3 outside 0..%4")
                                .arg(QLatin1String(Name), QLatin1String(i.Field))
                                .arg(i.Value)
                                .arg(BlockCount));
}

// Only buffers and files are emptied; any other device is just set back to its start.
void Truncate(QIODevice &Stream)
{
    Stream.seek(0);
    if (auto *buffer = qobject_cast<QBuffer *>(&Stream))
        buffer->buffer().clear();
    else if (auto *file = qobject_cast<QFileDevice *>(&Stream))
        file->resize(0);
}

// The bytes of the stream from its position on; a buffer's are shared, not copied.
QByteArray TakeRest(QIODevice &Stream)
{
    if (auto *buffer = qobject_cast<QBuffer *>(&Stream)) {
        const QByteArray rest = buffer->data().mid(buffer->pos());
        // Leaves the buffer at its end, as readAll does for the other devices.
        buffer->seek(buffer->data().size());
        return rest;
    }
    return Stream.readAll();
}

void Put(QIODevice &Stream, const QByteArray &Bytes)
{
    auto *buffer = qobject_cast<QBuffer *>(&Stream);
    // An empty writable buffer takes over the byte array by assignment, which spares a second copy
    // of the raw data. Anything else goes through write, where a short count raises an exception.
    if (buffer && buffer->isWritable() && buffer->pos() == 0 && buffer->data().isEmpty()) {
        buffer->buffer() = Bytes;
        buffer->seek(Bytes.size());
        return;
    }
    if (Stream.write(Bytes) != Bytes.size())
        throw Exception(QStringLiteral("Data stream not written: ") + Stream.errorString());
}

} // namespace

bool TEOGData::SaveDataStream(QIODevice &Stream, int)
{
    Truncate(Stream);
    // Raises the version in the record itself, not only in the stream. Versions below Levels keep
    // their number, because the loader picks the layout and the source of the amplitudes by it.
    if (ProtocolVersion >= EOGVersion::Levels) ProtocolVersion = EOGVersion::Current;
    const bool current = ProtocolVersion >= EOGVersion::Current;

    TBlobBuilder b;
    // Only an estimate to avoid regrowth: 16 bytes per FO tick are four floats, 8 per raw sample
    // are two. A block needs 72 bytes, so 88 leaves room to spare.
    b.Reserve(kHeaderBytes + 256 + qsizetype(FOTickCount) * 16 + qsizetype(BlockCount) * 88 +
              qsizetype(RawSampleCount) * 8);
    b.I32(ProtocolVersion);
    b.F32(SaccadeTime);
    for (int32_t v : {SOPause, DarkTime, LightTime, DAdapt})
        b.I32(v);
    b.U16(uint16_t(GetLAdapt()));
    b.U16(uint16_t(GetLPAdapt()));
    b.U8(SOEnabled ? 1 : 0);
    b.U8(FOEnabled ? 1 : 0);
    b.Zeros(2);
    b.I32(Cycles);
    b.I32(CycleTime);
    b.F32(Viewangle);
    b.U8(ShowVoltagePerDegree ? 1 : 0);
    b.U8(Stim);
    b.U8(FixOnBreak ? 1 : 0);
    b.Zeros(1);
    b.I32(BKLight);

    b.I32(kFlagsMarker);
    // NRFilter is bit 0, SpikeFilter bit 1, AutoSmooth the second byte and SmoothCount the third.
    // NRFilter alone with AutoSmooth 2 and SmoothCount 3 gives 1 + 512 + 196608 = 197121. The
    // masks keep each count within its byte.
    b.I32((NRFilter ? 1 : 0) | (SpikeFilter ? 2 : 0) | ((AutoSmooth & 0xFF) << 8) | ((SmoothCount & 0xFF) << 16));
    b.I32(kChannelMarker);
    // Left channel 2 and right channel 1 give 513.
    b.I32(LeftChannel * 256 + RightChannel);
    b.I32(SamplesPerTick);
    b.I32(BlocksPerMinute);
    b.I32(TicksPerBlock);
    WriteChannel(b, Channel(1));
    WriteResult(b, ResultRight);
    WriteResult(b, ResultLeft);

    if (FOEnabled) {
        b.I32(FOTickCount);
        b.F32s(FOTickRight);
        b.F32s(FOTickLeft);
        // An older layout is read without them.
        if (current) {
            b.F32s(FOCurveRight);
            b.F32s(FOCurveLeft);
        }
    }
    // The count is repeated before each group. This first one also tells the loader which channel
    // form it has in front of it; the next two are compared with BlockCount.
    b.I32(BlockCount);
    b.Pairs(TickAmpRight, size_t(BlockCount));
    b.Pairs(TickAmpLeft, size_t(BlockCount));
    b.I32(BlockCount);
    b.Pairs(BlockMedianRight);
    b.Pairs(BlockMedianLeft);
    b.I32(BlockCount);
    b.F32s(BlockAmpRight);
    b.F32s(BlockAmpLeft);
    b.I32(RawSampleCount);
    b.F32s(RawRight);
    b.F32s(RawLeft);
    if (current || DarkValidBlocks > 0) {
        // The byte size of one array of pairs, not of the four that follow: 320 for 40 blocks. The
        // loader compares it with the same product.
        b.I32(8 * BlockCount);
        for (const auto *a : {&LowLevelRight, &LowLevelLeft, &HighLevelRight, &HighLevelLeft})
            b.Pairs(*a);
        b.U16(ReservedB);
        b.U16(ReservedA);
    }
    // Everything is built in memory first, so the stream gets the record in a single write.
    Put(Stream, b.Bytes());
    return true;
}

bool TEOGData::LoadDataStream(QIODevice &Stream, int StepIndex)
{
    if (StepIndex != 1) throw Exception(QStringLiteral("Step index %1 outside 1..1").arg(StepIndex));
    // LoadBlob assigns settings before it has checked them. This copy of the program part and the
    // one of Channels make it possible to go back if it throws.
    const TEOGProgram program = *this;
    const auto channels = Channels;
    try {
        LoadBlob(TakeRest(Stream));
    } catch (...) {
        // The program stays the one before the load; its data are the caller's to clear.
        static_cast<TEOGProgram &>(*this) = program;
        Channels = channels;
        throw;
    }
    return true;
}

void TEOGData::LoadBlob(const QByteArray &Bytes)
{
    TBlobCursor c(Bytes);
    // The channels of a layout that has no channel word; a stored word replaces them below.
    RightChannel = 1;
    LeftChannel = 2;

    c.Need(kHeaderBytes, "Header");
    ProtocolVersion = c.I32("Header");
    SaccadeTime = c.F32("Header");
    for (int32_t *v : {&SOPause, &DarkTime, &LightTime, &DAdapt})
        *v = c.I32("Header");
    const uint16_t lAdapt = c.U16("Header");
    const uint16_t lpAdapt = c.U16("Header");
    // GetLAdapt() goes into the low half and GetLPAdapt() into the high half: 3 and 2 give 2 *
    // 65536 + 3 = 131075.
    AdaptTimes = int32_t(uint32_t(lAdapt) | (uint32_t(lpAdapt) << 16));
    SOEnabled = c.U8("Header") != 0;
    FOEnabled = c.U8("Header") != 0;
    c.Skip(2, "Header");
    Cycles = c.I32("Header");
    CycleTime = c.I32("Header");
    Viewangle = c.F32("Header");
    ShowVoltagePerDegree = c.U8("Header") != 0;
    Stim = c.U8("Header");
    FixOnBreak = c.U8("Header") != 0;
    c.Skip(1, "Header");
    BKLight = c.I32("Header");

    // Three layouts meet here: both markers with their words, the flags marker alone, or
    // SamplesPerTick at once. A value that is not the expected marker is already SamplesPerTick
    // and must not be read again.
    const int32_t v = c.I32("Flags marker");
    if (v == kFlagsMarker) {
        const int32_t flags = c.I32("Flags");
        NRFilter = flags & 1;
        SpikeFilter = flags & 2;
        AutoSmooth = (flags >> 8) & 0xFF;
        SmoothCount = (flags >> 16) & 0xFF;
        const int32_t w = c.I32("Channel marker");
        if (w == kChannelMarker) {
            const int32_t word = c.I32("Channel word");
            RightChannel = word & 0xFF;
            LeftChannel = (word >> 8) & 0xFF;
            SamplesPerTick = c.I32("SamplesPerTick");
        } else {
            SamplesPerTick = w;
        }
    } else {
        SamplesPerTick = v;
    }
    BlocksPerMinute = c.I32("BlocksPerMinute");
    TicksPerBlock = c.I32("TicksPerBlock");

    // Both numbers were masked to a byte or set above, so they cannot be negative and only the
    // upper limit needs a test.
    for (const int32_t *eye : {&RightChannel, &LeftChannel})
        if (*eye > kChannels)
            throw Exception(
                QStringLiteral("Header: %1 %2 outside 0..%3")
                    .arg(eye == &RightChannel ? QStringLiteral("RightChannel") : QStringLiteral("LeftChannel"))
                    .arg(*eye)
                    .arg(kChannels));
    // Has to pass before DerivedSizes, since the array sizes follow from these settings.
    const QString error = SettingsError(true);
    if (!error.isEmpty()) throw Exception(QStringLiteral("Header: ") + error);

    // Nothing is allocated for data that are not there.
    const TEOGSizes sizes = DerivedSizes();
    const qint64 blocks = sizes.BlockCount;
    // The least that must follow: the smallest channel form, two results, the FO ticks, three
    // counts and 40 bytes per block. With 40 blocks and no FO that is 16 + 88 + 12 + 1600 = 1716.
    // The terms are 64-bit so that a large count does not overflow.
    const qint64 needed = kChannelForms[1] + 2 * kResultBytes + (FOEnabled ? 4 + 8 * qint64(sizes.FOTickCount) : 0) +
                          3 * 4 + 16 * blocks + 16 * blocks + 8 * blocks;
    if (c.Left() < needed)
        throw EBlobCut(QStringLiteral("Data cut: %1 bytes after the header, at least %2 needed up to the block "
                                      "amplitudes")
                           .arg(c.Left())
                           .arg(needed));

    // The stored version is held across RecalcSizes, because the branches below choose by it.
    const int32_t version = ProtocolVersion;
    RecalcSizes();
    ProtocolVersion = version;

    const qsizetype mark = c.Pos();
    QStringList misfits;
    bool matched = false;
    // Nothing in the data names the channel form, so each is tried from the same position. A form
    // is accepted when the FO count, if FO is on, and the tick amplitude count come out as the
    // settings demand; a wrong form reads them from shifted bytes.
    for (int form : kChannelForms) {
        c.Seek(mark);
        try {
            const TAmplChannel channel = ReadChannel(c, form, Channel(1));
            ResultRight = ReadResult(c, "ResultRight");
            ResultLeft = ReadResult(c, "ResultLeft");
            if (FOEnabled) {
                const int32_t count = c.I32("FO count");
                if (count != FOTickCount) {
                    misfits << QStringLiteral("%1 bytes: FO count %2 differs from FOTickCount %3")
                                   .arg(form)
                                   .arg(count)
                                   .arg(FOTickCount);
                    continue;
                }
                c.F32s(FOTickRight, "FOTickRight");
                c.F32s(FOTickLeft, "FOTickLeft");
                // Older versions have no stored FO curves, and reading them would shift all that
                // follows.
                if (ProtocolVersion >= EOGVersion::Current) {
                    c.F32s(FOCurveRight, "FOCurveRight");
                    c.F32s(FOCurveLeft, "FOCurveLeft");
                }
            }
            const int32_t count = c.I32("Tick amplitude count");
            if (count == BlockCount) {
                // Taken over only on a match, so a failed trial cannot change the channel that the
                // next one starts from. The results and FO ticks of a failed trial are overwritten
                // by the next.
                Channel(1) = channel;
                matched = true;
                break;
            }
            misfits << QStringLiteral("%1 bytes: tick amplitude count %2 differs from BlockCount %3")
                           .arg(form)
                           .arg(count)
                           .arg(BlockCount);
        } catch (const EBlobCut &e) {
            // Running out of bytes only rules out this form. The reason is kept for the message
            // raised if none fits.
            misfits << QStringLiteral("%1 bytes: %2").arg(form).arg(e.Message());
        }
    }
    if (!matched)
        throw Exception(QStringLiteral("Channel block of no known form; ") + misfits.join(QStringLiteral("; ")));
    CheckResultBlocks(ResultRight, "ResultRight", BlockCount);
    CheckResultBlocks(ResultLeft, "ResultLeft", BlockCount);

    c.Pairs(TickAmpRight, size_t(BlockCount), "TickAmpRight");
    c.Pairs(TickAmpLeft, size_t(BlockCount), "TickAmpLeft");
    const struct
    {
        const char *Count;
        std::vector<TIndexedValue> *Right, *Left;
        std::vector<float> *RightF, *LeftF;
    } blockItems[] = {{"Median count", &BlockMedianRight, &BlockMedianLeft, nullptr, nullptr},
                      {"Amplitude count", nullptr, nullptr, &BlockAmpRight, &BlockAmpLeft}};
    for (const auto &item : blockItems) {
        const int32_t count = c.I32(item.Count);
        if (count != BlockCount)
            throw Exception(QStringLiteral("%1 %2 differs from BlockCount %3")
                                .arg(QLatin1String(item.Count))
                                .arg(count)
                                .arg(BlockCount));
        // Each entry fills either the pair pointers or the float pointers; the null ones select
        // the branch.
        if (item.Right) {
            c.Pairs(*item.Right, "BlockMedianRight");
            c.Pairs(*item.Left, "BlockMedianLeft");
        } else {
            c.F32s(*item.RightF, "BlockAmpRight");
            c.F32s(*item.LeftF, "BlockAmpLeft");
        }
    }

    int32_t rawCount = 0;
    // Raw data are optional. If the count is missing or differs, loading ends here with the stored
    // curves and results kept and the levels made from the medians.
    const bool rawPresent = ReadOptionalCount(c, rawCount) && rawCount == RawSampleCount;
    if (!rawPresent) {
        DarkValidBlocks = LightValidBlocks = 0;
        LevelsFromMedians();
        return;
    }
    c.F32s(RawRight, "RawRight");
    c.F32s(RawLeft, "RawLeft");
    int32_t levelBytes = 0;
    // Only the count may be missing or differ. Once it matches, the arrays and both reserved words
    // must be there, or the read raises EBlobCut.
    const bool levelsPresent = ReadOptionalCount(c, levelBytes) && levelBytes == 8 * BlockCount;
    if (levelsPresent) {
        for (auto [a, name] :
             {std::pair{&LowLevelRight, "LowLevelRight"}, std::pair{&LowLevelLeft, "LowLevelLeft"},
              std::pair{&HighLevelRight, "HighLevelRight"}, std::pair{&HighLevelLeft, "HighLevelLeft"}})
            c.Pairs(*a, name);
        ReservedB = c.U16("ReservedB");
        ReservedA = c.U16("ReservedA");
    }

    bool reanalyse = false;
    // Below Levels the ini switch decides between a new analysis and levels from the medians. From
    // there up to Analysed a new analysis is always made, and from Analysed on only if its own
    // switch asks for it.
    if (ProtocolVersion < EOGVersion::Levels) {
        reanalyse = ProgIniSwitch("ReAnalyseOldExams");
        if (!reanalyse) LevelsFromMedians();
    } else if (ProtocolVersion < EOGVersion::Analysed) {
        reanalyse = true;
    } else {
        reanalyse = ProgIniSwitch("ReAnalyse");
        if (!reanalyse && !levelsPresent) {
            // The stored curves and results stay; only the levels they came from are found again.
            FindAllLevels();
            // FindAllLevels leaves zeros when a phase has no data; the medians then supply the
            // levels.
            if (DarkValidBlocks < 1 || LightValidBlocks < 1) LevelsFromMedians();
        }
    }
    if (reanalyse) {
        // ReAnalyse ends in CalcResults, which would replace the stored markers by found ones.
        // They are put back afterwards, and ReevaluateStoredResults reads the new curves at those
        // blocks.
        const TEOGResult right = ResultRight;
        const TEOGResult left = ResultLeft;
        // Must precede ReAnalyse: with the old number ComputeSOCurves would take the medians
        // instead of the new levels.
        ProtocolVersion = EOGVersion::Current;
        ReAnalyse();
        ResultRight = right;
        ResultLeft = left;
        ReevaluateStoredResults();
    }
}

// Places the levels evenly about zero so that high minus low gives the median again: 0.5 becomes
// 0.25 and -0.25. The position 0 marks them as not found in the samples.
void TEOGData::LevelsFromMedians()
{
    const struct
    {
        const std::vector<TIndexedValue> *Median;
        std::vector<TIndexedValue> *High, *Low;
    } eyes[] = {{&BlockMedianRight, &HighLevelRight, &LowLevelRight},
                {&BlockMedianLeft, &HighLevelLeft, &LowLevelLeft}};
    for (const auto &e : eyes)
        for (size_t b = 0; b < size_t(BlockCount); ++b) {
            const float high = static_cast<float>(double((*e.Median)[b].Value) / 2.0);
            (*e.High)[b] = {high, 0};
            (*e.Low)[b] = {0 - high, 0};
        }
}

// Writes the export as numbered sections: sampling, FO, results, tick amplitudes, block medians
// and amplitudes, raw data, levels. With FO off, section 2 holds just a zero. With SO off, section
// 3 holds a zero and is the last.
void TEOGData::WriteDataStream(QIODevice &Stream)
{
    Stream.seek(0);
    TBlobBuilder b;
    int32_t section = 1;
    // The number is taken at the moment of the call, so the order of the calls fixes the
    // numbering.
    const auto next = [&] { b.I32(section++); };
    next();
    b.I32(SamplesPerTick);
    b.I32(BlocksPerMinute);
    b.I32(TicksPerBlock);
    next();
    if (FOEnabled) {
        b.I32(FOTickCount);
        for (const auto *a : {&FOTickRight, &FOTickLeft, &FOCurveRight, &FOCurveLeft})
            b.F32s(*a);
    } else {
        b.I32(0);
    }
    next();
    if (SOEnabled) {
        // The size of one result, though those of both eyes follow.
        b.I32(kResultBytes);
        WriteResult(b, ResultRight);
        WriteResult(b, ResultLeft);
        next();
        b.I32(BlockCount);
        b.Pairs(TickAmpRight, size_t(BlockCount));
        b.Pairs(TickAmpLeft, size_t(BlockCount));
        next();
        b.I32(BlockCount);
        b.Pairs(BlockMedianRight);
        b.Pairs(BlockMedianLeft);
        b.F32s(BlockAmpRight);
        b.F32s(BlockAmpLeft);
        next();
        b.I32(RawSampleCount);
        b.F32s(RawRight);
        b.F32s(RawLeft);
        next();
        // Without a valid dark block the levels are replaced by a zero size, and the reserved
        // words are left out as well.
        if (DarkValidBlocks >= 1) {
            b.I32(8 * BlockCount);
            for (const auto *a : {&LowLevelRight, &LowLevelLeft, &HighLevelRight, &HighLevelLeft})
                b.Pairs(*a);
            b.I32(2);
            b.U16(ReservedB);
            b.U16(ReservedA);
        } else {
            b.I32(0);
        }
    } else {
        b.I32(0);
    }
    Put(Stream, b.Bytes());
}
