/*
 * Pins down the XML text that protocols, amplifier channels, patient data and media objects
 * produce, and what the readers return for it. A typical test builds a document, writes through
 * elements taken from its root, and compares child names and raw text; some then load the saved
 * bytes, file or stream into a second document. Elements act as handles into their document, so
 * what is written through them appears when the document is saved. The order of elements and the
 * exact spelling of numbers and dates are part of what is checked.
 */
#include "common/xml/mm_objects.h"
#include "common/xml/xml_protocol.h"

#include "platform/delphi/format_settings.h"

#include <QBuffer>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Names come in document order with duplicates kept, so one list comparison checks presence, order
// and the absence of extra elements.
QStringList ChildNames(const TXmlElement &element)
{
    QStringList names;
    for (int i = 0; i < element.ChildCount(); ++i)
        names << element.Child(i).Name();
    return names;
}

// Only the first channel is active. The singles 0.1f and 0.3f have no exact binary form, so they
// show whether the writer emits the short text "0.1" or the digits of the widened double.
std::array<TAmplChannel, 8> SampleChannels()
{
    std::array<TAmplChannel, 8> channels;
    for (int i = 0; i < 8; ++i) {
        channels[i].Name = QStringLiteral("C%1").arg(i + 1);
        channels[i].Active = i == 0;
        channels[i].Range = 0.1f;
        channels[i].HPass = 0.3f;
        channels[i].LPass = 300;
        channels[i].RLCode = QStringLiteral("R");
    }
    return channels;
}

} // namespace

TEST(XProtocol, SavesReadableDocumentWithIdAndDesc)
{
    TXProtocol protocol(nullptr, QStringLiteral("Flash ERG <scotopic> & photopic"), QStringLiteral("ISCEV-1"));
    const std::string text = protocol.SaveToBytes().toStdString();
    // The whole text is compared, so indentation and line ends are fixed too. In element text "<"
    // and "&" are escaped while ">" stays as it is.
    EXPECT_EQ(text, std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<protocol>\n"
                                "  <ID>ISCEV-1</ID>\n"
                                "  <Desc>Flash ERG &lt;scotopic> &amp; photopic</Desc>\n"
                                "</protocol>\n"));

    // The root made by the constructor is replaced on loading, so the name "x" must be gone
    // afterwards.
    TXmlDocument loaded(QStringLiteral("x"));
    ASSERT_TRUE(loaded.LoadFromBytes(protocol.SaveToBytes())) << loaded.LastError().toStdString();
    EXPECT_EQ(loaded.Root().Name(), QStringLiteral("protocol"));
    EXPECT_EQ(ChildNames(loaded.Root()), (QStringList{"ID", "Desc"}));
    EXPECT_EQ(loaded.Root().ReadText(QStringLiteral("ID")), QStringLiteral("ISCEV-1"));
    EXPECT_EQ(loaded.Root().ReadText(QStringLiteral("Desc")), QStringLiteral("Flash ERG <scotopic> & photopic"));
}

TEST(AmplNode, WritingTwiceLeavesEightChannelsInOrder)
{
    TXProtocol protocol(nullptr, QString(), QString());
    // The node attaches itself below the element passed as parent; the protocol's root lists it as
    // "Amplifier" further down.
    TAmplNode node(protocol, protocol.Root());
    EXPECT_EQ(node.ElementName(), QStringLiteral("Amplifier"));
    EXPECT_EQ(node.Name(), QStringLiteral("Amplifier"));
    // A foreign child put in first shows that WriteChannels clears the node: "Stale" is missing
    // from the names checked below.
    node.AddChild(QStringLiteral("Stale"));

    auto channels = SampleChannels();
    node.WriteChannels(channels);
    // The second write changes the third channel and makes two texts too long. Names are cut to 10
    // characters, giving "VeryLongCh", and RLCode to 3, giving "LEF".
    channels[2].Name = QStringLiteral("VeryLongChannelName");
    channels[2].RLCode = QStringLiteral("LEFT");
    channels[2].Active = true;
    channels[2].Range = 0.005f;
    node.WriteChannels(channels);

    EXPECT_EQ(ChildNames(protocol.Root()), (QStringList{"ID", "Desc", "Amplifier"}));
    ASSERT_EQ(ChildNames(node), (QStringList{"C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8"}));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ChildNames(node.Child(i)), (QStringList{"Enbl", "Name", "RLCd", "Range", "HPass", "LPass"})) << i;

    const TXmlElement c1 = node.FindChild(QStringLiteral("C1"));
    EXPECT_EQ(c1.ReadText(QStringLiteral("Enbl")), QStringLiteral("1"));
    EXPECT_EQ(c1.ReadText(QStringLiteral("Range")), QStringLiteral("0.1"));
    EXPECT_EQ(c1.ReadText(QStringLiteral("HPass")), QStringLiteral("0.3"));
    EXPECT_EQ(c1.ReadText(QStringLiteral("LPass")), QStringLiteral("300"));
    // The comparison needs 0.1f: the double 0.1 is a different value and would not match.
    EXPECT_EQ(c1.ReadSingle(QStringLiteral("Range")), 0.1f);
    EXPECT_EQ(node.FindChild(QStringLiteral("C2")).ReadText(QStringLiteral("Enbl")), QStringLiteral("0"));

    // Elements are named by the channel's position, not by its Name, so C3 is still found after
    // the renaming.
    const TXmlElement c3 = node.FindChild(QStringLiteral("C3"));
    EXPECT_EQ(c3.ReadText(QStringLiteral("Name")), QStringLiteral("VeryLongCh"));
    EXPECT_EQ(c3.ReadText(QStringLiteral("RLCd")), QStringLiteral("LEF"));
    EXPECT_TRUE(c3.ReadBool(QStringLiteral("Enbl")));
    EXPECT_EQ(c3.ReadSingle(QStringLiteral("Range")), 0.005f);
}

