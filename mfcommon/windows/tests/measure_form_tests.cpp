/*
 * Drives the acquisition window through its visible widgets and checks what the operator, the ini
 * files and the calling window would see. Most tests set the host, switches or ini values first,
 * then open the window on a scan-format peer, and then click or call its handlers directly. Modal
 * dialogs are answered by a scoped runner and message boxes by the fixture's queue, so nothing
 * waits for a user. Acquisition states are set by hand where a test needs one, without a recording
 * being made. The small default-values dialog is also tested alone, without peer or fixture.
 */
#include "mfcommon/windows/tests/measure_fixture.h"

#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "common/testkit/shown_title.h"
#include "common/version/version_info.h"
#include "mfcommon/core/hardware/adc_kpc.h"
#include "mfcommon/core/record/scan_raw_data.h"
#include "mfcommon/windows/acquisition/load_def_form.h"
#include "mfcommon/windows/printing/mpreview_form.h"
#include "platform/ui/app_title.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

using namespace measuretest;
using mfwindows::TAcqState;
using mfwindows::TfmLoadDef;
using mfwindows::TfmMeasure;
using mfwindows::TOpKind;

namespace {
QStringList Items(const QComboBox *Box)
{
    QStringList items;
    for (int i = 0; i < Box->count(); ++i)
        items << Box->itemText(i);
    return items;
}

// Open here hides the fixture's Open(UseHost). It starts the peer as well, so it is the one call a
// test makes after preparing its host, switches and ini values.
class MeasureForm : public MeasureFixture
{
protected:
    void Open()
    {
        ASSERT_NO_FATAL_FAILURE(StartAndOpen(TLink::Scan));
        // With the clock stopped, no tick can change a label or a state between a step and its
        // check.
        Window->MClock->stop();
    }

    // A recording with one complete take.
    void AddValidTake()
    {
        // MarkCurrentTakeValid works on the current take, so the new take has to be made current
        // first. The count of exactly 1 means this is for a recording that has no valid take yet.
        TScanRawData &raw = Window->RawData();
        raw.SetCurrentTake(raw.AddTake());
        raw.MarkCurrentTakeValid();
        ASSERT_EQ(raw.CountValidTakes(), 1);
    }
};
} // namespace

TEST_F(MeasureForm, EveryPageIsLaidOutAndOffersWhatItNames)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Window->show();
    // The order is the page index. Other tests use the bare numbers: 1 is Controls, 2 Stimulus, 3
    // Channels and 5 Impedance.
    const QStringList captions{"Record", "Controls", "Stimulus", "Channels", "Test ERG", "Impedance", "Tests"};
    for (int i = 0; i < captions.size(); ++i) {
        SCOPED_TRACE(captions.at(i).toStdString());
        ASSERT_TRUE(Window->PageButton(i));
        EXPECT_EQ(Window->PageButton(i)->text(), captions.at(i));
        ASSERT_TRUE(ClickVisible(Window->PageButton(i)));
        EXPECT_EQ(Window->ActivePageIndex(), i);
        EXPECT_TRUE(Window->PageButton(i)->isChecked());
        ExpectLaidOut(*Window);
        // MEASURE_SHOTS=<folder> keeps a picture of every page to look at.
        if (qEnvironmentVariableIsSet("MEASURE_SHOTS"))
            Window->grab().save(QString::fromLocal8Bit(qgetenv("MEASURE_SHOTS")) +
                                QStringLiteral("/page%1.png").arg(i));
    }
    // The size taken when the host is not maximised and its Place is a null rectangle, which is
    // how TFakeHost starts.
    EXPECT_EQ(Window->size(), QSize(1024, 768));
    EXPECT_EQ(Window->btnStartTest->text(), QStringLiteral("Start  "));
    EXPECT_FALSE(Window->btnStartNext->isEnabled());
    EXPECT_FALSE(Window->btnPause->isEnabled());
    EXPECT_TRUE(Window->btnGoAnalyse->isDefault());
    EXPECT_EQ(Window->cbEye->count(), 7);
    EXPECT_EQ(Window->lbImpInfo->text(), QStringLiteral("Repetitions : 3"));
    EXPECT_FALSE(Window->btnExportBio->isVisible());
    EXPECT_EQ(Window->StatusText(0), QStringLiteral("Stimulator Version 3.20.4"));
}

