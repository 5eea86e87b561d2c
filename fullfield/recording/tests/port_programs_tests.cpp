// The program selector of the main window on program folders written by the test: the
// favourite buttons and pages after a scan, taking a program over for an examination, the
// command-line program, the management menus, storing from the window and the page changes.

#include "fullfield/recording/port/port_form.h"

#include "common/dialogs/ini_strings.h"
#include "common/dialogs/modal_runner.h"
#include "fullfield/model/dialogs/sel_fav_form.h"
#include "fullfield/model/dialogs/sv_step_form.h"
#include "fullfield/model/tests/storage_fixture.h"
#include "records/patient/patient_form.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace {

class PortProgramsTest : public StorageFixture
{
protected:
    QString Programs() const { return m_dir.filePath("PROGRAMS") + QLatin1Char('/'); }

    // A program of Steps steps with their step files, saved as the program editor saves one.
    void WriteProgram(const QString &RelName, const QString &ShortName, int Steps, int Favorite = 0)
    {
        TPortData record;
        FillExam(record, Steps);
        record.ShortName = ShortName;
        const QFileInfo file(Programs() + RelName);
        QDir().mkpath(file.path());
        record.ProgramDir = file.path() + QLatin1Char('/');
        record.ProgramFile = file.fileName();
        ASSERT_TRUE(record.SaveProgramFiles());
        // The program file is saved in lower case; the test's own spelling counts.
        if (file.fileName() != file.fileName().toLower()) {
            ASSERT_TRUE(QFile::rename(file.path() + QLatin1Char('/') + file.fileName().toLower(), file.filePath()));
        }
        if (Favorite > 0) {
            ASSERT_TRUE(WriteIniFileString(file.filePath(), QStringLiteral("Common"), QStringLiteral("Favorite"), true,
                                           QString::number(Favorite)));
        }
    }

    TfmPort &Port()
    {
        if (!m_port) {
            TfmPort::TForms forms;
            forms.DM1 = dm.get();
            m_port = std::make_unique<TfmPort>(forms);
            m_port->FArguments.clear();
        }
        return *m_port;
    }

    // The patient form answered with a patient, or left empty.
    static TModalRunner PatientRunner(bool Fill, int *Shown = nullptr)
    {
        return [Fill, Shown](QDialog &Dialog) {
            auto *form = qobject_cast<TfmPatient *>(&Dialog);
            if (!form) return int(mrCancel);
            if (Shown) ++*Shown;
            if (Fill) {
                form->Record->Patient.Name = QStringLiteral("Smith");
                form->Record->Patient.CName = QStringLiteral("Anna");
                form->Record->Patient.BDate = EncodeDate(1980, 5, 2);
                form->Record->Patient.Sex = QStringLiteral("F");
            }
            return int(mrOk);
        };
    }

    // Takes the program of list line Row over for an examination of patient Smith.
    void TakeOver(int Row)
    {
        TScopedModalRunner runner(PatientRunner(true));
        Port().lbProgsAvail->setCurrentRow(Row);
        Port().miLdProgClick();
    }

    void TearDown() override
    {
        m_port.reset();
        StorageFixture::TearDown();
    }

    std::unique_ptr<TfmPort> m_port;
};

