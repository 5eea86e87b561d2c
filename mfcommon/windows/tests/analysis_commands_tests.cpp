// The commands of the analysis window that record, load, store and print whole examinations,
// on a database in temporary operator folders, with a stand-in for the acquisition window.

#include "analysis_fixture.h"

#include "common/dialogs/modal_runner.h"
#include "common/ini/ext_inifile.h"
#include "common/testkit/click_visible.h"
#include "mfcommon/windows/analysis/measure_window.h"
#include "mfcommon/windows/printing/print_form.h"
#include "platform/delphi/abort.h"
#include "platform/testkit/db_tables.h"
#include "platform/ui/message_dialogs.h"
#include "records/db/load_chooser.h"
#include "records/patient/patient_form.h"
#include "records/testkit/open_db_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace mfwindows;

namespace {

// The acquisition window: each run ends with the next of Results (2 when none is left), after
// OnShow, with one take of the test recording scaled by Scale in its raw data.
class TFakeMeasure : public TMeasureWindow
{
public:
    // Stands in for a whole recording session. The raw data is replaced in every run, even when
    // the result says that there is nothing to analyse.
    int ShowModal() override
    {
        ++Shown;
        // Runs before the takes are replaced, so a test sees the state in which the window started
        // the recording.
        if (OnShow) OnShow();
        Raw.InvalidateTakes();
        anatest::AnalysisFixture::Recording(Raw, 0x1101, 0b11);
        // Scales the samples in place, so a test can tell this recording from the one made with a
        // scale of 1.
        for (auto &segments : Raw.GetTake(0).Segments)
            for (auto &curve : segments)
                for (float &v : curve)
                    v *= Scale;
        // The average is worked out from the takes. Without this step it would still hold the
        // unscaled curves.
        Raw.RebuildAverage();
        return Results.isEmpty() ? kNothingToAnalyse : Results.takeFirst();
    }
    TScanRawData &RawData() override { return Raw; }
    void ClearTakes() override { ++Cleared; }
    void AdoptCheckSettings(const TScanData &) override
    {
        // Counted before OnAdopt runs, because OnAdopt may throw; a take-over that was given up is
        // still counted.
        ++Adopted;
        if (OnAdopt) OnAdopt();
    }

