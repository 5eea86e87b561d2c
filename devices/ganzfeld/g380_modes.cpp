/*
 * Turns mode tables and packed flash words into the ordered command texts that program the device,
 * without sending them. Field cuts numbers out of a word, small helpers translate them into
 * letters, and Add pairs each text with the rule for its reply. FlashWordCommand builds the flash
 * command for both FlashSequence and MultiflashSequence, which put the backgrounds first. No state
 * is kept between calls. Order matters in the result: where a sequence has a start command, it
 * comes last, after the settings and entries it needs.
 */
#include "devices/ganzfeld/g380_modes.h"

#include "devices/ganzfeld/g380_protocol.h"
#include "platform/delphi/format.h"

#include <algorithm>

namespace {
// Bit 31 decides how the bits below it are read: as a filter in bits 29-30 when set, as an LED
// colour in bits 28-30 when clear.
constexpr uint32_t kXenonBit = 0x80000000u;

uint32_t Field(uint32_t Word, int Shift, uint32_t Mask)
{
    return (Word >> Shift) & Mask;
}

// With the default taken as 1 where the field is 0.
uint32_t OneWhenZero(uint32_t Word, int Shift, uint32_t Mask)
{
    // The field is all zero when it is changed, so setting its lowest bit makes it exactly 1 and
    // leaves the other fields alone.
    return Field(Word, Shift, Mask) == 0 ? Word | (1u << Shift) : Word;
}

// The colour of an LED code as the flash and LILS commands name it.
QString LedColourPrefix(uint32_t Code, bool RoyalBlue, bool WithUV)
{
    // Codes 4 and 7 depend on the caller. FlashWordCommand passes WithUV as true, LILSSequence as
    // false, so code 7 is "U," in a flash command but white in a LILS command. Codes 0 and 1 fall
    // to white.
    switch (Code) {
    case 2: return QStringLiteral("R,");
    case 3: return QStringLiteral("B,");
    case 4: return RoyalBlue ? QStringLiteral("K,") : QStringLiteral("W,");
    case 5: return QStringLiteral("O,");
    case 6: return QStringLiteral("G,");
    case 7: return WithUV ? QStringLiteral("U,") : QStringLiteral("W,");
    default: return QStringLiteral("W,");
    }
}

// Only the multistep and multiflash entries pass a rule other than Required.
void Add(TG380Sequence &Sequence, const QString &Text, TG380ReplyRule Rule = TG380ReplyRule::Required)
{
    Sequence.append({Text, Rule});
}

// The order is R, B, H, L. B and L are sent for every word, R only for a lamp field of 1 to 4, and
// H only with a halogen background.
void AddBackgrounds(TG380Sequence &Sequence, uint32_t Word, const TG380Traits &Traits)
{
    static const char *const lampCommands[] = {"R=N", "R=L", "R=R", "R=M"};
    const uint32_t lamp = Field(Word, 20, 0xF);
    if (lamp >= 1 && lamp <= 4) Add(Sequence, QLatin1String(lampCommands[lamp - 1]));

    Add(Sequence, (Word & 0x100) ? QStringLiteral("B=Y") : QStringLiteral("B=N"));

    // Colour 0, 1 or above 5 gives N, which goes without a level. Colour 2 with level 5 gives
    // "H=B,5".
    if (Traits.HalogenBackground) {
        static const char lampColours[] = "NBGRW";
        const uint32_t colour = Field(Word, 16, 0xF);
        const QChar letter = colour >= 1 && colour <= 5 ? QLatin1Char(lampColours[colour - 1]) : QLatin1Char('N');
        QString text = QStringLiteral("H=") + letter;
        if (letter != QLatin1Char('N')) text += QLatin1Char(',') + QString::number(Field(Word, 12, 0xF));
        Add(Sequence, text);
    }

    const uint32_t level = Field(Word, 4, 0xF);
    // Old models take a single level letter and no colour; a level other than 2, 3 or 4 gives N.
    if (Traits.OldModel) {
        const char *levels = "N";
        if (level == 2) levels = "L";
        if (level == 3) levels = "M";
        if (level == 4) levels = "H";
        Add(Sequence, QStringLiteral("L=") + QLatin1String(levels));
    } else if (level == 0) {
        Add(Sequence, QStringLiteral("L=N"));
    } else {
        QChar letter = QLatin1Char('W');
        // Bit 3 forces white. With it clear the colour is 0 to 7, and 0 and 1 stay white. The low
        // byte 0x36 holds level 3 and colour 6 and gives "L=G,3".
        if (!(Word & 0x8)) {
            switch (Field(Word, 0, 0xF)) {
            case 2: letter = QLatin1Char('R'); break;
            case 3: letter = QLatin1Char('B'); break;
            case 4: letter = Traits.RoyalBlue ? QLatin1Char('K') : QLatin1Char('O'); break;
            case 5: letter = QLatin1Char('O'); break;
            case 6: letter = QLatin1Char('G'); break;
            case 7: letter = QLatin1Char('U'); break;
            default: break;
            }
        }
        Add(Sequence, QStringLiteral("L=") + letter + QLatin1Char(',') + QString::number(Field(Word, 4, 0x7)));
    }
}

// A letter without a case of its own keeps its value, limited only by the range of int.
int LimitIntensity(char Letter, uint32_t Intensity)
{
    // Capped before the cast: a value above 0x7FFFFFFF would turn negative and be clamped to 0
    // instead of the colour's maximum.
    const int value = int(std::min<uint32_t>(Intensity, 0x7FFFFFFF));
    switch (Letter) {
    case 'B': return std::clamp(value, 0, 250);
    case 'G': return std::clamp(value, 0, 750);
    case 'K': return std::clamp(value, 0, 100);
    case 'O': return std::clamp(value, 0, 750);
    case 'R': return std::clamp(value, 0, 400);
    case 'W': return std::clamp(value, 0, 2000);
    default: return value;
    }
}
} // namespace

