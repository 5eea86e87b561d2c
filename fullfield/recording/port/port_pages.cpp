// Changing between the main window's pages: what leaving a page ends and what showing one
// starts.

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "fullfield/model/dialogs/front_notify_form.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/port/port_form.h"

#include "common/log/log_levels.h"

#include <QBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>

namespace {

constexpr uint8_t kFlashUnitCode = 27;
constexpr uint8_t kFlashUnitModule = 9;

// Off when there are no system settings, so a record is saved automatically only where this was
// switched on.
bool DBAutoSave()
{
    const TExtInifile *ini = GeneralData().SysIni;
    return ini && ini->ReadBool(QStringLiteral("Controls"), QStringLiteral("DBAutoSave"), false);
}

} // namespace

// Switches the page silently: with the signals blocked, neither pcPortChanging nor pcPortChange
// runs, and FPageIndex has to be updated by hand. A widget that is not a page of pcPort is
// ignored.
void TfmPort::SetActivePage(QWidget *Page)
{
    const int index = pcPort->indexOf(Page);
    if (index < 0) return;
    const QSignalBlocker blocker(pcPort);
    pcPort->setCurrentIndex(index);
    FPageIndex = index;
    // The grids come with the page also when it is set without its signal.
    if (Page == tsEval) EnsureAnalysisTables();
}

// Gives a change made by code the same steps as one made by the operator. The order matters,
// because pcPortChanging takes the current page as the one being left and pcPortChange takes it as
// the one just shown.
bool TfmPort::ChangeToPage(QWidget *Page)
{
    bool allow = true;
    pcPortChanging(allow);
    if (!allow) return false;
    SetActivePage(Page);
    pcPortChange();
    return true;
}

// Connects the flash button only while the Recording page is in front and its step uses it; in
// other cases nullptr disconnects it. It has to be called again after a change of page, and
// btnParamsClick calls it to undo its own disconnecting.
void TfmPort::ArmFlashButton()
{
    if (!DevCtrl()) return;
    const TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    const bool armed = pcPort->currentWidget() == tsTest && step && step->StimCode() == kFlashUnitCode &&
                       step->NidluxSettings.ButtonActive;
    DevCtrl()->SetFlashButtonNotify(armed ? this : nullptr);
}

// Only a running measurement refuses the change; a biosignal run is simply stopped. An open edit
// is committed first, even when the change is then refused.
void TfmPort::pcPortChanging(bool &AllowChange)
{
    AllowChange = true;
    CommitActiveEdit();
    QWidget *page = pcPort->currentWidget();
    if (page == tsTest) {
        if (FPageHooks.CloseImagingFrame) FPageHooks.CloseImagingFrame();
        if (m_session->FBioMode && m_session->FRunState == rsAcquiring) {
            m_session->StopAcquisition();
        } else if (m_session->FRunState == rsAcquiring) {
            ShowTranslatedMessage(QStringLiteral("Stop first, then change to other page!"));
            AllowChange = false;
            return;
        }
        m_session->StartBioClock()->stop();
        pcTabs->setCurrentWidget(tsCurves);
        if (FPageHooks.RefreshAnalysisPage) FPageHooks.RefreshAnalysisPage();
        // Counted from 1, with 0 for no record, so that pcPortChange can return to this step.
        FRecordingStep = Record() ? Record()->CurrentStep : 0;
    }
    FLeftPage = page;
    // Each page keeps its own status text: it is stored here, and pcPortChange puts it back when
    // the page is shown again.
    FPageStatus[page] = StatusText(0);
    SetStatusText(0, QString());
}

// Expects the new page to be current already.
void TfmPort::pcPortChange()
{
    QWidget *page = pcPort->currentWidget();
    const QString caption = pcPort->tabText(pcPort->currentIndex());
    WriteDebugLine(kLogWorkflow, QStringLiteral("change page to ") + caption);
    SetStatusText(0, FPageStatus.value(page));
    m_session->SendBreak();
    HideFrontNotify();
    if (page != tsTest && FPageHooks.FreeHexagonSelection) FPageHooks.FreeHexagonSelection();
    WriteDebugLine(kLogWorkflow, QStringLiteral("page changed to ") + caption);
    ArmFlashButton();

    if (page == tsEval) {
        if (FPageHooks.RefreshAnalysisPage) FPageHooks.RefreshAnalysisPage();
        UpdateCaption();
        if (!Record()) return;
        // Brought up to date first, because the automatic save below skips empty records, as well
        // as those that were loaded.
        Record()->UpdateEmptyFlag();
        if (!Record()->Loaded && !Record()->Empty && DBAutoSave()) btnDBClick();
    } else if (page == tsTest) {
        // The range is checked again, since the record may have changed meanwhile. Step 3 of 5
        // selects row 2, with the list's signals blocked so that this does not count as a choice
        // by the operator.
        if (Record() && FRecordingStep >= 1 && FRecordingStep <= Record()->GetStepCount()) {
            Record()->SetCurrentStep(FRecordingStep);
            const QSignalBlocker blocker(clbTests);
            clbTests->setCurrentRow(FRecordingStep - 1);
        }
        UpdateCaption();
        if (FPageHooks.RebuildRecordingView) FPageHooks.RebuildRecordingView();
        // Clearing the flag here keeps InitProgramAndStatus from programming the same change a
        // second time.
        if (m_session->FReprogram) {
            m_session->FReprogram = false;
            m_session->ProgramPatternStimulator(false);
        }
    } else if (page == tsMainMenu && !FWindowClosing) {
        m_session->ProgramPatternStimulator(true);
        if (DevCtrl()) {
            if (DevCtrl()->ActiveModule == kFlashUnitModule) {
                DevCtrl()->ResetModule(kFlashUnitModule);
            } else {
                DevCtrl()->SEP5Off();
                DevCtrl()->SEP100Off();
            }
        }
    }
}

void TfmPort::pcTabsChange()
{
    // The result text follows the tab of the tables it belongs to; the analysis side places the
    // V/P diagrams and the image overlay of their tabs when it builds them.
    QWidget *tab = pcTabs->currentWidget();
    if (!tab) return;
    // The parent check skips the move when the result text is already under this tab.
    for (const char *name : {"tsDiagData", "tsComments", "tsParams"})
        if (tab->objectName() == QLatin1String(name) && mmDescTestResult->parentWidget() != tab)
            // Under the tab's grids, taking a quarter of its height.
            for (QWidget *moved : {static_cast<QWidget *>(lbResult), static_cast<QWidget *>(mmDescTestResult)}) {
                // setParent() hides a widget, hence the show() after it is in the new layout.
                moved->setParent(tab);
                static_cast<QBoxLayout *>(tab->layout())->addWidget(moved, moved == mmDescTestResult ? 1 : 0);
                moved->show();
            }
}