// Over a maximised analysis window and over a host that gives no place (the record's form),
// on both test screens: the frame stays on the screen.
TEST_F(MeasureForm, OpensLaidOut)
{
    for (const bool maximised : {true, false}) {
        SCOPED_TRACE(maximised ? "maximised host" : "no place");
        Host.Maximised = maximised;
        ASSERT_NO_FATAL_FAILURE(Open());
        ExpectOpensLaidOut(*Window);
        // The fixture builds a new window before it lets go of the old one. Without this reset,
        // the second round would have two windows alive on the same link for a moment.
        Window.reset();
    }
}

TEST_F(MeasureForm, CreationLimitsChannelsAndZoom)
{
    struct TCase
    {
        int Channels;
        int Zoom;
        int Buffers;
        const char *Shown;
    };
    // The channel count is capped at 6, so 8 gives 6 while 4 stays 4, and the result is written
    // back to GeneralData. The zoom is brought into range at both ends: 10 becomes 20, 150 becomes
    // 100, and 55 passes unchanged.
    for (const TCase &c : {TCase{8, 10, 6, "20"}, TCase{4, 150, 4, "100"}, TCase{6, 55, 6, "55"}}) {
        SCOPED_TRACE(c.Zoom);
        GeneralData().ChannelCount = c.Channels;
        SysIni().WriteInteger(QStringLiteral("CRT"), QStringLiteral("Zoom"), c.Zoom);
        ASSERT_NO_FATAL_FAILURE(Open());
        EXPECT_EQ(Window->Session().ChannelCount(), c.Buffers);
        EXPECT_EQ(GeneralData().ChannelCount, c.Buffers);
        EXPECT_EQ(Window->edCRTZoom->text(), QLatin1String(c.Shown));
        EXPECT_TRUE(Window->edCRTZoom->isReadOnly());
        // Read-or-add values of the configuration and AmplCtrl.ini.
        EXPECT_EQ(SysIni().ReadInteger(QStringLiteral("HRASLO"), QStringLiteral("SLOOutput"), 0), 2);
        // The fallback given to the read differs from the value expected, here -1 against 0, so
        // the check passes only if the window really stored the key.
        EXPECT_EQ(ProgIni().ReadInteger(QStringLiteral("Controls"), QStringLiteral("DemoWave"), -1), 0);
        EXPECT_TRUE(Window->Session().Simulated());
        EXPECT_TRUE(Window->Session().Adc()->SimulationMode());
        Window.reset();
    }
    // A new ini object on the file in the program folder, created after the last window is gone,
    // so the value has to come from the disk.
    TExtInifile ampl(Path(QStringLiteral("AmplCtrl.ini")));
    EXPECT_EQ(ampl.ReadInteger(QStringLiteral("Impedance"), QStringLiteral("Correction"), 0), 1000);
}

TEST_F(MeasureForm, LockedModeDisablesPagesAndTheModeSetup)
{
    Switches().LockedMode = true;
    ASSERT_NO_FATAL_FAILURE(Open());
    Window->show();
    EXPECT_FALSE(Window->PageButton(1)->isEnabled());
    EXPECT_FALSE(Window->PageButton(2)->isEnabled());
    EXPECT_FALSE(Window->cbOpType->isEnabled());
    EXPECT_FALSE(Window->rgModeSel->isEnabled());
    // Tests isHidden and not isVisible, because a control on a page that is not open is invisible
    // anyway. Only isHidden tells that the control itself was hidden. The casts give the braced
    // list one common element type.
    for (QWidget *hidden : {static_cast<QWidget *>(Window->btnDefault), static_cast<QWidget *>(Window->btnColorDlg),
                            static_cast<QWidget *>(Window->btnLEDSetup), static_cast<QWidget *>(Window->btnDelElec),
                            static_cast<QWidget *>(Window->sbCalibrate)})
        EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
    int dialogs = 0;
    // Takes the place of the modal loop, which would otherwise wait for a user. The count shows
    // whether a dialog was asked for at all.
    const TScopedModalRunner runner([&](QDialog &) {
        ++dialogs;
        return int(mrCancel);
    });
    const int modes = ModeGen().ModeCount();
    // The same double-click opens the mode setup when the window is not locked, as
    // ModeSetupRunsTheDialogAndRefreshes shows.
    QTest::mouseDClick(Window->meModeSel->viewport(), Qt::LeftButton);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(ModeGen().ModeCount(), modes);
    ExpectLaidOut(*Window);
}

