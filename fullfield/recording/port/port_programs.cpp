// The program selector: the favourite buttons, the program lists of the "Program
// Configuration" tab, previewing a program and taking one over for an examination.

#include "common/config/general_data.h"
#include "common/controls/named_controls.h"
#include "common/dialogs/message_routines.h"
#include "common/files/file_chooser.h"
#include "common/files/path_names.h"
#include "common/help/incl_subdirs_form.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/translate/translate.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/record/stim_report.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/program_list.h"
#include "fullfield/recording/port/port_form.h"
#include "fullfield/recording/startup/main_form.h"

#include "common/log/log_levels.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kFavWidth = 120;
constexpr int kFavHeight = 32;
constexpr int kFavGap = 8;
constexpr int kFavColumns = 5;
// CreateProgramControls makes three panels and picks one by (n - 1) / kFavPerPanel, so
// kFavoriteButtons must not exceed three times this value. Each panel holds kFavPerPanel /
// kFavColumns rows, here 10 / 5 = 2.
constexpr int kFavPerPanel = 10;
constexpr int kFavTop = 20;
constexpr int kFavRightMargin = 4;
constexpr int kFavBottomMargin = 5;
// The button's 1-based position in the program list; 0 for an empty button.
const char *const kTag = "Tag";

// Sets the row from code with the list's own signals held back, so no slot takes it for a choice
// by the operator. Row -1 leaves the list without a current row, which is the state
// FSelectedProgram has after a folder scan.
void SelectRow(QListWidget *List, int Row)
{
    const QSignalBlocker blocker(List);
    List->setCurrentRow(Row);
}

// A popup attached to a list opens on the right mouse button; detached, the list has none.
void AttachPopup(QListWidget *List, QMenu *Menu)
{
    // The menu is kept in a property that the request handler in CreateProgramControls reads at
    // the moment of the click, so menus can be swapped or removed without touching the
    // connections. It is stored as a QObject pointer because the handler reads that type back and
    // casts it; a null pointer fails the cast and nothing opens.
    List->setContextMenuPolicy(Menu ? Qt::CustomContextMenu : Qt::NoContextMenu);
    List->setProperty("popup", QVariant::fromValue(static_cast<QObject *>(Menu)));
}

// Remembering a setting is optional: without an ini file the call does nothing, and an Exception
// thrown by the write ends in the log. Scanning a folder or taking over a program therefore goes
// on when the value can't be stored.
void WriteProgIni(const QString &Section, const QString &Key, const QString &Value)
{
    TExtInifile *ini = GeneralData().ProgIni;
    if (!ini) return;
    try {
        ini->WriteString(Section, Key, Value);
    } catch (const Exception &e) {
        WriteDebugLine(kLogWorkflow, e.Message());
    }
}
} // namespace

// The preview record is freed where it is known.
TPortSelectorState::TPortSelectorState() = default;
TPortSelectorState::~TPortSelectorState() = default;

