// The internal reference normals of mfnormals.xml.

#include "normals_fixture.h"

#include "common/xml/xml_document.h"
#include "platform/delphi/format_settings.h"
#include "platform/testkit/qstring_printer.h"

#include <QFile>

using namespace mfwindows;
using namespace normtest;

namespace {

// These are positions in the list of resolutions, not the numbers in the element names.
// ResElementName(0) is Res_1 and ResElementName(6) is Res_241, so kRes37 = 3 stands for the
// element Res_37. The same index selects the slot of PlotMax.
constexpr int kRes19 = 2, kRes37 = 3, kRes61 = 4, kRes103 = 5;

// GoogleTest builds a new fixture for each test, so n starts fresh there. Within a test the loads
// reuse n, so a value left over from an earlier load would show up in the expectations.
class InternalNormals : public NormalsFixture
{
protected:
    TInternalNormal n;
};

} // namespace

namespace normtest {

// Walks from the root through the child names in Path and returns the attributes of the last
// element as sorted name=value pairs. "MON_HX/Res_61/PlotsNormal" gives for example
// "PlotMax=2E-6". The two bracketed texts keep an unreadable file and an absent element apart from
// an element without attributes, which gives an empty string.
QString NormalsFixture::Attributes(const QString &Path) const
{
    TXmlDocument doc(QStringLiteral("x"));
    if (!doc.LoadFromFile(NormalsFile())) return QStringLiteral("<unreadable>");
    TXmlElement e = doc.Root();
    for (const QString &name : Path.split(u'/'))
        e = e.FindChild(name);
    // Checked once after the walk, so a name that is not found on the way has to carry through the
    // remaining FindChild calls as a null element.
    if (e.IsNull()) return QStringLiteral("<missing>");
    const QDomNamedNodeMap attributes = e.DomElement().attributes();
    QStringList texts;
    for (int i = 0; i < attributes.count(); ++i)
        texts << attributes.item(i).nodeName() + u'=' + attributes.item(i).nodeValue();
    // QDomNamedNodeMap keeps its nodes in no particular order, so without the sort the expected
    // texts could not be written down as one string.
    texts.sort();
    return texts.join(u' ');
}

} // namespace normtest

