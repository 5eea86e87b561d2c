/*
 * Shows the amplifier dialog and keeps its channel rows and the model (TAmplCtrl) in step. A user
 * edit goes from a combo box or check box through a change handler into the model, then out
 * through OnChannelChanged, and from channel 1 on to the other rows when copying is on. Values
 * from outside come in through SetChannelSettings, which writes both sides while m_updating holds
 * back the notifications. Setting bytes leave the model by the write callback and reach the
 * hardware only when a device controller is set. Setup must run before the rows exist, and each
 * show then picks the settings or the impedance page by ImpedanceMode.
 */
#include "devices/amplifier/ampl_gui_form.h"

#include "common/config/app_terminate.h"
#include "common/config/general_data.h"
#include "common/controls/named_controls.h"
#include "common/dialogs/message_routines.h"
#include "common/files/path_names.h"
#include "common/images/image_view.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/amplifier/ampl_colours.h"
#include "platform/delphi/delphi_math.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Initial size only; resize() does not stop the user or the layouts from making the window larger.
constexpr int kFormWidth = 470;
constexpr int kFormHeight = 467;
constexpr int kRestartMs = 200;
// Limit for the name held in the model's channel record. The edit field is not limited, so a
// longer text stays visible there and is cut only on its way into the record.
constexpr int kMaxNameLength = 10;
constexpr int kMaxRLLength = 2;

// The settings page: a table of channel rows, columns of at least 60 pixels, 10 apart.
constexpr int kColumnWidth = 60;
constexpr int kColumnGap = 10;
constexpr int kRowHeight = 21;
constexpr int kNumberWidth = 20;
constexpr int kActiveWidth = 40;
constexpr int kMargin = 8;

// LoadDefaults and SaveDefaults must use the same section and key names, or saved impedance values
// would no longer be found.
const QString kImpedanceSection = QStringLiteral("Impedance");

// Both roles are set because labels draw their text with WindowText and line edits with Text, so
// one helper serves either kind.
void SetFontColour(QWidget *Widget, TColor Colour)
{
    QPalette pal = Widget->palette();
    pal.setColor(QPalette::WindowText, TColorToQColor(Colour));
    pal.setColor(QPalette::Text, TColorToQColor(Colour));
    Widget->setPalette(pal);
}

// A child widget normally lets its parent show through, so the Window colour is visible only with
// autoFillBackground on.
void SetBackground(QWidget *Widget, const QColor &Colour)
{
    QPalette pal = Widget->palette();
    pal.setColor(QPalette::Window, Colour);
    pal.setColor(QPalette::Button, Colour);
    Widget->setPalette(pal);
    Widget->setAutoFillBackground(true);
}

// Selects by 0-based index without running the change handlers. The index is clamped, so 12 in a
// list of 9 entries selects item 8 and -1 selects item 0; an empty list gets -1, which also keeps
// std::clamp from being called with an upper bound below the lower one.
void SelectItem(QComboBox *Combo, int Index)
{
    const QSignalBlocker block(Combo);
    Combo->setCurrentIndex(Combo->count() == 0 ? -1 : std::clamp(Index, 0, Combo->count() - 1));
}

} // namespace

TfmAmplGui::TfmAmplGui(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmAmplGui"));
    setWindowTitle(QStringLiteral("Amplifier Control"));
    resize(kFormWidth, kFormHeight);

    m_amplifier = CreateAmplCtrl(GeneralData().AmplType);
    // The model hands over its bytes through this lambda. It captures the form itself, so the
    // model must not program anything after the form has gone.
    m_amplifier->SetWriteCallback([this](int Module, int ModuleCount, int BitCount, const uint8_t *Data) {
        AmplifierWriteCallback(Module, ModuleCount, BitCount, Data);
    });

    auto *top = new QVBoxLayout(this);
    pcAmpl = new QTabBar(this);
    pcAmpl->setObjectName(QStringLiteral("pcAmpl"));
    pcAmpl->addTab(QStringLiteral("Settings"));
    pcAmpl->addTab(QStringLiteral("Impedance"));
    top->addWidget(pcAmpl);
    pcPages = new QStackedWidget(this);
    pcPages->setObjectName(QStringLiteral("pcPages"));
    top->addWidget(pcPages);

    tmRestart = new QTimer(this);
    tmRestart->setObjectName(QStringLiteral("tmRestart"));
    tmRestart->setInterval(kRestartMs);

    // The pages are built before the tab bar is connected. Adding the first tab already makes it
    // current, and a connected pcAmplChange would then program the amplifier in the middle of
    // construction.
    BuildSettingsPage();
    BuildImpedancePage();

    connect(pcAmpl, &QTabBar::currentChanged, this, &TfmAmplGui::pcAmplChange);
    connect(tmRestart, &QTimer::timeout, this, &TfmAmplGui::tmRestartTimer);

    InitForm(this);
}

TfmAmplGui::~TfmAmplGui()
{
    // The controller's owner has gone already: it was created after the form.
    UnregisterForm(this);
}