// Builds the selector's widgets, then its two menus, then the connections. It hangs them into
// gbFavs, tsProgConfig and paEvalCtrls and connects btnParams and the three tab controls, so all
// of these must exist before the call.
void TfmPort::CreateProgramControls()
{
    // The program's own command line: the main block may have been given another than the
    // process's.
    FArguments = m_forms.Main ? m_forms.Main->Arguments() : QCoreApplication::arguments().mid(1);

    // Favourites: buttons 1..10 in the first panel, 11..20 and 21..30 in panels of their own,
    // each in two rows of five; an empty button keeps its place.
    auto *favourites = new QVBoxLayout(gbFavs);
    favourites->setContentsMargins(kFavGap, kFavTop, kFavRightMargin, kFavBottomMargin);
    favourites->setSpacing(0);
    QWidget *panels[3];
    for (int p = 0; p < 3; ++p) {
        panels[p] = Named(new QWidget(gbFavs), QStringLiteral("paFav%1").arg(p + 1));
        auto *grid = new QGridLayout(panels[p]);
        grid->setContentsMargins(kFavGap, kFavGap, kFavGap, kFavGap);
        grid->setSpacing(kFavGap);
        favourites->addWidget(panels[p]);
    }
    paFav1 = panels[0];
    paFav2 = panels[1];
    paFav3 = panels[2];
    // The zero-based number gives panel, row and column. Button 17 has index 16: 16 / 10 puts it
    // in panels[1], 16 % 10 leaves 6, and that is row 6 / 5 = 1, column 6 % 5 = 1.
    for (int n = 1; n <= kFavoriteButtons; ++n) {
        const int inPanel = (n - 1) % kFavPerPanel;
        QWidget *panel = panels[(n - 1) / kFavPerPanel];
        auto *button = NamedButton(panel, QStringLiteral("btnP%1").arg(n), QStringLiteral("Empty"));
        button->setFixedSize(kFavWidth, kFavHeight);
        QSizePolicy policy = button->sizePolicy();
        // Qt layouts normally give the room of a hidden widget to the others. ScanProgramFolder
        // hides the buttons without a program, and without this flag the remaining ones would move
        // away from their numbered positions.
        policy.setRetainSizeWhenHidden(true);
        button->setSizePolicy(policy);
        static_cast<QGridLayout *>(panel->layout())->addWidget(button, inPanel / kFavColumns, inPanel % kFavColumns);
        connect(button, &QPushButton::clicked, this, &TfmPort::btnFavProgClick);
        btnP[size_t(n - 1)] = button;
    }

    // The program configuration tab.
    auto *layout = new QHBoxLayout(tsProgConfig);
    gbProgDir = Named(new QGroupBox(tsProgConfig), QStringLiteral("gbProgDir"));
    auto *dirLayout = new QVBoxLayout(gbProgDir);
    auto *lists = new QHBoxLayout;
    lbProgsAvail = Named(new QListWidget(gbProgDir), QStringLiteral("lbProgsAvail"));
    lbProgFiles = Named(new QListWidget(gbProgDir), QStringLiteral("lbProgFiles"));
    lists->addWidget(lbProgsAvail, 2);
    lists->addWidget(lbProgFiles, 1);
    dirLayout->addLayout(lists, 1);
    auto *dirButtons = new QHBoxLayout;
    btnProgramDir = NamedButton(gbProgDir, "btnProgramDir", "Select program directory");
    cbReadSub = NamedCheck(gbProgDir, "cbReadSub", QStringLiteral("Include Subdirectories"));
    btnExclSubdirs = NamedButton(gbProgDir, "btnExclSubdirs", "Subdirectories...");
    btnRestoreProgs = NamedButton(gbProgDir, "btnRestoreProgs", "Restore All Original Programs");
    AddWidgets(dirButtons, {btnProgramDir, cbReadSub, btnExclSubdirs, btnRestoreProgs});
    dirLayout->addLayout(dirButtons);
    layout->addWidget(gbProgDir, 3);

    auto *steps = new QVBoxLayout;
    lbSelSteps = NamedLabel(tsProgConfig, "lbSelSteps", QStringLiteral("?"));
    lbStepsAvail = Named(new QListWidget(tsProgConfig), QStringLiteral("lbStepsAvail"));
    lbSelSettings = NamedLabel(tsProgConfig, "lbSelSettings");
    lbSelSettings->setWordWrap(true);
    steps->addWidget(lbSelSteps);
    steps->addWidget(lbStepsAvail, 1);
    steps->addWidget(lbSelSettings);

    gbGenProg =
        Named(new QGroupBox(QStringLiteral("Generate / Edit Program"), tsProgConfig), QStringLiteral("gbGenProg"));
    auto *gen = new QGridLayout(gbGenProg);
    lbCpySteps = Named(new QListWidget(gbGenProg), QStringLiteral("lbCpySteps"));
    edPName = NamedEdit(gbGenProg, "edPName");
    edPName->setMaxLength(6);
    edPDesc = NamedEdit(gbGenProg, "edPDesc");
    edSavProg = NamedEdit(gbGenProg, "edSavProg");
    edDestDir = NamedEdit(gbGenProg, "edDestDir");
    btnSavePrg = NamedButton(gbGenProg, "btnSavePrg", "Save program");
    btnCloseGen = NamedButton(gbGenProg, "btnCloseGen", "Cancel");
    btnBrowse = NamedButton(gbGenProg, "btnBrowse", "Browse");
    gen->addWidget(lbCpySteps, 0, 0, 1, 3);
    gen->addWidget(new QLabel(QStringLiteral("Name (Short)"), gbGenProg), 1, 0);
    gen->addWidget(edPName, 1, 1);
    gen->addWidget(new QLabel(QStringLiteral("(max. 6 chars)"), gbGenProg), 1, 2);
    gen->addWidget(edPDesc, 2, 0, 1, 3);
    gen->addWidget(edSavProg, 3, 0, 1, 3);
    gen->addWidget(edDestDir, 4, 0, 1, 2);
    gen->addWidget(btnBrowse, 4, 2);
    gen->addWidget(btnSavePrg, 5, 0);
    gen->addWidget(btnCloseGen, 5, 1);
    gbGenProg->hide();
    steps->addWidget(gbGenProg);
    layout->addLayout(steps, 2);

    btnDB = NamedButton(paEvalCtrls, "btnDB", "Save Examination");
    btnShowPat = NamedButton(paEvalCtrls, "btnShowPat", "Patient Data");
    // The buttons are children of paEvalCtrls in either case, but they are placed only when that
    // panel has a vertical box layout.
    if (auto *evalLayout = qobject_cast<QVBoxLayout *>(paEvalCtrls->layout())) {
        evalLayout->addWidget(btnDB);
        evalLayout->addWidget(btnShowPat);
    }

    pmProgs = Named(new QMenu(this), QStringLiteral("pmProgs"));
    miLdProg = NamedAction(pmProgs, "miLdProg", "&Load");
    miCpProg = NamedAction(pmProgs, "miCpProg", "&Copy to new program");
    miEditSteps = NamedAction(pmProgs, "miEditSteps", "&Edit step list");
    miMakeFav = NamedAction(pmProgs, "miMakeFav", "&Set Favorite Number");
    miDelProg = NamedAction(pmProgs, "miDelProg", "&Delete program file");
    miRestore = NamedAction(pmProgs, "miRestore", "&Restore delivery version");
    Explorer1 = NamedAction(pmProgs, "Explorer1", "Explorer...");
    pmEdSteps = Named(new QMenu(this), QStringLiteral("pmEdSteps"));
    miDelStep = NamedAction(pmEdSteps, "miDelStep", "Delete selected step");
    miCpyStep = NamedAction(pmEdSteps, "miCpyStep", "Copy selected step");
    miEditStep = NamedAction(pmEdSteps, "miEditStep", "Edit step params");
    miMoveUp = NamedAction(pmEdSteps, "miMoveUp", "Move Up");
    miMoveDown = NamedAction(pmEdSteps, "miMoveDown", "Move Down");
    miStepsExplorer = NamedAction(pmEdSteps, "miStepsExplorer", "Explorer...");
    for (QListWidget *list : {lbProgsAvail, lbProgFiles, lbCpySteps}) {
        AttachPopup(list, nullptr);
        // The position comes in viewport coordinates, as for any Qt scroll area, so it has to be
        // mapped through the viewport and not through the list itself.
        connect(list, &QWidget::customContextMenuRequested, this, [list](const QPoint &At) {
            if (auto *menu = qobject_cast<QMenu *>(list->property("popup").value<QObject *>()))
                menu->popup(list->viewport()->mapToGlobal(At));
        });
    }

    // Qt reports the first click of a double click as a click of its own, so clickProg has already
    // previewed the program when lbProgsAvailClick loads it for the examination.
    connect(lbProgsAvail, &QListWidget::itemDoubleClicked, this, &TfmPort::lbProgsAvailClick);
    connect(lbProgFiles, &QListWidget::itemDoubleClicked, this, &TfmPort::lbProgsAvailClick);
    connect(lbProgsAvail, &QListWidget::itemClicked, this, &TfmPort::clickProg);
    connect(lbProgFiles, &QListWidget::itemClicked, this, &TfmPort::clickProg);
    connect(lbStepsAvail, &QListWidget::itemClicked, this, &TfmPort::lbStepsAvailClick);
    connect(lbCpySteps, &QListWidget::itemClicked, this, &TfmPort::lbCpyStepsClick);
    // Both folder buttons share one slot, which tells them apart by sender(): btnBrowse fills the
    // destination field, btnProgramDir changes the folder of the program lists.
    connect(btnProgramDir, &QPushButton::clicked, this, &TfmPort::btnProgramDirClick);
    connect(btnBrowse, &QPushButton::clicked, this, &TfmPort::btnProgramDirClick);
    connect(cbReadSub, &QCheckBox::clicked, this, &TfmPort::cbReadSubClick);
    connect(btnExclSubdirs, &QPushButton::clicked, this, &TfmPort::btnExclSubdirsClick);
    connect(btnRestoreProgs, &QPushButton::clicked, this, &TfmPort::btnRestoreProgsClick);
    connect(btnSavePrg, &QPushButton::clicked, this, &TfmPort::btnSavePrgClick);
    connect(btnCloseGen, &QPushButton::clicked, this, &TfmPort::btnCloseGenClick);
    connect(edSavProg, &QLineEdit::editingFinished, this, &TfmPort::edSavProgExit);
    connect(btnParams, &QPushButton::clicked, this, &TfmPort::btnParamsClick);
    connect(btnDB, &QPushButton::clicked, this, &TfmPort::btnDBClick);
    connect(btnShowPat, &QPushButton::clicked, this, &TfmPort::btnShowPatClick);
    connect(miLdProg, &QAction::triggered, this, &TfmPort::miLdProgClick);
    connect(miCpProg, &QAction::triggered, this, &TfmPort::miCpProgClick);
    connect(miEditSteps, &QAction::triggered, this, &TfmPort::miEditStepsClick);
    connect(miMakeFav, &QAction::triggered, this, &TfmPort::miMakeFavClick);
    connect(miDelProg, &QAction::triggered, this, &TfmPort::miDelProgClick);
    connect(miRestore, &QAction::triggered, this, &TfmPort::miRestoreClick);
    connect(Explorer1, &QAction::triggered, this, &TfmPort::Explorer1Click);
    connect(miStepsExplorer, &QAction::triggered, this, &TfmPort::Explorer1Click);
    connect(miDelStep, &QAction::triggered, this, &TfmPort::miDelStepClick);
    connect(miCpyStep, &QAction::triggered, this, &TfmPort::miCpyStepClick);
    connect(miEditStep, &QAction::triggered, this, &TfmPort::miEditStepClick);
    connect(miMoveUp, &QAction::triggered, this, &TfmPort::miMoveUpClick);
    connect(miMoveDown, &QAction::triggered, this, &TfmPort::miMoveUpClick);
    connect(pcCtrls, &QTabWidget::currentChanged, this, &TfmPort::pcControlsChange);
    connect(pcTabs, &QTabWidget::currentChanged, this, &TfmPort::pcTabsChange);
    connect(pcPort, &QTabWidget::currentChanged, this, [this](int Index) {
        // Tabs that go with the window change no page.
        if (m_destroyed || FWindowClosing) return;
        // The page control has changed the page already; a refused change puts it back.
        const int target = Index;
        {
            // The old page is put back without signals, so this handler isn't entered a second
            // time and pcPortChanging still finds the page being left as the current one. If the
            // change is refused, nothing remains to be undone.
            const QSignalBlocker blocker(pcPort);
            pcPort->setCurrentIndex(FPageIndex);
        }
        bool allow = true;
        pcPortChanging(allow);
        if (!allow) return;
        SetActivePage(pcPort->widget(target));
        pcPortChange();
    });
}