TEST_F(PortProgramsTest, AScanPutsFavouritesOnTheirButtonsAndPanels)
{
    WriteProgram(QStringLiteral("a.rpp"), QStringLiteral("Alpha"), 1, 5);
    WriteProgram(QStringLiteral("b.rpp"), QStringLiteral("Beta"), 1, 12);
    WriteProgram(QStringLiteral("c.rpp"), QStringLiteral("Gamma"), 1, 5);
    TfmPort &port = Port();

    port.ScanProgramFolder(Programs());

    EXPECT_EQ(port.pcPort->currentWidget(), port.tsMainMenu);
    EXPECT_TRUE(port.btnP[4]->isVisibleTo(port.gbFavs));
    EXPECT_EQ(port.btnP[4]->text(), QStringLiteral("Alpha"));
    EXPECT_EQ(port.btnP[4]->property("Tag").toInt(), 1);
    EXPECT_EQ(port.btnP[11]->text(), QStringLiteral("Beta"));
    EXPECT_FALSE(port.btnP[0]->isVisibleTo(port.gbFavs));
    EXPECT_EQ(port.btnP[0]->text(), QStringLiteral("Empty"));
    EXPECT_TRUE(port.paFav2->isVisibleTo(port.gbFavs));
    EXPECT_FALSE(port.paFav3->isVisibleTo(port.gbFavs));
    EXPECT_EQ(port.gbFavs->height(), port.paFav2->geometry().bottom() + 1 + 5);
    EXPECT_EQ(port.gbFavs->width(), port.paFav2->width() + 12);
    EXPECT_EQ(port.lbProgsAvail->item(2)->text(), QStringLiteral("    Gamma"));
    EXPECT_EQ(port.gbProgDir->title(), QStringLiteral("Programs in ") + Programs() + QLatin1Char(':'));
    EXPECT_EQ(ProgIni().ReadString(QStringLiteral("Controls"), QStringLiteral("ProgramDir"), QString()), Programs());
    EXPECT_EQ(port.lbSelSteps->text(), QStringLiteral("?"));

    WriteProgram(QStringLiteral("d.rpp"), QStringLiteral("Delta"), 1, 25);
    port.ScanProgramFolder(Programs());
    EXPECT_TRUE(port.paFav3->isVisibleTo(port.gbFavs));
    EXPECT_EQ(port.gbFavs->height(), port.paFav3->geometry().bottom() + 1 + 5);
}

TEST_F(PortProgramsTest, WithoutFavouritesTheProgramConfigurationTabShows)
{
    WriteProgram(QStringLiteral("a.rpp"), QStringLiteral("Alpha"), 1);
    TfmPort &port = Port();

    port.ScanProgramFolder(Programs());

    EXPECT_EQ(port.pcPort->currentWidget(), port.tsCtrls);
    EXPECT_EQ(port.pcCtrls->currentWidget(), port.tsProgConfig);
    EXPECT_FALSE(port.paFav2->isVisibleTo(port.gbFavs));
    EXPECT_EQ(port.gbFavs->height(), port.paFav1->geometry().bottom() + 1 + 15);
}

TEST_F(PortProgramsTest, AFavouriteButtonTakesTheProgramOverWithThePatientForm)
{
    WriteProgram(QStringLiteral("flash.rpp"), QStringLiteral("Flash"), 2, 3);
    TfmPort &port = Port();
    port.ScanProgramFolder(Programs());
    int shown = 0;

    {
        TScopedModalRunner runner(PatientRunner(true, &shown));
        port.btnP[2]->click();
    }

    EXPECT_EQ(shown, 1);
    EXPECT_EQ(port.pcPort->currentWidget(), port.tsTest);
    ASSERT_NE(port.Record(), nullptr);
    EXPECT_EQ(port.Record()->ShortName, QStringLiteral("Flash"));
    EXPECT_EQ(port.Record()->Patient.Name, QStringLiteral("Smith"));
    EXPECT_TRUE(port.FStimInitPending) << "the stimulator is programmed on the next clock tick";
    EXPECT_EQ(ProgIni().ReadString(QStringLiteral("Controls"), QStringLiteral("Program File"), QString()),
              QStringLiteral("flash.rpp"));
}

TEST_F(PortProgramsTest, AnEmptyPatientLeavesTheProgramUnloaded)
{
    WriteProgram(QStringLiteral("flash.rpp"), QStringLiteral("Flash"), 1, 3);
    TfmPort &port = Port();
    port.ScanProgramFolder(Programs());
    boxes.Clear();

    {
        TScopedModalRunner runner(PatientRunner(false));
        port.btnP[2]->click();
    }

    EXPECT_EQ(port.pcPort->currentWidget(), port.tsMainMenu);
    EXPECT_FALSE(port.FStimInitPending);
    EXPECT_TRUE(boxes.Texts().isEmpty()) << "no load error for a patient left empty";
}