// Builds the fixed parts of the page: headings in grid row 0 and the button lines below. The
// channel rows are added later by BuildRows, because their number and list contents are known only
// in Setup.
void TfmAmplGui::BuildSettingsPage()
{
    tsSettings = new QWidget(pcPages);
    tsSettings->setObjectName(QStringLiteral("tsSettings"));
    pcPages->addWidget(tsSettings);
    // The channel rows' font, as the whole form has it (InitForm). Set once on the page, the
    // rows get it as they are made; a font set on each combo box is redone for all its parts.
    tsSettings->setFont(QFont(QStringLiteral("Tahoma")));

    auto *page = new QVBoxLayout(tsSettings);
    page->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    m_settingsGrid = new QGridLayout;
    m_settingsGrid->setHorizontalSpacing(kColumnGap);
    m_settingsGrid->setVerticalSpacing(3);
    const char *names[] = {"lbNoHead", "lbChannelID", "lbRange", "lbLowCut", "lbHighCut", "lbActive", "lbRLCode"};
    const QString texts[] = {QStringLiteral("No."),          QStringLiteral("Channel ID "),   QStringLiteral("Range"),
                             QStringLiteral("Low Cut [Hz]"), QStringLiteral("High Cut [Hz]"), QStringLiteral("Active"),
                             QStringLiteral("R/L-Code")};
    // Names, texts and grid columns share one index, so the two arrays must keep the same order
    // and length. Columns 1 to 5 get the minimum width; the number column and the R/L column size
    // themselves. The last heading is kept in lbRLCode so that it can be hidden.
    for (int c = 0; c < 7; ++c) {
        QLabel *head = NamedLabel(tsSettings, QLatin1String(names[c]), texts[c]);
        m_settingsGrid->addWidget(head, 0, c);
        if (c > 0 && c < 6) m_settingsGrid->setColumnMinimumWidth(c, kColumnWidth);
        if (c == 6) lbRLCode = head;
    }
    lbRLCode->hide();
    // The rows keep their widths; what the window gives more goes beside them.
    m_settingsGrid->setColumnStretch(7, 1);
    page->addLayout(m_settingsGrid);
    page->addStretch(1);

    auto *buttons = new QWidget(tsSettings);
    buttons->setObjectName(QStringLiteral("paButtons"));
    page->addWidget(buttons);
    auto *grid = new QVBoxLayout(buttons);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *line1 = new QHBoxLayout;
    btnCopyChans = NamedButton(buttons, "btnCopyChans", QStringLiteral("Set all like chan. 1"));
    cbAutoCopy = NamedCheck(buttons, "cbAutoCopy", QStringLiteral("Auto-Copy C1 -> C2,..."));
    cbAutoCopy->setChecked(true);
    btnAmplSet = NamedButton(buttons, "btnAmplSet", QStringLiteral("Program amplifier"));
    btnAmplSet->setToolTip(QStringLiteral("Program the amplifier with these settings "));
    line1->addWidget(btnCopyChans);
    line1->addWidget(cbAutoCopy);
    line1->addWidget(btnAmplSet);
    auto *line2 = new QHBoxLayout;
    btnSwitchRL = NamedButton(buttons, "btnSwitchRL", QStringLiteral("Switch R <--> L"));
    btnAllR = NamedButton(buttons, "btnAllR", QStringLiteral("All Right"));
    btnAllL = NamedButton(buttons, "btnAllL", QStringLiteral("All Left"));
    btnSetAll = NamedButton(buttons, "btnSetAll", QStringLiteral("Copy \"Active\" to all steps"));
    // These buttons start hidden. FormShow reveals btnSetAll when CopyActiveRequest is set.
    for (QPushButton *b : {btnSwitchRL, btnAllR, btnAllL, btnSetAll}) {
        b->hide();
        line2->addWidget(b);
    }
    auto *line3 = new QHBoxLayout;
    btnSaveDefaults = NamedButton(buttons, "btnSaveDefaults", QStringLiteral("Save As Defaults"));
    btnLoadDefaults = NamedButton(buttons, "btnLoadDefaults", QStringLiteral("Load Defaults"));
    btnDone = NamedButton(buttons, "btnDone", QStringLiteral("Done"));
    line3->addWidget(btnSaveDefaults);
    line3->addWidget(btnLoadDefaults);
    line3->addWidget(btnDone);
    grid->addLayout(line1);
    grid->addLayout(line2);
    grid->addLayout(line3);

    connect(btnCopyChans, &QPushButton::clicked, this, &TfmAmplGui::btnCopyChansClick);
    connect(btnAmplSet, &QPushButton::clicked, this, &TfmAmplGui::btnAmplSetClick);
    connect(btnSaveDefaults, &QPushButton::clicked, this, &TfmAmplGui::btnDefaultsClick);
    connect(btnLoadDefaults, &QPushButton::clicked, this, &TfmAmplGui::btnDefaultsClick);
    connect(btnDone, &QPushButton::clicked, this, &TfmAmplGui::btnDoneClick);
    connect(btnSwitchRL, &QPushButton::clicked, this, &TfmAmplGui::btnSwitchRLClick);
    connect(btnAllR, &QPushButton::clicked, this, &TfmAmplGui::btnAllRClick);
    connect(btnAllL, &QPushButton::clicked, this, &TfmAmplGui::btnAllLClick);
    connect(btnSetAll, &QPushButton::clicked, this, &TfmAmplGui::btnSetAllClick);
}

