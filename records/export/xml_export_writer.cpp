#include "records/export/xml_export_writer.h"

#include "common/xml/xml_document.h"
#include "platform/text/cp1252.h"

#include <QChar>

#include <charconv>
#include <cstring>

namespace {

// The most bytes one UTF-16 unit becomes: a reference "&#65533;" (a surrogate pair's reference
// of at most ten bytes is five a unit).
constexpr qsizetype kMostBytesPerUnit = 8;

enum class TTextKind { Empty, Blanks, Text };

// Characters of a BMP code unit other than a surrogate that the document keeps (a vertical tab
// is kept as a line feed); the others XML 1.0 cannot carry.
bool IsKept(char16_t u)
{
    return u >= 0x20 ? u <= 0xFFFD : (u == 0x9 || u == 0xA || u == 0xB || u == 0xD);
}

// What the document makes of a value: nothing, a CDATA section of blanks (parsers would drop
// a text of blanks alone) or a text.
TTextKind KindOf(QStringView Text)
{
    const char16_t *in = Text.utf16();
    const qsizetype size = Text.size();
    TTextKind kind = TTextKind::Empty;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = in[i];
        if (QChar::isHighSurrogate(u)) {
            if (i + 1 < size && QChar::isLowSurrogate(in[i + 1])) return TTextKind::Text;
            continue;
        }
        if (QChar::isLowSurrogate(u) || !IsKept(u)) continue;
        if (!QChar::isSpace(u)) return TTextKind::Text;
        kind = TTextKind::Blanks;
    }
    return kind;
}

char *PutReference(char *out, char32_t Code)
{
    *out++ = '&';
    *out++ = '#';
    out = std::to_chars(out, out + 10, quint32(Code)).ptr;
    *out++ = ';';
    return out;
}

// A character at or above 0x80 that is no half of a surrogate pair: its Windows-1252 byte, else
// a reference.
char *PutOther(char *out, char16_t u)
{
    const QByteArray one = EncodeWindows1252(QString(QChar(u)));
    if (one != "?") {
        *out++ = one.at(0);
        return out;
    }
    return PutReference(out, u);
}

char *Put(char *out, const char *Text, size_t Size)
{
    std::memcpy(out, Text, Size);
    return out + Size;
}

// The value as the document keeps it (characters XML cannot carry dropped), encoded; escaped as
// a text node is written, or raw as in a CDATA section.
template <bool Escape> char *PutValue(char *out, QStringView Text)
{
    const char16_t *in = Text.utf16();
    const qsizetype size = Text.size();
    // The two characters kept before, as a "]]>" must not stand in a text.
    char16_t last = 0, beforeLast = 0;
    for (qsizetype i = 0; i < size; ++i) {
        char16_t u = in[i];
        if (u < 0x80) {
            if (u < 0x20) {
                if (!IsKept(u)) continue;
                if (u == 0xB) u = u'\n'; // a word processor's soft line break
            }
            if constexpr (Escape) {
                switch (u) {
                case u'<': out = Put(out, "&lt;", 4); break;
                case u'&': out = Put(out, "&amp;", 5); break;
                case u'>':
                    if (last == u']' && beforeLast == u']')
                        out = Put(out, "&gt;", 4);
                    else
                        *out++ = '>';
                    break;
                case u'\r': out = Put(out, "&#xd;", 5); break;
                default: *out++ = char(u);
                }
            } else {
                *out++ = char(u);
            }
        } else if (QChar::isHighSurrogate(u)) {
            if (i + 1 >= size || !QChar::isLowSurrogate(in[i + 1])) continue;
            out = PutReference(out, QChar::surrogateToUcs4(u, in[i + 1]));
            ++i;
        } else if (QChar::isLowSurrogate(u) || !IsKept(u)) {
            continue;
        } else {
            out = PutOther(out, u);
        }
        beforeLast = last;
        last = u;
    }
    return out;
}

// An element name is the program's own; it is encoded, never escaped or cut.
char *PutName(char *out, QStringView Name)
{
    const char16_t *in = Name.utf16();
    const qsizetype size = Name.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = in[i];
        if (u < 0x80) {
            *out++ = char(u);
        } else if (QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(in[i + 1])) {
            out = PutReference(out, QChar::surrogateToUcs4(u, in[i + 1]));
            ++i;
        } else {
            out = PutOther(out, u);
        }
    }
    return out;
}

} // namespace

