/*
 * Checks TIntensityList and the functions that load and save it as XML. A load reads an existing
 * XML file without rewriting it; when there is none, it converts the ini of the same name, and
 * when that is missing too, both files are made from the default contrasts. Files written by the
 * code are checked through ParsedEntries, which parses the XML on its own, and hand-written files
 * test the reading side. Identifiers order the list and are unique without regard to case, which
 * the expected positions rely on.
 */
#include "common/testkit/ini_values.h"
#include "devices/pattern/intensity_list.h"
#include "devices/testkit/devices_fixture.h"

#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>

namespace {

class IntensityList : public DevicesFixture
{
protected:
    QString File(const QString &Name) const { return Dir() + QLatin1Char('/') + Name; }

    // The ids and values of the children of "cols" below the root "Intensities", as text.
    static QStringList ParsedEntries(const QString &FileName)
    {
        // Parses with QDomDocument instead of LoadIntensityList, so that an error shared by saving
        // and loading cannot cancel itself out. Broken XML or a wrong root gives a single marker
        // text, which matches no expected entry and shows up in the failure message.
        QDomDocument doc;
        if (!doc.setContent(ReadBytes(FileName))) return {QStringLiteral("<no XML>")};
        const QDomElement root = doc.documentElement();
        if (root.tagName() != QLatin1String("Intensities")) return {QStringLiteral("<root ") + root.tagName() + '>'};
        QStringList out;
        // Takes the first element below the root without checking its name. A field that is
        // missing gives an empty text and so leaves two blanks in a row.
        const QDomElement cols = root.firstChildElement();
        for (QDomElement c = cols.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            QStringList fields{c.tagName()};
            for (const char *name : {"id", "ct", "on", "of", "bg", "fx"})
                fields << c.firstChildElement(QLatin1String(name)).text();
            out << fields.join(QLatin1Char(' '));
        }
        return out;
    }

    static QStringList Ids(const TIntensityList &List)
    {
        QStringList ids;
        for (const TColorEntry &e : List)
            ids << e.Id;
        return ids;
    }
};

TEST_F(IntensityList, ContrastEntryNameHasTwoDigits)
{
    // The leading zero matters because identifiers sort as text: "Contrast 03" comes before
    // "Contrast 30", and also before "Contrast 10", which "Contrast 3" would not.
    EXPECT_EQ(ContrastEntryName(3), QStringLiteral("Contrast 03"));
    EXPECT_EQ(ContrastEntryName(30), QStringLiteral("Contrast 30"));
    EXPECT_EQ(ContrastEntryName(100), QStringLiteral("Contrast 100"));
}

TEST_F(IntensityList, IdentifiersSortWithoutCaseAndStayUnique)
{
    TIntensityList list;
    TColorEntry e;
    for (const char *id : {"beta", "Alpha", "gamma", "ALPHA", "Beta2", "BETA"}) {
        e.Id = QLatin1String(id);
        // The count at the time of adding marks the attempt: "beta" gets 0, "Alpha" 1, "gamma" 2
        // and "ALPHA" 3. A 1 at index 0 therefore proves that "ALPHA" did not replace the first
        // entry.
        e.Contrast = int(list.Count());
        list.Add(e);
    }
    EXPECT_EQ(Ids(list), QStringList({"Alpha", "beta", "Beta2", "gamma"}));
    EXPECT_EQ(list.At(0).Contrast, 1); // the first "Alpha" stays
    EXPECT_EQ(list.IndexOf(QStringLiteral("GAMMA")), 3);
    EXPECT_EQ(list.IndexOf(QStringLiteral("delta")), -1);
}

TEST_F(IntensityList, MissingFilesAreMadeFromTheDefaultContrasts)
{
    const QString xml = File(QStringLiteral("pattern.xml"));
    // Neither file exists yet, so this one call makes pattern.ini with the default table and
    // pattern.xml from it.
    const TIntensityList list = LoadIntensityList(xml);

    // 3: 131/124, 30: 166/89, 60: 204/51, 99: 255/0; background 127 (0x7F); palette flag 0x02.
    EXPECT_EQ(IniValue(File(QStringLiteral("pattern.ini")), QStringLiteral("GrayOn"), QStringLiteral("60")),
              QStringLiteral("204"));
    EXPECT_EQ(
        IniValue(File(QStringLiteral("pattern.ini")), QStringLiteral("Background"), QStringLiteral("MeanLuminance")),
        QStringLiteral("127"));
    // The XML holds colours as decimal numbers, which is what arg makes of the hex values here.
    // The contrast number follows the identifier, so the first entry reads "Contrast 03 3"; its on
    // grey 131 is 0x83, repeated in three channels.
    const QStringList expected = {
        QStringLiteral("C1 Contrast 03 3 %1 %2 %3 255").arg(0x02838383).arg(0x027C7C7C).arg(0x027F7F7F),
        QStringLiteral("C2 Contrast 30 30 %1 %2 %3 255").arg(0x02A6A6A6).arg(0x02595959).arg(0x027F7F7F),
        QStringLiteral("C3 Contrast 60 60 %1 %2 %3 255").arg(0x02CCCCCC).arg(0x02333333).arg(0x027F7F7F),
        QStringLiteral("C4 Contrast 99 99 %1 %2 %3 255").arg(0x02FFFFFF).arg(0x02000000).arg(0x027F7F7F),
    };
    EXPECT_EQ(ParsedEntries(xml), expected);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.At(1).Id, QStringLiteral("Contrast 30"));
    EXPECT_EQ(list.At(1).OnColor, 0x02A6A6A6u);
    EXPECT_EQ(list.At(1).FixColor, 0xFFu);
    // Written indented, one element a line.
    EXPECT_TRUE(ReadBytes(xml).contains("\n    <C1>\n"));
}