TEST_F(PortProgramsTest, TheCommandLineNamesAProgramWithoutItsExtension)
{
    WriteProgram(QStringLiteral("FF1.rpp"), QStringLiteral("First"), 1);
    WriteProgram(QStringLiteral("kids/ff2.rpp"), QStringLiteral("Second"), 1);
    WriteText(Programs() + QStringLiteral("include.ini"),
              QStringLiteral("[controls]\r\nusesubdirs=1\r\n[include]\r\n1=kids\r\n"));
    TfmPort &port = Port();
    port.ScanProgramFolder(Programs());

    port.FArguments = {QStringLiteral("ff2")};
    port.LoadProgramFromCommandLine();
    EXPECT_NE(port.pcPort->currentWidget(), port.tsTest) << "a sub-folder's program needs its folder";

    struct TCase
    {
        const char *Argument;
        const char *ShortName;
    };
    for (const TCase &c : {TCase{"ff1", "First"}, TCase{"kids/ff2", "Second"}}) {
        SCOPED_TRACE(c.Argument);
        TScopedModalRunner runner(PatientRunner(true));
        port.FArguments = {QLatin1String(c.Argument)};
        port.LoadProgramFromCommandLine();
        EXPECT_EQ(port.pcPort->currentWidget(), port.tsTest);
        ASSERT_NE(port.Record(), nullptr);
        EXPECT_EQ(port.Record()->ShortName, QLatin1String(c.ShortName));
        EXPECT_TRUE(port.StartBioClock->isActive());
        port.SetActivePage(port.tsMainMenu);
    }
}

TEST_F(PortProgramsTest, AFileListClickPreviewsTheSameProgram)
{
    WriteProgram(QStringLiteral("a.rpp"), QStringLiteral("Alpha"), 1);
    WriteProgram(QStringLiteral("b.rpp"), QStringLiteral("Beta"), 2);
    TfmPort &port = Port();
    port.ScanProgramFolder(Programs());

    port.lbProgFiles->setCurrentRow(1);
    emit port.lbProgFiles->itemClicked(port.lbProgFiles->item(1));

    EXPECT_EQ(port.lbProgsAvail->currentRow(), 1);
    ASSERT_NE(port.FPreview, nullptr);
    EXPECT_EQ(port.FPreview->ShortName, QStringLiteral("Beta"));
    EXPECT_EQ(port.lbStepsAvail->count(), 2);
    EXPECT_EQ(port.lbStepsAvail->item(0)->text(), QStringLiteral(" 1: S1         dim 1     "));
    EXPECT_EQ(port.lbSelSteps->text(), QStringLiteral("    Beta"));
    EXPECT_EQ(port.lbProgsAvail->contextMenuPolicy(), Qt::CustomContextMenu);
}

TEST_F(PortProgramsTest, DeletingAProgramAsksAndCountsItsStepFiles)
{
    WriteProgram(QStringLiteral("flash.rpp"), QStringLiteral("Flash"), 2);
    WriteProgram(QStringLiteral("other.rpp"), QStringLiteral("Other"), 1);
    TfmPort &port = Port();
    port.ScanProgramFolder(Programs());
    boxes.Clear();

    port.lbProgsAvail->setCurrentRow(0);
    port.miDelProgClick();

    EXPECT_EQ(
        boxes.Texts(),
        (QStringList{QStringLiteral("Do you really want to delete program (including all steps)  \"    Flash\" ?"),
                     QStringLiteral("2 step files and 1 program file deleted")}));
    EXPECT_FALSE(QFile::exists(Programs() + QStringLiteral("flash.rpp")));
    EXPECT_FALSE(QFile::exists(Programs() + QStringLiteral("flash_2.rpt")));
    EXPECT_EQ(port.FProgramFiles, QStringList{QStringLiteral("other.rpp")});
}