void TfmPort::FillProgramList()
{
    ScanProgramFolder(FProgramDir);
}

// Reads a program folder and rebuilds everything that depends on it: favourite buttons, both
// program lists, the title and the page shown. Row numbers and button tags from an earlier scan
// mean nothing afterwards, so the selection, the step list and the popups are reset as well.
void TfmPort::ScanProgramFolder(const QString &Folder)
{
    for (QPushButton *button : btnP) {
        button->setText(QStringLiteral("Empty"));
        button->setProperty(kTag, 0);
        button->hide();
    }
    const TProgramFolder list = ReadProgramFolder(Folder);
    // The folder is taken from the result, which may differ from the one asked for. Some callers
    // pass FProgramDir itself, so Folder changes with this assignment and must not be read below
    // it.
    FProgramDir = list.Folder;
    FSelectedProgram = -1;
    WriteProgIni(QStringLiteral("Controls"), QStringLiteral("ProgramDir"), FProgramDir);
    lbProgsAvail->clear();
    lbProgFiles->clear();

    {
        const QSignalBlocker blocker(cbReadSub);
        cbReadSub->setChecked(list.UseSubdirs);
    }
    btnExclSubdirs->setVisible(list.UseSubdirs);

    // FProgramFiles, lbProgsAvail and lbProgFiles must keep the same order, because one row number
    // serves all three: LoadProgramEntry uses a row of either list as the index into
    // FProgramFiles.
    FProgramFiles = list.RelNames();
    lbProgsAvail->addItems(list.Lines());
    // Buttons holds 1-based positions in the program list, with 0 for a number nobody has. If
    // Buttons[2] is 5, button 3 shows Programs[4] and gets tag 5, and a click on it selects row 4.
    for (int n = 1; n <= kFavoriteButtons; ++n) {
        const int position = list.Buttons[size_t(n - 1)];
        if (position == 0) continue;
        QPushButton *button = btnP[size_t(n - 1)];
        button->setText(list.Programs[position - 1].ShortName);
        button->setProperty(kTag, position);
        button->show();
    }

    // The panels follow the highest number in use, not how many favourites there are. With 25 as
    // the only favourite both panels are shown, the second one without visible buttons, so the
    // third keeps its place.
    paFav2->setVisible(list.HighestFavorite > 10);
    paFav3->setVisible(list.HighestFavorite > 20);
    // More room below the first panel when it is the only one; the distances count from the
    // box's edge, the box's own frame within them.
    const QMargins frame = gbFavs->contentsMargins();
    const int bottom = list.HighestFavorite > 10 ? kFavBottomMargin : kFavBottomMargin + 10;
    gbFavs->layout()->setContentsMargins(kFavGap - frame.left(), kFavTop - frame.top(), kFavRightMargin - frame.right(),
                                         bottom - frame.bottom());
    gbFavs->layout()->activate();
    gbFavs->updateGeometry();
    tsMainMenu->layout()->activate();

    lbProgFiles->addItems(FProgramFiles);
    gbProgDir->setTitle(TranslateText(QStringLiteral("Programs in")) + QLatin1Char(' ') + FProgramDir +
                        QLatin1Char(':'));

    // Without a favourite the main menu has no button to press, so the configuration tab with the
    // program lists is opened instead.
    if (list.HighestFavorite == 0) pcCtrls->setCurrentWidget(tsProgConfig);
    // While the window is made, the link is not greeted yet and the last step shows the page.
    if (FCreateDone)
        (void)ChangeToPage(list.HighestFavorite > 0 ? tsMainMenu : tsCtrls);
    else
        SetActivePage(list.HighestFavorite > 0 ? tsMainMenu : tsCtrls);
    // After a scan no program is selected for a menu entry to act on. clickProg attaches the popup
    // to the two program lists again once a preview has succeeded.
    for (QListWidget *popupList : {lbProgsAvail, lbProgFiles, lbCpySteps})
        AttachPopup(popupList, nullptr);
    lbStepsAvail->clear();
    lbSelSteps->setText(QStringLiteral("?"));
    lbSelSettings->clear();
}