TEST_F(MeasureForm, StudyModeHidesTheMemoAndTwoEyeEntries)
{
    Switches().StudyMode = 1;
    ASSERT_NO_FATAL_FAILURE(Open());
    // Two entries fewer than the seven of normal operation, so index 4 is the last one. Its text
    // ends with a blank, which belongs to the comparison.
    EXPECT_EQ(Window->cbEye->count(), 5);
    EXPECT_EQ(Window->cbEye->itemText(4), QStringLiteral("C1=OD, C2=OS "));
    EXPECT_TRUE(Window->meModeSel->isHidden());
}

TEST_F(MeasureForm, EnterInAFieldTakesItsValueAndKeepsTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    int exits = 0;
    Window->SetExitHandler(Window->edEyeDist, [&](QObject *Sender) {
        EXPECT_EQ(Sender, Window->edEyeDist);
        ++exits;
    });
    Window->show();
    ASSERT_TRUE(ClickVisible(Window->PageButton(1)));
    Window->edEyeDist->setFocus();
    // Focus may arrive only after events are processed, and keys sent before that would not test
    // the field as the operator uses it.
    ASSERT_TRUE(WaitUntil([&] { return Window->edEyeDist->hasFocus(); }));
    // Nothing typed: Enter does nothing.
    QTest::keyClick(Window->edEyeDist, Qt::Key_Return);
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(Window->isVisible());
    // Selects the old text so that the typed digits replace it and are not added to it.
    Window->edEyeDist->selectAll();
    QTest::keyClicks(Window->edEyeDist, QStringLiteral("250"));
    EXPECT_TRUE(Window->FieldEditPending());
    QTest::keyClick(Window->edEyeDist, Qt::Key_Return);
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(Window->isVisible());
    // A result of 0 shows that Enter stayed in the field. Had it reached the default button,
    // btnGoAnalyse, the window would have ended with a result of its own.
    EXPECT_EQ(Window->result(), 0);
    // Leaving the field runs it as well.
    ASSERT_TRUE(ClickVisible(Window->cbEye));
    // Nothing was typed since the last Enter, yet losing the focus calls the handler again: one
    // call from Enter and one from leaving make 2.
    EXPECT_EQ(exits, 2);
}

TEST_F(MeasureForm, ClosesOnlyWhileNoAcquisitionRuns)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    struct TCase
    {
        TAcqState State;
        bool MayClose;
    };
    for (const TCase &c : {TCase{TAcqState::asRunning, false}, TCase{TAcqState::asStopping, false},
                           TCase{TAcqState::asReady, true}, TCase{TAcqState::asNotReady, true}}) {
        Window->SetAcqStateForTest(c.State, TOpKind::okRecord, QStringLiteral("Scan 1"));
        EXPECT_EQ(Window->FormCloseQuery(), c.MayClose) << int(c.State);
        // Shown again for each case, because a permitted close has hidden the window in the case
        // before. FormCloseQuery is asked directly first, then close() proves that the window
        // obeys the answer.
        Window->show();
        Window->close();
        EXPECT_EQ(Window->isVisible(), !c.MayClose) << int(c.State);
    }
}

TEST_F(MeasureForm, PagesEnteredWhileATestRuns)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Window->show();
    // The Record page cannot be left while a test runs.
    ASSERT_TRUE(ClickVisible(Window->PageButton(1)));
    // Set only after the Record page has been left, since the click on another page would have no
    // effect afterwards.
    Window->SetAcqStateForTest(TAcqState::asRunning, TOpKind::okImpedance, QStringLiteral("Impedance"));
    ASSERT_TRUE(ClickVisible(Window->PageButton(2)));
    // The page is locked as it is entered. The Stimulus page is disabled with a status text, while
    // the page of the running impedance test and the Record page stay usable and clear that text.
    EXPECT_FALSE(Window->tsColsContr->isEnabled());
    EXPECT_EQ(Window->StatusText(2), QStringLiteral("Test is running!"));
    ASSERT_TRUE(ClickVisible(Window->PageButton(5)));
    EXPECT_TRUE(Window->tsImpedance->isEnabled());
    EXPECT_TRUE(Window->StatusText(2).isEmpty());
    ASSERT_TRUE(ClickVisible(Window->PageButton(0)));
    EXPECT_TRUE(Window->tsScopes->isEnabled());
    // The current page is Record at this point, so the next click really enters the Stimulus page,
    // and that entry is what enables it again.
    Window->SetAcqStateForTest(TAcqState::asReady, TOpKind::okBiosignal, QString());
    ASSERT_TRUE(ClickVisible(Window->PageButton(2)));
    EXPECT_TRUE(Window->tsColsContr->isEnabled());
}

