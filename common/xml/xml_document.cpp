/*
 * Stores typed values as text in a DOM tree and reads them back. The Write methods find or add a
 * child, turn the value into text and pass it to SetValue; the Read methods look up the child and
 * parse its text, with a default to fall back on. Element handles share the nodes of the tree and
 * ask their document for the number of second decimals. Saving turns the whole tree into one
 * string and then into bytes; loading decodes the bytes and parses them into a new tree, which
 * replaces the old one only on success.
 */
#include "common/xml/xml_document.h"

#include "platform/text/cp1252.h"

#include <QDomProcessingInstruction>
#include <QDomText>
#include <QFile>
#include <QIODevice>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Day 0 of a TDateTime; its whole part counts days from here, so 2 is 1900-01-01.
const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMSecsPerDay = 86400000;

// Characters XML 1.0 cannot carry; writing them raw would leave a document that no parser
// reads back.
bool IsXmlChar(char32_t c)
{
    // The gap from 0xD800 to 0xDFFF is the surrogates, which are no characters by themselves.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Surrogate pairs are copied as two units before the check, because each half alone would fail it;
// a lone half is dropped. "a", 0x1, "b" becomes "ab", but with 0xB in the middle the two letters
// end up on separate lines.
QString XmlSafeText(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            result.append(c);
            result.append(text.at(++i));
        } else if (c.unicode() == 0xB) {
            // A word processor's soft line break: dropped, it would glue the words around it.
            result.append(QLatin1Char('\n'));
        } else if (!c.isSurrogate() && IsXmlChar(c.unicode())) {
            result.append(c);
        }
    }
    return result;
}

// Without a precision, std::to_chars gives the shortest text that reads back as the same value of
// type T, whatever the locale.
template <typename T> QString ShortestText(T value)
{
    // The longest such text of a double has 24 characters, so the buffer cannot run out and the
    // error code needs no check.
    char buffer[64];
    const auto res = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return QString::fromLatin1(buffer, res.ptr - buffer);
}

// The whole text must be a number: "1.5" is taken, "1,5" and "1.5 mV" are not. On failure, an
// out-of-range number included, value keeps what it held.
template <typename T> bool ParseFloat(const QString &text, T &value)
{
    QByteArray bytes = text.trimmed().toLatin1();
    // std::from_chars takes a leading minus but no plus.
    if (bytes.startsWith('+')) bytes.remove(0, 1);
    if (bytes.isEmpty()) return false;
    T parsed{};
    const auto res = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), parsed);
    // The end pointer stops at the first character that is not part of the number, so anything
    // short of the end means trailing text.
    if (res.ec != std::errc() || res.ptr != bytes.constData() + bytes.size()) return false;
    value = parsed;
    return true;
}

// Takes both spellings the writers use: "1"/"0" from SetValueAsBool and "true"/"false" from
// WriteBoolDef.
bool ParseBool(const QString &text, bool &value)
{
    const QString t = text.trimmed();
    if (t == QLatin1String("1") || t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        value = true;
        return true;
    }
    if (t == QLatin1String("0") || t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        value = false;
        return true;
    }
    return false;
}

// Decimal digits only; "1.0" or a number beyond 64 bits fails and leaves value alone.
bool ParseInteger(const QString &text, int64_t &value)
{
    bool ok = false;
    const qlonglong parsed = text.trimmed().toLongLong(&ok);
    if (ok) value = parsed;
    return ok;
}

// Whole day and milliseconds of the day; the time of day counts forwards also before 1899-12-30.
void SplitDateTime(TDateTime value, qint64 &day, qint64 &msecs)
{
    // Truncation goes towards zero and the fraction is taken without its sign: -1.25 gives day -1
    // and 21600000 ms, which is 06:00 on 1899-12-29.
    const double whole = std::trunc(value);
    day = qint64(whole);
    msecs = std::llround(std::fabs(value - whole) * kMSecsPerDay);
    // Rounding can reach a full day, as with 1.999999999, which becomes day 2 at 0 ms. QTime could
    // not represent 86400000 ms.
    if (msecs >= kMSecsPerDay) {
        msecs -= kMSecsPerDay;
        ++day;
    }
}

// Reverse of SplitDateTime: the fraction moves away from zero on both sides, so day -1 at 06:00 is
// -1.25, not -0.75.
TDateTime JoinDateTime(qint64 day, qint64 msecs)
{
    const double frac = double(msecs) / kMSecsPerDay;
    return day >= 0 ? double(day) + frac : double(day) - frac;
}

QString Declaration(const QString &Encoding)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"") + Encoding + QStringLiteral("\"?>");
}