    TScanRawData Raw;
    QList<int> Results;
    float Scale = 1;
    // Both may be empty and are then skipped.
    std::function<void()> OnShow, OnAdopt;
    int Shown = 0, Cleared = 0, Adopted = 0;
};

// Answers boxes by the start of their text (the rest: Yes to a question, else OK) and keeps
// every text.
class TAnswers
{
public:
    // The entries are tried in order and the first matching start decides, so a longer text must
    // stand before a shorter one that it begins with.
    QList<std::pair<QString, int>> ByText;
    QStringList Texts;

private:
    // The responder holds a pointer to this object and is declared last, so the two lists exist
    // before the first box and outlive it. It answers from construction until the end of the
    // scope.
    TScopedMessageResponder m_scope{[this](const TMessageRequest &Request) {
        Texts << Request.Text;
        for (const auto &[start, answer] : ByText)
            if (Request.Text.startsWith(start)) return answer;
        // A box that offers Yes counts as a question; one without it gets OK.
        return int(Request.Buttons & mbYes ? mrYes : mrOk);
    }};
};

// The load dialog choosing the examination CheckNo (0: cancelled); counts its calls.
class TChooser : public TLoadChooser
{
public:
    // Locate does more than test for the check: it moves the examination table to that row, and
    // with OK the caller goes on from there. A number that is not found counts as cancelled.
    int Choose(TDM1 &Module, TLoadDialogMode) override
    {
        ++Calls;
        return CheckNo > 0 && Module.tbExamins.Locate(QStringLiteral("CheckNo"), {CheckNo}) ? int(mrOk) : int(mrCancel);
    }
    int CheckNo = 0;
    int Calls = 0;
};

class AnalysisCommands : public OpenDbFixture
{
protected:
    // The database is opened before the window is made, because the window is given the data
    // module. The settings before it are program-wide and are put into a known state for each
    // test.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenDbFixture::SetUp());
        m_progIni.emplace(&TGeneralData::ProgIni, m_dir.filePath("base/varuvoro.ini"));
        GeneralData().LineFrequency = 50;
        GeneralData().ChannelCount = 6;
        GeneralData().SLOEnabled = false;
        // One of the tests sets this flag, and it would bring up warnings in the others if it
        // stayed set.
        GeneralData().ErrorFlag = false;
        m_opModes = MfOpModes();
        SetMfOpModes(kOpModeHarmonics);
        ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("SCAN")));
        ResetApplicationTerminated();
        MakeWindow();
    }
    // The window goes first, since it uses the fake acquisition window, the switches and the
    // database. The terminated flag is cleared because the exit test leaves it set.
    void TearDown() override
    {
        form.reset();
        ResetApplicationTerminated();
        SetMfOpModes(m_opModes);
        m_switches.reset();
        m_progIni.reset();
        OpenDbFixture::TearDown();
    }

    // Replaces the window, with other switches if wanted. The old window is destroyed under its
    // own switches and the new one is created after the exchange.
    void MakeWindow(const TMfSwitches &Switches = {.ProgramLongName = QStringLiteral("Mosquel")})
    {
        form.reset();
        m_switches.reset();
        m_switches.emplace(Switches);
        form = std::make_unique<TfmAnalysis>(TAnalysisForms{dm.get()});
        // The window gets a plain pointer; the fixture keeps the object, which must stay alive as
        // long as the window.
        form->SetMeasureWindow(&measure);
        // Set before show, so that the start selector does not open over the test.
        form->StartSelectorState = 2;
        form->resize(1280, 1024);
        form->show();
    }
    TExtInifile &Ini() { return *GeneralData().ProgIni; }

    // A recording of patient Miller, who is stored; the record is not.
    void TakeRecording()
    {
        auto data = anatest::AnalysisFixture::Record(0x1101, 0b11);
        data->Patient.PatNo = StorePatient("Miller", "Anna", EncodeDate(1960, 5, 10), "F");
        data->Modified = false;
        form->SetData(std::move(data));
        form->DisplayCheck(true);
    }
    // Stores the current record through the button "Save Examination".
    void Store()
    {
        TAnswers answers;
        ASSERT_TRUE(ClickVisible(form->btnSave));
        ASSERT_TRUE(form->Data().Stored) << answers.Texts.join('|').toStdString();
        EXPECT_EQ(answers.Texts.last(), "Examination saved ok.");
    }
    QString Caption() const { return form->windowTitle(); }

    TFakeMeasure measure;
    TChooser chooser;
    TScopedLoadChooser m_chooserScope{chooser};
    TScopedModeGen m_modeGen;
    std::unique_ptr<TfmAnalysis> form;
    std::optional<TScopedConfigIni> m_progIni;
    std::optional<TScopedMfSwitches> m_switches;
    uint32_t m_opModes = 0;
};

// The patient form: types a patient and stores it (Store), or is closed without one.
TScopedModalRunner PatientForm(bool Store, int *Opened = nullptr, QString *ShownName = nullptr)
{
    return TScopedModalRunner([=](QDialog &Dialog) {
        auto *patient = qobject_cast<TfmPatient *>(&Dialog);
        // A dialog other than the patient form is cancelled and not counted.
        if (!patient) return int(mrCancel);
        if (Opened) ++*Opened;
        patient->show();
        // Read before anything is typed, so it is what the form itself offers.
        if (ShownName) *ShownName = patient->edDescPatName->text() + "/" + patient->edDescPatFirstName->text();
        if (!Store) {
            patient->hide();
            return int(mrCancel);
        }
        patient->edDescPatName->setText("Jones");
        // Text set from code does not move the focus, so the exit handler that takes over an entry
        // has to be called by hand after each field.
        patient->edDescPatExit(patient->edDescPatName);
        patient->edDescPatFirstName->setText("Ann");
        patient->edDescPatExit(patient->edDescPatFirstName);
        patient->edDescPatBirth->setText("020380");
        patient->edDescPatExit(patient->edDescPatBirth);
        patient->btnStorePat->click();
        patient->hide();
        // The result was set by the click on the store button and tells the window whether it has
        // a patient.
        return patient->result();
    });
}