// Names are picked by index, so they must stay in the order of TG380Mode, and the bound must grow
// with the list. Other modes give an empty text.
QString G380ModeName(int Mode)
{
    static const char *const names[] = {"LED Flash",   "Xenon Flash",        "Flimmer Check", "Full Color Func.",
                                        "Multi flash", "Low Int./Long Stim", "Pupillometry",  "Multistep"};
    return Mode >= 0 && Mode < 8 ? QLatin1String(names[Mode]) : QString();
}

// Each step works on the result of the one before, so the defaults add up. Raising a lamp field of
// 0 to 1 makes AddBackgrounds send "R=N" where it would send no R command.
uint32_t NormaliseFlashWord(uint32_t FlashWord, bool OldModel)
{
    uint32_t word = OneWhenZero(FlashWord, 24, 0xF);
    word = OneWhenZero(word, 20, 0xF);
    word = OneWhenZero(word, 16, 0xF);
    word = OneWhenZero(word, 0, 0xF);
    if (OldModel) word = OneWhenZero(word, 4, 0xF);
    return word;
}

// The word 0x83000000 has the xenon bit, filter 0 and step 3 and gives "X=B,3" on a device with
// colour filters. 0x25000000 has LED colour 2 and step 5 and gives "I=R,5" on a newer model.
QString FlashWordCommand(uint32_t FlashWord, const TG380Traits &Traits)
{
    const int step = G380FlashStep(FlashWord);
    if (FlashWord & kXenonBit) {
        if (Traits.NoColourFilter) return QStringLiteral("X=W,") + QString::number(step);
        static const char filters[] = "BGRW";
        return QStringLiteral("X=") + QLatin1Char(filters[Field(FlashWord, 29, 0x3)]) + QLatin1Char(',') +
               QString::number(step);
    }
    if (Traits.OldModel) return QStringLiteral("I=") + QString::number(step);
    // A step is at most 15, so variant 1 adds the time for step 15 only, other variants for 11 to
    // 15. Colour 2, step 11 and a time of 100 give "I=R,11,100".
    QString text = QStringLiteral("I=") + LedColourPrefix(Field(FlashWord, 28, 0x7), Traits.RoyalBlue, true) +
                   QString::number(step);
    // Steps above the flash range are those of the on/off range, which last the flash-on time.
    if (step > (Traits.Variant == 1 ? 14 : 10)) text += QLatin1Char(',') + QString::number(Traits.FlashOnTime);
    return text;
}

TG380Sequence FlickerSequence(const TG380FlickerSettings &Settings)
{
    TG380Sequence sequence;
    // All six texts are sent, empty ones included.
    for (const QString &text : Settings.Texts)
        Add(sequence, QStringLiteral("F=P,") + text);
    Add(sequence, Format(QStringLiteral("F=F,%03.03d"), {Settings.Frequency}));
    Add(sequence, QStringLiteral("F=S,1"));
    return sequence;
}