// Loads the program at a list index into a new record. With TakeOver false the record becomes the
// preview and the running examination's record stays; with TakeOver true it replaces that record.
// The result is false for an index out of range, a file that can't be loaded, and a record taken
// over that still has no patient.
bool TfmPort::LoadProgramEntry(int Index, bool TakeOver)
{
    // This is set before the index is checked and before the file is read, so it changes even when
    // the load fails. A caller that needs the old selection has to save it first, as miLdProgClick
    // does.
    FSelectedProgram = Index;
    if (Index < 0 || Index >= FProgramFiles.size()) return false;
    const QString relName = FProgramFiles[Index];
    auto record = std::make_unique<TPortData>();
    record->CalcExpress = m_session->CalcExpress();
    record->GanzfeldCtrl = G380();
    record->SetFrameFrequency(m_session->FStimValues.FrameFrequency);
    WriteDebugLine(kLogWorkflow, QStringLiteral("load program: ") + relName);
    bool loaded = false;
    try {
        loaded = record->LoadProgramFile(QDir(FProgramDir).filePath(relName));
    } catch (const std::exception &e) {
        // A damaged file must not end the program: it is not taken and the operator is told.
        WriteDebugLine(kLogWorkflow, QStringLiteral("program not loaded: ") + relName + QStringLiteral(": ") +
                                         QString::fromUtf8(e.what()));
        ShowMessageText(TranslateText(QStringLiteral("unable to load this program file")) + QStringLiteral(": ") +
                        relName);
    }
    m_session->FMuteMask = 0;
    // The old rows go before the result is looked at, so a failed load doesn't leave the steps of
    // another program on display.
    lbStepsAvail->clear();
    lbSelSettings->clear();
    if (!loaded) {
        lbSelSteps->clear();
        return false;
    }
    WriteDebugLine(kLogWorkflow, QStringLiteral("program loaded."));
    CopyDeviceSettings(*record);
    if (Index < lbProgsAvail->count()) lbSelSteps->setText(lbProgsAvail->item(Index)->text());
    FillStepList(lbStepsAvail, *record);
    if (!TakeOver) {
        FPreview = std::move(record);
        return true;
    }

    // The patient moves from the running record to the new one, which must happen before
    // ReplaceRecord. The pupil size is carried over only when both programs have that parameter,
    // whatever the case of its letters.
    if (Record()) {
        record->AssignPatient(*Record());
        const QString pupil = QStringLiteral("Pupilsize");
        if (Record()->ParamNames.contains(pupil, Qt::CaseInsensitive) &&
            record->ParamNames.contains(pupil, Qt::CaseInsensitive))
            record->SetPatParamValue(QStringLiteral("PupilSize"), Record()->GetPatParamValue(pupil));
    }
    // Ownership is handed on here, so the code below works through Record() and no longer through
    // the local pointer.
    m_session->ReplaceRecord(std::move(record));
    // Only the name relative to the program folder is stored; the folder has its own entry,
    // written by ScanProgramFolder.
    WriteProgIni(QStringLiteral("Controls"), QStringLiteral("Program File"), relName);
    // Runs the handler of the "Patient Data" button and gives up if the record still has no
    // patient. The new record has been handed to the session by then, so false at this point
    // doesn't mean that the earlier record is still in use.
    btnShowPatClick();
    if (Record()->IsPatientEmpty()) return false;
    ShowOperatorAndSteps();
    // The stimulator and the amplifier are programmed on the next clock tick.
    m_session->FStimInitPending = true;
    return true;
}