// Prepares the dialog for a device, or for configuration alone when DevCtrl is null. The order
// matters: LoadSettings fills the tables that BuildRows lists in the combo boxes, the lock and the
// row count must be known before the rows are made, and LoadDefaults needs finished rows to write
// into. It can be called again, since FreeRows removes the earlier rows first.
void TfmAmplGui::Setup(const QString &, TDevCtrl *DevCtrl, bool Lock, int ForcedActiveMask, int RowCount)
{
    m_devCtrl = DevCtrl;
    m_configOnly = DevCtrl == nullptr;
    btnDone->setText(TranslateText(m_configOnly ? QStringLiteral("Exit") : QStringLiteral("Done")));
    if (m_configOnly) {
        pcAmpl->hide();
        ImpedanceMode = false;
    }
    m_amplifier->LoadSettings();
    m_lock = Lock;
    // Bit 0 stands for channel 1, so a mask of 5 forces channels 1 and 3 active in LoadDefaults
    // whatever the file says.
    m_forcedActiveMask = ForcedActiveMask;
    ImpedanceMask = ForcedActiveMask;
    // m_rows is indexed by channel number less one without further checks, so the count must stay
    // within the model's maximum of 8.
    m_rowCount = std::clamp(RowCount, 0, AmplMaxChannels);
    FreeRows();
    BuildImpedanceLabels();
    BuildRows();
    const bool several = m_rowCount > 1;
    btnCopyChans->setVisible(several);
    cbAutoCopy->setVisible(several);
    // With the lock, copying is switched on and the box disabled, so the user cannot take the
    // other channels away from channel 1. Without it, copying starts switched off and is the
    // user's choice.
    cbAutoCopy->setChecked(Lock);
    cbAutoCopy->setEnabled(!Lock);
    btnCopyChans->setEnabled(!Lock);
    m_cyclesPerChannel = 3;
    btnImpRun->setEnabled(true);
    // Room for a block of every channel, rows or not.
    m_buffers.assign(AmplMaxChannels, std::vector<float>(ImpedanceBlockSamples));
    LoadDefaults();
    // With amplifier type 0 the reference label is hidden, and the value label reads as a plain
    // impedance rather than as the active electrode.
    const bool reference = GeneralData().AmplType != 0;
    lbRefImp->setVisible(reference);
    lbVal->setText(TranslateText(reference ? QStringLiteral("Active electrode (+)") : QStringLiteral("Imped. Value")));
}

// Deletes the widgets of every row slot, not just the first m_rowCount, because Setup has already
// stored the new count when it calls this. Resetting each slot leaves null pointers, so a second
// call is harmless and FormShow can test Caption. Deleting a widget also takes it out of its
// layout.
void TfmAmplGui::FreeRows()
{
    for (TAmplGuiRow &row : m_rows) {
        // In reverse order of the columns.
        for (QWidget *w : std::initializer_list<QWidget *>{row.Number, row.RLCode, row.Active, row.LowPass,
                                                           row.HighPass, row.Range, row.Name})
            delete w;
        row = TAmplGuiRow{};
    }
    for (TImpedanceRow &row : m_impRows) {
        delete row.Caption;
        delete row.Reference;
        delete row.Value;
        row = TImpedanceRow{};
    }
}