TEST(AmplNode, WithoutParentStaysOutOfTheDocument)
{
    TXProtocol protocol(nullptr, QString(), QString());
    // With a null element as parent the node is detached: it takes its eight children as usual,
    // but the document's root does not list it.
    TAmplNode node(protocol, TXmlElement());
    node.WriteChannels(SampleChannels());
    EXPECT_EQ(node.ChildCount(), 8);
    EXPECT_EQ(ChildNames(protocol.Root()), (QStringList{"ID", "Desc"}));
}

TEST(WritePatientNode, ElementOrderForPersonAndAnimal)
{
    TPatientData patient;
    EXPECT_EQ(patient.Sex, QStringLiteral("?"));
    patient.Patno = 4711;
    patient.Name = QStringLiteral("Müller");
    patient.FName = QStringLiteral("Anna");
    patient.Owner = QStringLiteral("Farm");
    patient.BDate = EncodeDate(1961, 3, 9);
    // Just the first letter reaches the document, so "female" is read back as "f".
    patient.Sex = QStringLiteral("female");

    // Both kinds share the head and the tail, and the fields that differ stand between them.
    // Fields not set in this test, such as Title or Memo, are expected as elements all the same.
    const QStringList head{"Patno", "Title", "Name", "BDate", "ID", "Sex"};
    const QStringList tail{"LPhone", "CPhone", "EMail", "PCode", "City", "Addr1", "Addr2", "Memo"};
    struct Case
    {
        bool Animal;
        QStringList Middle;
    };
    // FName and Owner are both filled in, yet a person gets FName and no Owner, and an animal the
    // reverse.
    for (const Case &c : {Case{false, {"FName", "Insur"}}, Case{true, {"Owner", "Breed", "Color", "Race"}}}) {
        TXmlDocument doc(QStringLiteral("ZQDBEXP"));
        TXmlElement element = doc.Root().FindOrAddChild(QStringLiteral("Pat_4711"));
        WritePatientNode(element, patient, c.Animal);
        // Writing again finds the elements instead of adding new ones.
        WritePatientNode(element, patient, c.Animal);
        EXPECT_EQ(ChildNames(element), head + c.Middle + tail) << c.Animal;
        EXPECT_EQ(element.ReadText(QStringLiteral("Patno")), QStringLiteral("4711"));
        EXPECT_EQ(element.ReadText(QStringLiteral("BDate")), QStringLiteral("1961-03-09"));
        EXPECT_EQ(element.ReadText(QStringLiteral("Sex")), QStringLiteral("f"));
        EXPECT_EQ(element.ReadText(QStringLiteral("Name")), QStringLiteral("Müller"));
    }
}

