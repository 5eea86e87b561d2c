/*
 * Drives the normals editor through its grid and buttons and compares what the grid shows with
 * what the record holds. The record keeps amplitudes in volts and times in seconds while the grid
 * shows µV and ms, so the tests cross that conversion both ways. Scripted objects answer the file
 * and modal dialogs and must exist before the call that opens one. A form made by a test needs
 * SetRecord before its buttons are clicked.
 */
#include "fullfield/model/testkit/model_fixture.h"

#include "common/dialogs/modal_runner.h"
#include "common/testkit/scripted_choosers.h"
#include "fullfield/model/dialogs/normals_form.h"

#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>

namespace {

class NormalEditorTest : public ModelFixture
{
protected:
    static QString DataFile(const char *Name) { return QStringLiteral(OSTREL_TEST_DATA_DIR "/") + QLatin1String(Name); }

    static void SetRow(QTableWidget &Grid, int Row, const QStringList &Cells)
    {
        for (int c = 0; c < Cells.size(); ++c)
            Grid.setItem(Row, c, new QTableWidgetItem(Cells[c]));
    }
    static QString Cell(const QTableWidget &Grid, int Row, int Column)
    {
        const QTableWidgetItem *item = Grid.item(Row, Column);
        // A cell that was never filled has no item, so it reads as empty text.
        return item ? item->text() : QString();
    }
};

TEST_F(NormalEditorTest, IsSetUpOnCreation)
{
    TfmNormals form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Normal Editor"));
    EXPECT_EQ(form.sgNormVals->columnCount(), 11);
    EXPECT_EQ(form.sgNormVals->rowCount(), 64);
    EXPECT_EQ(form.sgNormVals->horizontalHeaderItem(2)->text(), QString::fromUtf8("V Min [µV]"));
    EXPECT_EQ(form.sgNormVals->horizontalHeaderItem(10)->text(), QStringLiteral("Sex"));
}

TEST_F(NormalEditorTest, ShowsTheRecordsTableInItsUnitsAndTheFileInTheCaption)
{
    TPortData &record = Record();
    record.NormalCount = 1;
    record.NormalFile = QStringLiteral("/x/n.ini");
    // 1.5e-6 V shows as 1.5 µV and 12.346e-6 V as 12.35; 0.0301 s shows as 30.1 ms, while 0.0355 s
    // is 35.5 ms and rounds to 36.
    record.Normals[0] = {
        QStringLiteral("A"), QStringLiteral("desc"), 1.5e-6f, 12.346e-6f, 0, 0.0301f, 0.04567f, 0.0355f, 20, 0,
        QStringLiteral("F")};
    QString caption;
    // ShowNormalEditor returns only after the dialog closes, so the cells are checked inside this
    // callback and the caption is copied out for the check after it.
    TScopedModalRunner runner([&](QDialog &Dialog) {
        auto &form = static_cast<TfmNormals &>(Dialog);
        caption = form.windowTitle();
        // Hand-written: µV with 4 significant digits, ms "0.##", mean ms rounded.
        const QStringList expected{QStringLiteral("A"),     QStringLiteral("desc"), QStringLiteral("1.5"),
                                   QStringLiteral("12.35"), QStringLiteral("0"),    QStringLiteral("30.1"),
                                   QStringLiteral("45.67"), QStringLiteral("36"),   QStringLiteral("20"),
                                   QStringLiteral("0"),     QStringLiteral("F")};
        for (int c = 0; c < 11; ++c)
            EXPECT_EQ(Cell(*form.sgNormVals, 0, c), expected[c]) << c;
        return int(QDialog::Accepted);
    });
    ShowNormalEditor(record);
    EXPECT_EQ(caption, QStringLiteral("Normal editor, File: /x/n.ini"));

    // Without a record ShowNormals still replaces the caption, but leaves out the file part.
    TfmNormals empty;
    empty.ShowNormals();
    EXPECT_EQ(empty.windowTitle(), QStringLiteral("Normal editor"));
}

TEST_F(NormalEditorTest, SavingSkipsGapsClearsABadSexAndTakesTheFiltersExtension)
{
    TPortData &record = Record();
    TfmNormals form;
    form.SetRecord(&record);
    // A decimal comma counts as a point: 1,5 µV becomes 1.5e-6 V.
    SetRow(*form.sgNormVals, 0, {"A", "first", "1,5", "10", "5", "30", "40", "35", "0", "0", "M"});
    // Text that is no number is stored as 0, and "male" is not an accepted sex, so it is cleared
    // in the record and in the grid.
    SetRow(*form.sgNormVals, 1, {"B", "", "x", "", "", "", "", "", "no", "", "male"});
    // Row 2 stays empty, so D moves up to Normals[2] and the count is 3, not 4.
    SetRow(*form.sgNormVals, 3, {"D", "", "2", "", "", "", "", "", "", "", "F"});

    TScriptedFileChooser chooser;
    chooser.SaveAnswer = BaseFile(QStringLiteral("out.txt"));
    // Filters count from 1, so 2 picks csv and out.txt is saved as out.csv.
    chooser.SaveFilterIndex = 2;
    form.btnSaveNormals->click();

    EXPECT_EQ(chooser.SaveFilter,
              QStringLiteral("Normal file (ini format) (*.ini);;Normal file (csv format)  (*.csv)"));
    EXPECT_EQ(chooser.SaveDir, TPortData::NormalsDir());
    ASSERT_EQ(record.NormalCount, 3);
    EXPECT_EQ(record.Normals[1].Key, QStringLiteral("B"));
    EXPECT_EQ(record.Normals[2].Key, QStringLiteral("D"));
    EXPECT_FLOAT_EQ(record.Normals[0].VMin, 1.5e-6f);
    EXPECT_FLOAT_EQ(record.Normals[1].VMin, 0);
    EXPECT_TRUE(record.Normals[1].Sex.isEmpty());
    EXPECT_TRUE(Cell(*form.sgNormVals, 1, 10).isEmpty());
    EXPECT_EQ(form.FileName, BaseFile(QStringLiteral("out.csv")));
    QFile file(BaseFile(QStringLiteral("out.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count('\n') >= 3, true);
    EXPECT_TRUE(form.windowTitle().endsWith(QStringLiteral("out.csv")));
}

TEST_F(NormalEditorTest, CancelledSaveKeepsTheRowsTaken)
{
    TPortData &record = Record();
    TfmNormals form;
    form.SetRecord(&record);
    SetRow(*form.sgNormVals, 0, {"A", "", "1", "", "", "", "", "", "", "", ""});
    // With no SaveAnswer the chooser acts as cancelled. The count of 1 then shows that the rows
    // reach the record before a file name is needed.
    TScriptedFileChooser chooser;
    form.btnSaveNormals->click();
    EXPECT_EQ(record.NormalCount, 1);
    EXPECT_FALSE(QFile::exists(BaseFile(QStringLiteral("out.ini"))));
}

TEST_F(NormalEditorTest, LoadsIniAndCsvFiles)
{
    for (const char *name : {"sample_normals.ini", "sample_normals.csv"}) {
        TPortData &record = Record();
        TfmNormals form;
        form.SetRecord(&record);
        TScriptedFileChooser chooser;
        chooser.OpenAnswer = DataFile(name);
        form.btnLoadNormals->click();
        EXPECT_EQ(chooser.OpenFilter, QStringLiteral("Normal files (*.ini *.csv)"));
        EXPECT_GT(record.NormalCount, 0) << name;
        EXPECT_EQ(Cell(*form.sgNormVals, 0, 0), record.Normals[0].Key) << name;
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Normal editor, File: ") + DataFile(name));
    }
}

} // namespace
