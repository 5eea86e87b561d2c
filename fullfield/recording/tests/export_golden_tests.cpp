/*
 * Compares the exported text of the exam built by GoldenExam() byte for byte with stored files,
 * then checks single lines again with other field and decimal separators. Golden() loads the
 * expected bytes and puts the running program's version in for the placeholder. The layout
 * settings go through ProgIni() and SysIni(), so each test writes them before it exports.
 */
#include "export_fixture.h"

#include "common/version/version_info.h"
#include "platform/delphi/format.h"

namespace {

QByteArray Golden(const char *Name)
{
    QFile file(QStringLiteral(OSTREL_TEST_DATA_DIR "/") + QLatin1String(Name));
    // An ASSERT cannot stand here because the function returns a value. A file that fails to open
    // is reported, the bytes stay empty and the comparison in the caller fails as well.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << Name;
    QByteArray bytes = file.readAll();
    // The program version changes with every release.
    bytes.replace("@VERSION@", GetFullVersion().toUtf8());
    return bytes;
}

class ExportGoldenTest : public ExportFixture
{
};

TEST_F(ExportGoldenTest, BothLayoutsMatchTheHandWrittenFiles)
{
    GoldenExam();
    struct Case
    {
        const char *golden;
        bool extended;
        bool vertical;
    };
    for (const Case &c : {Case{"export_extended.csv", true, false}, Case{"export_plain.csv", false, false},
                          Case{"export_plain_v2.csv", false, true}}) {
        SCOPED_TRACE(c.golden);
        ProgIni().WriteBool(QStringLiteral("PrintCtrl"), QStringLiteral("CSV_Ver2"), c.vertical);
        const QByteArray written = Export(c.extended);
        const QByteArray expected = Golden(c.golden);
        EXPECT_EQ(written, expected) << written.toStdString();
    }
}

TEST_F(ExportGoldenTest, SemicolonAndDecimalCommaSplitFieldsAndKeepTheDescription)
{
    GoldenExam();
    SysIni().WriteString(QStringLiteral("CSVExport"), QStringLiteral("Separator"), QStringLiteral(";"));
    SysIni().WriteString(QStringLiteral("CSVExport"), QStringLiteral("DecimalSep"), QStringLiteral(","));
    const QStringList extended = ExportLines(true);
    EXPECT_TRUE(
        extended.contains(QStringLiteral("S1;Flash dark;240;External;2;100;5;0;2;3;AEP/A Noise :0 Signal:0, Left 2Hz")))
        << extended.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(extended.contains(QStringLiteral("S1C2;1;2;OS;0,0002;0,3;300;0")));
    EXPECT_TRUE(extended.contains(QStringLiteral("1;1;1;a [V];-2,000E-0006;a [s];1,000E-0002;b [V];5,000E-0006;b "
                                                 "[s];2,000E-0002;Ampl [V];7,000E-0006;Ampl [s];")));
    EXPECT_EQ(FloatToStr(1.5), QStringLiteral("1.5")) << "the program's own numbers use the point again";

    const QStringList plain = ExportLines(false);
    EXPECT_EQ(plain.value(3), QStringLiteral("Smith, Anna;F;75;1950-06-15;04/05/2026 09:30:00;P-4711"));
    EXPECT_TRUE(plain.contains(QStringLiteral("Length;5;Dist[s];1,00000E-2;Channels;2")));
    // The plain layout shows the single-precision 0.0002 widened to double, hence
    // 0,000199999994947575, where the extended layout has 0,0002. Rounding it in either layout
    // would break this line or the one above.
    EXPECT_TRUE(plain.contains(QStringLiteral("2;OS Flash;0,000199999994947575;0,3;300;240;External;2;")));
    EXPECT_TRUE(plain.contains(QStringLiteral("1;AEP, Left;OD 0.3-300Hz;")));
    EXPECT_EQ(FloatToStr(1.5), QStringLiteral("1.5"));
}

} // namespace