// Value in at least Digits decimal digits, padded with zeros; Value is not negative.
void AppendDigits(QString &Text, int Value, int Digits)
{
    // The remainders come out last digit first, so they are collected here and then appended
    // backwards. Value 7 with two digits first gets one "0" as padding, then the "7".
    char digits[12];
    int n = 0;
    do {
        digits[n++] = char('0' + Value % 10);
        Value /= 10;
    } while (Value > 0 && n < int(sizeof(digits)));
    for (int i = n; i < Digits; ++i)
        Text += QLatin1Char('0');
    while (n > 0)
        Text += QLatin1Char(digits[--n]);
}

// "yyyy-MM-dd" as QDate::toString writes it, without parsing the format for every date (an
// export writes thousands); years of other than four digits go through QDate.
QString DateText(const QDate &Date)
{
    const int year = Date.year();
    if (!Date.isValid() || year < 1 || year > 9999) return Date.toString(QStringLiteral("yyyy-MM-dd"));
    QString text;
    // Room for "yyyy-MM-ddThh:mm:ss.zzz", so that XmlDateTimeText can append the time to this
    // string.
    text.reserve(23);
    AppendDigits(text, year, 4);
    text += QLatin1Char('-');
    AppendDigits(text, Date.month(), 2);
    text += QLatin1Char('-');
    AppendDigits(text, Date.day(), 2);
    return text;
}

} // namespace

QString XmlFloatText(double Value)
{
    return ShortestText(Value);
}

// Kept apart from the double version: the single 0.1 gives "0.1" here, but widened to a double it
// would give "0.10000000149011612".
QString XmlSingleText(float Value)
{
    return ShortestText(Value);
}

bool XmlTextToFloat(const QString &Text, double &Value)
{
    return ParseFloat(Text, Value);
}

bool XmlTextToSingle(const QString &Text, float &Value)
{
    return ParseFloat(Text, Value);
}

// The time is split off, not rounded to the nearest day: 1.75 is still 1899-12-31. Only a value
// within half a millisecond of midnight moves to the next day.
QString XmlDateText(TDateTime Value)
{
    qint64 day, msecs;
    SplitDateTime(Value, day, msecs);
    return DateText(kEpoch.addDays(day));
}

QString XmlDateTimeText(TDateTime Value, int SecondDecimals)
{
    qint64 day, msecs;
    SplitDateTime(Value, day, msecs);
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(msecs));
    QString text = DateText(kEpoch.addDays(day));
    text.reserve(text.size() + 13);
    text += QLatin1Char('T');
    AppendDigits(text, time.hour(), 2);
    text += QLatin1Char(':');
    AppendDigits(text, time.minute(), 2);
    text += QLatin1Char(':');
    AppendDigits(text, time.second(), 2);
    if (SecondDecimals > 0) {
        // Cut, not rounded, so that the seconds never carry over.
        QString msText;
        // Padded to three digits before the cut, so that 57 ms with two decimals gives ".05" and
        // not ".57". More than three decimals add nothing.
        AppendDigits(msText, time.msec(), 3);
        text += QLatin1Char('.') + msText.left(SecondDecimals);
    }
    return text;
}

bool XmlTextToDateTime(const QString &Text, TDateTime &Value)
{
    // The time is optional as a whole, and within it the seconds and their decimals. The zone
    // suffix is matched without a capture, so it never reaches the result. Built once, as
    // compiling the pattern is costly.
    static const QRegularExpression re(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})"
                                                      "(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d+))?)?"
                                                      "(?:Z|[+-]\\d{2}(?::?\\d{2})?)?)?$"));
    const QRegularExpressionMatch m = re.match(Text.trimmed());
    if (!m.hasMatch()) return false;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The pattern checks digits only; this refuses dates such as 2023-02-30.
    if (!date.isValid()) return false;
    qint64 msecs = 0;
    if (m.hasCaptured(4)) {
        const int hour = m.captured(4).toInt();
        const int minute = m.captured(5).toInt();
        const int second = m.hasCaptured(6) ? m.captured(6).toInt() : 0;
        if (hour > 23 || minute > 59 || second > 59) return false;
        int msec = 0;
        // The zeros make a short fraction count as milliseconds: "5" becomes "500", "25" becomes
        // "250", and "123456" is cut to "123".
        if (m.hasCaptured(7)) msec = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
        msecs = ((hour * 60LL + minute) * 60 + second) * 1000 + msec;
    }
    Value = JoinDateTime(kEpoch.daysTo(date), msecs);
    return true;
}

// ---------------------------------------------------------------------------------------------