// Starts without data. The round without a patient comes first, because it leaves the record empty
// for the second one.
TEST_F(AnalysisCommands, MeasureNeedsAPatient)
{
    for (bool store : {false, true}) {
        int opened = 0;
        TAnswers answers;
        auto runner = PatientForm(store, &opened);
        // A value other than 2, to show that Measure itself sets the state to 2.
        form->StartSelectorState = 7;
        measure.Results = {kTakeOver};
        ASSERT_TRUE(ClickVisible(form->btnMeas));
        EXPECT_EQ(form->StartSelectorState, 2);
        EXPECT_EQ(opened, 1) << store;
        if (!store) {
            // Closing the patient form without a patient ends the command with this message,
            // before the acquisition window is opened.
            EXPECT_EQ(answers.Texts, QStringList{"Please load or fill in patient data first!"});
            EXPECT_EQ(measure.Shown, 0);
            EXPECT_TRUE(form->Data().Empty);
        } else {
            EXPECT_EQ(measure.Shown, 1) << answers.Texts.join('|').toStdString();
            EXPECT_EQ(form->Data().Patient.Name, "Jones");
            EXPECT_FALSE(form->Data().Empty);
            EXPECT_EQ(form->pcView->currentWidget(), form->tsPlots);
        }
    }
}

// Runs Measure with each result on a new window. A take-over fills the current record, while a
// preview puts a second record in front and keeps the first one aside.
TEST_F(AnalysisCommands, ModalResultsDecideWhatTheWindowShows)
{
    struct Case
    {
        const char *Name;
        int Result;
        bool Preview, NewRecord;
        // A member pointer and not a widget, because the window is built anew for each case and
        // its pages do not exist yet when the table is written.
        QWidget *TfmAnalysis::*Page;
    };
    const Case cases[] = {
        {"cancelled", kNothingToAnalyse, false, false, &TfmAnalysis::ts2D},
        {"taken over", kTakeOver, false, false, &TfmAnalysis::tsPlots},
        {"other results as taken over", 4, false, false, &TfmAnalysis::tsPlots},
        {"preview", kPreviewTake, true, true, &TfmAnalysis::tsPlots},
    };
    for (const Case &c : cases) {
        MakeWindow();
        TakeRecording();
        // Starts away from the plots page, so that staying here and changing to the plots can be
        // told apart.
        form->pcView->setCurrentWidget(form->ts2D);
        TScanData *before = &form->Data();
        measure.Results = {c.Result};
        measure.Scale = 3;
        TAnswers answers;
        ASSERT_TRUE(ClickVisible(form->btnMeas));
        EXPECT_TRUE(answers.Texts.isEmpty()) << c.Name << answers.Texts.join('|').toStdString();
        EXPECT_EQ(form->PreviewMode, c.Preview) << c.Name;
        EXPECT_EQ(form->pcView->currentWidget(), (*form).*(c.Page)) << c.Name;
        // The address tells whether the window still works on the same record object.
        EXPECT_EQ(&form->Data() != before, c.NewRecord) << c.Name;
        EXPECT_EQ(form->KeptData(), c.Preview ? before : nullptr) << c.Name;
        // The recording's curves are three times the first ones once taken.
        const float peak = form->Data().RawData().GetAverage()[0][0][4];
        // The sample of the first segment is 2 µV times 1.01. After a cancelled run it is still
        // 2.02 µV, after the others three times that, 6.06 µV.
        EXPECT_NEAR(peak, (c.Result == kNothingToAnalyse ? 1 : 3) * 2e-6 * 1.01, 1e-12) << c.Name;
        EXPECT_EQ(form->Data().Patient.Name, "Miller") << c.Name;
        if (c.Preview) {
            EXPECT_TRUE(Caption().endsWith(" - Preview results")) << c.Name;
            EXPECT_EQ(form->btnMeas->text(), "&Back") << c.Name;
            EXPECT_EQ(form->miMeasure->text(), "&Back") << c.Name;
            EXPECT_EQ(form->btnMeas->toolTip(), "Finish preview mode and return to test window.") << c.Name;
            EXPECT_FALSE(form->btnSave->isEnabled()) << c.Name;
        } else {
            EXPECT_FALSE(Caption().contains("Preview")) << c.Name;
            EXPECT_EQ(form->btnMeas->text(), "&Measure") << c.Name;
        }
    }
}