// Creates one row for each channel from the model's current lists. FreeRows must have run before,
// or the old widgets would stay in the grid under the new ones.
void TfmAmplGui::BuildRows()
{
    QStringList ranges, highPasses, lowPasses;
    m_amplifier->ListRanges(ranges);
    m_amplifier->ListHighPasses(highPasses);
    m_amplifier->ListLowPasses(lowPasses);

    for (int n = 1; n <= m_rowCount; ++n) {
        TAmplGuiRow &row = m_rows[size_t(n - 1)];
        // Column counts from the name field; the grid is shifted by one because its column 0 holds
        // the channel number. Grid row n fits channel n since row 0 holds the headings. The
        // explicit show() is needed for rows added while the page is already visible.
        const auto place = [&](QWidget *w, int Column) {
            m_settingsGrid->addWidget(w, n, Column + 1);
            w->setMinimumWidth(kColumnWidth);
            w->setFixedHeight(kRowHeight);
            w->show();
        };
        const auto combo = [&](const QString &Name, const QStringList &Items, const QString &Hint, int Column) {
            QComboBox *cb = NamedCombo(tsSettings, Name + QString::number(n), Items);
            cb->setCurrentIndex(Items.isEmpty() ? -1 : 0);
            cb->setToolTip(TranslateText(Hint));
            place(cb, Column);
            return cb;
        };

        row.Name = new QLineEdit(QStringLiteral("Channel") + QString::number(n), tsSettings);
        row.Name->setObjectName(QStringLiteral("edName") + QString::number(n));
        row.Name->setToolTip(TranslateText(QStringLiteral("Channel name field: edit to change!")));
        SetFontColour(row.Name, clBlack);
        place(row.Name, 0);
        row.Range = combo(QStringLiteral("cbRange"), ranges, QStringLiteral("Channel sensitivity selector"), 1);
        row.HighPass =
            combo(QStringLiteral("cbHighPass"), highPasses, QStringLiteral("Select low cut-off frequency!"), 2);
        row.LowPass =
            combo(QStringLiteral("cbLowPass"), lowPasses, QStringLiteral("Select high cut-off frequency!"), 3);

        row.Active = NamedCheck(tsSettings, QStringLiteral("cbActive") + QString::number(n), QStringLiteral(" "));
        place(row.Active, 4);
        // place() has set the common minimum width of 60, which must be lifted before the check
        // box can be fixed at 40.
        row.Active->setMinimumWidth(0);
        row.Active->setFixedWidth(kActiveWidth);
        SetBackground(row.Active, TColorToQColor(AmplChannelColours[size_t(n - 1)]));
        // Only a starting state: LoadDefaults, which Setup runs after this, sets the switch of
        // each configured row from the file and the forced mask.
        row.Active->setChecked(n == 1);
        row.Active->setToolTip(TranslateText(QStringLiteral("Click to activate/deactivate this channel!")));

        // The R/L box is created empty and hidden. While it has no entries, findText in
        // SetChannelSettings finds nothing and RecodeRL returns at once.
        row.RLCode = new QComboBox(tsSettings);
        row.RLCode->setObjectName(QStringLiteral("cbRLCode") + QString::number(n));
        row.RLCode->setToolTip(TranslateText(QStringLiteral("Select right/left coding!")));
        place(row.RLCode, 5);
        row.RLCode->hide();

        row.Number = NamedLabel(tsSettings, QStringLiteral("lbNo") + QString::number(n), QString::number(n));
        m_settingsGrid->addWidget(row.Number, n, 0);
        row.Number->setFixedSize(kNumberWidth, kRowHeight);
        row.Number->setAlignment(Qt::AlignCenter);
        SetBackground(row.Number, TColorToQColor(AmplChannelColours[size_t(n - 1)]));
        row.Number->show();

        // Locked, every channel follows channel 1: only its name and switch stay its own.
        const bool own = !m_lock || n == 1;
        for (QWidget *w : std::initializer_list<QWidget *>{row.Range, row.HighPass, row.LowPass, row.RLCode})
            w->setEnabled(own);

        // The signals are connected last, so the initial selections and check marks above do not
        // run the handlers on a half-built row. The lambdas copy n, because the loop variable has
        // moved on by the time a signal arrives.
        connect(row.Range, &QComboBox::currentIndexChanged, this, [this, n] { RangeChange(n); });
        connect(row.HighPass, &QComboBox::currentIndexChanged, this, [this, n] { HighPassChange(n); });
        connect(row.LowPass, &QComboBox::currentIndexChanged, this, [this, n] { LowPassChange(n); });
        connect(row.Name, &QLineEdit::textChanged, this, [this, n] { NameChange(n); });
        connect(row.RLCode, &QComboBox::currentIndexChanged, this, [this, n] { RLCodeChange(n); });
        connect(row.Active, &QCheckBox::toggled, this, [this, n] { ActiveClick(n); });
    }
}

// Writes Record into row and model together, without calling OnChannelChanged or copying channel 1
// to the others. A channel without a row is ignored. Values are snapped to the model's tables, so
// what is stored can differ from what was passed in.
void TfmAmplGui::SetChannelSettings(int Channel, const TAmplChannel &Record)
{
    if (m_rowCount == 0 || Channel < 1 || Channel > m_rowCount) return;
    const TAmplGuiRow &row = m_rows[size_t(Channel - 1)];
    // The former state is restored at the end instead of false, so a call made inside a larger
    // update does not switch notifications on again too early.
    const bool wasUpdating = m_updating;
    m_updating = true;
    TAmplChannel rec = Record;
    if (rec.Name.isEmpty()) rec.Name = QStringLiteral("C") + QString::number(Channel);
    row.Name->setText(rec.Name);

    // The model counts from 1 and the combo box from 0. In a table of 50, 100 and 200, a range of
    // 80 gives index 2, the first value not below it, and so combo item 1. An empty table gives 0,
    // and SelectItem then clears the selection.
    const int range = m_amplifier->RangeIndexOf(rec.Range);
    m_amplifier->SetRangeIndex(Channel, range);
    SelectItem(row.Range, range - 1);
    const int highPass = m_amplifier->HighPassIndexOf(rec.HPass);
    m_amplifier->SetHighPassIndex(Channel, highPass);
    SelectItem(row.HighPass, highPass - 1);
    const int lowPass = m_amplifier->LowPassIndexOf(rec.LPass);
    m_amplifier->SetLowPassIndex(Channel, lowPass);
    SelectItem(row.LowPass, lowPass - 1);

    {
        // Blocked so that ActiveClick does not run; with ContiguousChannels it would switch other
        // channels too, while this call is meant for one channel only.
        const QSignalBlocker block(row.Active);
        row.Active->setChecked(rec.Active);
    }
    m_amplifier->SetChannelActive(Channel, rec.Active);
    const int code = row.RLCode->findText(rec.RLCode);
    if (code >= 0) SelectItem(row.RLCode, code);
    // The name is stored here as well as in NameChange, because setText emits nothing when the
    // text is unchanged. Both strings are cut to the lengths the record keeps, while the field
    // goes on showing the full name.
    TAmplChannel *model = m_amplifier->ChannelRecord(Channel);
    model->RLCode = rec.RLCode.left(kMaxRLLength);
    model->Name = rec.Name.left(kMaxNameLength);
    m_updating = wasUpdating;
}

