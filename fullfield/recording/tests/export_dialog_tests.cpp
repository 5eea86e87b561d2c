/*
 * Drives the CSV export through the print dialog as a user would: boxes are ticked, buttons
 * clicked, and the files written are read back. The file chooser and the message boxes are
 * answered by scripts, which also record what they were asked. The dialog is built on first use
 * from the record and the stored settings, so a test prepares both before it calls Form(), and
 * drops the dialog to have the next one read them again.
 */
#include "export_fixture.h"

#include "common/dialogs/modal_runner.h"
#include "common/files/file_chooser.h"
#include "common/files/path_names.h"
#include "fullfield/recording/print/print_query_form.h"
#include "platform/delphi/format.h"
#include "records/print/csv_opt_form.h"
#include "records/print/preview_form.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>

namespace {

class ExportDialogTest : public ExportFixture
{
protected:
    // Builds the dialog on the first call and after each m_form.reset(). A rebuild also replaces
    // the preview, which is possible only because the old dialog, which refers to it, is already
    // gone.
    TfmPrintQuery &Form()
    {
        if (!m_form) {
            m_preview = std::make_unique<TfmPreview>();
            m_form = std::make_unique<TfmPrintQuery>(Record(), &m_source, *m_preview);
            m_form->show();
        }
        return *m_form;
    }
    void TearDown() override
    {
        // The dialog holds a reference to the preview and to the fixture's source and record, so
        // it goes first.
        m_form.reset();
        m_preview.reset();
        ExportFixture::TearDown();
    }
    // A file that is missing and one that is empty both give an empty array, so comparisons should
    // expect some content.
    QByteArray ReadFile(const QString &Name)
    {
        QFile file(Path(Name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TScriptedFileChooser m_chooser;
    std::unique_ptr<TfmPreview> m_preview;
    std::unique_ptr<TfmPrintQuery> m_form;
};

TEST_F(ExportDialogTest, ExportAsksWhereAndKeepsAFileTheUserWillNotOverwrite)
{
    GoldenExam();
    SysIni().WriteString(QStringLiteral("CSVExport"), QStringLiteral("DefaultDir"), Path(QString()));
    {
        // The block closes the file, so its content is on disk before the dialog looks at it.
        QFile old(Path(QStringLiteral("old.csv")));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("keep me\r\n");
    }
    // Answers the question about overwriting with No and keeps its text.
    TRecordingResponder no({mrNo});
    m_chooser.SaveAnswer = Path(QStringLiteral("old.csv"));
    Form().btnCSVExport->click();
    EXPECT_EQ(m_chooser.SaveFilter, ToQtFileFilter(QStringLiteral("CSV Files|*.csv|Any file|*.*")));
    // The name offered in the chooser is built from the record and made fit for a file name.
    EXPECT_EQ(QFileInfo(m_chooser.SaveDir).fileName(),
              MakeValidFileName(Record().BuildPrintFileName()) + QStringLiteral(".csv"));
    EXPECT_EQ(no.Texts(), QStringList{QStringLiteral("File already exists - overwrite?")});
    EXPECT_EQ(ReadFile(QStringLiteral("old.csv")), QByteArray("keep me\r\n"));
    // Refusing to overwrite drops the export but still closes the dialog as accepted.
    EXPECT_EQ(Form().result(), QDialog::Accepted);

    // A name typed without an extension takes the dialog's.
    m_form.reset();
    m_chooser.SaveAnswer = Path(QStringLiteral("typed"));
    Form().btnCSVExport->click();
    // No file typed.csv exists, so this time nothing is asked and the file is written.
    EXPECT_TRUE(ReadFile(QStringLiteral("typed.csv")).startsWith("Clinic,Address,Operator,\r\n"));
}

TEST_F(ExportDialogTest, AnAnonymousExportCarriesNoIdentityInEitherForm)
{
    GoldenExam();
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended);
        m_form.reset();
        // Written while no dialog exists; the one built by the next Form() takes up the setting.
        SysIni().WriteBool(QStringLiteral("CSVExport"), QStringLiteral("ExtendedMode"), extended);
        // A click toggles, so this relies on a new dialog starting with the box unticked.
        Form().cbAnonymous->click();
        const QString name = extended ? QStringLiteral("anonymous_ext.csv") : QStringLiteral("anonymous.csv");
        m_chooser.SaveAnswer = Path(name);
        Form().btnCSVExportClick();
        EXPECT_EQ(QFileInfo(m_chooser.SaveDir).fileName(),
                  MakeValidFileName(Record().BuildPrintFileName(true)) + QStringLiteral(".csv"));
        // The proposed file name must not give the patient away either, as it would stay visible
        // outside the file.
        EXPECT_FALSE(QFileInfo(m_chooser.SaveDir).fileName().contains(QStringLiteral("Smith")));
        const QString text = QString::fromUtf8(ReadFile(name));
        EXPECT_FALSE(text.contains(QStringLiteral("Smith"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Anna")));
        EXPECT_FALSE(text.contains(QStringLiteral("P-4711")));
        // The full date must be missing while the year alone may stay.
        EXPECT_FALSE(text.contains(QStringLiteral("1950-06-15")));
        EXPECT_TRUE(text.contains(QStringLiteral("1950"))) << "the year of birth alone";
    }
}

TEST_F(ExportDialogTest, IncludeEmptyGroupsExportsAnUncheckedEmptyGroup)
{
    GoldenExam();
    // With no curve given, channel 1 has no data, so the dialog lists the group without ticking
    // it.
    AddExamStep(QStringLiteral("Empty"), {1}, {});
    Record().SetCurrentGroup(1);
    for (bool all : {false, true}) {
        SCOPED_TRACE(all);
        m_form.reset();
        Form().cbExpAll->setChecked(all);
        // If the group were ticked, it would be exported in both rounds and the test would show
        // nothing.
        ASSERT_EQ(Form().clbGroups->item(1)->checkState(), Qt::Unchecked);
        const QString name = all ? QStringLiteral("all.csv") : QStringLiteral("checked.csv");
        m_chooser.SaveAnswer = Path(name);
        Form().btnCSVExportClick();
        const QString text = QString::fromUtf8(ReadFile(name));
        EXPECT_TRUE(text.contains(QStringLiteral("Plots of Group,1,Scotopic\r\n")));
        // Present exactly when the option is on: missing in checked.csv, there in all.csv.
        EXPECT_EQ(text.contains(QStringLiteral("Plots of Group,2,Empty\r\n")), all) << text.toStdString();
        // The option widens the selection for the export alone; afterwards the flags must again
        // follow the ticks, or the group would be printed too.
        EXPECT_EQ(Form().PortPrint->GroupSelected, (std::vector<bool>{true, false})) << "the print flags again";
    }
}

TEST_F(ExportDialogTest, AFailingWriteIsShownAndTheDecimalSignRestored)
{
    // This Linux device can be opened, but each write to it fails as on a full disk.
    if (!QFileInfo(QStringLiteral("/dev/full")).isWritable()) GTEST_SKIP() << "no /dev/full";
    GoldenExam();
    SysIni().WriteString(QStringLiteral("CSVExport"), QStringLiteral("DecimalSep"), QStringLiteral(","));
    // The device exists, so Yes answers the overwrite question and Ok the error that follows.
    TRecordingResponder yes({mrYes, mrOk});
    m_chooser.SaveAnswer = QStringLiteral("/dev/full");
    Form().btnCSVExport->click();
    ASSERT_EQ(yes.Texts().size(), 2) << yes.Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(yes.Texts()[1].startsWith(QStringLiteral("Cannot write to file \"/dev/full\"")))
        << yes.Texts()[1].toStdString();
    // The export sets the separator for the whole program. Left at the comma after an error, it
    // would change every later number, so 0.25 is formatted below as a second check.
    EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(FloatToStr(0.25), QStringLiteral("0.25"));
    EXPECT_FALSE(Form().PortPrint->CsvOpen);
    EXPECT_EQ(Form().result(), QDialog::Accepted);
}

TEST_F(ExportDialogTest, ExtendedVersionAndSettingsWorkOnThePrintout)
{
    GoldenExam();
    TfmPrintQuery &form = Form();
    form.cbShowControls->click();
    EXPECT_TRUE(form.btnCSVCtrls->isVisible());
    EXPECT_FALSE(form.cbExtCSV->isChecked());
    EXPECT_TRUE(form.cbExpAll->isVisible());
    form.cbExtCSV->click();
    EXPECT_TRUE(form.PortPrint->CsvExtendedMode);
    EXPECT_FALSE(form.cbExpAll->isVisible());
    EXPECT_TRUE(SysIni().ReadBool(QStringLiteral("CSVExport"), QStringLiteral("ExtendedMode"), false));

    TCheckPrint *opened = nullptr;
    // Stands in for running the options dialog. opened stays null if another kind of dialog
    // appears, so the comparison after the click fails then too.
    TScopedModalRunner runner([&](QDialog &Dialog) {
        if (auto *options = qobject_cast<TfmCSVOpt *>(&Dialog)) opened = options->CheckPrint;
        return int(QDialog::Accepted);
    });
    form.btnCSVCtrls->click();
    // The options have to work on the dialog's own printout, not on a copy.
    EXPECT_EQ(opened, form.PortPrint);

    m_chooser.SaveAnswer = Path(QStringLiteral("extended.csv"));
    form.btnCSVExport->click();
    EXPECT_TRUE(ReadFile(QStringLiteral("extended.csv")).startsWith("# DAVIdidi CSV-Exporter V2.1\r\n"));

    m_form.reset();
    EXPECT_TRUE(Form().cbExtCSV->isChecked()) << "the next dialog shows the stored setting";
    // isVisibleTo asks whether the box is hidden within the form, whatever the state of the form's
    // window.
    EXPECT_FALSE(Form().cbExpAll->isVisibleTo(&Form()));
}

} // namespace