// The second press of the button must first drop the preview and bring back the kept record; the
// acquisition window may open only after that.
TEST_F(AnalysisCommands, MeasureAfterAPreviewContinuesWithTheRecordBeforeIt)
{
    TakeRecording();
    TScanData *first = &form->Data();
    // One result for each press of the button.
    measure.Results = {kPreviewTake, kTakeOver};
    ASSERT_TRUE(ClickVisible(form->btnMeas));
    ASSERT_TRUE(form->PreviewMode);
    TScanData *shownInRun = nullptr;
    bool keptInRun = true;
    // Set after the preview run, so it sees the second run alone. Its two variables start with the
    // values that would fail.
    measure.OnShow = [&] {
        shownInRun = &form->Data();
        keptInRun = form->KeptData() != nullptr;
    };
    ASSERT_TRUE(ClickVisible(form->btnMeas)); // "&Back"
    EXPECT_EQ(shownInRun, first);
    EXPECT_FALSE(keptInRun);
    EXPECT_EQ(&form->Data(), first);
    EXPECT_FALSE(form->PreviewMode);
    EXPECT_EQ(form->KeptData(), nullptr);
    EXPECT_EQ(form->btnMeas->text(), "&Measure");
    EXPECT_FALSE(Caption().contains("Preview"));
}

// Measures twice on a stored check, first refusing the question and then accepting it. Refusing
// must leave the takes and the record as they are.
TEST_F(AnalysisCommands, MeasureOnAStoredCheckAsksFirst)
{
    TakeRecording();
    Store();
    TScanData *stored = &form->Data();
    // Kept as a number, because the record object stays the same and its check number is cleared
    // later.
    const int storedCheck = stored->CheckNo;
    {
        TAnswers answers;
        answers.ByText = {{"Hit", mrCancel}};
        ASSERT_TRUE(ClickVisible(form->btnMeas));
        EXPECT_EQ(answers.Texts, QStringList{"Hit \"OK\" to run new examination or \"Cancel\""});
        EXPECT_EQ(measure.Shown, 0);
        EXPECT_EQ(measure.Cleared, 0);
        EXPECT_TRUE(form->Data().Stored);
    }
    int opened = 0;
    // The patient form is closed without storing. The measurement goes on all the same, because
    // New has kept patient Miller.
    auto runner = PatientForm(false, &opened);
    TAnswers answers;
    answers.ByText = {{"Hit", mrOk}};
    measure.Results = {kTakeOver};
    // Checked while the run starts, since a count taken afterwards would not show the order of the
    // two calls.
    measure.OnShow = [&] { EXPECT_EQ(measure.Cleared, 1) << "the takes are cleared before the run"; };
    ASSERT_TRUE(ClickVisible(form->btnMeas));
    EXPECT_EQ(answers.Texts, QStringList{"Hit \"OK\" to run new examination or \"Cancel\""});
    EXPECT_EQ(opened, 1) << "New ends with the patient form";
    EXPECT_EQ(measure.Shown, 1);
    // The record object is used again: New has only turned it into an unstored check with the
    // number 0.
    EXPECT_EQ(&form->Data(), stored);
    EXPECT_FALSE(form->Data().Stored);
    EXPECT_EQ(form->Data().CheckNo, 0);
    EXPECT_NE(form->Data().CheckNo, storedCheck);
    EXPECT_EQ(form->Data().Patient.Name, "Miller");
}

// Two questions come one after the other, and Cancel to the second one must stop the whole
// command, not just New.
TEST_F(AnalysisCommands, NewStoppedByTheSaveQuestionEndsTheMeasurement)
{
    TakeRecording();
    Store();
    // Set after storing, because the save question is asked only about changes.
    form->Data().Modified = true;
    TAnswers answers;
    answers.ByText = {{"Hit", mrOk}, {"Data has been changed!.\rSave first?", mrCancel}};
    ASSERT_TRUE(ClickVisible(form->btnMeas));
    EXPECT_EQ(answers.Texts,
              (QStringList{"Hit \"OK\" to run new examination or \"Cancel\"", "Data has been changed!.\rSave first?"}));
    EXPECT_EQ(measure.Shown, 0);
    EXPECT_EQ(measure.Cleared, 0);
    EXPECT_TRUE(form->Data().Stored);
}