TEST_F(MeasureForm, AnalyseEndsWithTwoOrTen)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Window->show();
    Window->activateWindow();
    // The window must be active before the click, so that the test does not depend on how quickly
    // the platform shows it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    ASSERT_TRUE(ClickVisible(Window->btnGoAnalyse));
    EXPECT_EQ(Window->result(), mfwindows::kNothingToAnalyse);
    EXPECT_FALSE(Window->isVisible());

    ASSERT_NO_FATAL_FAILURE(AddValidTake());
    // Clears the result of the first part, so that the later check cannot be met by a value left
    // over from it.
    Window->setResult(0);
    Window->show();
    // A running recording asks first; No keeps the window.
    Window->SetAcqStateForTest(TAcqState::asRunning, TOpKind::okRecord, QStringLiteral("Scan 2"));
    // One answer for the one question expected. If a second box came up, it would get mrOk from
    // the empty queue.
    Answers = {mrNo};
    ASSERT_TRUE(ClickVisible(Window->btnGoAnalyse));
    // No box was shown in the first part, so the question is entry 0. The name in it is the one
    // passed to SetAcqStateForTest. If no box came, value(0) gives an empty string and the check
    // fails without an index error.
    EXPECT_EQ(Messages.value(0), QStringLiteral("Switching to Analyse will cause to stop Scan 2 - Continue ?"));
    EXPECT_TRUE(Window->isVisible());
    EXPECT_EQ(Window->AcqState(), TAcqState::asRunning);
    Answers = {mrYes};
    ASSERT_TRUE(ClickVisible(Window->btnGoAnalyse));
    // Yes stops the recording before the window ends, so the state is ready again and the valid
    // take is handed over.
    EXPECT_EQ(Window->AcqState(), TAcqState::asReady);
    EXPECT_EQ(Window->result(), mfwindows::kTakeOver);
}

TEST_F(MeasureForm, PreviewQuestionHasThreeAnswers)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(AddValidTake());
    QString caption;
    int answer = mrOk;
    // Holds answer by reference, so each part below picks its button by changing the variable:
    // mrOk accepts, mrRetry previews and mrCancel discards.
    const TScopedModalRunner runner([&](QDialog &Dialog) {
        caption = Dialog.windowTitle();
        return answer;
    });
    Window->show();

    // Accept: nothing more.
    Window->ShowPreview = true;
    // Called directly after ShowPreview is set, because the window is already shown and the
    // question belongs to its activation. Accepting clears the flag, keeps the take valid and
    // leaves the selected take at 0.
    Window->FormActivate();
    EXPECT_EQ(caption, QStringLiteral("Data successfully processed - Accept, Preview or Discard?"));
    EXPECT_FALSE(Window->ShowPreview);
    EXPECT_EQ(Window->RawData().GetSelectedTake(), 0);
    EXPECT_EQ(Window->RawData().CountValidTakes(), 1);

    // Preview: the take alone, and the window ends with 9.
    answer = mrRetry;
    Window->ShowPreview = true;
    Window->FormActivate();
    EXPECT_TRUE(Window->ShowPreview);
    // The selected take is the current take's index plus one. This keeps 0, seen after Accept,
    // free for the case where no single take is picked.
    EXPECT_EQ(Window->RawData().GetSelectedTake(), Window->RawData().GetCurrentTake() + 1);
    // The wait lets events run, since the window need not be hidden yet when FormActivate returns.
    ASSERT_TRUE(WaitUntil([&] { return !Window->isVisible(); }));
    EXPECT_EQ(Window->result(), mfwindows::kPreviewTake);
    EXPECT_TRUE(Window->PreviewPending());

    // Discard: the take is no longer valid; showing again clears the pending preview.
    answer = mrCancel;
    Window->show();
    EXPECT_FALSE(Window->PreviewPending());
    Window->ShowPreview = true;
    // These three widgets are given the look of a finished take. Otherwise the checks for an empty
    // state below could pass without anything having been reset.
    Window->ggProgress->setValue(Window->ggProgress->maximum());
    Window->Progress->setText(QStringLiteral("[100%]"));
    Window->lbRdy->setText(QStringLiteral("Cycles : 1 (Min: 1)"));
    Window->FormActivate();
    EXPECT_FALSE(Window->ShowPreview);
    EXPECT_EQ(Window->RawData().CountValidTakes(), 0);
    // At once, not at the next tick: no cycle, no progress.
    EXPECT_EQ(Window->lbRdy->text(), QStringLiteral("Cycles : 0 (Min: %1)").arg(Window->RawData().GetProposedCycles()));
    EXPECT_EQ(Window->Progress->text(), QStringLiteral("[0%]"));
    EXPECT_EQ(Window->ggProgress->value(), 0);
    EXPECT_FALSE(Window->btnStartNext->isEnabled());
}