TG380Sequence FullColourSequence(const TG380FullColourTable &Table, const TG380Traits &Traits)
{
    const auto &v = Table.Values;
    // The clamp keeps the index inside the seven letters and inside each block of seven values.
    // The highest index read is 23 + 6 = 29, the last of the table.
    const int colours = std::clamp(Traits.ColourCount, 0, 7);
    TG380Sequence sequence;
    // Form 2 sends both programs colour by colour, then one time for the two. It returns early,
    // without the "M=" values and without "J=S,1".
    if (v[0] == 2) {
        for (int i = 0; i < colours; ++i) {
            const QString letter = QString(QLatin1Char(G380ColourLetters[i]));
            Add(sequence, QStringLiteral("_M=P,1,") + letter + QLatin1Char(',') + QString::number(v[9 + i]));
            Add(sequence, QStringLiteral("_M=P,2,") + letter + QLatin1Char(',') + QString::number(v[23 + i]));
        }
        Add(sequence, QStringLiteral("_M=P,T,") + QString::number(v[1]));
        return sequence;
    }
    for (int i = 0; i < colours; ++i) {
        const QString letter = QString(QLatin1Char(G380ColourLetters[i]));
        Add(sequence, QStringLiteral("M=") + letter + QLatin1Char(',') + QString::number(v[2 + i]));
        Add(sequence, QStringLiteral("J=P,") + letter + QLatin1Char(',') + QString::number(v[9 + i]));
    }
    Add(sequence, (v[0] != 0 ? QStringLiteral("J=T,O,") : QStringLiteral("J=T,F,")) + QString::number(v[1]));
    Add(sequence, QStringLiteral("J=S,1"));
    return sequence;
}

TG380Sequence LILSSequence(const TG380LILSSettings &Settings, const TG380Traits &Traits)
{
    TG380Sequence sequence;
    Add(sequence, Settings.Flag != 0 ? QStringLiteral("R=M") : QStringLiteral("R=N"));
    // The decade code goes before the mantissa: intensity 450 splits into mantissa 4 and code 2,
    // so colour 2 with duration 300 gives "_J=R,00300,2,4".
    const TG380Decade decade = SplitDecade(Settings.Intensity);
    Add(sequence, QStringLiteral("_J=") + LedColourPrefix(Field(Settings.FlashWord, 28, 0x7), Traits.RoyalBlue, false) +
                      Format(QStringLiteral("%5.5d,%d,%d"), {Settings.Duration, decade.Code, decade.Mantissa}));
    return sequence;
}

TG380Sequence MultistepSequence(const TG380MultistepTable &Table)
{
    TG380Sequence sequence;
    // A negative count becomes 0 and leaves only the start command; a count above the table size
    // is cut to it.
    const int count = std::clamp(Table.StepCount, 0, int(Table.Steps.size()));
    for (int i = 0; i < count; ++i) {
        const TG380MultistepStep &step = Table.Steps[size_t(i)];
        const int code = int(std::min<uint32_t>(step.Code, 3));
        // Value goes before the limited intensity. Step 0 with letter W, Value 20, Intensity 2500
        // and Code 5 gives "_I=P,0,W,0020,2000,3".
        Add(sequence,
            QStringLiteral("_I=P,") + QString::number(i) + QLatin1Char(',') + QLatin1Char(step.Letter) +
                Format(QStringLiteral(",%4.4d,%4.4d,%d"), {int(std::min<uint32_t>(step.Value, 0x7FFFFFFF)),
                                                           LimitIntensity(step.Letter, step.Intensity), code}),
            TG380ReplyRule::Ignored);
    }
    Add(sequence, QStringLiteral("_I=S,1"));
    return sequence;
}

TG380Sequence FlashSequence(uint32_t ProgramWord, const TG380Traits &Traits)
{
    TG380Sequence sequence;
    AddBackgrounds(sequence, ProgramWord, Traits);
    Add(sequence, FlashWordCommand(ProgramWord, Traits));
    return sequence;
}

TG380Sequence MultiflashSequence(uint32_t ProgramWord, const TG380MultiflashTable &Table, const TG380Traits &Traits)
{
    TG380Sequence sequence;
    AddBackgrounds(sequence, ProgramWord, Traits);
    // The last enabled entry must be known beforehand, because it is sent with 0001 in place of
    // its own interval. With no entry enabled, last stays -1 and no entry is sent.
    int last = -1;
    for (int k = 0; k < int(Table.Entries.size()); ++k)
        if (Table.Entries[size_t(k)].Enabled) last = k;
    // Counts the entries sent, so the device sees numbers without gaps: if entries 0 and 3 are
    // enabled, they go out as 0 and 1.
    int n = 0;
    for (int k = 0; k <= last; ++k) {
        const TG380MultiflashEntry &entry = Table.Entries[size_t(k)];
        if (!entry.Enabled) continue;
        // The flash command follows in the same line.
        const QString head = k == last ? Format(QStringLiteral("_D=P,%d,0001,ZQ"), {n})
                                       : Format(QStringLiteral("_D=P,%d,%4.4d,ZQ"),
                                                {n, int(std::min<uint32_t>(entry.Interval, 0x7FFFFFFF))});
        Add(sequence, head + FlashWordCommand(entry.FlashWord, Traits), TG380ReplyRule::EndsList);
        ++n;
    }
    Add(sequence, QStringLiteral("_D=S,1"));
    return sequence;
}