// Covers the second measure button, which takes over the settings of the current record before the
// run: without a record, with one, and when the take-over is given up.
TEST_F(AnalysisCommands, SameParametersAdoptTheSettingsOfARecordOnly)
{
    int opened = 0;
    auto runner = PatientForm(true, &opened);
    // The handler is called directly with the button as its sender, which is how it tells this
    // command from plain Measure.
    form->btnMeasClick(form->btnMeasParam); // the page is not shown without data
    EXPECT_EQ(measure.Shown, 1);
    EXPECT_EQ(measure.Adopted, 0);

    TakeRecording();
    // The button lies on this page and can be clicked only while the page is in front.
    form->pcView->setCurrentWidget(form->tsInfo);
    measure.Results = {kNothingToAnalyse};
    // The settings are taken while "Please Wait!" shows over the disabled window.
    QStringList waitTexts;
    bool windowEnabled = true;
    // The state during the take-over can be seen only from inside it, so the callback notes
    // whether the window was enabled and what the visible wait window said.
    measure.OnAdopt = [&] {
        windowEnabled = form->isEnabled();
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->objectName() == "fmWait" && top->isVisible() && top->isEnabled()) {
                const QImage shot = top->grab().toImage();
                const bool drawn = std::any_of(shot.constBits(), shot.constBits() + shot.sizeInBytes(),
                                               [&](uchar b) { return b != shot.constBits()[0]; });
                waitTexts << top->findChild<QLabel *>("lbWait")->text() + (drawn ? "" : " (not drawn)");
            }
    };
    ASSERT_TRUE(ClickVisible(form->btnMeasParam));
    EXPECT_EQ(measure.Shown, 2);
    EXPECT_EQ(measure.Adopted, 1);
    EXPECT_EQ(waitTexts, QStringList{"Please Wait!"});
    // The variable started as true, so false also proves that the callback ran.
    EXPECT_FALSE(windowEnabled);
    EXPECT_TRUE(form->isEnabled());
    for (QWidget *top : QApplication::topLevelWidgets())
        EXPECT_NE(top->objectName(), "fmWait") << "the wait window is released";
    measure.OnAdopt = nullptr;
    // Plain Measure must not take over the settings, so the count stays at 1.
    ASSERT_TRUE(ClickVisible(form->btnMeas));
    EXPECT_EQ(measure.Adopted, 1);

    // A take-over that gives up (its stimulator not running) leaves the recording unstarted and
    // the window usable.
    measure.OnAdopt = [] { throw EAbort(); };
    const int shown = measure.Shown;
    ASSERT_TRUE(ClickVisible(form->btnMeasParam));
    EXPECT_EQ(measure.Adopted, 2);
    EXPECT_EQ(measure.Shown, shown);
    EXPECT_TRUE(form->isEnabled());
    for (QWidget *top : QApplication::topLevelWidgets())
        EXPECT_NE(top->objectName(), "fmWait") << "the wait window is released";
}

// One answer serves both commands in a round. Cancel comes first, because the record has to be
// still unstored when the second round saves it.
TEST_F(AnalysisCommands, IgnoredErrorsAskBeforeRecordingAndStoring)
{
    TakeRecording();
    GeneralData().ErrorFlag = true;
    const QString warning =
        "Errors occured - the system may be instable.\rIt is strongly recommended to cancel this function!";
    for (int answer : {int(mrCancel), int(mrIgnore)}) {
        TAnswers answers;
        answers.ByText = {{"Errors occured", answer}};
        measure.Results = {kNothingToAnalyse};
        // The counter runs on through the rounds, so the difference to this value is checked.
        const int shown = measure.Shown;
        ASSERT_TRUE(ClickVisible(form->btnMeas));
        // value gives an empty text when no box came up, so the check fails there instead of
        // reading past the end.
        EXPECT_EQ(answers.Texts.value(0), warning);
        EXPECT_EQ(measure.Shown - shown, answer == mrIgnore ? 1 : 0);
        ASSERT_TRUE(ClickVisible(form->btnSave));
        EXPECT_EQ(form->Data().Stored, answer == mrIgnore) << answers.Texts.join('|').toStdString();
    }
    EXPECT_EQ(form->sbStatus->currentMessage(), "There were ignored errors, please exit as soon as possible!");
}

