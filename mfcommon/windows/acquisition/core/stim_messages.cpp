/*
 * Decodes the stimulator's answer payloads, picks the stimulator kinds that may be offered and
 * packs a fixation text for sending. Fields at fixed positions are read through At, so a short or
 * null payload gives zeros there, while the text parsers walk the bytes up to Count. The kind
 * table is the one source of names, flags and mode bits for both the lookup by name and the
 * offered list. Apart from that constant table no state is shared, so the functions can be called
 * in any order.
 */
#include "mfcommon/windows/acquisition/core/stim_messages.h"

#include "mfcommon/core/modes/mf_op_modes.h"

namespace mfwindows {

namespace {
uint8_t At(const uint8_t *Data, int Count, int Index)
{
    return Data && Index >= 0 && Index < Count ? Data[Index] : 0;
}
} // namespace

TStimAlive ParseStimAlive(const uint8_t *Data, int Count)
{
    TStimAlive alive;
    // Bytes 60 and 25 give 60.25 Hz.
    alive.FrameHz = float(At(Data, Count, 0)) + float(At(Data, Count, 1)) / 100.0f;
    uint16_t version = uint16_t(At(Data, Count, 2) | (At(Data, Count, 3) << 8));
    // An empty top nibble marks a three-digit version: 0x0319 becomes 0x3190, which can then be
    // compared with the four-digit constants.
    if ((version >> 8 & 0xF0) == 0) version = uint16_t(version << 4);
    alive.Version = version;
    const uint8_t high = At(Data, Count, 5);
    // Taken as flags, 0x55 would set bit 0x0100 and so report a dartboard.
    alive.DevFlags = uint16_t(At(Data, Count, 4) | ((high == 0x55 ? 0 : high) << 8));
    return alive;
}

uint16_t EffectiveStimVersion(uint16_t Version, uint16_t DevFlags)
{
    return (DevFlags & 0x80) && Version < kMinStimVersion ? kMinStimVersion : Version;
}

QString StimVersionText(uint16_t Version)
{
    // The middle part keeps its leading zero, so 0x3051 reads "3.05.1".
    return QStringLiteral("%1.%2.%3")
        .arg(Version >> 12 & 0xF, 1, 16)
        .arg(Version >> 4 & 0xFF, 2, 16, QLatin1Char('0'))
        .arg(Version & 0xF, 1, 16)
        .toUpper();
}

const std::array<TMfStimKind, kMfStimKindCount> &MfStimKinds()
{
    // The row order is the order of the selector's items. The table lives as long as the program,
    // so pointers from FindMfStimKind stay valid.
    static const std::array<TMfStimKind, kMfStimKindCount> kinds{{
        {0x000F, "Monitor Hexagons", 20, TTriggerRouting::Internal, 0x100},
        {0x0100, "Monitor Dartboard", 20, TTriggerRouting::Internal, MfOp::DartBoard},
        {0x0010, "SLO Rodenstock", 20, TTriggerRouting::HraSlo, MfOp::StimSLO},
        {0x0020, "HRA Heidelberg", 50, TTriggerRouting::HraSlo, MfOp::StimHRA},
        {0x0040, "LED Ganzfeld 1", 80, TTriggerRouting::Led, MfOp::StimLED},
        {0x0200, "LED Ganzfeld 2", 80, TTriggerRouting::Led, MfOp::StimLED},
        {0x0080, "LED Stimulator", 50, TTriggerRouting::Led, MfOp::StimLED},
    }};
    return kinds;
}

const TMfStimKind *FindMfStimKind(const QString &Name)
{
    for (const TMfStimKind &kind : MfStimKinds())
        if (Name == QLatin1String(kind.Name)) return &kind;
    return nullptr;
}

QStringList OfferedStimDevices(uint16_t DevFlags, uint32_t OpModes, bool *DartboardRefused)
{
    if (DartboardRefused) *DartboardRefused = false;
    QStringList items;
    for (const TMfStimKind &kind : MfStimKinds()) {
        if ((DevFlags & kind.Flag) == 0 || (OpModes & kind.OpModeBit) == 0) continue;
        // This test comes after the flag and mode tests, so DartboardRefused is set only for a
        // dartboard that would otherwise be offered.
        if (kind.Flag == 0x0100 && (OpModes & MfOp::CmdERG)) {
            if (DartboardRefused) *DartboardRefused = true;
            continue;
        }
        items << QLatin1String(kind.Name);
    }
    return items;
}

QString ParseClassText(const uint8_t *Data, int Count)
{
    const uint8_t first = At(Data, Count, 0);
    if (first == 0 || first == ' ') return QStringLiteral(" ");
    QString text;
    // The limit counts payload bytes: twelve replaced bytes give 36 characters.
    for (int i = 0; i < 12 && i < Count && Data[i] != 0; ++i)
        text += Data[i] < 0x20 || Data[i] >= 0x80 ? QStringLiteral("_?_") : QString(QLatin1Char(char(Data[i])));
    return text;
}

QString ParseInfoText(const uint8_t *Data, int Count)
{
    int n = 0;
    while (n < Count && Data[n] != 0)
        ++n;
    return QString::fromLatin1(reinterpret_cast<const char *>(Data), n);
}

QString PayloadByteHex(const uint8_t *Data, int Count, int Index)
{
    return QStringLiteral("%1").arg(At(Data, Count, Index), 2, 16, QLatin1Char('0')).toUpper();
}

QList<QByteArray> FixTextChunks(const QString &Text)
{
    // The text holds the code page's bytes; only blanks and control bytes are trimmed, since
    // bytes such as 0x85 (a grave) and 0xA0 (a acute) read as white space in Latin-1.
    QByteArray text = Text.toLatin1();
    // Without the cast a signed char would make bytes from 0x80 negative, and they would be
    // trimmed as blanks.
    const auto blank = [](char Byte) { return uchar(Byte) <= 0x20; };
    while (!text.isEmpty() && blank(text.back()))
        text.chop(1);
    qsizetype lead = 0;
    while (lead < text.size() && blank(text[lead]))
        ++lead;
    text.remove(0, lead);
    QList<QByteArray> chunks;
    if (text.isEmpty()) return chunks;
    qsizetype offset = 0;
    qsizetype length = 0;
    // 600 bytes go as 256, 256 and 88; 512 go as 256, 256 and an empty chunk that ends the loop.
    do {
        length = std::min<qsizetype>(kFixTextChunk, text.size() - offset);
        QByteArray chunk;
        chunk.append(char(length & 0xFF));
        chunk.append(char(length >> 8 & 0xFF));
        chunk.append(text.mid(offset, length));
        chunks << chunk;
        offset += length;
    } while (length == kFixTextChunk);
    return chunks;
}

} // namespace mfwindows
