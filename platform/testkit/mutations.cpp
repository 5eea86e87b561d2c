/*
 * Derives damaged copies of a good input. MutatedVariants first replaces the numbers one at a
 * time, in the order of the input, then fills up to Count with random edits from a generator
 * started with Seed. Each edit begins with the untouched input, so damage does not pile up from
 * one variant to the next. The same build gives the same list again for the same arguments, so a
 * failing variant can be repeated.
 */
#include "mutations.h"

#include <QRegularExpression>

#include <random>

const QList<QByteArray> &ExtremeNumbers()
{
    static const QList<QByteArray> values{"2000000000", "-2000000000", "-5", "0", "1e30",
                                          "-1e30", "5e18", "1E+38", "nan", "inf",
                                          "2147483648", "999999", "-0", ""};
    return values;
}

namespace {

struct TNumberSpan {
    qsizetype Start, Length;
};

QList<TNumberSpan> NumberSpans(const QByteArray &Good)
{
    // Sign, fraction and exponent belong to the number: "-1,5e3" is one span, while "1.2.3" gives
    // "1.2" and "3".
    static const QRegularExpression number(QStringLiteral("[-+]?\\d+(?:[.,]\\d+)?(?:[eE][-+]?\\d+)?"));
    QList<TNumberSpan> spans;
    // Latin-1 keeps byte offsets equal to character offsets.
    const QString text = QString::fromLatin1(Good);
    for (auto it = number.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        spans.append({m.capturedStart(), m.capturedLength()});
    }
    return spans;
}

QList<QByteArray> Lines(const QByteArray &Good)
{
    // The last piece gets a newline as well, so joining the lines of "a\nb" gives "a\nb\n".
    QList<QByteArray> lines = Good.split('\n');
    for (auto &line : lines)
        line.append('\n');
    return lines;
}

QByteArray Join(const QList<QByteArray> &lines)
{
    QByteArray out;
    for (const auto &line : lines)
        out.append(line);
    return out;
}

} // namespace

QList<TMutation> MutatedVariants(const QByteArray &Good, int Count, uint32_t Seed)
{
    QList<TMutation> out;
    const auto spans = NumberSpans(Good);
    const auto &extremes = ExtremeNumbers();
    auto add = [&](QByteArray bytes, const char *kind) {
        out.append({int(out.size()), std::move(bytes), kind});
    };
    // Every number of the file in turn, each with one extreme value (cycling through them).
    for (qsizetype i = 0; i < spans.size() && out.size() < Count; ++i) {
        // The list has 14 values, so the fifteenth number gets the first value again.
        QByteArray bytes = Good;
        bytes.replace(spans[i].Start, spans[i].Length, extremes[i % extremes.size()]);
        add(bytes, "number replaced");
    }
    std::mt19937 random(Seed);
    // Gives an index from 0 to n - 1, or 0 when n is not positive. Callers pass size + 1 where the
    // end is a valid position too.
    auto pick = [&](qsizetype n) { return n <= 0 ? qsizetype(0) : qsizetype(random() % uint32_t(n)); };
    while (out.size() < Count) {
        QByteArray bytes = Good;
        switch (random() % 7) {
        case 0:
            // Without numbers the copy stays as it was but still counts towards Count.
            if (!spans.isEmpty()) {
                const auto &span = spans[pick(spans.size())];
                bytes.replace(span.Start, span.Length, extremes[pick(extremes.size())]);
            }
            add(bytes, "random number replaced");
            break;
        case 1:
            bytes.truncate(pick(bytes.size() + 1));
            add(bytes, "truncated");
            break;
        case 2: {
            auto lines = Lines(Good);
            lines.removeAt(pick(lines.size()));
            add(Join(lines), "line dropped");
            break;
        }
        case 3: {
            auto lines = Lines(Good);
            const auto at = pick(lines.size());
            if (!lines.isEmpty())
                lines.insert(at, lines[at]);
            add(Join(lines), "line doubled");
            break;
        }
        case 4: {
            auto lines = Lines(Good);
            const auto at = pick(lines.size());
            // The new length is below the old one, so at least the newline goes and the rest runs
            // into the next line.
            if (!lines.isEmpty())
                lines[at].truncate(pick(lines[at].size()));
            add(Join(lines), "line cut");
            break;
        }
        case 5:
            // Overwrites up to four bytes; a position may be drawn twice.
            for (int n = 0; n < 4 && !bytes.isEmpty(); ++n)
                bytes[pick(bytes.size())] = char(random() & 0xFF);
            add(bytes, "bytes flipped");
            break;
        default:
            // Inserts 1 to 16 copies of one random byte.
            bytes.insert(pick(bytes.size() + 1), QByteArray(1 + pick(16), char(random() & 0xFF)));
            add(bytes, "bytes inserted");
            break;
        }
    }
    return out;
}