// Loads the same check three times over a changed record. The diagnosis carries the name of the
// case, so the text read back shows whether the change had been saved.
TEST_F(AnalysisCommands, UnsavedChangesAreSavedDroppedOrKeptBeforeALoad)
{
    struct Case
    {
        const char *Name;
        int Answer;
        bool Loads;
        QStringList Texts;
    };
    const QString question = "Data has been changed!.\rSave first?";
    const Case cases[] = {
        {"cancel", mrCancel, false, {question}},
        {"no", mrNo, true, {question}},
        {"yes", mrYes, true, {question, "Examination saved."}},
    };
    TakeRecording();
    Store();
    chooser.CheckNo = form->Data().CheckNo;
    for (const Case &c : cases) {
        form->Data().Modified = true;
        form->Data().Diagnosis = c.Name;
        TScanData *before = &form->Data();
        TAnswers answers;
        answers.ByText = {{question, c.Answer}};
        ASSERT_TRUE(ClickVisible(form->btnLoad));
        EXPECT_EQ(answers.Texts, c.Texts) << c.Name;
        EXPECT_EQ(&form->Data() != before, c.Loads) << c.Name;
        // What was loaded is what the database holds: the text of a record saved first.
        if (c.Loads) {
            // After "no" the loaded text is empty, since the change never reached the database;
            // after "yes" it is "yes".
            EXPECT_EQ(form->Data().Diagnosis, c.Answer == mrYes ? c.Name : "") << c.Name;
        }
    }
}

// Goes through a cancelled load, a real one and one out of a preview, and checks what happens to
// record, reference and page.
TEST_F(AnalysisCommands, LoadTakesTheChosenCheckAndDropsReferenceAndPreview)
{
    TakeRecording();
    Store();
    const int check = form->Data().CheckNo;
    chooser.CheckNo = check;
    ASSERT_TRUE(TriggerAction(form->menuBar(), "miLoadReference"));
    ASSERT_NE(form->RefData(), nullptr);

    // Nothing chosen: nothing changes.
    TScanData *before = &form->Data();
    form->pcView->setCurrentWidget(form->ts3D);
    chooser.CheckNo = 0;
    ASSERT_TRUE(ClickVisible(form->btnLoad));
    // Loading the reference used the same chooser, so this is its second call.
    EXPECT_EQ(chooser.Calls, 2);
    EXPECT_EQ(&form->Data(), before);
    EXPECT_NE(form->RefData(), nullptr);
    EXPECT_EQ(form->NormalReferenceMode, 2);
    EXPECT_EQ(form->pcView->currentWidget(), form->ts3D);

    chooser.CheckNo = check;
    ASSERT_TRUE(ClickVisible(form->btnLoad));
    EXPECT_NE(&form->Data(), before);
    EXPECT_EQ(form->Data().CheckNo, check);
    EXPECT_TRUE(form->Data().Stored);
    EXPECT_EQ(form->RefData(), nullptr);
    EXPECT_EQ(form->NormalReferenceMode, 0);
    EXPECT_EQ(form->pcView->currentWidget(), form->tsPlots);

    // A load from code (the start selector) also ends a preview; the menu entry is off then.
    // Measure on the loaded check starts a new one: OK to the question, then the patient form.
    auto runner = PatientForm(false, nullptr);
    TAnswers answers;
    answers.ByText = {{"Hit", mrOk}};
    measure.Results = {kPreviewTake};
    ASSERT_TRUE(ClickVisible(form->btnMeas));
    ASSERT_TRUE(form->PreviewMode);
    EXPECT_FALSE(form->btnLoad->isEnabled());
    // The button is off during a preview, so the handler is called directly.
    form->Load1Click(nullptr);
    EXPECT_FALSE(form->PreviewMode);
    EXPECT_EQ(form->KeptData(), nullptr);
    EXPECT_EQ(form->Data().CheckNo, check);
    EXPECT_EQ(form->btnMeas->text(), "&Measure");
    EXPECT_TRUE(form->btnLoad->isEnabled());
}