TEST(XmlDocument, SaveAndLoadRoundTrip)
{
    // The values strain the number text: 0.1 and 1/3 have no exact binary form, 5e-324 is the
    // smallest positive double, and -0.0 has a sign that is easily lost.
    const double floats[] = {0.1, 1.0 / 3.0, -2.5e-7, 1e300, 5e-324, 123456789.125, -0.0};
    const TDateTime stamp = EncodeDate(2023, 11, 30) + EncodeTime(23, 59, 59, 999);
    // Day numbers before 1899-12-30 are negative and their time fraction counts away from zero: -1
    // minus 0.25 is -1.25, which reads as 06:00 on 1899-12-29.
    const TDateTime early = EncodeDate(1899, 12, 29) - EncodeTime(6, 0, 0, 0); // 06:00 of the day before
    // An XML parser turns a plain CR LF into LF, so the memo returns unchanged only if the CR is
    // written in escaped form. The blanks inside and at the end must survive as well.
    const QString memo = QStringLiteral("line 1\r\n  line 2\tend  ");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("media.xml"));
    {
        // The first document ends with this block, so nothing but the file carries data to the
        // second one.
        TMMObjects doc;
        doc.SetReadable(true);
        TXmlElement root = doc.Root();
        TXmlElement list = root.AddChild(QStringLiteral("Floats"));
        for (double f : floats)
            list.AddChild(QStringLiteral("F")).SetValueAsFloat(f);
        root.WriteDateTime(QStringLiteral("Stamp"), stamp);
        root.WriteDateTime(QStringLiteral("Early"), early);
        root.WriteDate(QStringLiteral("Day"), stamp);
        // This is -(2^53 + 1), which a double cannot hold; a detour through floating point would
        // change the last digit.
        root.WriteInteger(QStringLiteral("Big"), -9007199254740993LL);
        root.WriteBool(QStringLiteral("Flag"), true);
        root.WriteText(QStringLiteral("Memo"), memo);
        // A value made of white space alone must not be mistaken for indentation on loading.
        root.WriteText(QStringLiteral("Blanks"), QStringLiteral("  \n "));
        // XML 1.0 does not allow the character 0x01, so it is dropped and "ab" remains. The
        // literal is split since the hex escape would otherwise swallow the "b" as another digit.
        root.WriteText(QStringLiteral("Ctrl"), QStringLiteral("a\x01"
                                                              "b"));
        // The vertical tab is not allowed either, but it becomes a line feed instead of vanishing.
        root.WriteText(QStringLiteral("Soft"), QStringLiteral("line\vbreak"));
        EXPECT_EQ(root.ReadText(QStringLiteral("Stamp")), QStringLiteral("2023-11-30T23:59:59.999"));
        EXPECT_EQ(root.ReadText(QStringLiteral("Early")), QStringLiteral("1899-12-29T06:00:00.000"));
        ASSERT_TRUE(doc.SaveToFile(file));
    }

    TXmlDocument loaded(QStringLiteral("x"));
    ASSERT_TRUE(loaded.LoadFromFile(file)) << loaded.LastError().toStdString();
    const TXmlElement root = loaded.Root();
    EXPECT_EQ(root.Name(), QStringLiteral("MediaObjects"));
    const TXmlElement list = root.FindChild(QStringLiteral("Floats"));
    ASSERT_EQ(list.ChildCount(), int(std::size(floats)));
    for (int i = 0; i < list.ChildCount(); ++i) {
        // The default 42 is not in the list, so a text that fails to parse cannot pass as a match.
        const double value = list.Child(i).ValueAsFloat(42);
        EXPECT_EQ(value, floats[i]) << list.Child(i).Value().toStdString();
        // -0.0 equals 0.0 in the comparison above; the sign bit alone tells them apart.
        EXPECT_EQ(std::signbit(value), std::signbit(floats[i]));
    }
    EXPECT_EQ(root.ReadDateTime(QStringLiteral("Stamp")), stamp);
    EXPECT_EQ(root.ReadDateTime(QStringLiteral("Early")), early);
    // The stamp lies one millisecond before midnight, so the date must be cut and not rounded to 1
    // December.
    EXPECT_EQ(root.ReadDate(QStringLiteral("Day")), EncodeDate(2023, 11, 30));
    EXPECT_EQ(root.ReadInteger(QStringLiteral("Big")), -9007199254740993LL);
    EXPECT_TRUE(root.ReadBool(QStringLiteral("Flag")));
    EXPECT_EQ(root.ReadText(QStringLiteral("Memo")), memo);
    EXPECT_EQ(root.ReadText(QStringLiteral("Blanks")), QStringLiteral("  \n "));
    EXPECT_EQ(root.ReadText(QStringLiteral("Ctrl")), QStringLiteral("ab"));
    EXPECT_EQ(root.ReadText(QStringLiteral("Soft")), QStringLiteral("line\nbreak"));

    // The same through a stream.
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    ASSERT_TRUE(loaded.SaveToStream(buffer));
    // Saving leaves the position at the end of the buffer; without the seek, loading would find no
    // data.
    buffer.seek(0);
    TXmlDocument again(QStringLiteral("x"));
    ASSERT_TRUE(again.LoadFromStream(buffer));
    EXPECT_EQ(again.Root().ReadDateTime(QStringLiteral("Stamp")), stamp);
}