TXmlExportWriter::TXmlExportWriter(int SecondDecimals) : FSecondDecimals(SecondDecimals) {}

void TXmlExportWriter::StartDocument(QByteArrayView Declaration)
{
    FBytes.clear();
    FOpen.clear();
    FStartTagOpen = false;
    FBytes.append(Declaration);
    FBytes.append('\n');
}

void TXmlExportWriter::OpenParent()
{
    if (!FStartTagOpen) return;
    FBytes.append(">\n", 2);
    FStartTagOpen = false;
}

void TXmlExportWriter::Indent()
{
    FBytes.append(qsizetype(FOpen.size()) * 2, ' ');
}

void TXmlExportWriter::AppendName(QStringView Name)
{
    const qsizetype start = FBytes.size();
    FBytes.resize(start + Name.size() * kMostBytesPerUnit);
    char *end = PutName(FBytes.data() + start, Name);
    FBytes.resize(end - FBytes.constData());
}

void TXmlExportWriter::StartElement(QStringView Name)
{
    OpenParent();
    Indent();
    FBytes.append('<');
    const qsizetype nameAt = FBytes.size();
    AppendName(Name);
    FOpen.push_back({nameAt, FBytes.size() - nameAt});
    FStartTagOpen = true;
}

void TXmlExportWriter::EndElement()
{
    if (FOpen.empty()) return;
    const TOpenElement element = FOpen.back();
    FOpen.pop_back();
    if (FStartTagOpen) {
        FBytes.append("/>\n", 3);
        FStartTagOpen = false;
        return;
    }
    Indent();
    const qsizetype start = FBytes.size();
    FBytes.resize(start + element.NameSize + 4);
    char *out = FBytes.data() + start;
    out = Put(out, "</", 2);
    out = Put(out, FBytes.constData() + element.NameAt, size_t(element.NameSize));
    Put(out, ">\n", 2);
}

void TXmlExportWriter::EndAll()
{
    while (!FOpen.empty())
        EndElement();
}

void TXmlExportWriter::WriteText(QStringView Name, QStringView Value)
{
    OpenParent();
    Indent();
    const TTextKind kind = KindOf(Value);
    const qsizetype start = FBytes.size();
    // Room for the start and end tags, a CDATA frame and the value.
    FBytes.resize(start + (2 * Name.size() + Value.size()) * kMostBytesPerUnit + 20);
    char *out = FBytes.data() + start;
    *out++ = '<';
    const char *name = out;
    out = PutName(out, Name);
    const size_t nameSize = size_t(out - name);
    if (kind == TTextKind::Empty) {
        out = Put(out, "/>\n", 3);
    } else {
        *out++ = '>';
        if (kind == TTextKind::Blanks) {
            out = Put(out, "<![CDATA[", 9);
            out = PutValue<false>(out, Value);
            out = Put(out, "]]>", 3);
        } else {
            out = PutValue<true>(out, Value);
        }
        out = Put(out, "</", 2);
        out = Put(out, name, nameSize);
        out = Put(out, ">\n", 2);
    }
    FBytes.resize(out - FBytes.constData());
}

void TXmlExportWriter::WriteInteger(QStringView Name, int64_t Value)
{
    char digits[24];
    const char *end = std::to_chars(digits, digits + sizeof(digits), Value).ptr;
    char16_t text[24];
    const qsizetype size = end - digits;
    for (qsizetype i = 0; i < size; ++i)
        text[i] = char16_t(digits[i]);
    WriteText(Name, QStringView(text, size));
}

void TXmlExportWriter::WriteDate(QStringView Name, TDateTime Value)
{
    WriteText(Name, XmlDateText(Value));
}

void TXmlExportWriter::WriteDateTime(QStringView Name, TDateTime Value)
{
    WriteText(Name, XmlDateTimeText(Value, FSecondDecimals));
}

TXmlExportWriter::TMark TXmlExportWriter::Mark() const
{
    return {FBytes.size(), FOpen.size(), FStartTagOpen};
}

void TXmlExportWriter::Rewind(const TMark &Mark)
{
    FBytes.resize(Mark.Size);
    FOpen.resize(Mark.Depth);
    FStartTagOpen = Mark.Open;
}