TEST_F(PortProgramsTest, SettingAFavouriteRenumbersAndShowsTheTab)
{
    WriteProgram(QStringLiteral("a.rpp"), QStringLiteral("Alpha"), 1, 1);
    WriteProgram(QStringLiteral("b.rpp"), QStringLiteral("Beta"), 1);
    TfmPort &port = Port();
    port.ScanProgramFolder(Programs());
    QString caption;
    int selected = -1;
    TScopedModalRunner runner([&](QDialog &Dialog) {
        auto &form = dynamic_cast<TfmSelFav &>(Dialog);
        caption = form.windowTitle();
        selected = form.ItemIndex();
        form.SetItemIndex(1);
        return int(mrOk);
    });

    port.lbProgsAvail->setCurrentRow(1);
    port.miMakeFavClick();

    EXPECT_EQ(caption, QStringLiteral("Set favorite button for  Beta"));
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(port.FProgramFiles, (QStringList{QStringLiteral("a.rpp"), QStringLiteral("b.rpp")}));
    EXPECT_EQ(port.lbProgsAvail->item(0)->text(), QStringLiteral("    Alpha"));
    EXPECT_EQ(port.lbProgsAvail->item(1)->text(), QStringLiteral(" 01 Beta"));
    EXPECT_EQ(port.pcCtrls->currentWidget(), port.tsProgConfig);
    EXPECT_EQ(port.pcPort->currentWidget(), port.tsCtrls);
}

TEST_F(PortProgramsTest, CopyingAProgramAndOneOfItsSteps)
{
    WriteProgram(QStringLiteral("flash.rpp"), QStringLiteral("Flash"), 2);
    TfmPort &port = Port();
    port.ScanProgramFolder(Programs());
    port.lbProgsAvail->setCurrentRow(0);
    emit port.lbProgsAvail->itemClicked(port.lbProgsAvail->item(0));
    port.miCpProgClick();
    ASSERT_TRUE(port.gbGenProg->isVisibleTo(port.tsProgConfig));
    EXPECT_EQ(port.gbGenProg->title(), QStringLiteral("Copy to new program..."));
    EXPECT_EQ(port.lbCpySteps->count(), 2);
    boxes.Clear();

    port.edSavProg->setText(QStringLiteral("../escape"));
    port.btnSavePrgClick();
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral(
                                 "Invalid file name: ../escape. Do not use \\ / | * ? : < > or double quotes.")});
    EXPECT_FALSE(QFile::exists(m_dir.filePath("escape.rpp")));

    port.edSavProg->setText(QStringLiteral("copy"));
    port.btnSavePrgClick();
    EXPECT_TRUE(QFile::exists(Programs() + QStringLiteral("copy.rpp")));
    EXPECT_TRUE(QFile::exists(Programs() + QStringLiteral("copy_2.rpt")));
    EXPECT_TRUE(port.FProgramFiles.contains(QStringLiteral("copy.rpp")));

    // The step list of the copy, and its first step once more.
    const int row = int(port.FProgramFiles.indexOf(QStringLiteral("copy.rpp")));
    port.lbProgsAvail->setCurrentRow(row);
    emit port.lbProgsAvail->itemClicked(port.lbProgsAvail->item(row));
    port.miEditStepsClick();
    EXPECT_EQ(port.edSavProg->text(), QStringLiteral("copy"));
    EXPECT_TRUE(port.edSavProg->isReadOnly());
    QString caption;
    TScopedModalRunner runner([&](QDialog &Dialog) {
        auto &form = dynamic_cast<TfmSvStep &>(Dialog);
        caption = form.windowTitle();
        form.edNewStepShort->setText(QStringLiteral("Again"));
        return int(mrOk);
    });
    port.lbCpySteps->setCurrentRow(0);
    port.miCpyStepClick();

    EXPECT_EQ(caption, QStringLiteral("Save as step 3 (Copy of step  1: S1         dim 1     )"));
    ASSERT_EQ(port.FPreview->GetStepCount(), 3);
    EXPECT_EQ(port.FPreview->GetStep(3)->ShortName, QStringLiteral("Again"));
    EXPECT_EQ(port.FPreview->GetStep(3)->GroupNo(), port.FPreview->GetStep(1)->GroupNo());
    EXPECT_TRUE(QFile::exists(Programs() + QStringLiteral("copy_3.rpt")));
    EXPECT_EQ(port.lbCpySteps->count(), 3);
}