TXmlElement::TXmlElement(const TXmlDocument *Document, const QDomElement &Element)
    : FDocument(Document), FElement(Element)
{
}

int TXmlElement::SecondDecimals() const
{
    // A handle without a document writes whole seconds.
    return FDocument ? FDocument->SecondDecimals() : 0;
}

TXmlElement TXmlElement::AddChild(const QString &Name)
{
    // A null handle yields another null handle, so a chain of writes below a missing element does
    // nothing instead of failing.
    if (FElement.isNull()) return {};
    QDomElement child = FElement.ownerDocument().createElement(Name);
    FElement.appendChild(child);
    return TXmlElement(FDocument, child);
}

TXmlElement TXmlElement::FindChild(const QString &Name) const
{
    if (FElement.isNull()) return {};
    // The document goes along with the element, so that handles further down still know its second
    // decimals.
    return TXmlElement(FDocument, FElement.firstChildElement(Name));
}

// Takes the first child of that name; further ones of the same name stay as they are.
TXmlElement TXmlElement::FindOrAddChild(const QString &Name)
{
    TXmlElement child = FindChild(Name);
    return child.IsNull() ? AddChild(Name) : child;
}

void TXmlElement::ClearChildren()
{
    // Removes every kind of node, text and comments included, but leaves the attributes.
    while (!FElement.firstChild().isNull())
        FElement.removeChild(FElement.firstChild());
}

