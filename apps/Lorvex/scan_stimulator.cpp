/*
 * Decodes the binary commands of the scan format into one TScanState and builds the reply to each.
 * Handle answers the alive and time-shift queries directly and hands everything else to Apply,
 * whose true or false becomes the status byte. Apply tests sizes and ranges before its first
 * write, so a refused command leaves the state whole. The sequence, shifts and dark set arrive as
 * separate commands and stay stored until overwritten; run and stop only change flags, the start
 * step and the start time.
 */
#include "apps/Lorvex/scan_stimulator.h"

#include "apps/Lorvex/scan_display.h"

#include "platform/clock/clock.h"

#include <cstring>

namespace {
// Reads two bytes, low byte first: 0x34 0x12 gives 0x1234. The casts to uint8_t stop a signed char
// from spreading its sign bit into the high byte. The caller must have checked that At + 1 lies
// inside Data.
uint16_t U16(const QByteArray &Data, int At)
{
    return uint16_t(uint8_t(Data.at(At)) | (uint8_t(Data.at(At + 1)) << 8));
}

const char *Name(uint8_t Code)
{
    switch (Code) {
    case ScanCmd::Alive: return "S_ALIVE";
    case ScanCmd::Info: return "S_INFO";
    case ScanCmd::StimBlock: return "S_STIMBLOCK";
    case ScanCmd::SeqHeader: return "S_SEQHEADER";
    case ScanCmd::TestScreen: return "S_TESTSCREEN";
    case ScanCmd::SeqBytes: return "S_SEQBYTES";
    case ScanCmd::Shifts: return "S_SHIFTS";
    case ScanCmd::FixText: return "S_FIXTEXT";
    case ScanCmd::FixTextClear: return "S_FIXCLEAR";
    case ScanCmd::Run: return "S_RUN";
    case ScanCmd::TestErg: return "S_TESTERG";
    case ScanCmd::TimeShifts: return "S_TIMESHIFTS";
    case ScanCmd::DarkSet: return "S_DARKSET";
    case ScanCmd::LedProfile: return "S_LEDPROFILE";
    case ScanCmd::Visucam: return "S_VISUCAM";
    case ScanCmd::Geometry: return "S_GEOMETRY";
    case ScanCmd::Class: return "S_CLASS";
    case ScanCmd::Ack: return "S_ACK";
    case ScanCmd::Stop: return "S_STOP";
    default: return "S_UNKNOWN";
    }
}
} // namespace

// The upper-casing comes before the name is filled in, so it touches just the hex digits: 0xFE
// gives "FE S_STOP".
QString ScanCmdName(uint8_t Code)
{
    return QStringLiteral("%1 %2").arg(Code, 2, 16, QLatin1Char('0')).toUpper().arg(QLatin1String(Name(Code)));
}

// Borrows TStimulator's encoding through a temporary object and cuts it to six bytes, which drops
// the trailing screen code. A ByteCount below six still gives a shorter reply.
QByteArray TScanStimulator::AliveData(const TAliveInfo &Alive)
{
    TStimulator alive(Alive);
    return alive.AliveData().left(ScanAliveSize);
}

TStimReply TScanStimulator::Handle(uint8_t Command, const QByteArray &Data, const TAliveInfo &Alive)
{
    if (Command == ScanCmd::Alive) return {ScanCmd::Alive, AliveData(Alive)};
    // An empty 0x30 is a query. With data it goes on to Apply, which has no case for it, and so
    // gets the error status.
    if (Command == ScanCmd::TimeShifts && Data.isEmpty()) {
        if (m_state.Perimetry && !TimeShiftsGiven)
            return {ScanCmd::TimeShifts, QByteArray(ScanSegments, char(PerimetryTimeShift))};
        return {ScanCmd::TimeShifts, QByteArray(reinterpret_cast<const char *>(TimeShifts.data()), ScanSegments)};
    }
    return Ack(Apply(Command, Data) ? AckOk : AckError);
}

