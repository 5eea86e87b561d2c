// The overview of the normals database on a real table.

#include "norm_db_fixture.h"

#include "common/dialogs/modal_runner.h"
#include "common/testkit/laid_out.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/windows/normals/norm_db_overview_form.h"
#include "platform/db/dataset_model.h"
#include "platform/db/query.h"
#include "platform/delphi/exceptions.h"
#include "platform/testkit/qstring_printer.h"

#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>
#include <QTest>

using namespace mfwindows;
using namespace normtest;

namespace {

// Shows the overview window over a real normals table and compares the grid's contents with the
// expected texts. A test stores its rows first, builds the form and passes its checks to Run,
// which executes the form and calls them while the window is exposed. The table has to be ready
// before Run, because Execute is where a missing table is reported. Cells and Titles read the
// grid's model, so what they return does not depend on scrolling or painting.
class NormDbOverview : public NormDbFixture
{
protected:
    // The grid's rows as the cells show them.
    static QList<QStringList> Cells(TfmNormDbOverview &Form)
    {
        // The conversion to display text is applied here by column index, on top of what the model
        // returns. The lists therefore prove the model's values and the text function together,
        // not how the view paints them.
        QList<QStringList> rows;
        QAbstractItemModel *model = Form.DBGrid1->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c)
                cells << NormDbOverviewCellText(c, model->index(r, c).data().toString());
            rows << cells;
        }
        return rows;
    }
    static QStringList Titles(TfmNormDbOverview &Form)
    {
        QStringList titles;
        QAbstractItemModel *model = Form.DBGrid1->model();
        for (int c = 0; c < model->columnCount(); ++c)
            titles << model->headerData(c, Qt::Horizontal).toString();
        return titles;
    }

    // Runs the window as the analysis window does; Body looks at it while it is shown.
    int Run(TfmNormDbOverview &Form, const std::function<void()> &Body)
    {
        // The runner takes the place of the modal loop: its callback gets control inside Execute,
        // and the 1 it returns comes back as the result of Execute. The runner is a local object,
        // so it has to stay alive until Execute has returned.
        TScopedModalRunner runner([&](QDialog &) {
            Form.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&Form));
            Body();
            return 1;
        });
        return Form.Execute();
    }

    // Held for the whole test because the expected Op-Mode texts are asked from ModeGen() as well.
    TScopedModeGen m_modeGen;
};

TEST_F(NormDbOverview, OneLinePerConditionWithTheTextsOfItsCodes)
{
    TNormRow row;
    // A device below 16 that is neither 0 nor 15, so the line must still read "CRT Monitor".
    row.StimDev = 5;
    AddSet(row, 4, 1); // two sets that differ only in their ID and free key
    AddSet(row, 4, 2);
    // Copied from the first condition, so only the fields changed below can put it on a line of
    // its own.
    TNormRow slo = row;
    // 128 has no device name, so the number itself is expected in the Stimulation column.
    slo.StimDev = 128;
    slo.Channel = QStringLiteral("OS");
    slo.AgeLow = 40;
    slo.Sex = QStringLiteral("F");
    AddSet(slo, 3, 1);
    TNormRow dart = row;
    dart.StimDev = 256;
    dart.Res = 61;
    dart.ViewAngle = 29.5;
    dart.Distortion = 1;
    // The vector is resized along with Res: 61 segments need 61 values.
    dart.Data.assign(61, 1.0f);
    AddRow(dart);
    {
        // Gives one row of the first condition a different ID and free key. If either column took
        // part in the grouping, a fourth line would appear: 4 + 4 + 3 + 1 = 12 rows must shrink to
        // three lines. The block closes the table before the form reads it.
        TTable t;
        t.SetDatabaseName(QStringLiteral("REDIVEDI"));
        t.SetTableName(QStringLiteral("normals.db"));
        t.Open();
        t.First();
        t.Edit();
        t.FieldByName(QStringLiteral("ID"))->SetAsString(QStringLiteral("other"));
        t.FieldByName(QStringLiteral("FreeKey"))->SetAsString(QStringLiteral("Study NC:3"));
        t.Post();
    }

    const QString fok = ModeGen().ModeCodeToText(0x1101, QString());
    TfmNormDbOverview form;
    EXPECT_EQ(
        Run(form,
            [&] {
                EXPECT_EQ(form.windowTitle(), QStringLiteral("Normal DB - Overview"));
                EXPECT_EQ(
                    Titles(form),
                    (QStringList{QStringLiteral("Resolution"), QStringLiteral("Op-Mode"), QStringLiteral("Stimulation"),
                                 QStringLiteral("Channel"), QStringLiteral("ViewAngle"), QStringLiteral("Distortion"),
                                 QStringLiteral("Sex"), QStringLiteral("AgeLow"), QStringLiteral("AgeHigh")}));
                const QString deg = QString::fromUtf8("30\u00b0");
                EXPECT_EQ(Cells(form),
                          (QList<QStringList>{
                              {QStringLiteral("7"), fok, QStringLiteral("CRT Monitor"), QStringLiteral("OD"), deg,
                               QStringLiteral("1:4"), QString(), QStringLiteral("0"), QStringLiteral("0")},
                              {QStringLiteral("7"), fok, QStringLiteral("128"), QStringLiteral("OS"), deg,
                               QStringLiteral("1:4"), QStringLiteral("F"), QStringLiteral("40"), QStringLiteral("0")},
                              {QStringLiteral("61"), fok, QStringLiteral("CRT Dartboard"), QStringLiteral("OD"),
                               QString::fromUtf8("29.5\u00b0"), QStringLiteral("1:1"), QString(), QStringLiteral("0"),
                               QStringLiteral("0")}}));
                EXPECT_TRUE(form.DBGrid1->editTriggers() == QAbstractItemView::NoEditTriggers);
                ExpectLaidOut(form);
                // With the variable set, a picture of the window is saved for viewing; the result
                // of the test does not depend on it.
                if (qEnvironmentVariableIsSet("OSTREL_GRAB_DIR"))
                    form.grab().save(qEnvironmentVariable("OSTREL_GRAB_DIR") + QStringLiteral("/overview.png"));
            }),
        1);
}

