// The demo base folder's content on a new installation: the patients and the examination that
// a newcomer finds, made once however often the demo is laid out, and the demo normal file.

#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/demo_base.h"
#include "fullfield/recording/tests/vantrel_fixture.h"
#include "platform/testkit/db_tables.h"
#include "records/db/dm1.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

const QString kErg = QStringLiteral(DELIVERED_PROGRAMS_DIR "/iscev_fferg.rpp");

class DemoBase : public VantrelFixture
{
protected:
    void SetUp() override
    {
        VantrelFixture::SetUp();
        LayOutBase(SysIni());
        Launch();
    }

    // The rows of a table of the working database, as "column=value" of the given columns.
    QStringList Rows(const QString &Table, const QStringList &Columns)
    {
        TFolderTable table(Port().Forms().DM1->AliasPath(0), Table);
        QStringList rows;
        for (table->First(); !table->Eof(); table->Next()) {
            QStringList values;
            for (const QString &column : Columns)
                values << table->FieldByName(column)->AsString();
            rows << values.join(QLatin1Char(' '));
        }
        return rows;
    }
};

TEST_F(DemoBase, TwoPatientsAndOneExaminationAreMadeOnce)
{
    TDM1 &module = *Port().Forms().DM1;
    EXPECT_EQ(AddDemoPatients(module, kErg), 2);
    EXPECT_EQ(AddDemoPatients(module, kErg), 0) << "a second run adds nothing";
    const QStringList patients = Rows(QStringLiteral("PATIENTS.DB"), {QStringLiteral("Name"), QStringLiteral("CName"),
                                                                      QStringLiteral("Sex"), QStringLiteral("PatKey")});
    EXPECT_EQ(patients,
              (QStringList{QStringLiteral("Miller Laura F DEMO-0001"), QStringLiteral("Novak Peter M DEMO-0002")}));
    const QStringList exams = Rows(QStringLiteral("EXAMINS.DB"), {QStringLiteral("PatNo")});
    EXPECT_EQ(exams.size(), 1) << exams.join(QLatin1Char('|')).toStdString();
    // One stored row for each step of the delivered ERG, each with its curves.
    const QStringList checks =
        Rows(QStringLiteral("Ruri.db"), {QStringLiteral("CheckIdx"), QStringLiteral("PlotCount")});
    EXPECT_EQ(checks.size(), 6) << checks.join(QLatin1Char('|')).toStdString();
    for (const QString &row : checks)
        EXPECT_NE(row.section(QLatin1Char(' '), 1), QStringLiteral("0")) << row.toStdString();
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Examination saved."))) << Boxes().join(QLatin1Char('|')).toStdString();
}

TEST_F(DemoBase, TheNormalFileSaysItHoldsDemonstrationValues)
{
    const QString folder = Root + QStringLiteral("/Normals");
    const QString path = WriteDemoNormalFile(folder);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Demo normal values - not for clinical use.csv"));
    TPortData record;
    record.LoadNormalFile(path, false);
    ASSERT_GT(record.NormalCount, 5);
    for (int n = 0; n < record.NormalCount; ++n) {
        const TNormal &entry = record.Normals[size_t(n)];
        EXPECT_TRUE(entry.Desc.endsWith(QLatin1String("not for clinical use"))) << entry.Desc.toStdString();
        EXPECT_LT(entry.VMin, entry.VMax) << entry.Key.toStdString();
        EXPECT_LT(entry.TMin, entry.TMax) << entry.Key.toStdString();
        EXPECT_GT(entry.TMin, 0.f) << entry.Key.toStdString();
    }
    // A file there is the clinic's, kept as it is.
    WriteText(path, QStringLiteral("Key,Description\r\n"));
    EXPECT_EQ(WriteDemoNormalFile(folder), path);
    TPortData again;
    again.LoadNormalFile(path, false);
    EXPECT_EQ(again.NormalCount, 0);
}

} // namespace