void TfmAmplGui::GetChannelSettings(int Channel, TAmplChannel &Record) const
{
    m_amplifier->GetChannel(Channel, Record);
}

void TfmAmplGui::ProgramAmplifier()
{
    m_amplifier->ProgramAmplifier();
}

// Receives the bytes of one module from the model. In configuration mode there is no controller
// and they are dropped, so programming then has no effect outside the dialog. The bit count is not
// passed on.
void TfmAmplGui::AmplifierWriteCallback(int Module, int ModuleCount, int, const uint8_t *Data)
{
    if (m_devCtrl) m_devCtrl->WriteAmplifier(Data, Module, ModuleCount);
}

// Returns the full text of the field, not the shortened name in the model. A channel without a row
// gets a made-up name such as "C5".
QString TfmAmplGui::GetChannelName(int Channel) const
{
    if (Channel >= 1 && Channel <= m_rowCount) return m_rows[size_t(Channel - 1)].Name->text();
    return QStringLiteral("C") + QString::number(Channel);
}

// Passes a copy of the model's record to the listener, so the model must already hold the new
// value when this is called. Silent during updates and when no listener is set.
void TfmAmplGui::NotifyChannelChanged(int Channel)
{
    if (m_updating || !OnChannelChanged) return;
    TAmplChannel copy;
    m_amplifier->GetChannel(Channel, copy);
    OnChannelChanged(Channel, copy);
}

// Only channel 1 spreads its settings. This test also ends the chain: SetAllLikeChannel1 calls the
// same change handlers for channels 2 and up, which come back here and stop.
void TfmAmplGui::AutoCopy(int Channel)
{
    if (Channel == 1 && (cbAutoCopy->isChecked() || m_lock)) SetAllLikeChannel1();
}

// The model is updated first, then the listener hears of this channel, and only then are the
// others made to follow, so channel 1 is reported before its copies. HighPassChange and
// LowPassChange keep the same order.
void TfmAmplGui::RangeChange(int Channel)
{
    m_amplifier->SetRangeIndex(Channel, m_rows[size_t(Channel - 1)].Range->currentIndex() + 1);
    NotifyChannelChanged(Channel);
    AutoCopy(Channel);
}

void TfmAmplGui::HighPassChange(int Channel)
{
    m_amplifier->SetHighPassIndex(Channel, m_rows[size_t(Channel - 1)].HighPass->currentIndex() + 1);
    NotifyChannelChanged(Channel);
    AutoCopy(Channel);
}

void TfmAmplGui::LowPassChange(int Channel)
{
    m_amplifier->SetLowPassIndex(Channel, m_rows[size_t(Channel - 1)].LowPass->currentIndex() + 1);
    NotifyChannelChanged(Channel);
    AutoCopy(Channel);
}

// The model gets the shortened name and the listener the full text. During SetChannelSettings the
// model is still updated, but the listener is not called.
void TfmAmplGui::NameChange(int Channel)
{
    const QString text = m_rows[size_t(Channel - 1)].Name->text();
    m_amplifier->ChannelRecord(Channel)->Name = text.left(kMaxNameLength);
    if (!m_updating && OnChannelName) OnChannelName(Channel, text);
}

void TfmAmplGui::RLCodeChange(int Channel)
{
    QComboBox *combo = m_rows[size_t(Channel - 1)].RLCode;
    // While the R/L box is hidden the code is not in use, and a change in its list must not
    // overwrite the code in the model.
    if (combo->isHidden()) return;
    m_amplifier->ChannelRecord(Channel)->RLCode = combo->currentText().left(kMaxRLLength);
    NotifyChannelChanged(Channel);
    AutoCopy(Channel);
}

// Changes box and model together for switches that follow from another one. The signal is blocked
// because ActiveClick would otherwise start again for this channel while it is still working on
// the first.
void TfmAmplGui::SetActiveBox(int Channel, bool Checked, bool Notify)
{
    QCheckBox *box = m_rows[size_t(Channel - 1)].Active;
    {
        const QSignalBlocker block(box);
        box->setChecked(Checked);
    }
    m_amplifier->SetChannelActive(Channel, Checked);
    if (Notify) NotifyChannelChanged(Channel);
}

// Applies a click on an active switch and the rules that follow from it: channels without gaps if
// ContiguousChannels is set, and at least one active channel in any case. The clicked channel is
// reported last, after the channels that changed because of it. A toggle that only repeats the
// model's state does nothing.
void TfmAmplGui::ActiveClick(int Channel)
{
    const bool checked = m_rows[size_t(Channel - 1)].Active->isChecked();
    if (checked == m_amplifier->GetChannelActive(Channel)) return;
    m_amplifier->SetChannelActive(Channel, checked);
    // Active channels must form a block starting at 1. With 1 to 5 on, switching off 3 also
    // switches off 4 and 5; with 1 and 2 on, switching on 6 also switches on 3, 4 and 5.
    if (ContiguousChannels) {
        if (!checked) {
            for (int n = Channel + 1; n <= m_rowCount; ++n)
                if (m_amplifier->GetChannelActive(n)) SetActiveBox(n, false, true);
        } else if (Channel > 1) {
            for (int n = 1; n < Channel; ++n)
                if (!m_amplifier->GetChannelActive(n)) SetActiveBox(n, true, true);
        }
    }
    bool any = false;
    for (int n = 1; n <= m_rowCount; ++n)
        any = any || m_amplifier->GetChannelActive(n);
    // When the last active channel goes off, channel 1 comes on. If channel 1 itself was clicked
    // its box is checked again at once, and the notification is left to the line below so that it
    // is not reported twice.
    if (!any) SetActiveBox(1, true, Channel != 1);
    NotifyChannelChanged(Channel);
}

