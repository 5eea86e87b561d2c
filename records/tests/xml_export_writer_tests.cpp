// The export's own writer against the document it replaces: the readable text of a
// TXmlDocument built with the same calls, encoded to Windows-1252 with references for the rest.

#include "common/xml/xml_document.h"
#include "platform/testkit/mutations.h"
#include "platform/text/cp1252.h"
#include "records/export/xml_export_writer.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Without a line break at its end: EncodedDocument() adds one, and StartDocument() is expected to
// do the same.
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>";

// The document's readable text as the export wrote it before it had a writer of its own.
QByteArray EncodedDocument(TXmlDocument &Document)
{
    const QString text = Document.DomDocument().toString(2);
    QByteArray bytes = QByteArray(kDeclaration) + '\n';
    // Runs over UTF-16 units, so a character beyond the BMP arrives as two of them and has to be
    // joined before it is written.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            // The pair D83D DE00 becomes "&#128512;". The ++i takes the low half as well;
            // otherwise the next round would write it a second time.
            bytes += "&#" + QByteArray::number(QChar::surrogateToUcs4(c, text.at(++i))) + ';';
            continue;
        }
        const QByteArray one = EncodeWindows1252(QString(c));
        // The encoder's "?" stands for a character it cannot hold, unless the text itself has a
        // question mark there. So U+0141 becomes "&#321;", while a real "?" stays as it is.
        bytes += one != "?" || c == QLatin1Char('?') ? one : "&#" + QByteArray::number(c.unicode()) + ';';
    }
    return bytes;
}

// Texts of every kind the document treats apart, then damaged texts as decoded from damaged
// bytes (read as UTF-16 too, for lone and swapped surrogates).
QList<QString> Values()
{
    QList<QString> values{QString(),
                          QStringLiteral(" "),
                          QStringLiteral("   "),
                          QStringLiteral("\t\r\n"),
                          QStringLiteral("\u00a0"),
                          QStringLiteral("\u2028\u3000\u0085"),
                          QStringLiteral("\u000b"),
                          QStringLiteral("a\u000bb"),
                          QStringLiteral("\u0001"),
                          QStringLiteral("\u0001 \u001f"),
                          QStringLiteral("x\u0001y\u007f"),
                          QStringLiteral("]]>"),
                          QStringLiteral("]]]>"),
                          QStringLiteral("]\u0001]>"),
                          QStringLiteral("a]]b>"),
                          QStringLiteral("<&>\"'"),
                          QStringLiteral("a\rb\r\n"),
                          QStringLiteral("M\u00fcller \u00ff\u00bf"),
                          QStringLiteral("\u20ac\u0080\u0081\u009d\u0152"),
                          QStringLiteral("\U0001F600 \U0001D11E"),
                          QStringLiteral("Smith\u0141"),
                          QStringLiteral("\ufffd\ufffe\uffff?")};
    values << QString(QChar(0xD800)) + QStringLiteral("x") << QStringLiteral("x") + QChar(0xDC00)
           << QString(QChar(0xDC00)) + QChar(0xD800) << QString(QChar(0xD800)) + QStringLiteral(" ");
    const QByteArray good = QStringLiteral("Name M\u00fcller & <Sons> ]]> \u20ac 12.5\r\n\t\U0001F600 end").toUtf8();
    // One damaged byte string yields three values, read as UTF-8, as Windows-1252 and as UTF-16.
    // For the last the length is halved, which drops an odd byte at the end.
    for (const TMutation &m : MutatedVariants(good, 300, 7)) {
        values << QString::fromUtf8(m.Bytes) << DecodeWindows1252(m.Bytes)
               << QString::fromUtf16(reinterpret_cast<const char16_t *>(m.Bytes.constData()), m.Bytes.size() / 2);
    }
    return values;
}

TEST(XmlExportWriter, TextsAsTheDocumentWritesThem)
{
    const QList<QString> values = Values();
    // Document and writer are new for each value, so a difference belongs to that value alone. The
    // index is printed too, since a damaged text may not be readable in the message.
    for (qsizetype i = 0; i < values.size(); ++i) {
        TXmlDocument document(QStringLiteral("ZQDBEXP"));
        document.Root().AddChild(QStringLiteral("Name")).SetValue(values[i]);
        TXmlExportWriter writer;
        writer.StartDocument(kDeclaration);
        writer.StartElement(u"ZQDBEXP");
        writer.WriteText(u"Name", values[i]);
        // Closes the root element that is still open; the document's text has its end tag, so the
        // bytes can match only after this call.
        writer.EndAll();
        ASSERT_EQ(writer.Bytes(), EncodedDocument(document)) << "value " << i << ": " << values[i].toStdString();
    }
}