TEST_F(NormDbOverview, TextsOfTheColumns)
{
    struct TCase
    {
        // Index in the order of the titles: 0 is Resolution, 2 Stimulation, 4 ViewAngle, 5
        // Distortion.
        int Column;
        const char *Stored, *Shown;
    };
    // In column 2 everything up to 15, even -3, is a monitor, while higher devices need an exact
    // match: 16 has a name, 17 stays "17". An empty value stays empty and gets no degree sign.
    const TCase cases[] = {
        {0, "61", "61"},
        {2, "0", "CRT Monitor"},
        {2, "15", "CRT Monitor"},
        {2, "-3", "CRT Monitor"},
        {2, "16", "SLO Rodenstock"},
        {2, "32", "HRA Heidelberg"},
        {2, "64", "LED Ganzfeld 1"},
        {2, "128", "128"},
        {2, "256", "CRT Dartboard"},
        {2, "512", "LED Ganzfeld 2"},
        {2, "17", "17"},
        {3, "RA", "RA"},
        {4, "30", "30\u00b0"},
        {5, "4", "1:4"},
        {5, "0.5", "1:0.5"},
        {6, "M", "M"},
        {7, "20", "20"},
        {8, "0", "0"},
        {4, "", ""},
        {1, "", ""},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(NormDbOverviewCellText(c.Column, QString::fromUtf8(c.Stored)), QString::fromUtf8(c.Shown))
            << c.Column << " " << c.Stored;
    // 4609 is 0x1201 written in decimal, the form in which the code arrives as text.
    EXPECT_EQ(NormDbOverviewCellText(1, QStringLiteral("4609")), ModeGen().ModeCodeToText(4609, QString()));
}

TEST_F(NormDbOverview, AnEmptyTableShowsTheTitlesAlone)
{
    TfmNormDbOverview form;
    Run(form, [&] {
        EXPECT_EQ(form.width(), 565);
        // The sum of the horizontal and vertical offsets between the window's centre and the
        // centre of the usable screen area.
        const QPoint centre =
            form.frameGeometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
        EXPECT_LE(centre.manhattanLength(), 10); // the frame the platform adds
        EXPECT_EQ(form.DBGrid1->model()->rowCount(), 0);
        EXPECT_EQ(Titles(form).size(), 9);
        EXPECT_EQ(Titles(form).front(), QStringLiteral("Resolution"));
        EXPECT_TRUE(form.DBGrid1->horizontalHeader()->isVisible());
    });
}

TEST_F(NormDbOverview, AMissingTableReachesTheCaller)
{
    // Closed first, so that the file is not removed under an open connection.
    dm->CloseDatabase();
    ASSERT_TRUE(QFile::remove(Work() + QStringLiteral("/normals.db")));
    TfmNormDbOverview form;
    bool shown = false;
    // Registered although it must not be reached: should the window open after all, the callback
    // notes it and returns instead of waiting for a user.
    TScopedModalRunner runner([&](QDialog &) {
        shown = true;
        return 1;
    });
    EXPECT_THROW(form.Execute(), Exception);
    EXPECT_FALSE(shown);
}

} // namespace