// Copies range and both corner frequencies from row 1 to the other rows; name, active switch and
// R/L code stay as they are. All rows list the same items, so copying the combo index is enough.
void TfmAmplGui::SetAllLikeChannel1()
{
    if (m_rowCount == 0) return;
    const TAmplGuiRow &first = m_rows[0];
    for (int n = 2; n <= m_rowCount; ++n) {
        const TAmplGuiRow &row = m_rows[size_t(n - 1)];
        const bool wasUpdating = m_updating;
        m_updating = true;
        SelectItem(row.Range, first.Range->currentIndex());
        SelectItem(row.HighPass, first.HighPass->currentIndex());
        SelectItem(row.LowPass, first.LowPass->currentIndex());
        // SelectItem blocks the signals, so the handlers are called by hand to bring the model up
        // to date. With m_updating set they stay silent, and each channel is reported once below
        // instead of three times.
        RangeChange(n);
        HighPassChange(n);
        LowPassChange(n);
        m_updating = wasUpdating;
        NotifyChannelChanged(n);
    }
}

void TfmAmplGui::btnCopyChansClick()
{
    SetAllLikeChannel1();
}

void TfmAmplGui::btnAmplSetClick()
{
    ProgramAmplifier();
}

// Runs Code on each row's R/L code and stores the result if it differs. The box of the first row
// supplies the two codes, item 0 as right and item 1 as left, so without exactly two entries
// nothing happens. Storing goes through SetChannelSettings, which also updates the box.
void TfmAmplGui::RecodeRL(
    const std::function<QString(const QString &Right, const QString &Left, const QString &Code)> &Code)
{
    if (m_rowCount == 0 || m_rows[0].RLCode->count() != 2) return;
    const QString right = m_rows[0].RLCode->itemText(0);
    const QString left = m_rows[0].RLCode->itemText(1);
    for (int n = 1; n <= m_rowCount; ++n) {
        TAmplChannel rec;
        m_amplifier->GetChannel(n, rec);
        const QString code = Code(right, left, rec.RLCode);
        if (code == rec.RLCode) continue;
        rec.RLCode = code;
        SetChannelSettings(n, rec);
    }
}

// Exchanges the two known codes; an empty or different code is returned unchanged, and RecodeRL
// then skips that channel.
void TfmAmplGui::btnSwitchRLClick()
{
    RecodeRL([](const QString &Right, const QString &Left, const QString &Code) {
        if (Code == Right) return Left;
        if (Code == Left) return Right;
        return Code;
    });
}

void TfmAmplGui::btnAllRClick()
{
    RecodeRL([](const QString &Right, const QString &, const QString &) { return Right; });
}

void TfmAmplGui::btnAllLClick()
{
    RecodeRL([](const QString &, const QString &Left, const QString &) { return Left; });
}

// Only records the wish. FormShow clears the flag after using it to show the button, so once the
// dialog is open a true value means that the button was pressed.
void TfmAmplGui::btnSetAllClick()
{
    CopyActiveRequest = true;
}

QString TfmAmplGui::DefaultsFileName() const
{
    // The fixed board has no table file; its defaults go to the tunable board's file.
    const QString own = m_amplifier->SettingsFileName();
    return own.isEmpty() ? AmplCtrlIniFileName() : own;
}

// Only the last part of the path is used. Programs with different module names thus keep separate
// channel defaults in one file, while the impedance section is shared by them.
QString TfmAmplGui::DefaultsSection() const
{
    return QFileInfo(GetModulePath()).fileName();
}