bool TScanStimulator::Apply(uint8_t Command, const QByteArray &Data)
{
    const qsizetype n = Data.size();
    TScanState &s = m_state;
    switch (Command) {
    case ScanCmd::SeqHeader: {
        // The length test comes first so that Data[1] can be read. With 2 frames per step the
        // command must have 10 + 4 * 2 = 18 bytes: marks in bytes 9 to 16, extra frames in byte
        // 17.
        if (n < 10 || n != 10 + 4 * uint8_t(Data[1])) return false;
        s.Repeat = uint8_t(Data[0]);
        s.FramesPerStep = uint8_t(Data[1]);
        s.Delta = uint8_t(Data[2]);
        s.SeqLength = U16(Data, 3);
        s.LeadIn = uint8_t(Data[5]);
        s.Tail = uint8_t(Data[6]);
        s.HalfSteps = uint8_t(Data[7]);
        s.SokShift = uint8_t(Data[8]);
        s.Marks = Data.mid(9, 4 * s.FramesPerStep);
        s.ExtraFrames = uint8_t(Data[9 + 4 * s.FramesPerStep]);
        s.HasHeader = true;
        return true;
    }
    case ScanCmd::SeqBytes: {
        if (n < 4) return false;
        const int m = U16(Data, 0), offset = U16(Data, 2);
        if (m > ScanMaxChunk || n != 4 + m || offset + m > ScanMaxSequenceBytes) return false;
        // Chunks may come in any order: the buffer grows to the furthest end seen, with zeros in
        // the gaps, and does not shrink here. 256 bytes at offset 256 make it at least 512 long.
        if (s.Sequence.size() < offset + m) s.Sequence.resize(offset + m, '\0');
        std::memcpy(s.Sequence.data() + offset, Data.constData() + 4, size_t(m));
        return true;
    }
    case ScanCmd::Shifts:
        if (n != 2 * ScanSegments) return false;
        for (int i = 0; i < ScanSegments; ++i)
            s.Shifts[size_t(i)] = int16_t(U16(Data, 2 * i));
        return true;
    case ScanCmd::DarkSet:
        // The short form is told by its total of 10 bytes and its leading 8. The whole array is
        // zeroed first, or bytes 8 to 30 of an earlier long set would remain.
        if (n == 2 + PerimetryDarkSetSize && uint8_t(Data[0]) == PerimetryDarkSetSize) {
            s.DarkSet.fill(0);
            s.WhiteOff = false;
            std::memcpy(s.DarkSet.data(), Data.constData() + 2, PerimetryDarkSetSize);
            s.Perimetry = true;
            return true;
        }
        if (n != 2 + ScanDarkSetSize) return false;
        s.Perimetry = false;
        s.WhiteOff = Data[1] != 0;
        std::memcpy(s.DarkSet.data(), Data.constData() + 2, ScanDarkSetSize);
        return true;
    case ScanCmd::StimBlock:
        if (n != ScanBlockSize) return false;
        std::memcpy(s.Block.data(), Data.constData(), ScanBlockSize);
        s.HasBlock = true;
        // Set or cleared by each block, just as by each dark set, so the later of the two commands
        // decides.
        s.Perimetry = s.Block[0] == ScanDartboardPattern && s.Block[1] == PerimetrySegments;
        return true;
    case ScanCmd::Geometry: {
        if (n != 5 && n != 6) return false;
        // The newer form puts a marker byte between the zoom and the offsets.
        const int at = n == 6 ? 2 : 1;
        s.Geometry = Data;
        s.Zoom = uint8_t(Data[0]);
        // With 5 bytes the offsets start at byte 1, with 6 at byte 2. The cast makes them signed:
        // 0xFF 0xFF is -1.
        s.XOff = int16_t(U16(Data, at));
        s.YOff = int16_t(U16(Data, at + 2));
        return true;
    }
    case ScanCmd::LedProfile:
        if (n != 8) return false;
        s.LedProfile = Data;
        return true;
    case ScanCmd::TestErg:
        if (n != 6) return false;
        s.TestErg = Data;
        return true;
    case ScanCmd::Visucam:
        if (n != 1) return false;
        s.Visucam = uint8_t(Data[0]);
        return true;
    case ScanCmd::TestScreen:
        if (n != 0) return false;
        s.Running = false;
        s.TestScreen = true;
        return true;
    case ScanCmd::FixTextClear:
        if (n != 0) return false;
        s.FixText.clear();
        return true;
    case ScanCmd::FixText: {
        if (n < 2) return false;
        const int count = U16(Data, 0);
        if (count > ScanMaxChunk || n != 2 + count) return false;
        // Text is appended, so a long one can come in several chunks; a new text needs the clear
        // command first.
        s.FixText += QString::fromLatin1(Data.mid(2));
        return true;
    }
    case ScanCmd::Run: {
        if (n != 3) return false;
        const uint8_t flags = uint8_t(Data[2]);
        if (flags != 0 && flags != 0x80 && flags != 0xC0) return false;
        s.StartStep = U16(Data, 0);
        s.RunFlags = flags;
        s.Running = true;
        s.TestScreen = false;
        // Steps are timed from this moment, so a second run command during a run starts the timing
        // afresh.
        s.StartMs = Clock().NowMs();
        return true;
    }
    case ScanCmd::Stop:
        if (n != 0) return false;
        s.Running = false;
        s.TestScreen = false;
        return true;
    default: return false;
    }
}
