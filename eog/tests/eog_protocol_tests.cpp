// The program as the XML protocol of the database export.

#include "eog_fixture.h"

#include "common/xml/xml_protocol.h"

#include <QDomDocument>

using namespace eogtest;

namespace {

// Checks the XML protocol that a TEOGData record writes, both as a UTF-16 stream and as a document
// handed to the caller. ParsedStream writes the stream, decodes its bytes by hand and parses the
// result, returning the root element and the decoded text. The tests then compare element order
// through ChildNames, which lists direct child elements only, and contents through Text, which
// follows a path of names. Order and completeness are checked apart from the values, since a
// lookup by name would notice neither a moved element nor an extra one.
QStringList ChildNames(const QDomElement &Element)
{
    QStringList names;
    for (QDomElement e = Element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        names << e.tagName();
    return names;
}

QString Text(const QDomElement &Parent, const char *Path)
{
    // Each step takes the first child with the given name. A missing step gives a null element, on
    // which further lookups stay null, so a wrong path ends in one failed expectation and an empty
    // string instead of a crash.
    QDomElement e = Parent;
    for (const QString &name : QString::fromLatin1(Path).split(QLatin1Char('/')))
        e = e.firstChildElement(name);
    EXPECT_FALSE(e.isNull()) << Path;
    return e.text();
}

// The stream's bytes as UTF-16 little-endian text, parsed.
QDomElement ParsedStream(TEOGData &R, QString &Text)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    R.WriteProtocolStream(buffer);
    // Takes the whole buffer regardless of the write position, so no seek back to the start is
    // needed.
    const QByteArray bytes = buffer.data();
    EXPECT_EQ(bytes.size() % 2, 0);
    QString text;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text += QChar(char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
    EXPECT_EQ(bytes.size(), 2 * text.size());
    Text = text;
    QDomDocument doc;
    // Parsing the decoded string, not the raw bytes, leaves the check of the byte order to the
    // loop above.
    EXPECT_TRUE(doc.setContent(text));
    return doc.documentElement();
}

TEST(EOGProtocol, TheStreamIsTheDocumentInUtf16WithItsElementsInOrder)
{
    const TScopedChannelCount channels(2);
    TEOGData r;
    // The umlaut has a zero high byte and the euro sign does not, so swapped or dropped high bytes
    // would show in the text.
    r.Short = QStringLiteral("Std \u00e4\u20ac");
    r.SaccadeTime = 1.25f;
    r.Viewangle = 24.5f; // rounded half to even
    // As in the program file, the protocol carries totals: 12 + 3 gives SODarkTime 15 and 10 + 2
    // gives SOLightTime 12.
    r.DarkTime = 12;
    r.DAdapt = 3;
    r.LightTime = 10;
    r.SetLAdapt(2);
    r.SetLPAdapt(7);
    r.SOPause = 25;
    r.FOEnabled = false;
    r.Cycles = 8;
    r.CycleTime = 60;
    r.Stim = 2;
    r.FixOnBreak = true;
    r.SetDilated(false);
    r.SpikeFilter = false;
    r.AutoSmooth = 4;
    r.IRState = 3;
    r.ARMin = 5;
    r.ARMax = 85;
    r.RightChannel = 2;
    r.LeftChannel = 1;
    r.LightName = {QStringLiteral("dim"), QStringLiteral("bright")};
    r.LightCode = {4, 6};
    r.ApplyChannelMapping(-1, 0, 0);

    QString text;
    const QDomElement root = ParsedStream(r, text);
    EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>")));
    // The decoding would keep a byte order mark as the first character and a closing zero as the
    // last, so both can be ruled out here.
    EXPECT_FALSE(text.startsWith(QChar(0xFEFF)));
    EXPECT_FALSE(text.endsWith(QChar(0)));
    EXPECT_TRUE(text.contains(QStringLiteral("Std \u00e4\u20ac")));

    EXPECT_EQ(root.tagName(), QStringLiteral("protocol"));
    EXPECT_EQ(ChildNames(root),
              (QStringList{"ID", "Desc", "Common", "LControls", "Controls", "Amplifier", "PatParams"}));
    EXPECT_EQ(Text(root, "ID"), QStringLiteral("EOGProt"));
    EXPECT_EQ(Text(root, "Desc"), QStringLiteral("ZQ EOG protocol file"));
    EXPECT_EQ(ChildNames(root.firstChildElement(QStringLiteral("Common"))), (QStringList{"Descr", "Short"}));
    // Descr and Short both carry the short name.
    EXPECT_EQ(Text(root, "Common/Descr"), r.Short);
    EXPECT_EQ(Text(root, "Common/Short"), r.Short);

    const QDomElement lights = root.firstChildElement(QStringLiteral("LControls"));
    EXPECT_EQ(ChildNames(lights), (QStringList{"Light_D_Name", "Light_N_Name", "Light_D_Code", "Light_N_Code"}));
    EXPECT_EQ(Text(lights, "Light_D_Name"), QStringLiteral("dim"));
    EXPECT_EQ(Text(lights, "Light_N_Name"), QStringLiteral("bright"));
    EXPECT_EQ(Text(lights, "Light_D_Code"), QStringLiteral("4"));
    EXPECT_EQ(Text(lights, "Light_N_Code"), QStringLiteral("6"));

    const QDomElement controls = root.firstChildElement(QStringLiteral("Controls"));
    // The values are what the elements hold as text. Viewangle 24.5 appears as 24, where rounding
    // half up would give 25. The FO cycles are listed although FOEnabled is 0.
    const std::pair<const char *, const char *> expected[] = {{"CID", "538444560"},
                                                              {"Stim", "2"},
                                                              {"FixOnBreak", "1"},
                                                              {"SaccadeTime", "1.25"},
                                                              {"ShowVoltagePerDegree", "1"},
                                                              {"Viewangle", "24"},
                                                              {"BKLight", "1"},
                                                              {"SOEnabled", "1"},
                                                              {"SOLPAdapt", "7"},
                                                              {"SODarkTime", "15"},
                                                              {"SOLightTime", "12"},
                                                              {"SODAdapt", "3"},
                                                              {"SOLAdapt", "2"},
                                                              {"SOPause", "25"},
                                                              {"FOEnabled", "0"},
                                                              {"FOCycles", "8"},
                                                              {"FOCycleTime", "60"},
                                                              {"NRFilter", "1"},
                                                              {"SpikeFilter", "0"},
                                                              {"AutoSmooth", "4"},
                                                              {"IRState", "3"},
                                                              {"ARMin", "5"},
                                                              {"ARMax", "85"},
                                                              {"C1Mapping", "2"},
                                                              {"C2Mapping", "1"}};
    QStringList names;
    for (const auto &[name, value] : expected) {
        names << QLatin1String(name);
        EXPECT_EQ(Text(controls, name), QLatin1String(value)) << name;
    }
    // The names gathered in the loop pin the order and rule out additional elements.
    EXPECT_EQ(ChildNames(controls), names);

    const QDomElement amplifier = root.firstChildElement(QStringLiteral("Amplifier"));
    // Eight channel elements are expected although the channel count is 2.
    EXPECT_EQ(ChildNames(amplifier), (QStringList{"C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8"}));
    EXPECT_EQ(Text(amplifier, "C1/Name"), QStringLiteral("Left"));
    EXPECT_EQ(Text(amplifier, "C2/Name"), QStringLiteral("Right"));
    EXPECT_EQ(Text(amplifier, "C2/Enbl"), QStringLiteral("1"));
    EXPECT_EQ(Text(amplifier, "C2/Range"), QStringLiteral("0.002"));

    const QDomElement params = root.firstChildElement(QStringLiteral("PatParams"));
    EXPECT_EQ(Text(params, "Count"), QStringLiteral("3"));
    // The test adds no parameter itself; the third one follows from SetDilated(false) above.
    EXPECT_EQ(Text(params, "Param3/Name"), QStringLiteral("Dilated"));
    EXPECT_EQ(Text(params, "Param3/Value"), QStringLiteral("No"));
}

TEST(EOGProtocol, WithTheGanzfeldTheSelectedLightsCodeAndHaloStandForTheLights)
{
    TEOGData r;
    r.G380Present = true;
    r.LightCode = {3, 5};
    r.Halo = {1, 2};
    // True selects index 0, so code 3 and halo 1 are expected, and the four elements for lights D
    // and N give way to two.
    r.SetDilated(true);
    QString text;
    const QDomElement lights = ParsedStream(r, text).firstChildElement(QStringLiteral("LControls"));
    EXPECT_EQ(ChildNames(lights), (QStringList{"G380_Code", "G380_Halo"}));
    EXPECT_EQ(Text(lights, "G380_Code"), QStringLiteral("3"));
    EXPECT_EQ(Text(lights, "G380_Halo"), QStringLiteral("1"));

    // The document the caller owns is the stream's.
    const std::unique_ptr<TXProtocol> document = r.WriteXmlProtocol();
    // The saved bytes are UTF-8 and say so in their declaration. Once that name is replaced, the
    // text must equal the stream's, which also shows that writing twice from one record gives the
    // same document.
    EXPECT_EQ(QString::fromUtf8(document->SaveToBytes()).replace(QStringLiteral("UTF-8"), QStringLiteral("UTF-16")),
              text);
}

} // namespace