namespace {

TEST_F(InternalNormals, AMissingFileGivesTheDefaultsAndLeavesTheSkeleton)
{
    // An empty file name means mfnormals.xml in the program folder, as the FileNames test shows.
    // No file has been written at this point.
    LoadAgeTable(n, QString());
    LoadNormal(QStringLiteral("SLO_DART"), kRes37, 30, QString(), n);
    // 100 display units of each kind.
    const float relMax[kScanKinds] = {1e-7f, 1e-7f, 1e-7f, 0.1f,  0.1f, 0.1f, 1e-7f, 1e-7f, 100, 0.1f,
                                      1e-7f, 100,   0.1f,  1e-7f, 100,  0.1f, 100,   1e-7f, 100, 1e-6f};
    // The absolute limits differ from the relative ones only for kinds 0, 1, 2, 6, 7, 10 and 13,
    // where 1e-4 stands against 1e-7. Kind 17 has 1e-7 in both tables.
    const float absMax[kScanKinds] = {1e-4f, 1e-4f, 1e-4f, 0.1f,  0.1f, 0.1f, 1e-4f, 1e-4f, 100, 0.1f,
                                      1e-4f, 100,   0.1f,  1e-4f, 100,  0.1f, 100,   1e-7f, 100, 1e-6f};
    for (int k = 0; k < kScanKinds; ++k) {
        EXPECT_FLOAT_EQ(n.RelMax[size_t(k)], relMax[k]) << k;
        EXPECT_FLOAT_EQ(n.AbsMax[size_t(k)], absMax[k]) << k;
        EXPECT_EQ(n.RelMin[size_t(k)], 0) << k;
        EXPECT_EQ(n.AbsMin[size_t(k)], 0) << k;
    }
    // PlotMax is kept per resolution, whereas the four limits above are kept per kind. Only the
    // slot of the loaded resolution is checked.
    EXPECT_FLOAT_EQ(n.PlotMax[kRes37], 1e-5f);

    // The list of factors is optional: nullptr asks for the ring values alone. The last argument
    // is the factor whose rings are wanted.
    LoadRingNormals(QStringLiteral("SLO_DART"), kRes37, 30, QString(), nullptr, n, 4.0f);
    // The ring arrays are used from index 1, so ring r is at position r.
    for (int r = 1; r <= kRings; ++r) {
        EXPECT_EQ(n.RingRelMin[size_t(r)], 0) << r;
        EXPECT_FLOAT_EQ(n.RingRelMax[size_t(r)], 1e-7f) << r;
        EXPECT_EQ(n.RingRTMin[size_t(r)], 0) << r;
        EXPECT_EQ(n.RingRTMax[size_t(r)], 100) << r;
        // Without an entry the ratio has equal lower and upper limits of 1, unlike the other ring
        // limits, which leave a span above 0.
        EXPECT_EQ(n.RingRatioMin[size_t(r)], 1) << r;
        EXPECT_EQ(n.RingRatioMax[size_t(r)], 1) << r;
    }

    // The skeleton of what was read, without values.
    TXmlDocument doc(QStringLiteral("x"));
    ASSERT_TRUE(doc.LoadFromFile(NormalsFile()));
    EXPECT_EQ(doc.Root().Name(), QStringLiteral("mfNormals"));
    const TXmlElement res = doc.Root().FindChild(QStringLiteral("SLO_DART")).FindChild(QStringLiteral("Res_37"));
    ASSERT_FALSE(res.IsNull());
    EXPECT_FALSE(res.FindChild(QStringLiteral("PlotsNormal")).IsNull());
    EXPECT_FALSE(res.FindChild(QStringLiteral("Quot_2H_1H")).IsNull());
    // The elements are there but carry no limits, so a default that was merely returned does not
    // end up in the file as if it had been set.
    EXPECT_FALSE(NormalsText().contains(QStringLiteral("RelMax")));
    EXPECT_TRUE(NormalsText().contains(QStringLiteral("\n    <Res_37>"))); // readable
}

// Loads four resolutions from the same file into the same n. Each load must therefore replace what
// the one before left, including values that the file does not give and that fall back to the
// default.
TEST_F(InternalNormals, TheBuiltInFileReadsBackPerResolution)
{
    WriteDefaults();
    struct TCase
    {
        int Res;
        float PlotMax, RelP1, AbsP1;
    };
    // The order of the rows matters a little: Res_37 comes after two resolutions with a larger
    // RelMax for kind 0, so its 1e-7 cannot be a leftover.
    const TCase cases[] = {{kRes61, 1e-6f, 1.3e-7f, 3e-6f},
                           {kRes103, 2e-6f, 1.79e-7f, 2.5e-6f},
                           {kRes37, 1e-5f, 1e-7f, 2.5e-6f},
                           {kRes19, 2e-6f, 1.69e-7f, 1e-4f}};
    for (const TCase &c : cases) {
        LoadNormal(QStringLiteral("MON_HX"), c.Res, 50, QString(), n);
        EXPECT_FLOAT_EQ(n.PlotMax[size_t(c.Res)], c.PlotMax) << c.Res;
        EXPECT_FLOAT_EQ(n.RelMax[0], c.RelP1) << c.Res;
        EXPECT_FLOAT_EQ(n.AbsMax[0], c.AbsP1) << c.Res;
        EXPECT_FLOAT_EQ(n.RelMax[1], 1e-7f) << c.Res;  // Amp.N1
        EXPECT_FLOAT_EQ(n.AbsMax[13], 1e-4f) << c.Res; // DFT 3H
        EXPECT_FLOAT_EQ(n.RelMax[4], 0.1f) << c.Res;   // written ".1"
        EXPECT_FLOAT_EQ(n.AbsMax[8], 100) << c.Res;
        EXPECT_FLOAT_EQ(n.RelMax[17], 1e-7f) << c.Res;
        EXPECT_FLOAT_EQ(n.RelMax[16], 100) << c.Res; // absent everywhere: the default
        EXPECT_FLOAT_EQ(n.RelMax[19], 1e-6f) << c.Res;
    }

    // Ring normals of factor 4.
    struct TRing
    {
        int Res, Ring;
        float RelMin, RelMax, RatioMin, RatioMax;
    };
    // The rows with 0, 1e-7, 1 and 1 equal the defaults that the missing-file test expects. Ring 5
    // of Res_19 shows them for a single ring and Res_37 for a resolution without any ring entry.
    const TRing rings[] = {{kRes61, 1, 6.66e-8f, 1.308e-7f, 1, 1},
                           {kRes61, 2, 3.09e-8f, 7.78e-8f, 1.6f, 2.4f},
                           {kRes61, 6, 0, 1e-9f, 1, 1},
                           {kRes103, 3, 2.5e-8f, 7.9e-8f, 1.5f, 2.3f},
                           {kRes103, 6, 8e-9f, 3.1e-8f, 4.3f, 5.1f},
                           {kRes19, 3, 1.56e-8f, 3.6e-8f, 3.2f, 5.5f},
                           {kRes19, 5, 0, 1e-7f, 1, 1},
                           {kRes37, 2, 0, 1e-7f, 1, 1}};
    for (const TRing &r : rings) {
        // A new list per row, so the check below sees the factors of this load only.
        QStringList factors;
        LoadRingNormals(QStringLiteral("MON_HX"), r.Res, 50, QString(), &factors, n, 4.0f);
        const size_t i = size_t(r.Ring);
        EXPECT_FLOAT_EQ(n.RingRelMin[i], r.RelMin) << r.Res << " " << r.Ring;
        EXPECT_FLOAT_EQ(n.RingRelMax[i], r.RelMax) << r.Res << " " << r.Ring;
        EXPECT_FLOAT_EQ(n.RingRatioMin[i], r.RatioMin) << r.Res << " " << r.Ring;
        EXPECT_FLOAT_EQ(n.RingRatioMax[i], r.RatioMax) << r.Res << " " << r.Ring;
        EXPECT_EQ(n.RingRTMax[i], 100) << r.Res << " " << r.Ring;
        // The list reports which factors the file holds for the resolution, not the one asked for.
        // Res_37 has none, the other three have "4".
        EXPECT_EQ(factors, r.Res == kRes37 ? QStringList{} : QStringList{QStringLiteral("4")}) << r.Res;
    }

    // Another factor of the same resolution has none.
    LoadRingNormals(QStringLiteral("MON_HX"), kRes61, 50, QString(), nullptr, n, 2.0f);
    // With factor 4 this ring reads 1.308e-7. Getting 1e-7 for factor 2 shows that the nearest
    // stored factor is not used in its place.
    EXPECT_FLOAT_EQ(n.RingRelMax[1], 1e-7f);
    // The stimulator no key addresses is there too.
    EXPECT_TRUE(NormalsText().contains(QStringLiteral("<CRT_DB>")));
}

// Pins how an age selects the element R1, R2 and so on. Age -1 selects none, -2 selects the first
// range if there is one, and other ages select the last range whose start is not above them.
TEST_F(InternalNormals, AgeKeys)
{
    // Each range gets the same upper age of 999, so the ranges overlap on purpose. Age 45 lies in
    // both R1 and R2 here, and the expected R2 can only come from the starts.
    auto ranges = [](std::initializer_list<int> starts) {
        TInternalNormal n;
        for (int s : starts)
            n.AgeRanges << TNormAgeRange{QString(), s, 999};
        return n;
    };
    struct TCase
    {
        std::initializer_list<int> Starts;
        int Age;
        const char *Key;
    };
    // With starts 0, 40 and 60, age 39 still gives R1 and age 60 already gives R3, since a start
    // belongs to its own range. With a first start of 10, age 5 finds no range, yet -2 still gives
    // R1.
    const TCase cases[] = {
        {{0, 40, 60}, -1, ""},
        {{0, 40, 60}, -2, "R1"},
        {{0, 40, 60}, 0, "R1"},
        {{0, 40, 60}, 39, "R1"},
        {{0, 40, 60}, 45, "R2"},
        {{0, 40, 60}, 60, "R3"},
        {{0, 40, 60}, 99, "R3"},
        {{10, 40, 60}, 5, ""},
        {{10, 40, 60}, -2, "R1"},
        {{}, 45, ""},
        {{}, -2, ""},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(AgeKeyForAge(ranges(c.Starts), c.Age), QString::fromLatin1(c.Key)) << c.Age;
    // The index counts from 0 and the element names from 1.
    EXPECT_EQ(AgeKey(0), QStringLiteral("R1"));
    EXPECT_EQ(AgeKey(11), QStringLiteral("R12"));
}

TEST_F(InternalNormals, AgeRelatedNormalsReadTheirRange)
{
    // The file gives PlotMax twice, once directly under Res_61 and once under R2, while Amp.P1
    // stands only under R2. The loads below tell from this which level was read.
    WriteNormals(R"(<?xml version="1.0" encoding="UTF-8"?>
<mfNormals>
  <AgeRelated>true</AgeRelated>
  <AgeTable>
    <R1><ID>young</ID><AgeFr>10</AgeFr></R1>
    <R2><AgeFr>40</AgeFr></R2>
    <R3><ID>old</ID><AgeFr>60</AgeFr></R3>
  </AgeTable>
  <MON_HX><Res_61>
    <PlotsNormal PlotMax="3E-6"/>
    <R2><PlotsNormal PlotMax="2E-6"/><Amp.P1 RelMax="2.5E-7"/></R2>
  </Res_61></MON_HX>
</mfNormals>
)");
    LoadAgeTable(n, QString());
    EXPECT_TRUE(n.AgeRelated);
    ASSERT_EQ(n.AgeRanges.size(), 3);
    EXPECT_EQ(n.AgeRanges[0].ID, QStringLiteral("young"));
    EXPECT_EQ(n.AgeRanges[1].ID, QStringLiteral("R2")); // its element's name
    // The file holds only the starts. Each upper age is the next start minus one, so 40 gives 39
    // and 60 gives 59, and the last range is open up to 999.
    EXPECT_EQ(n.AgeRanges[0].AgeTo, 39);
    EXPECT_EQ(n.AgeRanges[1].AgeTo, 59);
    EXPECT_EQ(n.AgeRanges[2].AgeTo, 999);

    // Age 45 selects R2, whose PlotMax of 2E-6 takes precedence over the 3E-6 one level up.
    LoadNormal(QStringLiteral("MON_HX"), kRes61, 45, QString(), n);
    EXPECT_FLOAT_EQ(n.PlotMax[kRes61], 2e-6f);
    EXPECT_FLOAT_EQ(n.RelMax[0], 2.5e-7f);
    LoadNormal(QStringLiteral("MON_HX"), kRes61, 5, QString(), n); // below every start
    EXPECT_FLOAT_EQ(n.PlotMax[kRes61], 3e-6f);
    // There is no Amp.P1 directly under Res_61, so the limit returns to its default. The 2.5e-7 of
    // the load before must not survive in n.
    EXPECT_FLOAT_EQ(n.RelMax[0], 1e-7f);

    // Without the flag the ranges do not count.
    n.AgeRelated = false;
    // The three ranges are still in n. Only the flag has changed, and that alone sends the load
    // back to the values directly under the resolution.
    LoadNormal(QStringLiteral("MON_HX"), kRes61, 45, QString(), n);
    EXPECT_FLOAT_EQ(n.PlotMax[kRes61], 3e-6f);

    // A table without ranges switches age-related normals off; a file without a table keeps it.
    WriteNormals("<mfNormals><AgeRelated>true</AgeRelated><AgeTable/></mfNormals>");
    // Set beforehand so that the false below must come from the load, which ignores the true in
    // the file because the table has no ranges.
    n.AgeRelated = true;
    LoadAgeTable(n, QString());
    EXPECT_FALSE(n.AgeRelated);
    WriteNormals("<mfNormals/>");
    // Set again because the load before cleared it. This time the load has nothing to say about
    // the flag and must leave it, but still empties the ranges.
    n.AgeRelated = true;
    LoadAgeTable(n, QString());
    EXPECT_TRUE(n.AgeRelated);
    EXPECT_TRUE(n.AgeRanges.isEmpty());
}

TEST_F(InternalNormals, RingNormalsOfAnotherFactor)
{
    WriteDefaults();
    // Fills n with defaults for factor 2.5, so the save below writes sensible values for the rings
    // and limits that the test does not set.
    LoadRingNormals(QStringLiteral("MON_HX"), kRes61, 0, QString(), nullptr, n, 2.5f);
    n.RingRelMin[2] = 2e-8f;
    n.RingRelMax[2] = 5.5e-8f;
    n.RingRTMax[2] = 42;
    n.RingRatioMin[2] = 1.25f;
    QString error;
    // Saving takes the index of an age range, where -1 writes directly under the resolution.
    // Loading takes an age in the same position, so the two arguments are not interchangeable.
    ASSERT_TRUE(SaveRingNormals(QStringLiteral("MON_HX"), kRes61, -1, QString(), 2.5f, n, error));
    EXPECT_TRUE(NormalsText().contains(QStringLiteral("<DIST_250>")));

    // A second record for reading back, so the values must have passed through the file.
    TInternalNormal back;
    QStringList factors;
    LoadRingNormals(QStringLiteral("MON_HX"), kRes61, 0, QString(), &factors, back, 2.5f);
    EXPECT_FLOAT_EQ(back.RingRelMin[2], 2e-8f);
    EXPECT_FLOAT_EQ(back.RingRelMax[2], 5.5e-8f);
    EXPECT_EQ(back.RingRTMax[2], 42);
    EXPECT_EQ(back.RingRatioMin[2], 1.25f);
    // Adding factor 2.5 leaves the rings of factor 4 in place. The extra parentheses keep the
    // macro from splitting the braces at the comma.
    EXPECT_EQ(factors, (QStringList{QStringLiteral("4"), QStringLiteral("2.5")}));
    EXPECT_EQ(DistElementName(4.0f), QStringLiteral("DIST_400"));
    EXPECT_EQ(DistElementName(2.5f), QStringLiteral("DIST_250"));
    // The name holds the factor times 100. The float 1.15f lies slightly below 1.15, so cutting
    // the exact product would give 114 and the name depends on rounding.
    EXPECT_EQ(DistElementName(1.15f), QStringLiteral("DIST_115"));
}

TEST_F(InternalNormals, NumbersOfTheFile)
{
    struct TCase
    {
        double Value;
        const char *Text;
    };
    // Values are written with six significant digits and an exponent without padding: 123456789
    // becomes 1.23457E8. The float 1.308e-7f carries stray digits once widened to double, and the
    // six digits drop them.
    const TCase cases[] = {
        {1.3e-7, "1.3E-7"},      {1e-5, "1E-5"}, {0.1, "0.1"}, {100, "100"}, {0, "0"}, {double(1.308e-7f), "1.308E-7"},
        {123456789, "1.23457E8"}};
    // With a comma as the system's separator the texts must still be written with a point, or
    // files would differ from one machine to another.
    TDecimalSeparatorGuard comma(u',');
    for (const TCase &c : cases)
        EXPECT_EQ(NormalNumberText(c.Value), QString::fromLatin1(c.Text)) << c.Value;

    struct TRead
    {
        const char *Text;
        double Value;
    };
    // Point and comma are both taken as the separator and outer blanks are ignored. Text that is
    // no finite number gives the caller's fallback, here -1, and that includes "nan" and "inf".
    const TRead reads[] = {{".1", 0.1}, {"0,5", 0.5}, {" 1E-5 ", 1e-5}, {"1.3e-7", 1.3e-7}, {"", -1},
                           {"abc", -1}, {"nan", -1},  {"inf", -1},      {"1.2.3", -1}};
    for (const TRead &r : reads)
        EXPECT_DOUBLE_EQ(ReadNormalNumber(QString::fromLatin1(r.Text), -1), r.Value) << r.Text;
}

TEST_F(InternalNormals, SavingKeepsWhatItDoesNotWrite)
{
    WriteNormals(R"(<?xml version="1.0" encoding="UTF-8"?>
<mfNormals Owner="clinic">
  <Comment>kept</Comment>
  <MON_HX><Res_61><Amp.P1 RelMax="1E-7" Note="mine"/></Res_61></MON_HX>
</mfNormals>
)");
    // Loading first gives the kinds that are absent from the file their defaults, because the save
    // writes more than the two values changed below.
    LoadNormal(QStringLiteral("MON_HX"), kRes61, 0, QString(), n);
    n.RelMax[0] = 1.5e-7f;
    n.PlotMax[kRes61] = 2e-6f;
    QString error;
    ASSERT_TRUE(SaveNormal(QStringLiteral("MON_HX"), kRes61, -1, QString(), n, error));
    const QString text = NormalsText();
    EXPECT_TRUE(text.contains(QStringLiteral("Owner=\"clinic\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("<Comment>kept</Comment>")));
    EXPECT_TRUE(text.contains(QStringLiteral("Note=\"mine\"")));
    // RelMax is replaced, the three other limits are added and the foreign attribute Note stays.
    // 1e-4 is written as 0.0001, while 1e-5 would be 1E-5.
    EXPECT_EQ(Attributes(QStringLiteral("MON_HX/Res_61/Amp.P1")),
              QStringLiteral("AbsMax=0.0001 AbsMin=0 Note=mine RelMax=1.5E-7 RelMin=0"));
    EXPECT_EQ(Attributes(QStringLiteral("MON_HX/Res_61/PlotsNormal")), QStringLiteral("PlotMax=2E-6"));
    // NL was not in the file before. The save creates it with the defaults that the load put into
    // n.
    EXPECT_EQ(Attributes(QStringLiteral("MON_HX/Res_61/NL")),
              QStringLiteral("AbsMax=100 AbsMin=0 RelMax=100 RelMin=0"));

    // Under an age range.
    ASSERT_TRUE(SaveNormal(QStringLiteral("MON_HX"), kRes61, 1, QString(), n, error));
    EXPECT_TRUE(NormalsText().contains(QStringLiteral("<R2>")));
}

TEST_F(InternalNormals, AnUnreadableFileReadsAsEmptyAndIsWrittenAfresh)
{
    WriteNormals("<mfNormals><MON_HX>"); // cut off
    LoadNormal(QStringLiteral("MON_HX"), kRes61, 0, QString(), n);
    EXPECT_FLOAT_EQ(n.RelMax[0], 1e-7f);
    EXPECT_EQ(NormalsText(), QStringLiteral("<mfNormals><MON_HX>")); // it existed: no skeleton
    QString error;
    // The broken text cannot be extended, so the save starts a new document. The check below loads
    // it again to show that it is well formed.
    ASSERT_TRUE(SaveNormal(QStringLiteral("MON_HX"), kRes61, -1, QString(), n, error));
    TXmlDocument doc(QStringLiteral("x"));
    ASSERT_TRUE(doc.LoadFromFile(NormalsFile()));
    EXPECT_FALSE(doc.Root().FindChild(QStringLiteral("MON_HX")).FindChild(QStringLiteral("Res_61")).IsNull());
}

TEST_F(InternalNormals, WriteFailuresNameTheFile)
{
    UseUnwritableFolder();
    LoadNormal(QStringLiteral("MON_HX"), kRes61, 0, QString(), n); // the skeleton fails quietly
    EXPECT_FLOAT_EQ(n.RelMax[0], 1e-7f);
    QString error;
    EXPECT_FALSE(SaveNormal(QStringLiteral("MON_HX"), kRes61, -1, QString(), n, error));
    // The error text is the full file name and nothing else; wording around it is left to the
    // caller.
    EXPECT_EQ(error, NormalFileName(QString()));
    EXPECT_TRUE(error.endsWith(QStringLiteral("blocked/program/mfnormals.xml")));
    // Cleared before each call, since a text left from the call before would satisfy the check for
    // a non-empty error.
    error.clear();
    EXPECT_FALSE(SaveRingNormals(QStringLiteral("MON_HX"), kRes61, -1, QString(), 4, n, error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(SaveAgeTable(QString(), n, error));
    EXPECT_FALSE(error.isEmpty());
    // The flag goes only into a file that exists.
    EXPECT_TRUE(SaveAgeRelated(QString(), true, error));
}

TEST_F(InternalNormals, FileNames)
{
    const QString dir = ProgramFolder() + QLatin1Char('/');
    EXPECT_EQ(NormalFileName(QString()), dir + QStringLiteral("mfnormals.xml"));
    EXPECT_EQ(NormalFileName(QStringLiteral("study")), dir + QStringLiteral("study.xml"));
    // The extension is added only where it is missing, so both spellings lead to the same file.
    EXPECT_EQ(NormalFileName(QStringLiteral("study.xml")), dir + QStringLiteral("study.xml"));
    EXPECT_EQ(KindElementName(0), QStringLiteral("Amp.P1"));
    EXPECT_EQ(KindElementName(16), QStringLiteral("Quot_2H_1H"));
    EXPECT_EQ(KindElementName(18), QStringLiteral("NL"));
    // Kind 19 has limits in the arrays but no element of its own, so code that builds a path from
    // the name must expect an empty one.
    EXPECT_EQ(KindElementName(19), QString());
    EXPECT_EQ(ResElementName(0), QStringLiteral("Res_1"));
    EXPECT_EQ(ResElementName(6), QStringLiteral("Res_241"));
}

} // namespace