TEST_F(IntensityList, NoNameMakesNoFile)
{
    // Neither in the working folder nor where bare ini names live.
    const QString work = File(QStringLiteral("work"));
    const QString config = File(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkpath(work));
    const TEnvGuard env("XDG_CONFIG_HOME", config.toLocal8Bit());
    // The working folder belongs to the whole process, so it is kept here and set back before the
    // checks; otherwise later tests would run in a folder of this one.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work));
    EXPECT_TRUE(LoadIntensityList(QString()).IsEmpty());
    QDir::setCurrent(before);
    EXPECT_TRUE(QDir(work).isEmpty());
    EXPECT_FALSE(QFile::exists(config + QStringLiteral("/Ostrel/.ini")));
}

TEST_F(IntensityList, MissingXmlConvertsTheIniOfTheSameName)
{
    WriteText(File(QStringLiteral("mine.ini")),
              QStringLiteral("[GrayOn]\n50=40\n[GrayOff]\n50=200\n[Background]\nMeanLuminance=100\n"));
    // On 40 and off 200 are swapped on reading, which gives 200 = 0xC8 for on and 40 = 0x28 for
    // off; the background 100 is 0x64.
    const TIntensityList list = LoadIntensityList(File(QStringLiteral("mine.xml")));
    EXPECT_EQ(ParsedEntries(File(QStringLiteral("mine.xml"))),
              QStringList(
                  {QStringLiteral("C1 Contrast 50 50 %1 %2 %3 255").arg(0x02C8C8C8).arg(0x02282828).arg(0x02646464)}));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(IniEntries(File(QStringLiteral("mine.ini"))).size(), 3); // the ini is left as it was
}