// Saves the impedance values and the settings of all channels the model has, with or without a
// row. The thresholds are rounded to whole numbers, so fractions are lost on the next load. An
// error from the ini file is logged and shown, and the dialog carries on.
void TfmAmplGui::SaveDefaults()
{
    const QString fileName = DefaultsFileName();
    try {
        TExtInifile ini(fileName);
        // The data logger II keeps a correction of its own.
        const bool lx2 = GeneralData().AduKind == TAduKind::UsbLoggerII;
        ini.WriteFloat(kImpedanceSection, lx2 ? QStringLiteral("CorrLX2") : QStringLiteral("Correction"), m_correction);
        ini.WriteInteger(kImpedanceSection, QStringLiteral("MaxImpTS"), int(Round(m_thresholds.MaxShown)));
        ini.WriteInteger(kImpedanceSection, QStringLiteral("MniImpTS"), int(Round(m_thresholds.MinShown)));
        ini.WriteInteger(kImpedanceSection, QStringLiteral("MinOKImp"), int(Round(m_thresholds.OkLimit)));
        const QString section = DefaultsSection();
        for (int n = 1; n <= m_amplifier->ChannelCount(); ++n) {
            TAmplChannel rec;
            m_amplifier->GetChannel(n, rec);
            const QString no = QString::number(n);
            // Positions in the table are saved, not the values. If the table is changed later, a
            // saved 3 means whatever then stands third.
            ini.WriteInteger(section, QStringLiteral("DefaultRange") + no, m_amplifier->RangeIndexOf(rec.Range));
            ini.WriteInteger(section, QStringLiteral("DefaultHPass") + no, m_amplifier->HighPassIndexOf(rec.HPass));
            ini.WriteInteger(section, QStringLiteral("DefaultLPass") + no, m_amplifier->LowPassIndexOf(rec.LPass));
            ini.WriteBool(section, QStringLiteral("DefaultActive") + no, m_amplifier->GetChannelActive(n));
            ini.WriteString(section, QStringLiteral("DefaultChanName") + no, GetChannelName(n));
        }
    } catch (const EIniFileException &e) {
        WriteDebugLine(kLogADU, e.Message());
        ShowErrorMessage(TranslateText(QStringLiteral("The amplifier defaults could not be saved to ")) + fileName,
                         e.Message());
    }
}

// Reads what SaveDefaults writes and puts it into model and rows, replacing what the user had set.
// Entries that are not in the file fall back to the values given here, so a first start works
// without saved defaults.
void TfmAmplGui::LoadDefaults()
{
    const TExtInifile ini(DefaultsFileName());
    if (GeneralData().AduKind == TAduKind::UsbLoggerII)
        m_correction = ini.ReadFloat(kImpedanceSection, QStringLiteral("CorrLX2"), 110);
    else
        m_correction = ini.ReadFloat(kImpedanceSection, QStringLiteral("Correction"), 1000);
    m_thresholds.MaxShown = ini.ReadInteger(kImpedanceSection, QStringLiteral("MaxImpTS"), 50);
    m_thresholds.MinShown = ini.ReadInteger(kImpedanceSection, QStringLiteral("MniImpTS"), 2);
    m_thresholds.OkLimit = ini.ReadInteger(kImpedanceSection, QStringLiteral("MinOKImp"), 10);

    const QString section = DefaultsSection();
    for (int n = 1; n <= m_amplifier->ChannelCount(); ++n) {
        const QString no = QString::number(n);
        TAmplChannel rec;
        m_amplifier->GetChannel(n, rec);
        int index =
            ini.ReadInteger(section, QStringLiteral("DefaultRange") + no, m_amplifier->RangeIndexOf(DefaultRange));
        // The saved index becomes a value here and is turned back into an index by
        // SetChannelSettings. GetRangeValue clamps it, so an index from a longer table ends at the
        // last entry.
        rec.Range = m_amplifier->GetRangeValue(n, index);
        index =
            ini.ReadInteger(section, QStringLiteral("DefaultHPass") + no, m_amplifier->HighPassIndexOf(DefaultHPass));
        rec.HPass = m_amplifier->GetHighPassValue(n, index);
        index =
            ini.ReadInteger(section, QStringLiteral("DefaultLPass") + no, m_amplifier->LowPassIndexOf(DefaultLPass));
        rec.LPass = m_amplifier->GetLowPassValue(n, index);
        // Channel n is tested with bit n - 1, so channel 3 looks at value 4. A forced channel is
        // active without asking the file; any other is active unless the file says no.
        rec.Active = (m_forcedActiveMask & (1 << (n - 1))) != 0 ||
                     ini.ReadBool(section, QStringLiteral("DefaultActive") + no, true);
        // The fallback is the name now in the row, so a channel without a saved name keeps its
        // present one.
        rec.Name = ini.ReadString(section, QStringLiteral("DefaultChanName") + no, GetChannelName(n));
        rec.RLCode.clear();
        SetChannelSettings(n, rec);
    }
}

// Serves both buttons and tells them apart by sender(), which is set only while a signal calls the
// slot. Anything but the save button loads.
void TfmAmplGui::btnDefaultsClick()
{
    if (sender() == btnSaveDefaults)
        SaveDefaults();
    else
        LoadDefaults();
}

int TfmAmplGui::ActivePage() const
{
    return pcPages->currentIndex();
}

// Moves tab and page together without running pcAmplChange, so nothing is programmed and no check
// is started. Callers that want this must do it themselves, as FormShow does with
// EnterImpedancePage.
void TfmAmplGui::ShowPage(int Page)
{
    const QSignalBlocker block(pcAmpl);
    pcAmpl->setCurrentIndex(Page);
    pcPages->setCurrentIndex(Page);
}

// Switches as a click on the tab would, including the actions of pcAmplChange, which runs before
// setCurrentIndex returns. It can refuse the change, so the result is read from the page that is
// really showing.
bool TfmAmplGui::ChangePage(int Page)
{
    if (Page != ActivePage()) pcAmpl->setCurrentIndex(Page);
    return ActivePage() == Page;
}