TEST_F(MeasureForm, WithoutAPatientTheTitleEndsWithTheVersion)
{
    Host.Patient.clear();
    ASSERT_NO_FATAL_FAILURE(Open());
    Window->show();
    EXPECT_EQ(ShownWindowTitle(*Window), ApplicationTitle() + QLatin1Char(' ') + GetFullVersion());
    Window->hide();
}

TEST_F(MeasureForm, ShownOverTheHostWithItsPatient)
{
    // Differs from the 1024 x 768 used without a place, so the size check cannot pass by the
    // default.
    Host.Place = QRect(10, 20, 1100, 800);
    ASSERT_NO_FATAL_FAILURE(Open());
    Window->show();
    EXPECT_EQ(ShownWindowTitle(*Window), ApplicationTitle() + QLatin1Char(' ') + GetFullVersion() + " - Doe, Jane");
    EXPECT_EQ(Window->size(), QSize(1100, 800));
    Window->hide();
    // The window keeps its size; the user cannot drag it larger.
    Window->resize(1200, 900);
    EXPECT_EQ(Window->size(), QSize(1100, 800));
}

TEST_F(MeasureForm, OperationTypeAndModeWithAndWithoutSender)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Items(Window->cbOpType), (QStringList{QStringLiteral("mfERG"), QStringLiteral("mfVEP")}));
    EXPECT_TRUE(Window->cbOpType->isEnabled());
    EXPECT_EQ(Window->AmplSection(), QStringLiteral("mfERG:Ampl"));
    // The stimulator box gets its selection from the stimulus page.
    EXPECT_EQ(Window->StimSection(), QStringLiteral("mfERG:") + Window->cbDeviceSel->currentText());
    // The test picks the entry at index 1 further down, so at least two modes are needed.
    ASSERT_GT(Window->rgModeSel->count(), 1);
    EXPECT_EQ(Window->ModeSection(), ModeGen().CurrentMode().DefName);

    // Without a sender nothing is written.
    ProgIni().DeleteKey(QStringLiteral("Measure"), QStringLiteral("OpType"));
    // The handler is called by hand with a null sender, which stands for a change made by the
    // program. The key was deleted just before, so its absence afterwards proves that the handler
    // did not write it.
    Window->cbOpType->setCurrentIndex(1);
    Window->cbOpTypeChange(nullptr);
    EXPECT_FALSE(ProgIni().ValueExists(QStringLiteral("Measure"), QStringLiteral("OpType")));
    // The mode list is asked from the generator itself, so the test needs no fixed names and
    // checks that the box holds the same modes in the same order.
    QStringList vep;
    ModeGen().ListModeNames(vep, QStringLiteral("mfVEP"));
    EXPECT_EQ(Items(Window->rgModeSel), vep);
    EXPECT_EQ(Window->AmplSection(), QStringLiteral("mfVEP:Ampl"));

    // Back to mfERG by the operator, who then picks the second mode.
    ProgIni().WriteString(QStringLiteral("Measure"), QStringLiteral("mfVEP:Mode"), vep.last());
    Window->show();
    Window->cbOpType->setCurrentIndex(0);
    // With the box as sender the change counts as the operator's, and the type is stored.
    Window->cbOpTypeChange(Window->cbOpType);
    EXPECT_EQ(ProgIni().ReadString(QStringLiteral("Measure"), QStringLiteral("OpType"), {}), QStringLiteral("mfERG"));
    Window->rgModeSel->setCurrentIndex(1);
    Window->rgModeSelChange(Window->rgModeSel);
    const QString second = Window->rgModeSel->itemText(1);
    EXPECT_EQ(ProgIni().ReadString(QStringLiteral("Measure"), QStringLiteral("mfERG:Mode"), {}), second);
    EXPECT_EQ(ModeGen().CurrentMode().Name, second);
    EXPECT_EQ(Window->ModeSection(), ModeGen().CurrentMode().DefName);
    EXPECT_EQ(Window->OpKind(), TOpKind::okBiosignal);

    // The stored mfVEP mode comes back with the type; a stored name that is gone selects the first.
    Window->cbOpType->setCurrentIndex(1);
    // Changing the type reads the mode stored under that type's own key. The last mfVEP mode was
    // written there above, so the box must not simply stay at its first entry.
    Window->cbOpTypeChange(Window->cbOpType);
    EXPECT_EQ(Window->rgModeSel->currentText(), vep.last());
    ProgIni().WriteString(QStringLiteral("Measure"), QStringLiteral("mfVEP:Mode"), QStringLiteral("no such mode"));
    // A null sender stops the writing but not the reading: the unknown name is looked up, not
    // found, and index 0 is selected.
    Window->cbOpTypeChange(nullptr);
    EXPECT_EQ(Window->rgModeSel->currentIndex(), 0);
}