TEST(XmlExportWriter, NumbersAndDatesAsTheDocumentWritesThem)
{
    TXmlDocument document(QStringLiteral("R"));
    // Both sides need the same number of decimals, here three, or the date-times would differ in
    // length.
    document.SetSecondDecimals(3);
    TXmlExportWriter writer(3);
    writer.StartDocument(kDeclaration);
    writer.StartElement(u"R");
    TXmlElement root = document.Root();
    // 2147483648 is one more than a signed 32-bit integer holds; the two limits show that the full
    // 64 bits are written.
    for (const int64_t n : {int64_t(0), int64_t(-1), int64_t(2147483648), std::numeric_limits<int64_t>::min(),
                            std::numeric_limits<int64_t>::max()}) {
        root.AddChild(QStringLiteral("n")).SetValueAsInteger(n);
        writer.WriteInteger(u"n", n);
    }
    // Zero and a negative value stand beside the first and last dates with four-digit years. At
    // 23:59:59.999 on 9999-12-31, rounding up would carry into the next day and a year of five
    // digits.
    for (const TDateTime t : {0.0, -1.25, EncodeDate(2021, 3, 5) + EncodeTime(14, 7, 5, 123),
                              EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 999), EncodeDate(1, 1, 1)}) {
        // The two sides are compared as whole documents at the end, so the elements have to be
        // added in the same order here as in the writer.
        root.AddChild(QStringLiteral("d")).SetValueAsDate(t);
        root.AddChild(QStringLiteral("t")).SetValueAsDateTime(t);
        writer.WriteDate(u"d", t);
        writer.WriteDateTime(u"t", t);
    }
    writer.EndAll();
    EXPECT_EQ(writer.Bytes(), EncodedDocument(document));
}

// Nesting, empty elements, and going back over a started element: its parent is left as it
// was, also when that makes it empty again.
TEST(XmlExportWriter, ElementsNestAndRewindLeavesNoTrace)
{
    // The expected document has no Pat_2, since the writer takes that element back.
    TXmlDocument document(QStringLiteral("ZQDBEXP"));
    TXmlElement patients = document.Root().AddChild(QStringLiteral("Patients"));
    TXmlElement pat = patients.AddChild(QStringLiteral("Pat_1"));
    pat.AddChild(QStringLiteral("binary")).AddChild(QStringLiteral("media")).WriteInteger(QStringLiteral("size"), 0);
    pat.AddChild(QStringLiteral("Examinations"));
    pat.WriteText(QStringLiteral("Name"), QStringLiteral("A"));
    document.Root().AddChild(QStringLiteral("Empty"));

    TXmlExportWriter writer;
    writer.StartDocument(kDeclaration);
    writer.StartElement(u"ZQDBEXP");
    writer.StartElement(u"Patients");
    writer.StartElement(u"Pat_1");
    writer.StartElement(u"binary");
    writer.StartElement(u"media");
    writer.WriteInteger(u"size", 0);
    // Closes media, and the next call closes binary. The writer keeps one current element, so each
    // EndElement() ends the innermost open one, whereas the document's side holds a handle to its
    // parent.
    writer.EndElement();
    writer.EndElement();
    writer.StartElement(u"Examinations");
    writer.EndElement();
    writer.WriteText(u"Name", u"A");
    writer.EndElement();
    // Taken with Pat_1 closed and Patients open; Rewind() returns to this nesting as well as to
    // this point in the text.
    const TXmlExportWriter::TMark second = writer.Mark();
    writer.StartElement(u"Pat_2");
    writer.WriteText(u"Name", u"dropped");
    // Pat_2 is still open here and is dropped without an EndElement() of its own. The EndElement()
    // that follows therefore closes Patients, which places Empty beside it and not inside it.
    writer.Rewind(second);
    writer.EndElement();
    writer.StartElement(u"Empty");
    writer.EndAll();
    EXPECT_EQ(writer.Bytes(), EncodedDocument(document));

    TXmlExportWriter emptied;
    emptied.StartDocument(kDeclaration);
    emptied.StartElement(u"ZQDBEXP");
    emptied.StartElement(u"Patients");
    // Marked directly after the start of Patients, before it has a child. Going back must also
    // undo what the first child changed in the parent's start tag, so that it closes as an empty
    // element.
    const TXmlExportWriter::TMark none = emptied.Mark();
    emptied.StartElement(u"Pat_1");
    emptied.WriteText(u"Name", u"dropped");
    emptied.Rewind(none);
    emptied.EndAll();
    // Spelled out in full, so the short form <Patients/> and the indentation are checked without
    // the help of TXmlDocument.
    EXPECT_EQ(emptied.Bytes(), QByteArray(kDeclaration) + "\n<ZQDBEXP>\n  <Patients/>\n</ZQDBEXP>\n");
}

} // namespace