void TfmAmplGui::pcAmplChange(int Page)
{
    // The tab has already moved but the page has not, so ActivePage still names the page being
    // left. ShowPage then puts the tab back without calling this slot again.
    if (ActivePage() == kPageImpedance && ImpedanceRunning()) {
        // The check runs until it is stopped.
        ShowPage(kPageImpedance);
        return;
    }
    pcPages->setCurrentIndex(Page);
    // Coming back to the settings writes the channel settings out again, so the amplifier does not
    // stay as an impedance check has set it.
    if (Page == kPageSettings)
        ProgramAmplifier();
    else
        EnterImpedancePage();
}

// Overridden because show() and exec() both come through here, which leaves one place to set the
// border before the window appears.
void TfmAmplGui::setVisible(bool Visible)
{
    // The border goes in a darkened room; window flags change only while hidden.
    if (Visible && !isVisible() && DarkMode != bool(windowFlags() & Qt::FramelessWindowHint))
        setWindowFlag(Qt::FramelessWindowHint, DarkMode);
    QDialog::setVisible(Visible);
}

void TfmAmplGui::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. Running FormShow for them would reset the fields and the page while the user is
    // working.
    if (!Event->spontaneous()) FormShow();
}

// ImpedanceMode lasts for one showing and must be set again before the next. The timer is stopped
// so that no restart fires behind a hidden window.
void TfmAmplGui::hideEvent(QHideEvent *Event)
{
    ImpedanceMode = false;
    tmRestart->stop();
    QDialog::hideEvent(Event);
}

// Brings the dialog into its state for this showing: limits, colours, visible buttons and page. In
// a StepContext the buttons for saving and loading are hidden, since btnDoneClick then saves by
// itself.
void TfmAmplGui::FormShow()
{
    btnSetAll->setVisible(CopyActiveRequest);
    CopyActiveRequest = false;
    cbRestart->setChecked(true);
    edLimit->setText(QString::number(Round(m_thresholds.OkLimit)));
    edMinImp->setText(QString::number(Round(m_thresholds.MinShown)));
    edMaxImp->setText(QString::number(Round(m_thresholds.MaxShown)));
    btnSaveDefaults->setVisible(!StepContext);
    btnLoadDefaults->setVisible(!StepContext);
    // Without a controller nothing can be measured, so a request for the impedance check falls
    // back to the settings page.
    if (!m_devCtrl) ImpedanceMode = false;
    pcAmpl->hide();
    // Unused row slots have no widgets, hence the test for a caption.
    for (const TImpedanceRow &row : m_impRows)
        if (row.Caption) SetFontColour(row.Caption, DarkMode ? clRed : clBlack);
    const QColor face = DarkMode ? QColor(Qt::black) : QApplication::palette().color(QPalette::Button);
    SetBackground(this, face);
    SetFontColour(lbRefImp, DarkMode ? clRed : clBlue);
    if (DarkMode) {
        paImpedance->setFrameStyle(QFrame::NoFrame);
    } else {
        paImpedance->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        paImpedance->setLineWidth(2);
    }
    SetBackground(paImpedance, face);
    bool configMode = false;
    // Without a system ini file configMode stays false and the panel stays hidden.
    if (TExtInifile *sys = GeneralData().SysIni)
        configMode = sys->ReadOrAddBool(QStringLiteral("Controls"), QStringLiteral("ConfigMode"), false);
    paConfig->setVisible(configMode);
    paElecs->hide();
    if (ImpedanceMode) {
        setWindowTitle(TranslateText(QStringLiteral("Impedance Check")));
        ShowPage(kPageImpedance);
        // Called directly because ShowPage blocks the tab signal that would otherwise lead here.
        EnterImpedancePage();
    } else {
        setWindowTitle(TranslateText(QStringLiteral("Amplifier Setup")));
        ShowPage(kPageSettings);
    }
}

// Ends the dialog. A running restart only notes the request and leaves the window open;
// configuration mode ends the whole application; otherwise the acquisition is stopped before the
// dialog closes.
void TfmAmplGui::btnDoneClick()
{
    if (m_restartRunning) {
        // Inside a restart only the stop is asked for; the restart timer ends the check.
        m_stopRequested = true;
        return;
    }
    tmRestart->stop();
    if (StepContext) SaveDefaults();
    if (m_configOnly) {
        TerminateApplication();
        accept();
        return;
    }
    if (m_devCtrl) {
        // The callbacks are removed before StopADU, so data or an end message arriving during the
        // stop no longer reaches a dialog that is closing.
        m_devCtrl->SetOnDataAvail(nullptr);
        m_devCtrl->SetOnTaskDone(nullptr);
        // m_acqStopped keeps the device from being stopped twice when the check has already ended
        // the acquisition.
        if (!m_acqStopped) {
            WriteDebugLine(kLogWorkflow, QStringLiteral("Done: Stop ADU (IMP)"));
            m_devCtrl->StopADU();
            m_acqStopped = true;
        } else {
            WriteDebugLine(kLogWorkflow, QStringLiteral("Done: already stopped (IMP)"));
        }
    }
    btnImpRun->setEnabled(true);
    accept();
}

// QDialog would close on Escape. On the impedance page the key stops the check instead and the
// window stays in the hands of btnImpStopClick; on the settings page it rejects the dialog without
// the steps of btnDoneClick.
void TfmAmplGui::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Escape) {
        if (ActivePage() == kPageImpedance)
            btnImpStopClick();
        else
            reject();
        return;
    }
    QDialog::keyPressEvent(Event);
}