TEST_F(MeasureForm, UserModeTakesTheSectionOfItsDefinitionName)
{
    ProgIni().WriteString(QStringLiteral("Measure"), QStringLiteral("OP_USER1"),
                          QStringLiteral("MYMODE;$0109;9;5;$0001;1;$0000;$0000;"));
    // The definition and the count are both stored before the window is opened, because its mode
    // list is already expected to contain the user mode.
    ProgIni().WriteInteger(QStringLiteral("Measure"), QStringLiteral("OP_USER_CNT"), 1);
    ASSERT_NO_FATAL_FAILURE(Open());
    const int index = Window->rgModeSel->findText(QStringLiteral("MYMODE"));
    // findText gives -1 when the mode is not in the box. The failure then prints the entries that
    // are there.
    ASSERT_GE(index, 0) << Items(Window->rgModeSel).join(',').toStdString();
    Window->rgModeSel->setCurrentIndex(index);
    // Even without a sender the selection becomes the generator's current mode; only the storing
    // depends on the sender.
    Window->rgModeSelChange(nullptr);
    EXPECT_TRUE(ModeGen().CurrentMode().IsUserMode());
    EXPECT_EQ(Window->ModeSection(), ModeGen().CurrentMode().DefName);
    EXPECT_EQ(Window->ModeSection(), QStringLiteral("MYMODE"));
}

TEST_F(MeasureForm, ModeSetupRunsTheDialogAndRefreshes)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    int dialogs = 0;
    const TScopedModalRunner runner([&](QDialog &) {
        ++dialogs;
        return int(mrCancel);
    });
    const int modes = ModeGen().ModeCount();
    Window->show();
    // The button and the double-click on the memo are two ways to the same setup, so each adds one
    // dialog. Both are cancelled, and the number of modes must not change.
    ASSERT_TRUE(ClickVisible(Window->btnOpMode));
    QTest::mouseDClick(Window->meModeSel->viewport(), Qt::LeftButton);
    EXPECT_EQ(ModeGen().ModeCount(), modes);
    // The first mode is a first-order mode the dialog may edit.
    EXPECT_EQ(dialogs, 2);
}

