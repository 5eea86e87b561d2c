// The XML export of the normals table: element names with "$" (no XML names) are read back by
// a lenient parse that maps "$" before the document parser sees them.

#include "norm_db_fixture.h"

#include "mfcommon/windows/normals/norm_db.h"
#include "platform/delphi/exceptions.h"
#include "platform/testkit/files.h"

#include <QDomDocument>

using namespace mfwindows;
using namespace normtest;

namespace {

// Base64 of the values in lines of 76 characters, built here apart from the exporter.
QString Base64Of(const std::vector<float> &Values)
{
    QByteArray bytes;
    for (float v : Values) {
        // Taking the bits apart by shifts writes the lowest byte first whatever the byte order of
        // the machine, so the expected text is the same everywhere.
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        for (int b = 0; b < 4; ++b)
            bytes += char((bits >> (8 * b)) & 0xff);
    }
    const QString text = QString::fromLatin1(bytes.toBase64());
    QStringList lines;
    // The last line may be shorter, and the join puts no line break after it.
    for (qsizetype at = 0; at < text.size(); at += 76)
        lines << text.mid(at, 76);
    return lines.join(u'\n');
}

// Fills the table through the base fixture, exports it with SaveToFile and examines both the raw
// text and the parsed elements.
class NormExport : public NormDbFixture
{
protected:
    // The export, "$" read as "S_" so that the names parse.
    QDomElement Export()
    {
        const QString file = m_dir.filePath("normals.xml");
        db.SaveToFile(file);
        // The component was not activated before the call, and the export must leave it closed.
        EXPECT_FALSE(db.Active());
        // Kept unchanged for checks of the real names, which contain "$".
        m_text = QString::fromUtf8(ReadBytes(file));
        QString lenient = m_text;
        // The replacement also hits "$" inside element texts such as ident, so expected idents
        // have to pass through the same replacement.
        lenient.replace(u'$', QStringLiteral("S_"));
        EXPECT_TRUE(m_doc.setContent(lenient)) << m_text.toStdString();
        // The document is a member, so the tree is still there while the test walks through the
        // returned element.
        return m_doc.documentElement();
    }
    static QStringList ChildNames(const QDomElement &E)
    {
        QStringList names;
        for (QDomElement c = E.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            names << c.tagName();
        return names;
    }
    static QString Text(const QDomElement &Set, const char *Child)
    {
        // A missing child gives a null element with an empty text. Comparing with an empty string
        // therefore cannot tell a missing element from an empty one.
        return Set.firstChildElement(QString::fromLatin1(Child)).text();
    }

    TNormDB db;
    QString m_text;
    QDomDocument m_doc;
};

TEST_F(NormExport, OneElementPerSetWithItsOwnConditions)
{
    TNormRow a;
    a.Res = 19;
    a.StimType = 4353;
    // The angle and the factor are not whole numbers on purpose: 30.4 must appear as 30 and 3.6 as
    // 4 in the names and descriptions.
    a.ViewAngle = 30.4;
    a.Distortion = 3.6;
    a.Channel = QStringLiteral("RA");
    a.ValType = 1;
    a.Sex = QStringLiteral("F");
    a.AgeLow = 20;
    a.AgeHigh = 39;
    AddSet(a, 4, 0); // Mean, Min, Max, StdDev

    // Differs from the first set in channel, value type, unit, sex and age, so a value carried
    // over from the preceding set would show.
    TNormRow b = a;
    b.Channel = QStringLiteral("LA");
    b.ValType = 10;
    b.ValUnit = QStringLiteral("s");
    b.Sex.clear();
    b.AgeLow = b.AgeHigh = 0;
    AddSet(b, 3, 10); // no deviation row

    // Copied from the first set, not the second, so the unit and the creation of a deviation row
    // follow the first again.
    TNormRow c = a;
    c.Channel.clear();
    c.ValType = 99; // no name
    c.Res = 7;
    c.Sex = QStringLiteral("M");
    c.AgeLow = 40;
    c.AgeHigh = 60;
    AddSet(c, 4, 20);

    const QDomElement root = Export();
    EXPECT_TRUE(m_text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZQDBEXP-N>\n")));
    EXPECT_EQ(root.tagName(), QStringLiteral("ZQDBEXP-N"));
    // StimType, Res, the rounded angle and factor, the eye and the value type's name make up the
    // ident; "RA" has become OD.
    const QString aIdent = QStringLiteral("$SMON_$M4353_$R19_$A30_$D4_$COD$VAMPLB");
    const QString bIdent = QStringLiteral("$SMON_$M4353_$R19_$A30_$D4_$COS$VLATA");
    // An empty channel is written as X, and a value type without a name leaves nothing after the
    // last V.
    const QString cIdent = QStringLiteral("$SMON_$M4353_$R7_$A30_$D4_$CX$V");
    EXPECT_TRUE(m_text.contains(QStringLiteral("<MFERG-_") + aIdent + QStringLiteral(">")));
    auto lenient = [](QString s) { return s.replace(u'$', QStringLiteral("S_")); };
    ASSERT_EQ(ChildNames(root),
              (QStringList{lenient(QStringLiteral("MFERG-_") + aIdent), lenient(QStringLiteral("MFERG-_") + bIdent),
                           lenient(QStringLiteral("MFERG-_") + cIdent)}));

    const QDomElement sa = root.firstChildElement();
    EXPECT_EQ(Text(sa, "nmgrp"), QStringLiteral("MFERG-"));
    EXPECT_EQ(lenient(Text(sa, "ident")), lenient(aIdent));
    EXPECT_EQ(Text(sa, "descr"), QStringLiteral("mfERG 4353 Mon. AMPLB 19segs 30deg DI=4 (ES)"));
    EXPECT_EQ(Text(sa, "vunit"), QStringLiteral("V"));
    EXPECT_EQ(Text(sa, "sex"), QStringLiteral("F"));
    EXPECT_EQ(Text(sa, "agemin"), QStringLiteral("20"));
    EXPECT_EQ(Text(sa, "agemax"), QStringLiteral("39"));
    EXPECT_EQ(Text(sa, "depth"), QStringLiteral("19"));
    // 19 singles make 76 bytes and thus 104 Base64 characters, which fill one line of 76 and a
    // second of 28.
    EXPECT_EQ(Text(sa, "Vec_Mean"), Base64Of(SetValues(19, 1)));
    EXPECT_EQ(Text(sa, "Vec_Min"), Base64Of(SetValues(19, 2)));
    EXPECT_EQ(Text(sa, "Vec_Max"), Base64Of(SetValues(19, 3)));
    EXPECT_EQ(Text(sa, "Vec_StdDev"), Base64Of(SetValues(19, 4)));
    EXPECT_EQ(Text(sa, "Vec_Mean").split(u'\n').size(), 2); // 76 bytes: 104 characters

    const QDomElement sb = sa.nextSiblingElement();
    EXPECT_EQ(Text(sb, "descr"), QStringLiteral("mfERG 4353 Mon. LATA 19segs 30deg DI=4 (ES)"));
    EXPECT_EQ(Text(sb, "vunit"), QStringLiteral("s"));
    EXPECT_EQ(Text(sb, "sex"), QString());
    EXPECT_EQ(Text(sb, "agemin"), QStringLiteral("0"));
    EXPECT_EQ(Text(sb, "agemax"), QStringLiteral("0"));
    EXPECT_EQ(Text(sb, "Vec_Mean"), Base64Of(SetValues(19, 11)));
    // The export writes zeros for a missing deviation, unlike the selection, which derives one
    // from the spread of the mean.
    EXPECT_EQ(Text(sb, "Vec_StdDev"), Base64Of(std::vector<float>(19, 0.0f)));

    const QDomElement sc = sb.nextSiblingElement();
    EXPECT_EQ(Text(sc, "sex"), QStringLiteral("M"));
    EXPECT_EQ(Text(sc, "agemin"), QStringLiteral("40"));
    EXPECT_EQ(Text(sc, "agemax"), QStringLiteral("60"));
    EXPECT_EQ(Text(sc, "depth"), QStringLiteral("7"));
    // The two spaces are right: the missing value type name would stand between them.
    EXPECT_EQ(Text(sc, "descr"), QStringLiteral("mfERG 4353 Mon.  7segs 30deg DI=4 (ES)"));
    // The factor is the base 20 plus 4 for the deviation, over the 7 segments of this set.
    EXPECT_EQ(Text(sc, "Vec_StdDev"), Base64Of(SetValues(7, 24)));
}

TEST_F(NormExport, ChannelTextsAndEqualNamesShareAnElement)
{
    struct TCase
    {
        const char *Stored, *Shown;
    };
    // "RA" and "R" become OD, "LA" becomes OS and an empty text X; "XY" passes through unchanged.
    const TCase cases[] = {{"", "X"},    {"RA", "OD"}, {"R", "OD"}, {"LA", "OS"},
                           {"OD", "OD"}, {"OS", "OS"}, {"XY", "XY"}};
    for (const TCase &c : cases) {
        ASSERT_TRUE(db.EmptyNDB());
        TNormRow row;
        row.Channel = QString::fromLatin1(c.Stored);
        AddSet(row, 4, 0);
        const QDomElement root = Export();
        // The prefix is "S_" and not "$" because the ident is read from the parsed, replaced text.
        EXPECT_TRUE(Text(root.firstChildElement(), "ident")
                        .endsWith(QStringLiteral("S_C") + QString::fromLatin1(c.Shown) + QStringLiteral("S_VAMPLB")))
            << c.Stored;
    }

    // Two generations of one set: one element holding the later one's values.
    ASSERT_TRUE(db.EmptyNDB());
    TNormRow row;
    AddSet(row, 4, 0);
    // Both generations get the same element name, so the second overwrites the first. Its mean has
    // the factor 10 + 1. The selection decides the other way and keeps the older set.
    AddSet(row, 4, 10);
    const QDomElement root = Export();
    ASSERT_EQ(ChildNames(root).size(), 1);
    EXPECT_EQ(Text(root.firstChildElement(), "Vec_Mean"), Base64Of(SetValues(7, 11)));
}

TEST_F(NormExport, ADamagedRowEndsTheExportWithTheTableClosed)
{
    TNormRow row;
    AddSet(row, 1, 0);
    // Three bytes do not even hold one single.
    const QByteArray shortBlob("\x01\x02\x03", 3);
    row.ValDef = 2;
    AddRow(row, &shortBlob);
    const QString file = m_dir.filePath("normals.xml");
    EXPECT_THROW(db.SaveToFile(file), Exception);
    EXPECT_FALSE(db.Active());
    // The failure must not leave a partial file behind.
    EXPECT_FALSE(QFile::exists(file));
    // Without the damaged row the only remaining cause of an error is the output folder, which
    // does not exist. The table has to end up closed on this path as well.
    ASSERT_TRUE(db.EmptyNDB());
    EXPECT_THROW(db.SaveToFile(m_dir.filePath("missing/normals.xml")), Exception);
    EXPECT_FALSE(db.Active());
}

TEST(NormalSet, DepthAndScalars)
{
    TNormal n;
    EXPECT_EQ(n.depth, 0);
    n.SetDepth(3);
    ASSERT_EQ(n.Mean.size(), 3u);
    n.Mean[1] = 5;
    n.SetDepth(3); // unchanged: the values stay
    EXPECT_EQ(n.Mean[1], 5);
    // A new depth starts from zeros: the 5 at index 1 would still fit into two values but is not
    // kept.
    n.SetDepth(2);
    EXPECT_EQ(n.Mean, (std::vector<float>{0, 0}));
    n.SetDepth(0);
    EXPECT_TRUE(n.StdDev.empty());

    n.nmgrp = QStringLiteral("G");
    n.ident = QStringLiteral("I");
    // The three scalars cover the number format: a short exponent without padding, a single that
    // must not show its binary tail, and rounding to six significant digits.
    n.vmin = 1.5e-7f;
    n.vmax = 0.1f;
    n.vmean = 123456789;
    QDomDocument doc;
    QDomElement root = doc.appendChild(doc.createElement(QStringLiteral("R"))).toElement();
    n.WriteToXml(root);
    n.descr = QStringLiteral("again");
    n.WriteToXml(root); // the same element, its children overwritten
    ASSERT_EQ(root.childNodes().count(), 1);
    // The element's name is nmgrp and ident joined by an underscore.
    const QDomElement set = root.firstChildElement(QStringLiteral("G_I"));
    EXPECT_EQ(set.firstChildElement(QStringLiteral("descr")).text(), QStringLiteral("again"));
    EXPECT_EQ(set.elementsByTagName(QStringLiteral("descr")).count(), 1);
    EXPECT_EQ(set.firstChildElement(QStringLiteral("vmin")).text(), QStringLiteral("1.5E-7"));
    EXPECT_EQ(set.firstChildElement(QStringLiteral("vmax")).text(), QStringLiteral("0.1"));
    EXPECT_EQ(set.firstChildElement(QStringLiteral("vmean")).text(), QStringLiteral("1.23457E8"));
    EXPECT_EQ(set.firstChildElement(QStringLiteral("vsdev")).text(), QStringLiteral("0"));
    // With depth 0 there are no vectors to write, so their elements are left out.
    EXPECT_TRUE(set.firstChildElement(QStringLiteral("Vec_Mean")).isNull());
}

} // namespace