int TXmlElement::ChildCount() const
{
    int count = 0;
    for (QDomElement e = FElement.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        ++count;
    return count;
}

// Walks the siblings from the first one on each call, so a loop over all indexes takes quadratic
// time. Past the last child e turns null, which ends the walk and gives a null handle.
TXmlElement TXmlElement::Child(int Index) const
{
    if (Index < 0) return {};
    QDomElement e = FElement.firstChildElement();
    for (; !e.isNull() && Index > 0; --Index)
        e = e.nextSiblingElement();
    return TXmlElement(FDocument, e);
}

// Joins the text nodes directly below the element; text inside child elements does not count.
QString TXmlElement::Value() const
{
    QString text;
    for (QDomNode n = FElement.firstChild(); !n.isNull(); n = n.nextSibling())
        if (n.isText()) text += n.toText().data(); // CDATA sections are text nodes as well
    return text;
}

// Replaces the text nodes only. Child elements survive, and the new text goes behind them.
void TXmlElement::SetValue(const QString &Value)
{
    if (FElement.isNull()) return;
    QDomNode n = FElement.firstChild();
    while (!n.isNull()) {
        // Fetched first, because a removed node no longer has a next sibling.
        const QDomNode next = n.nextSibling();
        if (n.isText()) FElement.removeChild(n);
        n = next;
    }
    const QString text = XmlSafeText(Value);
    // Also reached when XmlSafeText dropped everything; the element then stays without text and
    // reads back as an empty string.
    if (text.isEmpty()) return;
    // Parsers drop text of blanks alone; a CDATA section keeps it.
    QDomDocument doc = FElement.ownerDocument();
    if (text.trimmed().isEmpty())
        FElement.appendChild(doc.createCDATASection(text));
    else
        FElement.appendChild(doc.createTextNode(text));
}

void TXmlElement::SetValueAsInteger(int64_t Value)
{
    SetValue(QString::number(Value));
}

void TXmlElement::SetValueAsFloat(double Value)
{
    SetValue(XmlFloatText(Value));
}

void TXmlElement::SetValueAsSingle(float Value)
{
    SetValue(XmlSingleText(Value));
}

void TXmlElement::SetValueAsBool(bool Value)
{
    SetValue(Value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TXmlElement::SetValueAsDate(TDateTime Value)
{
    SetValue(XmlDateText(Value));
}

void TXmlElement::SetValueAsDateTime(TDateTime Value)
{
    SetValue(XmlDateTimeText(Value, SecondDecimals()));
}

// An empty element gives the default too, since the parser refuses empty text.
int64_t TXmlElement::ValueAsInteger(int64_t Default) const
{
    int64_t value = Default;
    return ParseInteger(Value(), value) ? value : Default;
}

double TXmlElement::ValueAsFloat(double Default) const
{
    double value = Default;
    return XmlTextToFloat(Value(), value) ? value : Default;
}

float TXmlElement::ValueAsSingle(float Default) const
{
    float value = Default;
    return XmlTextToSingle(Value(), value) ? value : Default;
}

bool TXmlElement::ValueAsBool(bool Default) const
{
    bool value = Default;
    return ParseBool(Value(), value) ? value : Default;
}

// Date-time text is accepted as well; the time is cut off, so "2024-03-05T18:30:00" gives the
// plain day.
TDateTime TXmlElement::ValueAsDate(TDateTime Default) const
{
    TDateTime value = Default;
    if (!XmlTextToDateTime(Value(), value)) return Default;
    qint64 day, msecs;
    SplitDateTime(value, day, msecs);
    return JoinDateTime(day, 0);
}

TDateTime TXmlElement::ValueAsDateTime(TDateTime Default) const
{
    TDateTime value = Default;
    return XmlTextToDateTime(Value(), value) ? value : Default;
}

// The pattern of all Write methods: an existing child is reused in its place, so writing twice
// changes the value but neither adds a child nor moves it.
TXmlElement TXmlElement::WriteText(const QString &Name, const QString &Value)
{
    TXmlElement child = FindOrAddChild(Name);
    child.SetValue(Value);
    return child;
}

TXmlElement TXmlElement::WriteInteger(const QString &Name, int64_t Value)
{
    TXmlElement child = FindOrAddChild(Name);
    child.SetValueAsInteger(Value);
    return child;
}

TXmlElement TXmlElement::WriteFloat(const QString &Name, double Value)
{
    TXmlElement child = FindOrAddChild(Name);
    child.SetValueAsFloat(Value);
    return child;
}

TXmlElement TXmlElement::WriteSingle(const QString &Name, float Value)
{
    TXmlElement child = FindOrAddChild(Name);
    child.SetValueAsSingle(Value);
    return child;
}

TXmlElement TXmlElement::WriteBool(const QString &Name, bool Value)
{
    TXmlElement child = FindOrAddChild(Name);
    child.SetValueAsBool(Value);
    return child;
}

TXmlElement TXmlElement::WriteIntegerDef(const QString &Name, int64_t Value, int64_t Default)
{
    // With Default 0, writing 5 and later 0 leaves no child, and ReadInteger with the same default
    // gives 0 again. Reader and writer must therefore agree on the default.
    if (Value == Default) {
        RemoveChildren(Name);
        return {};
    }
    return WriteInteger(Name, Value);
}

TXmlElement TXmlElement::WriteBoolDef(const QString &Name, bool Value, bool Default)
{
    if (Value == Default) {
        RemoveChildren(Name);
        return {};
    }
    return WriteText(Name, Value ? QStringLiteral("true") : QStringLiteral("false"));
}

// Direct children only; elements of that name deeper in the tree remain.
void TXmlElement::RemoveChildren(const QString &Name)
{
    if (FElement.isNull()) return;
    for (QDomElement child = FElement.firstChildElement(Name); !child.isNull();) {
        const QDomElement next = child.nextSiblingElement(Name);
        FElement.removeChild(child);
        child = next;
    }
}

TXmlElement TXmlElement::WriteDate(const QString &Name, TDateTime Value)
{
    TXmlElement child = FindOrAddChild(Name);
    child.SetValueAsDate(Value);
    return child;
}

TXmlElement TXmlElement::WriteDateTime(const QString &Name, TDateTime Value)
{
    TXmlElement child = FindOrAddChild(Name);
    child.SetValueAsDateTime(Value);
    return child;
}

// The default stands in for a missing child only. A child that is present but empty gives an empty
// string, unlike in the numeric, boolean and date readers, which give their default then.
QString TXmlElement::ReadText(const QString &Name, const QString &Default) const
{
    const TXmlElement child = FindChild(Name);
    return child.IsNull() ? Default : child.Value();
}

int64_t TXmlElement::ReadInteger(const QString &Name, int64_t Default) const
{
    const TXmlElement child = FindChild(Name);
    return child.IsNull() ? Default : child.ValueAsInteger(Default);
}

double TXmlElement::ReadFloat(const QString &Name, double Default) const
{
    const TXmlElement child = FindChild(Name);
    return child.IsNull() ? Default : child.ValueAsFloat(Default);
}

float TXmlElement::ReadSingle(const QString &Name, float Default) const
{
    const TXmlElement child = FindChild(Name);
    return child.IsNull() ? Default : child.ValueAsSingle(Default);
}

bool TXmlElement::ReadBool(const QString &Name, bool Default) const
{
    const TXmlElement child = FindChild(Name);
    return child.IsNull() ? Default : child.ValueAsBool(Default);
}

TDateTime TXmlElement::ReadDate(const QString &Name, TDateTime Default) const
{
    const TXmlElement child = FindChild(Name);
    return child.IsNull() ? Default : child.ValueAsDate(Default);
}

TDateTime TXmlElement::ReadDateTime(const QString &Name, TDateTime Default) const
{
    const TXmlElement child = FindChild(Name);
    return child.IsNull() ? Default : child.ValueAsDateTime(Default);
}

// ---------------------------------------------------------------------------------------------

TXmlDocument::TXmlDocument(const QString &RootName, QObject *Owner) : QObject(Owner)
{
    // The root exists from the start, so Root is usable before anything is loaded.
    FDoc.appendChild(FDoc.createElement(RootName));
}

// The handle belongs to the current tree. After a successful load, handles taken earlier still
// refer to the old one, so the root has to be fetched again.
TXmlElement TXmlDocument::Root() const
{
    return TXmlElement(this, FDoc.documentElement());
}

void TXmlDocument::SetSecondDecimals(int Value)
{
    // The lower digits do not exist: times are held to the millisecond when written.
    FSecondDecimals = std::clamp(Value, 0, 3);
}

QByteArray TXmlDocument::SaveToBytes() const
{
    return SaveToText(QStringLiteral("UTF-8")).toUtf8();
}

// Each QChar is one code unit, so a character outside the basic plane takes four bytes. The byte
// order is set explicitly and does not depend on the machine.
QByteArray TXmlDocument::SaveToUtf16() const
{
    const QString text = SaveToText(QStringLiteral("UTF-16"));
    QByteArray bytes(text.size() * 2, '\0');
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<uint16_t>(text.at(i).unicode(), bytes.data() + 2 * i);
    return bytes;
}

QString TXmlDocument::SaveToText(const QString &Encoding) const
{
    // The declaration is always ours: a loaded document may have declared another encoding.
    QString body = FDoc.toString(FReadable ? 2 : -1);
    if (body.startsWith(QLatin1String("<?xml"))) {
        qsizetype end = body.indexOf(QLatin1String("?>"));
        end = end < 0 ? body.size() : end + 2;
        // Blanks after the removed part go too, or the output would have an empty line below the
        // new declaration.
        while (end < body.size() && body.at(end).isSpace())
            ++end;
        body.remove(0, end);
    }
    QString text = Declaration(Encoding);
    if (FReadable) text += QLatin1Char('\n');
    text += body;
    if (FReadable && !text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
    return text;
}

bool TXmlDocument::SaveToStream(QIODevice &Stream) const
{
    const QByteArray bytes = SaveToBytes();
    // A partial write counts as failure.
    return Stream.write(bytes) == bytes.size();
}

bool TXmlDocument::SaveToFile(const QString &FileName) const
{
    // Written aside and renamed, so a failed save leaves the previous file whole.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (!SaveToStream(file)) {
        file.cancelWriting();
        return false;
    }
    // The new file takes the old one's place only here; errors while flushing or renaming also
    // show up in this result.
    return file.commit();
}

bool TXmlDocument::LoadFromBytes(const QByteArray &Bytes)
{
    static const QRegularExpression declaredEncoding(
        QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']+)[\"']"));
    // Latin-1 maps every byte to one character, so the declaration can be read before the encoding
    // is known. Only the first 200 bytes are searched.
    const QString head = QString::fromLatin1(Bytes.left(200));
    const QRegularExpressionMatch m = declaredEncoding.match(head);
    const QString encoding = m.hasMatch() ? m.captured(1).toLower() : QString();
    QString text;
    if (encoding == QLatin1String("windows-1252") || encoding == QLatin1String("cp1252"))
        text = DecodeWindows1252(Bytes);
    else
        text = DecodeTextFile(Bytes);

    // Parsed into a local document, so that the early returns below leave FDoc untouched.
    QDomDocument doc;
    QString error;
    int line = 0, column = 0;
    if (!doc.setContent(text, &error, &line, &column)) {
        FLastError = QStringLiteral("%1 (line %2, column %3)").arg(error).arg(line).arg(column);
        return false;
    }
    if (doc.documentElement().isNull()) {
        FLastError = QStringLiteral("no root element");
        return false;
    }
    // Saving writes a declaration of its own; the encoding of the loaded one no longer applies.
    for (QDomNode n = doc.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isProcessingInstruction() && n.toProcessingInstruction().target() == QLatin1String("xml")) {
            doc.removeChild(n);
            // The loop has to stop here, as n has lost its siblings; a document has at most one
            // declaration anyway.
            break;
        }
    }
    FDoc = doc;
    FLastError.clear();
    return true;
}

bool TXmlDocument::LoadFromStream(QIODevice &Stream)
{
    return LoadFromBytes(Stream.readAll());
}

bool TXmlDocument::LoadFromFile(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that cannot be opened reports the system's message; later failures get theirs
        // from LoadFromBytes.
        FLastError = file.errorString();
        return false;
    }
    return LoadFromStream(file);
}
