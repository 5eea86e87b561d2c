// A whole full-field examination as its user runs it: the program on the delivered programs
// against our stimulation computer on a pseudo-terminal, with the A/D in simulation, driven only
// through what the screen shows (visible buttons, tabs, fields and keys found by their names),
// checked by what the windows draw. Run on a real display (or with OSTREL_SCREENSHOTS=1) it
// leaves a picture of every page in the folder of the test program for a person to look at.

#include "fullfield/recording/tests/journey_fixture.h"

namespace {

TEST_F(VantrelJourney, AFullFieldErgFromTheProgramSelectorToThePrintedPdf)
{
    TScriptedFileChooser files;
    TModalScript dialogs;
    TfmPort *started = StartDeliveredOnSelector();
    ASSERT_NE(started, nullptr);
    TfmPort &port = *started;
    QTabWidget *pages = Control<QTabWidget>(&port, "pcPort");
    ASSERT_NE(pages, nullptr);
    Shot(port, QStringLiteral("program_selector"));

    // The delivered full-field ERG on its selector button; the patient dialog comes up for it.
    ASSERT_NO_FATAL_FAILURE(ChooseProgramForNewPatient(port, dialogs, QStringLiteral("ISCEV ERG")));
    Shot(port, QStringLiteral("recording_ready"));

    TPortData &record = *port.Record();
    ASSERT_EQ(record.GetStepCount(), 6) << "the delivered full-field ERG has six steps";
    ASSERT_NO_FATAL_FAILURE(RecordEveryStep(port));
    Shot(port, QStringLiteral("recording_done"));
    for (const char *name : {"spAvg1", "spBio1"}) {
        auto *plot = Control<TGraph2D>(&port, name);
        if (plot && plot->isVisible()) {
            EXPECT_GT(PixelsOf(*plot, plot->GetChanColor(1)), 50) << name << " shows no curve";
        }
    }

    // The Analysis page: curves in their channel colours, numbers in the value table, markers
    // where the simulated eye has its waves.
    ASSERT_TRUE(ClickTab(pages, "tsEval"));
    Shot(port, QStringLiteral("analysis"));
    // The page opens on the group of the step recorded last: the 30 Hz flicker.
    auto *group = Control<QLabel>(&port, "lbEvalGrp");
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->text().endsWith(QStringLiteral(" FLK"))) << group->text().toStdString();
    ASSERT_NO_FATAL_FAILURE(ShowGroup(port, QStringLiteral("FLK")));
    CheckAnalysisPage(port, record);
    CheckAllValuesShown(port, record);
    ASSERT_NO_FATAL_FAILURE(ShowGroup(port, QStringLiteral("DA")));
    Shot(port, QStringLiteral("analysis_dark_adapted"));
    CheckAnalysisPage(port, record);

    // Stored, the program closed and started again, the examination loaded from the database.
    ClearBoxes();
    ASSERT_TRUE(ClickVisible(Control<QPushButton>(&port, "btnDB")));
    ASSERT_TRUE(WaitUntil([&] { return Boxes().contains(QStringLiteral("Examination saved.")); }, kStepMs))
        << Boxes().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickVisible(Control<QPushButton>(&port, "btnLeaveProg")));
    ASSERT_TRUE(WaitUntil([&] { return !port.isVisible(); }, kStepMs))
        << "\"Return to Main Menu\" did not close the window: " << Boxes().join(QLatin1Char('|')).toStdString();
    Finish();

    Launch();
    ASSERT_TRUE(m_program->Port()) << "the main window did not open again";
    TfmPort &again = Port();
    again.activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return again.RunState() == rsIdle; }, kStepMs))
        << "the stimulation computer was not greeted again: status " << again.StatusText(2).toStdString();
    dialogs.Expect(QStringLiteral("fmDBRead"), [&](QDialog &Dialog) {
        Shot(Dialog, QStringLiteral("database_load"));
        for (const char *name : {"DBGridPatients", "DBGridExamins"}) {
            auto *grid = Control<QTableView>(&Dialog, name);
            if (!grid) return;
            int row = -1;
            for (int r = 0; r < grid->model()->rowCount() && row < 0; ++r)
                for (int c = 0; c < grid->model()->columnCount(); ++c) {
                    const QString text = grid->model()->index(r, c).data().toString();
                    if (name == std::string("DBGridExamins") || text == kPatientName) row = r;
                }
            if (row < 0) {
                ADD_FAILURE() << name << " lists no row of the patient";
                return;
            }
            ClickVisible(grid->viewport(), grid->visualRect(grid->model()->index(row, 0)).center());
        }
        ClickVisible(Control<QPushButton>(&Dialog, "btnOK"));
    });
    ASSERT_TRUE(ClickVisible(Control<QPushButton>(&again, "btnLoadTest")));
    ASSERT_TRUE(WaitDialogs(dialogs));
    QTabWidget *pagesAgain = Control<QTabWidget>(&again, "pcPort");
    ASSERT_TRUE(WaitUntil([&] { return pagesAgain->currentWidget() == Child<QWidget>(again, "tsEval"); }, kStepMs))
        << "the loaded examination is not on the Analysis page";
    ASSERT_NE(again.Record(), nullptr);
    EXPECT_EQ(again.Record()->Patient.Name, kPatientName);
    ASSERT_NO_FATAL_FAILURE(ShowGroup(again, QStringLiteral("DA")));
    Shot(again, QStringLiteral("analysis_loaded"));
    CheckAnalysisPage(again, *again.Record());
    const QStringList values = TableNumbers(again);

    // Printed to a PDF through the print dialog.
    const QString pdf = Root + QStringLiteral("/journey.pdf");
    ASSERT_NO_FATAL_FAILURE(PrintToPdf(again, dialogs, files, pdf));
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(kPatientName)) << text.toStdString();
    ASSERT_FALSE(values.isEmpty());
    for (const QString &value : values)
        EXPECT_TRUE(text.contains(value)) << value.toStdString() << " not printed:\n" << text.toStdString();
}

} // namespace