// Loads a reference several times, with each failing choice placed after a matching one, so that
// there is a reference to be dropped.
TEST_F(AnalysisCommands, ReferenceRecordsOfAnotherKindOrNoneAreDropped)
{
    // Two stored checks of the patient, the other one at another view angle.
    TakeRecording();
    auto other = anatest::AnalysisFixture::Record(0x1101, 0b11, 20);
    other->Patient = form->Data().Patient;
    other->CreationDate = form->Data().CreationDate - 1;
    // Stored through the data module and not through the window, which keeps its own record.
    // Writing also gives the record the check number read next.
    ASSERT_TRUE(dm->WriteExamInDB(*other)) << other->LastError.toStdString();
    const int otherCheck = other->CheckNo;
    Store();
    const int sameCheck = form->Data().CheckNo;
    form->pcView->setCurrentWidget(form->tsPlots);

    struct Step
    {
        const char *Name;
        int CheckNo; // 0: nothing chosen
        QStringList Texts;
        bool Kept;
    };
    // Choosing nothing removes the reference here, whereas a cancelled load of a check leaves it.
    // A record with a view angle of 20 is refused with a message, and the old reference goes too.
    const Step steps[] = {
        {"matching", sameCheck, {}, true},
        {"nothing loaded", 0, {}, false},
        {"matching again", sameCheck, {}, true},
        {"another kind", otherCheck, {"Reference record settings do not match current check."}, false},
    };
    for (const Step &s : steps) {
        chooser.CheckNo = s.CheckNo;
        TAnswers answers;
        ASSERT_TRUE(TriggerAction(form->menuBar(), "miLoadReference")) << s.Name;
        EXPECT_EQ(answers.Texts, s.Texts) << s.Name;
        EXPECT_EQ(form->RefData() != nullptr, s.Kept) << s.Name;
        EXPECT_EQ(form->NormalReferenceMode, s.Kept ? 2 : 0) << s.Name;
        EXPECT_EQ(form->miDeactivateReference->isEnabled(), s.Kept) << s.Name;
    }
    chooser.CheckNo = sameCheck;
    ASSERT_TRUE(TriggerAction(form->menuBar(), "miLoadReference"));
    ASSERT_EQ(form->NormalReferenceMode, 2);
    ASSERT_TRUE(TriggerAction(form->menuBar(), "miDeactivateReference"));
    EXPECT_EQ(form->RefData(), nullptr);
    EXPECT_EQ(form->NormalReferenceMode, 0);
}

// Gives both commands first a Cancel and then a No to the save question.
TEST_F(AnalysisCommands, NewAndDatabaseServicesStartFromAClearedRecord)
{
    TakeRecording();
    Store();
    form->Data().Modified = true;
    int services = 0;
    bool scanRecord = false;
    // The hook receives ownership of a record and notes its type, which must be the kind of record
    // that this program works with.
    dm->Hooks.ShowServiceDialog = [&](std::unique_ptr<TSIROdata> Record) {
        ++services;
        scanRecord = dynamic_cast<TScanData *>(Record.get()) != nullptr;
        return int(mrCancel);
    };
    {
        TAnswers answers;
        answers.ByText = {{"Data has been changed!", mrCancel}};
        ASSERT_TRUE(ClickVisible(form->btnDBServices));
        ASSERT_TRUE(TriggerAction(form->menuBar(), "miNew"));
        // One question for each command, and Cancel stops both before they change anything.
        EXPECT_EQ(answers.Texts.size(), 2);
        EXPECT_EQ(services, 0);
        EXPECT_TRUE(form->Data().Stored);
    }
    // New keeps the patient and the recording, as a check not stored yet, and asks for the patient.
    int opened = 0;
    auto runner = PatientForm(false, &opened);
    TAnswers answers;
    answers.ByText = {{"Data has been changed!", mrNo}};
    ASSERT_TRUE(TriggerAction(form->menuBar(), "miNew"));
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(form->Data().Stored);
    EXPECT_FALSE(form->Data().Empty);
    EXPECT_EQ(form->Data().Patient.Name, "Miller");

    ASSERT_TRUE(ClickVisible(form->btnDBServices));
    EXPECT_EQ(services, 1);
    EXPECT_TRUE(scanRecord);
    // Unlike New, this command clears the recording and the patient as well, so the window is left
    // on its page without data.
    EXPECT_TRUE(form->Data().Empty);
    EXPECT_TRUE(form->Data().IsPatientEmpty());
    EXPECT_EQ(form->pcView->currentWidget(), form->tsNoData);
}