// Row r shows step r + 1, since steps count from 1 and rows from 0. lbStepsAvailClick relies on
// this when it turns a row back into a step.
void TfmPort::FillStepList(QListWidget *List, TPortData &Record)
{
    List->clear();
    for (int n = 1; n <= Record.GetStepCount(); ++n)
        List->addItem(StepListLine(n, *Record.GetStep(n)));
}

void TfmPort::CopyDeviceSettings(TPortData &Record)
{
    CopyStimValuesToRecord(m_session->FStimValues, Record);
    // The name from the stimulator report is used only if the record has none after the stimulus
    // values are copied; a name already there is kept.
    if (Record.DeviceName.isEmpty()) Record.DeviceName = StimReport().Name;
}

void TfmPort::LoadCommandLineProgram()
{
    LoadProgramFromCommandLine();
}

// Takes the first argument as the program to start with. Without arguments nothing happens, and a
// program that isn't in the list is only logged, so the selector stays open. Unlike miLdProgClick
// it doesn't call AskSaveBeforeQuit first.
void TfmPort::LoadProgramFromCommandLine()
{
    if (FArguments.isEmpty()) return;
    const int index = FindCommandLineProgram(FProgramFiles, FArguments.first());
    if (index < 0) {
        WriteDebugLine(kLogWorkflow, QStringLiteral("program of the command line not listed: ") + FArguments.first());
        return;
    }
    SelectRow(lbProgsAvail, index);
    SelectRow(lbProgFiles, index);
    if (!LoadProgramEntry(index, true)) return;
    // Recording begins at step 1, set before the page opens. The clock starts only if the change
    // to the test page is accepted.
    FRecordingStep = 1;
    if (ChangeToPage(tsTest)) m_session->StartBioClock()->start();
}