TEST_F(IntensityList, FilesWithoutEntriesOrDamaged)
{
    struct Case
    {
        const char *Text;
        QStringList Ids;
        bool Error;
    };
    // Valid XML without entries is no error, whatever its root is called; the unclosed last text
    // is one. In the third case C2 has no identifier and C3 an empty one, so "Only" is left.
    const Case cases[] = {
        {"<?xml version=\"1.0\"?><Intensities><cols/></Intensities>", {}, false},
        {"<?xml version=\"1.0\"?><Intensities/>", {}, false},
        // Missing values take their defaults; an entry without id is left out; the first
        // "cols" is found wherever it lies.
        {"<Other><x><cols><C1><id>Only</id></C1><C2><ct>4</ct></C2><C3><id></id></C3></cols></x></Other>",
         {"Only"},
         false},
        {"<Intensities><cols><C1><id>x</id>", {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        const QString name = File(QStringLiteral("damaged.xml"));
        WriteBytes(name, c.Text);
        // Starts empty, so a load that leaves it alone counts as one without error.
        QString error;
        const TIntensityList list = LoadIntensityList(name, &error);
        EXPECT_EQ(Ids(list), c.Ids);
        EXPECT_EQ(!error.isEmpty(), c.Error) << error.toStdString();
        EXPECT_EQ(ReadBytes(name), QByteArray(c.Text)); // never rewritten
        // An XML file that exists is never converted, not even when it is empty or damaged, so no
        // ini may appear beside it.
        EXPECT_FALSE(QFileInfo::exists(File(QStringLiteral("damaged.ini"))));
        // True for the "Only" case alone, whose entry has nothing but an identifier and so shows
        // the default of each value. The on colour comes without the 0x02 in its top byte, the
        // background with it.
        if (list.Count() == 1) {
            const TColorEntry &e = list.At(0);
            EXPECT_EQ(e.Contrast, -1);
            EXPECT_EQ(e.OnColor, 0xFFFFFFu);
            EXPECT_EQ(e.OffColor, 0u);
            EXPECT_EQ(e.BgColor, 0x02808080u);
            EXPECT_EQ(e.FixColor, 0xFFu);
        }
    }
}

TEST_F(IntensityList, SavedListReadsBackInItsOrder)
{
    TIntensityList list;
    list.Add({QStringLiteral("zeta"), 12, 0x02102030, 0x00405060, 0x02808080, 0x0000FF00});
    // Holds characters that XML must escape and a letter outside ASCII, both of which have to
    // survive the round trip.
    list.Add({QStringLiteral("Äpfel & <Birnen>"), -1, 0xFFFFFF, 0, 0x7F7F7F, 0xFF});
    list.Add({QStringLiteral("alpha"), 99, 0x02FFFFFF, 0x02000000, 0x02646464, 0x00FF00FF});
    const QString name = File(QStringLiteral("round.xml"));
    ASSERT_TRUE(SaveIntensityList(name, list));

    // "alpha" was added last but is written as C1: the element numbers follow the sorted order.
    EXPECT_EQ(
        ParsedEntries(name)[0],
        QStringLiteral("C1 alpha 99 %1 %2 %3 %4").arg(0x02FFFFFF).arg(0x02000000).arg(0x02646464).arg(0x00FF00FF));
    const TIntensityList back = LoadIntensityList(name);
    ASSERT_EQ(back.Count(), 3);
    // Compares by position, so the order after loading is checked along with the values. Colours
    // with and without 0x02 in the top byte must both come back unchanged.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TColorEntry &a = list.At(i), &b = back.At(i);
        EXPECT_EQ(a.Id, b.Id);
        EXPECT_EQ(a.Contrast, b.Contrast);
        EXPECT_EQ(a.OnColor, b.OnColor);
        EXPECT_EQ(a.OffColor, b.OffColor);
        EXPECT_EQ(a.BgColor, b.BgColor);
        EXPECT_EQ(a.FixColor, b.FixColor);
    }

    // Another case of the name finds the file instead of converting beside it.
    EXPECT_EQ(LoadIntensityList(File(QStringLiteral("ROUND.XML"))).Count(), 3);
    // Presumes a file system that tells upper from lower case; elsewhere this name would find
    // round.xml and the check would fail.
    EXPECT_FALSE(QFileInfo::exists(File(QStringLiteral("ROUND.XML"))));
    EXPECT_FALSE(QFileInfo::exists(File(QStringLiteral("ROUND.ini"))));

    // A folder that is a file: nothing written, reported as such.
    EXPECT_FALSE(SaveIntensityList(File(QStringLiteral("round.xml/inner.xml")), list));
}

} // namespace