// Reads the names offered by the patient form when it opens and again after "new patient" was
// pressed inside it. Without a study mode both fields are empty, which gives "/".
TEST_F(AnalysisCommands, StudyModesFillThePatientDefaults)
{
    struct Case
    {
        uint8_t StudyMode;
        QString Shown;
    };
    Ini().WriteString("Study", "Center", "07");
    const Case cases[] = {
        {0, "/"},
        {1, "1_CS07/xx_210305OD"},
        {2, "0_CS07/controlxx"},
    };
    for (const Case &c : cases) {
        // The study mode is a program switch, so each case needs a window created under it.
        MakeWindow({.StudyMode = c.StudyMode, .ProgramLongName = QStringLiteral("Mosquel")});
        QString shown;
        {
            auto runner = PatientForm(false, nullptr, &shown);
            TAnswers answers;
            ASSERT_TRUE(ClickVisible(form->btnPatient));
        }
        EXPECT_EQ(shown, c.Shown) << int(c.StudyMode);
        // The form's "new patient" fills them again.
        TScopedModalRunner runner([&](QDialog &Dialog) {
            auto &patient = static_cast<TfmPatient &>(Dialog);
            patient.show();
            // Other text replaces the default first, so that finding the default again shows that
            // the button filled it in.
            patient.edDescPatName->setText("Typed");
            patient.edDescPatExit(patient.edDescPatName);
            patient.btnNewPat->click();
            shown = patient.edDescPatName->text() + "/" + patient.edDescPatFirstName->text();
            patient.hide();
            return int(mrCancel);
        });
        ASSERT_TRUE(ClickVisible(form->btnPatient));
        EXPECT_EQ(shown, c.Shown) << int(c.StudyMode);
    }
}

// Five files lie in the folder, and three of them end in .jpg in some mix of upper and lower case.
// The .png and .jpeg files must not be taken.
TEST_F(AnalysisCommands, FirstStoreAddsTheRecordingsPicturesOnce)
{
    const QString folder = m_dir.filePath("slo");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char *name : {"a.jpg", "b.JPG", "c.Jpg", "d.png", "e.jpeg"}) {
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("picture");
    }
    TakeRecording();
    form->Data().RawData().SloImageFolder = folder;
    // Opens the table anew for each count, so the number comes from what is stored.
    const auto pictureRows = [&] {
        TFolderTable t(Work(), QStringLiteral("picts.db"));
        return t->RecordCount();
    };
    Store();
    EXPECT_EQ(pictureRows(), 3);
    EXPECT_EQ(form->Data().Pictures.size(), 3);
    // The record already lists its pictures, so storing it again must not add the rows a second
    // time.
    Store();
    EXPECT_EQ(pictureRows(), 3);
}

// Opens the print dialog twice and changes the colour box the first time. The list keeps the state
// found at each opening.
TEST_F(AnalysisCommands, PrintKeepsTheColourChoice)
{
    TakeRecording();
    QList<bool> opened;
    TScopedModalRunner runner([&](QDialog &Dialog) {
        auto &print = static_cast<TfmPrint &>(Dialog);
        print.show();
        opened << print.cbColored->isChecked();
        if (opened.size() == 1) {
            EXPECT_TRUE(ClickVisible(print.cbColored));
        }
        print.hide();
        // The dialog ends with Cancel, and the colour choice has to be stored all the same.
        return int(mrCancel);
    });
    ASSERT_TRUE(ClickVisible(form->btnPrint));
    EXPECT_FALSE(Ini().ReadBool("Printer", "Color", true));
    ASSERT_TRUE(TriggerAction(form->menuBar(), "miPrint"));
    EXPECT_EQ(opened, (QList<bool>{true, false}));
    EXPECT_FALSE(Ini().ReadBool("Printer", "Color", true));
}

// Cancel comes first, because the terminated flag stays set once OK was given. The record is
// unchanged, so the quit question is the only one.
TEST_F(AnalysisCommands, ExitAsksBeforeQuitting)
{
    TakeRecording();
    for (int answer : {int(mrCancel), int(mrOk)}) {
        TAnswers answers;
        answers.ByText = {{"Do you really want to quit?", answer}};
        ASSERT_TRUE(ClickVisible(form->btnExit));
        EXPECT_EQ(answers.Texts, QStringList{"Do you really want to quit?"});
        EXPECT_EQ(ApplicationTerminated(), answer == mrOk);
    }
}

// Saves while the cursor is still in a text field. The command itself has to take over the entry,
// since its field has not been left.
TEST_F(AnalysisCommands, CommandsTakeTheEntryBeingTyped)
{
    TakeRecording();
    form->activateWindow();
    form->edDescTestResult->setFocus();
    QTest::keyClicks(form->edDescTestResult, "normal");
    // Makes sure that the field really has the focus, without which the test would show nothing.
    ASSERT_EQ(form->focusWidget(), form->edDescTestResult);
    TAnswers answers;
    ASSERT_TRUE(TriggerAction(form->menuBar(), "miSave"));
    EXPECT_TRUE(form->Data().Stored);
    EXPECT_EQ(form->Data().Diagnosis, "normal");
}

} // namespace