TEST_F(MeasureForm, DefaultValuesDialogCaptionsAndResults)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    struct TSeen
    {
        QString Caption, Text, Page, All, Cancel;
    };
    QList<TSeen> seen;
    // Used up in this order: the first dialog, on Channels, is cancelled, the second loads that
    // page, and the third, on Controls, loads all pages. A fourth dialog would find the list
    // empty.
    QList<int> results{TfmLoadDef::kCancel, TfmLoadDef::kPage, TfmLoadDef::kAll};
    const TScopedModalRunner runner([&](QDialog &Dialog) {
        // The cast relies on the default-values dialog being the only one opened in this test. Its
        // texts are copied here, because the dialog may be gone once the click returns.
        auto &form = static_cast<TfmLoadDef &>(Dialog);
        seen.append({form.windowTitle(), form.lbQuestion->text(), form.btnPage->text(), form.btnAll->text(),
                     form.btnCancel->text()});
        return results.takeFirst();
    });
    Window->show();
    ASSERT_TRUE(ClickVisible(Window->PageButton(3)));
    ASSERT_TRUE(ClickVisible(Window->btnDefault));
    ASSERT_TRUE(ClickVisible(Window->btnDefault));
    ASSERT_TRUE(ClickVisible(Window->PageButton(1)));
    ASSERT_TRUE(ClickVisible(Window->btnDefault));
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0].Caption, QStringLiteral("Load Default Values"));
    EXPECT_EQ(seen[0].Text, QStringLiteral("Do you want restore all default values for:"));
    EXPECT_EQ(seen[0].Page, QStringLiteral("Only \"Channels\" Page?"));
    EXPECT_EQ(seen[0].All, QStringLiteral("All Register-Pages?"));
    EXPECT_EQ(seen[0].Cancel, QStringLiteral("&Cancel"));
    EXPECT_EQ(seen[2].Page, QStringLiteral("Only \"Controls\" Page?"));
    // The default-values file is only read: a missing one stays missing.
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("varuvoro_def.ini"))));
    // Loading reads from another settings source for a while. Afterwards the flag has to be down
    // and the source must be the program ini again, or later reads would take default values.
    EXPECT_FALSE(Window->LoadingDefaults());
    EXPECT_EQ(&Window->SettingsSource(), GeneralData().ProgIni);
}

// Each button gets a new form, because a click ends the form with its result. No fixture is
// needed, as the dialog uses neither the peer nor the ini files.
TEST(LoadDefForm, ButtonsEndWithTheirResults)
{
    const int expected[] = {TfmLoadDef::kPage, TfmLoadDef::kAll, TfmLoadDef::kCancel};
    for (int i = 0; i < 3; ++i) {
        TfmLoadDef form;
        form.SetPageCaption(QStringLiteral("Test ERG"));
        form.show();
        ExpectLaidOut(form);
        QPushButton *buttons[] = {form.btnPage, form.btnAll, form.btnCancel};
        ASSERT_TRUE(ClickVisible(buttons[i]));
        EXPECT_EQ(form.result(), expected[i]);
    }
    // Covers leaving without a button: QDialog calls reject() on Escape, and this has to give the
    // same result as the Cancel button.
    TfmLoadDef form;
    form.show();
    form.reject();
    EXPECT_EQ(form.result(), TfmLoadDef::kCancel);
}

TEST(LoadDefForm, OpensLaidOut)
{
    TfmLoadDef form;
    form.SetPageCaption(QStringLiteral("Impedance"));
    ExpectOpensLaidOut(form);
}

TEST_F(MeasureForm, BoardThatCannotBeOpenedIsSimulated)
{
    // No board driver in the test: the open fails and the acquisition runs simulated.
    GeneralData().AduKind = TAduKind::PciBoard;
    // The kind chosen in SetUp was replaced before this call, since the board is opened while the
    // window is being created.
    ASSERT_NO_FATAL_FAILURE(Open());
    // Exactly one box, answered with mrOk from the empty queue. The window still opens, and both
    // the session and its converter report simulation.
    ASSERT_EQ(Messages.size(), 1) << Messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(Messages.first().startsWith(QStringLiteral("Hardware Initialisation Error :\r\r")));
    EXPECT_TRUE(Messages.first().endsWith(
        QStringLiteral("\r\rContact Your Dealer!\rNOTE: Sampling is simulated only due to error!")));
    EXPECT_TRUE(Window->Session().Simulated());
    EXPECT_TRUE(Window->Session().Adc()->SimulationMode());
}