TEST(XmlDocument, FloatTextIgnoresDecimalSeparator)
{
    const TDecimalSeparatorGuard guard(QLatin1Char(','));
    // A default-constructed QLocale takes over the current default, which holds for the whole
    // process and is put back at the end. The checks in between are EXPECT, since a failing ASSERT
    // would return before that.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TXmlDocument doc(QStringLiteral("r"));
    TXmlElement root = doc.Root();
    EXPECT_EQ(root.WriteFloat(QStringLiteral("F"), 1234.5).Value(), QStringLiteral("1234.5"));
    EXPECT_EQ(root.WriteFloat(QStringLiteral("G"), 1e-5).Value(), QStringLiteral("1e-05"));
    EXPECT_EQ(root.WriteSingle(QStringLiteral("S"), 0.3f).Value(), QStringLiteral("0.3"));
    EXPECT_EQ(root.ReadFloat(QStringLiteral("F")), 1234.5);
    QLocale::setDefault(previous);
}

TEST(XmlDocument, ReadersFallBackToDefaults)
{
    TXmlDocument doc(QStringLiteral("r"));
    TXmlElement root = doc.Root();
    // Digits followed by letters count as no number at all: the readers give the default, not 12.
    root.WriteText(QStringLiteral("Bad"), QStringLiteral("12abc"));
    root.WriteText(QStringLiteral("Empty"), QString());
    root.WriteText(QStringLiteral("Day"), QStringLiteral("2023-02-30"));
    // The zone offset is accepted but not applied: the time is read as 03:04:05.500, with no shift
    // of two hours.
    root.WriteText(QStringLiteral("Zoned"), QStringLiteral("2020-01-02T03:04:05.5+02:00"));
    // The defaults differ from zero and false, so a reader that merely returned its type's zero
    // value would fail.
    for (const char *name : {"Bad", "Empty", "Missing"}) {
        EXPECT_EQ(root.ReadInteger(QLatin1String(name), -7), -7) << name;
        EXPECT_EQ(root.ReadFloat(QLatin1String(name), 2.5), 2.5) << name;
        EXPECT_TRUE(root.ReadBool(QLatin1String(name), true)) << name;
        EXPECT_EQ(root.ReadDateTime(QLatin1String(name), 9.0), 9.0) << name;
    }
    EXPECT_EQ(root.ReadText(QStringLiteral("Missing"), QStringLiteral("dflt")), QStringLiteral("dflt"));
    EXPECT_EQ(root.ReadDate(QStringLiteral("Day"), 1.0), 1.0);
    EXPECT_EQ(root.ReadDateTime(QStringLiteral("Zoned")), EncodeDate(2020, 1, 2) + EncodeTime(3, 4, 5, 500));
    EXPECT_EQ(root.ReadDate(QStringLiteral("Zoned")), EncodeDate(2020, 1, 2));
    // A protocol without decimals of the seconds cuts them rather than rounding into the next day.
    TXProtocol protocol(nullptr, QString(), QString());
    EXPECT_EQ(protocol.Root()
                  .WriteDateTime(QStringLiteral("T"), EncodeDate(2020, 12, 31) + EncodeTime(23, 59, 59, 999))
                  .Value(),
              QStringLiteral("2020-12-31T23:59:59"));
}