// The click is turned into a list selection, because miLdProgClick takes the program from the
// current row of lbProgsAvail. Tag 5 selects row 4; tag 0, an empty button, or a call without a
// sending button does nothing.
void TfmPort::btnFavProgClick()
{
    auto *button = qobject_cast<QPushButton *>(sender());
    const int tag = button ? button->property(kTag).toInt() : 0;
    if (tag <= 0) return;
    SelectRow(lbProgsAvail, tag - 1);
    SelectRow(lbProgFiles, tag - 1);
    miLdProgClick();
}

void TfmPort::lbProgsAvailClick()
{
    // A double click on the file list starts the program it shows.
    if (sender() == lbProgFiles) SelectRow(lbProgsAvail, lbProgFiles->currentRow());
    miLdProgClick();
}

// Loads the current row of lbProgsAvail for an examination; favourites and double clicks end here
// too. AskSaveBeforeQuit comes before anything is changed, so refusing there leaves record and
// selection as they were.
void TfmPort::miLdProgClick()
{
    const int index = lbProgsAvail->currentRow();
    if (index < 0 || !AskSaveBeforeQuit()) return;
    const int previous = FSelectedProgram;
    if (LoadProgramEntry(index, true)) {
        FRecordingStep = 1;
        if (ChangeToPage(tsTest)) m_session->StartBioClock()->start();
    } else {
        // LoadProgramEntry also returns false when the patient was left empty, and that case
        // passes without this message.
        if (Record() && !Record()->IsPatientEmpty())
            ShowTranslatedMessage(QStringLiteral("Cannot load program - check the control files!"));
        FSelectedProgram = previous;
    }
    // Both lists are set to the selection that counts now. If row 3 was selected and loading row 7
    // fails, both go back to row 3.
    SelectRow(lbProgsAvail, FSelectedProgram);
    SelectRow(lbProgFiles, FSelectedProgram);
}