TEST_F(PortProgramsTest, TheLastStepOfAProgramStays)
{
    WriteProgram(QStringLiteral("one.rpp"), QStringLiteral("One"), 1);
    TfmPort &port = Port();
    port.ScanProgramFolder(Programs());
    port.lbProgsAvail->setCurrentRow(0);
    emit port.lbProgsAvail->itemClicked(port.lbProgsAvail->item(0));
    port.miEditStepsClick();
    boxes.Clear();

    port.lbCpySteps->setCurrentRow(0);
    port.miDelStepClick();

    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Program must have at least 1 step, cannot delete!")});
    EXPECT_EQ(port.FPreview->GetStepCount(), 1);
}

TEST_F(PortProgramsTest, RestoringWithoutTheDeliveryFolderSaysSo)
{
    WriteProgram(QStringLiteral("one.rpp"), QStringLiteral("One"), 1);
    TfmPort &port = Port();
    port.ScanProgramFolder(Programs());
    port.lbProgsAvail->setCurrentRow(0);
    emit port.lbProgsAvail->itemClicked(port.lbProgsAvail->item(0));
    boxes.Clear();

    port.miRestoreClick();

    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Standard programs directory (STDPROGS) not found")});
}

TEST_F(PortProgramsTest, SavingWithoutAFirstNameOpensThePatientFormFirst)
{
    WriteProgram(QStringLiteral("flash.rpp"), QStringLiteral("Flash"), 2, 1);
    TfmPort &port = Port();
    port.ScanProgramFolder(Programs());
    TakeOver(0);
    ASSERT_NE(port.Record(), nullptr);
    port.Record()->Patient.CName.clear();
    boxes.Clear();
    int shown = 0;

    {
        TScopedModalRunner runner(PatientRunner(false, &shown));
        port.btnDBClick();
    }

    EXPECT_EQ(shown, 1);
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Patient data not filled, cannot save...")});
    EXPECT_FALSE(port.Record()->Stored);

    {
        TScopedModalRunner runner(PatientRunner(true, &shown));
        port.btnDBClick();
    }
    EXPECT_EQ(boxes.Texts().last(), QStringLiteral("Examination saved."));
    EXPECT_TRUE(port.Record()->Stored);
}

TEST_F(PortProgramsTest, APageChangeDuringARunIsRefused)
{
    WriteProgram(QStringLiteral("flash.rpp"), QStringLiteral("Flash"), 1, 1);
    TfmPort &port = Port();
    port.ScanProgramFolder(Programs());
    TakeOver(0);
    ASSERT_EQ(port.pcPort->currentWidget(), port.tsTest);
    port.FRunState = rsAcquiring;
    boxes.Clear();

    port.pcPort->setCurrentWidget(port.tsEval);

    EXPECT_EQ(port.pcPort->currentWidget(), port.tsTest);
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Stop first, then change to other page!")});

    port.FRunState = rsIdle;
    port.pcPort->setCurrentWidget(port.tsEval);
    EXPECT_EQ(port.pcPort->currentWidget(), port.tsEval);
}

TEST_F(PortProgramsTest, AutoSaveStoresANewExaminationOnTheAnalysisPage)
{
    m_sysIni->WriteBool(QStringLiteral("Controls"), QStringLiteral("DBAutoSave"), true);
    WriteProgram(QStringLiteral("flash.rpp"), QStringLiteral("Flash"), 1, 1);
    TfmPort &port = Port();
    port.ScanProgramFolder(Programs());
    TakeOver(0);
    ASSERT_NE(port.Record(), nullptr);
    port.Record()->GetStep(1)->Channel(1)->SweepCount = 4;
    port.SetStatusText(0, QStringLiteral("recording"));
    boxes.Clear();

    port.pcPort->setCurrentWidget(port.tsEval);

    EXPECT_EQ(boxes.Texts().last(), QStringLiteral("Examination saved."));
    EXPECT_TRUE(port.Record()->Stored);
    boxes.Clear();
    port.pcPort->setCurrentWidget(port.tsTest);
    EXPECT_EQ(port.StatusText(0), QStringLiteral("recording")) << "each page keeps its status text";
    port.pcPort->setCurrentWidget(port.tsEval);
    EXPECT_TRUE(boxes.Texts().isEmpty()) << "a stored examination is not stored again";
}

} // namespace