TEST(XmlDocument, LoadAcceptsWindows1252AndKeepsDocumentOnFailure)
{
    TXmlDocument doc(QStringLiteral("Keep"));
    // A load that fails must leave the document as it was. Both a mismatched end tag and empty
    // input fail, and the root is still "Keep".
    EXPECT_FALSE(doc.LoadFromBytes("<a><b></a>"));
    EXPECT_FALSE(doc.LastError().isEmpty());
    EXPECT_FALSE(doc.LoadFromBytes(""));
    EXPECT_EQ(doc.Root().Name(), QStringLiteral("Keep"));

    // The byte 0xFC is "ü" in Windows-1252 but not valid UTF-8, so the text comes out right only
    // if the declared encoding is followed.
    ASSERT_TRUE(doc.LoadFromBytes(
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<ZQDBEXP><Name>M\xfcller</Name></ZQDBEXP>"))
        << doc.LastError().toStdString();
    EXPECT_EQ(doc.Root().ReadText(QStringLiteral("Name")), QStringLiteral("Müller"));
    // Saved again, the document is UTF-8 and says so.
    const QByteArray saved = doc.SaveToBytes();
    EXPECT_TRUE(saved.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE(saved.contains("M\xc3\xbcller"));
    // The declaration that was loaded must be replaced, not kept beside the new one.
    EXPECT_EQ(saved.count("<?xml"), 1);
}

TEST(MMObjects, RootAndTypes)
{
    TMMObjects doc;
    EXPECT_EQ(doc.Root().Name(), QStringLiteral("MediaObjects"));
    EXPECT_EQ(doc.Root().ChildCount(), 0);
    // Media objects keep milliseconds, unlike a protocol, which writes whole seconds.
    EXPECT_EQ(doc.SecondDecimals(), 3);
    QStringList types;
    for (const char *t : MMImageTypes)
        types << QLatin1String(t);
    for (const char *t : MMVideoTypes)
        types << QLatin1String(t);
    EXPECT_EQ(types, (QStringList{"BMP", "JPG", "JPEG", "GIF", "PNG", "AVI"}));
}

TEST(XmlDocument, WritesWithDefaultOnlyWhatDiffers)
{
    TXmlDocument doc(QStringLiteral("r"));
    TXmlElement root = doc.Root();
    // A value equal to its default adds no element.
    root.WriteIntegerDef(QStringLiteral("Zero"), 0, 0);
    root.WriteBoolDef(QStringLiteral("Off"), false);
    EXPECT_EQ(root.ChildCount(), 0);
    EXPECT_EQ(root.WriteBoolDef(QStringLiteral("On"), true).Value(), QStringLiteral("true"));
    EXPECT_EQ(root.WriteIntegerDef(QStringLiteral("N"), 5, 0).Value(), QStringLiteral("5"));
    // Rewriting the default must not leave the earlier value standing.
    root.WriteIntegerDef(QStringLiteral("N"), 0, 0);
    root.WriteBoolDef(QStringLiteral("On"), false);
    EXPECT_TRUE(root.FindChild(QStringLiteral("N")).IsNull());
    EXPECT_TRUE(root.FindChild(QStringLiteral("On")).IsNull());
    // A missing element reads as the default passed in, so writer and reader must agree on the
    // same default.
    EXPECT_EQ(root.ReadInteger(QStringLiteral("N"), 0), 0);
}

TEST(XmlDocument, DateTextsWithZerosAndCutSeconds)
{
    struct TCase
    {
        TDateTime Value;
        int Decimals;
        const char *DateTime, *Date;
    };
    const TDateTime afternoon = EncodeDate(2021, 3, 5) + EncodeTime(14, 7, 5, 123);
    const TDateTime last = EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 999);
    // Fewer decimals cut the seconds and do not round them: .123 with two decimals gives .12, and
    // .999 with one gives .9, which keeps the last moment of 9999 inside that year. Years below
    // 1000 are padded to four digits.
    for (const TCase &c : {TCase{afternoon, 3, "2021-03-05T14:07:05.123", "2021-03-05"},
                           TCase{afternoon, 2, "2021-03-05T14:07:05.12", "2021-03-05"},
                           TCase{afternoon, 0, "2021-03-05T14:07:05", "2021-03-05"},
                           TCase{last, 3, "9999-12-31T23:59:59.999", "9999-12-31"},
                           TCase{last, 1, "9999-12-31T23:59:59.9", "9999-12-31"},
                           TCase{EncodeDate(1, 1, 1), 3, "0001-01-01T00:00:00.000", "0001-01-01"},
                           TCase{EncodeDate(999, 7, 9), 3, "0999-07-09T00:00:00.000", "0999-07-09"},
                           TCase{0, 0, "1899-12-30T00:00:00", "1899-12-30"},
                           // Before 1899-12-30 the time of day still counts forwards.
                           TCase{-1.25, 0, "1899-12-29T06:00:00", "1899-12-29"}}) {
        EXPECT_EQ(XmlDateTimeText(c.Value, c.Decimals), QString::fromLatin1(c.DateTime)) << c.DateTime;
        EXPECT_EQ(XmlDateText(c.Value), QString::fromLatin1(c.Date)) << c.DateTime;
    }
}