// Previews the clicked program and brings the other list to the same row. The popup is attached
// only after a successful load, so its entries have a program to work on.
void TfmPort::clickProg()
{
    QListWidget *list = sender() == lbProgFiles ? lbProgFiles : lbProgsAvail;
    const int index = list->currentRow();
    if (index < 0) return;
    if (LoadProgramEntry(index, false)) {
        SelectRow(lbProgsAvail, index);
        SelectRow(lbProgFiles, index);
        AttachPopup(lbProgsAvail, pmProgs);
        AttachPopup(lbProgFiles, pmProgs);
        gbGenProg->hide();
    } else if (Record() && !Record()->IsPatientEmpty()) {
        ShowMessageText(TranslateText(QStringLiteral("unable to load this program file")) + QLatin1Char('!'));
    }
}

void TfmPort::lbStepsAvailClick()
{
    // The step comes from the preview record, not from the examination's. Without a preview or a
    // step the description is cleared.
    const TTestSet *step = FPreview ? FPreview->GetStep(lbStepsAvail->currentRow() + 1) : nullptr;
    lbSelSettings->setText(step ? step->GetStimulusDescription() : QString());
}

// The dialog starts in the folder of the previewed program, or in the current program folder when
// there is no preview. Cancelling it changes nothing.
void TfmPort::btnProgramDirClick()
{
    QString folder = FPreview ? FPreview->ProgramDir : FProgramDir;
    if (!FileChooser().SelectFolder(TranslateText(QStringLiteral("Select program directory")), folder)) return;
    if (sender() == btnBrowse) {
        edDestDir->setText(folder);
        return;
    }
    ScanProgramFolder(folder);
    // The scan may have switched to the main menu because the new folder has favourites. Going
    // back to the configuration tab has to follow it, so the operator stays where the folder was
    // chosen.
    SetActivePage(tsCtrls);
    pcCtrls->setCurrentWidget(tsProgConfig);
}

void TfmPort::cbReadSubClick()
{
    btnExclSubdirs->setVisible(cbReadSub->isChecked());
    btnExclSubdirsClick();
}

void TfmPort::btnExclSubdirsClick()
{
    // The scan afterwards sets the check box from what it reads for the folder, so the box ends up
    // showing that state, which need not be the one just clicked.
    SelectIncludedSubdirs(FProgramDir, cbReadSub->isChecked());
    ScanProgramFolder(FProgramDir);
    SetActivePage(tsCtrls);
    pcCtrls->setCurrentWidget(tsProgConfig);
}

void TfmPort::pcControlsChange()
{
    if (pcCtrls->currentWidget() != tsProgConfig) return;
    if (FPageHooks.RefreshAnalysisPage) FPageHooks.RefreshAnalysisPage();
    SetStatusText(0, TranslateText(QStringLiteral(
                         "Click program, then right click mouse for popup menu. Click Step for settings.")));
}
