/*
 * Builds the print dialog, loads and saves its settings and keeps the group list and PortPrint in
 * step. The constructor creates the widgets, then PortPrint, then the connections; each show runs
 * FormShow, which reads the ini file and refills the group list from the record. SetGroupFlags
 * turns the list's ticks into PortPrint->GroupSelected, and SetUpPrint hands page, canvas and
 * margins to PortPrint before an output. Reading a group means making it the record's current one,
 * so the methods that walk the groups put the earlier one back.
 */
#include "fullfield/recording/print/print_query_form.h"

#include "common/config/general_data.h"
#include "common/controls/named_controls.h"
#include "common/dialogs/context_help_hook.h"
#include "common/dialogs/modal_runner.h"
#include "common/files/file_chooser.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/recording/print/port_print.h"
#include "records/print/csv_opt_form.h"
#include "records/print/preview_form.h"
#include "records/print/print_dialog_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
const QString kPrintCtrl = QStringLiteral("PrintCtrl");
constexpr int kHeightWithoutControls = 250;
constexpr int kHeightWithControls = 475;
constexpr int kScreenDistance = 50;
constexpr int kPageWidthWithoutPrinter = 1200;
constexpr int kPageHeightWithoutPrinter = 1700;
// Margins and font sizes a page can hold; other values take their defaults.
constexpr int kMaxMargin = 50;
constexpr int kMinFontSize = 4;
constexpr int kMaxFontSize = 72;
constexpr int kDefaultFontSize = 7;

// The result can be null; callers test it and then use defaults or skip writing.
TExtInifile *ProgIni()
{
    return GeneralData().ProgIni;
}

// Accepts whole numbers from 0 to 50, with blanks around them. "12" gives 12, while an empty
// field, "7.5", "-1" and "51" give Default.
int MarginOf(const QLineEdit &Edit, int Default)
{
    bool ok = false;
    const int value = Edit.text().trimmed().toInt(&ok);
    return ok && value >= 0 && value <= kMaxMargin ? value : Default;
}
} // namespace

TfmPrintQuery::TfmPrintQuery(TPortData &Record, TPortPrintSource *Source, TfmPreview &Preview, QWidget *Parent)
    : QDialog(Parent), m_record(Record), m_preview(Preview)
{
    setObjectName(QStringLiteral("fmPrintQuery"));
    setWindowTitle(QStringLiteral("DAVIdidi Print / Export"));
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);

    gbSetup = Named(new QGroupBox(QStringLiteral("Printer"), this), "gbSetup");
    cbPrinters = Named(new QComboBox(gbSetup), "cbPrinters");
    btnPrinterSetup = NamedButton(gbSetup, "btnPrinterSetup", QStringLiteral("&Setup..."));
    lbNoResp = NamedLabel(gbSetup, "lbNoResp");
    gbGroups = Named(new QGroupBox(QStringLiteral("Groups"), this), "gbGroups");
    clbGroups = Named(new QListWidget(gbGroups), "clbGroups");
    btnPrint = NamedButton(this, "btnPrint", QStringLiteral("&Print Out"));
    btnPrint->setDefault(true);
    btnPreview = NamedButton(this, "btnPreview", QStringLiteral("Pre&view"));
    btnPrintFile = NamedButton(this, "btnPrintFile", QStringLiteral("Print to &File"));
    btnFastPrint = NamedButton(this, "btnFastPrint", QStringLiteral("Store"));
    btnCSVExport = NamedButton(this, "btnCSVExport", QStringLiteral("Export &CSV"));
    btnCancel = NamedButton(this, "btnCancel", QStringLiteral("Cancel"));
    cbColored = NamedCheck(this, "cbColored", QStringLiteral("&Colored"));
    cbAnonymous = NamedCheck(this, "cbAnonymous", QStringLiteral("Anonymous Print"));
    cbShowControls = NamedCheck(this, "cbShowControls", QStringLiteral("Show Controls"));
    GroupBox1 = Named(new QGroupBox(QStringLiteral("Controls"), this), "GroupBox1");
    edLM = NamedEdit(GroupBox1, "edLM");
    edRM = NamedEdit(GroupBox1, "edRM");
    edTM = NamedEdit(GroupBox1, "edTM");
    edBM = NamedEdit(GroupBox1, "edBM");
    lbFont = NamedLabel(GroupBox1, "lbFont");
    Button2 = NamedButton(GroupBox1, "Button2", QStringLiteral("Text Style"));
    cbFatCurves = NamedCheck(GroupBox1, "cbFatCurves", QStringLiteral("Fat curve lines"));
    cbNMode = NamedCheck(GroupBox1, "cbNMode", QStringLiteral("Print normal value table"));
    cbExtCSV = NamedCheck(GroupBox1, "cbExtCSV", QStringLiteral("Extended CSV Version"));
    cbExpAll = NamedCheck(GroupBox1, "cbExpAll", QStringLiteral("CSV: include empty groups "));
    btnCSVCtrls = NamedButton(GroupBox1, "btnCSVCtrls", QStringLiteral("CSV settings..."));
    btnSaveCtrls = NamedButton(GroupBox1, "btnSaveCtrls", QStringLiteral("Save Ctrls"));

    auto *setup = new QHBoxLayout(gbSetup);
    setup->addWidget(cbPrinters, 1);
    setup->addWidget(btnPrinterSetup);
    setup->addWidget(lbNoResp);
    auto *groups = new QVBoxLayout(gbGroups);
    groups->addWidget(clbGroups);
    auto *buttons = new QVBoxLayout;
    AddWidgets(buttons, {btnPrint, btnPreview, btnPrintFile, btnFastPrint, btnCSVExport, btnCancel});
    buttons->addStretch();
    auto *checks = new QHBoxLayout;
    checks->addWidget(cbColored);
    checks->addWidget(cbAnonymous);
    checks->addWidget(cbShowControls);
    auto *controls = new QGridLayout(GroupBox1);
    controls->addWidget(new QLabel(QStringLiteral("Margins [mm]"), GroupBox1), 0, 0);
    const char *labels[] = {"Left", "Right", "Top", "Bottom"};
    QLineEdit *edits[] = {edLM, edRM, edTM, edBM};
    // One index picks label, field and column, so both arrays must keep the same order: i = 2 puts
    // "Top" above edTM in column 2.
    for (int i = 0; i < 4; ++i) {
        controls->addWidget(new QLabel(QLatin1String(labels[i]), GroupBox1), 1, i);
        controls->addWidget(edits[i], 2, i);
    }
    controls->addWidget(lbFont, 3, 0, 1, 3);
    controls->addWidget(Button2, 3, 3);
    controls->addWidget(cbFatCurves, 4, 0, 1, 2);
    controls->addWidget(cbNMode, 4, 2, 1, 2);
    controls->addWidget(cbExtCSV, 5, 0, 1, 2);
    controls->addWidget(cbExpAll, 5, 2, 1, 2);
    controls->addWidget(btnCSVCtrls, 6, 0);
    controls->addWidget(btnSaveCtrls, 6, 3);
    auto *top = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(gbSetup);
    left->addWidget(gbGroups, 1);
    left->addLayout(checks);
    top->addLayout(left, 1);
    top->addLayout(buttons);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addWidget(GroupBox1);

    PortPrint = new TPortPrint(this);
    PortPrint->SetSource(Source);

    connect(btnPrint, &QPushButton::clicked, this, &TfmPrintQuery::btnPrintClick);
    connect(btnPreview, &QPushButton::clicked, this, &TfmPrintQuery::btnPreviewClick);
    // Both file buttons share one handler, which tells storing from choosing a file by the button
    // passed in.
    connect(btnPrintFile, &QPushButton::clicked, this, [this] { btnPrintFileClick(btnPrintFile); });
    connect(btnFastPrint, &QPushButton::clicked, this, [this] { btnPrintFileClick(btnFastPrint); });
    connect(btnCSVExport, &QPushButton::clicked, this, &TfmPrintQuery::btnCSVExportClick);
    // clicked comes from the user and not from setChecked, so code that changes a check box has to
    // call the handler itself, as btnSaveCtrlsClick does.
    connect(cbExtCSV, &QCheckBox::clicked, this, &TfmPrintQuery::cbExtCSVClick);
    connect(btnCSVCtrls, &QPushButton::clicked, this, &TfmPrintQuery::btnCSVCtrlsClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSaveCtrls, &QPushButton::clicked, this, &TfmPrintQuery::btnSaveCtrlsClick);
    connect(Button2, &QPushButton::clicked, this, &TfmPrintQuery::Button2Click);
    connect(cbAnonymous, &QCheckBox::clicked, this, &TfmPrintQuery::cbAnonymousClick);
    connect(cbShowControls, &QCheckBox::clicked, this, &TfmPrintQuery::cbShowControlsClick);
    connect(btnPrinterSetup, &QPushButton::clicked, this, &TfmPrintQuery::btnPrinterSetupClick);
    // activated is sent for a choice by the user only, so filling the list in FormShow does not
    // run cbPrintersChange.
    connect(cbPrinters, &QComboBox::activated, this, &TfmPrintQuery::cbPrintersChange);
    // itemChanged also fires when code sets a check state. Without the m_filling test,
    // SetGroupFlags would call itself again from its own loop.
    connect(clbGroups, &QListWidget::itemChanged, this, [this] {
        if (!m_filling) clbGroupsClickCheck();
    });
    // Comes last because FormCreate already uses GroupBox1 and btnFastPrint.
    FormCreate();
}

// Defined here, where QPrinter is a complete type: the header only declares it, and deleting
// through the unique_ptr needs the full class.
TfmPrintQuery::~TfmPrintQuery()
{
    FormDestroy();
}

void TfmPrintQuery::FormCreate()
{
    InitForm(this);
    ReadPictureSettings(BMPDir, PicType);
    // The dialog opens with the control group folded, which matches the unticked cbShowControls
    // and the smaller height.
    GroupBox1->setVisible(false);
    resize(width(), kHeightWithoutControls);
    ShowStoreButton(*btnFastPrint);
}

void TfmPrintQuery::FormDestroy()
{
    WritePictureSettings(BMPDir, PicType);
    UnregisterForm(this);
}

bool TfmPrintQuery::NormalTablesOn() const
{
    return ProgIni() && ProgIni()->ReadBool(QStringLiteral("Controls"), QStringLiteral("ShowNormalTab"), false);
}

// Runs at every show and not once, so the settings are read again and the group ticks are set
// afresh from the record.
void TfmPrintQuery::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    FormShow();
}

void TfmPrintQuery::FormShow()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // QRect::right() is the last pixel inside, so on a 1920 pixel wide screen starting at 0 a
        // dialog 600 wide gets x = 1919 - 50 - 600 = 1269 and y = 50.
        move(area.right() - kScreenDistance - width(), area.top() + kScreenDistance);
    }
    cbNMode->setVisible(NormalTablesOn());
    // The list must be filled before CheckPrinter, which takes an empty list to mean that there is
    // no printer.
    FillPrinterList(*cbPrinters, *m_printer);
    CheckPrinter();
    TExtInifile *ini = ProgIni();
    const auto readString = [ini](const char *Key, const QString &Default) {
        return ini ? ini->ReadString(kPrintCtrl, QLatin1String(Key), Default) : Default;
    };
    const auto readBool = [ini](const char *Key) {
        return ini && ini->ReadBool(kPrintCtrl, QLatin1String(Key), false);
    };
    ReadPageSettings(ini, *edLM, *edTM, *edRM, *edBM, *cbColored);
    cbExpAll->setChecked(readBool("ExportAll"));
    cbNMode->setChecked(cbNMode->isVisibleTo(this) && NormalTablesOn() && readBool("NormalTable"));
    cbFatCurves->setChecked(readBool("Fat"));
    const int size = ini ? ini->ReadIntegerInRange(kPrintCtrl, QStringLiteral("FontSize"), kMinFontSize, kMaxFontSize,
                                                   kDefaultFontSize)
                         : kDefaultFontSize;
    PortPrint->SetPrintoutFont(readString("FontName", QStringLiteral("Arial")), size);
    UpdateFontLabel();
    {
        const QSignalBlocker block(cbExtCSV);
        cbExtCSV->setChecked(PortPrint->CsvExtendedMode);
    }
    cbExpAll->setVisible(!PortPrint->CsvExtendedMode);

    PortPrint->SetPortData(&m_record);
    PortPrint->SavedCurrentGroup = m_record.CurrentGroup;
    // Keeps the itemChanged handler quiet while rows are added; it would otherwise work on a
    // half-filled list.
    m_filling = true;
    clbGroups->clear();
    const int saved = m_record.CurrentGroup;
    // Groups count from 1, list rows and GroupSelected from 0: group 3 is row 2 and
    // GroupSelected[2].
    for (int g = 1; g <= m_record.GetGroupCount(); ++g) {
        m_record.SetCurrentGroup(g);
        QString line = m_record.GetGroupName();
        if (!m_record.GetGroupDescription().isEmpty())
            line += QStringLiteral(" (") + m_record.GetGroupDescription() + QLatin1Char(')');
        auto *item = new QListWidgetItem(line, clbGroups);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const bool filled = !m_record.IsGroupEmpty();
        item->setCheckState(filled ? Qt::Checked : Qt::Unchecked);
        PortPrint->GroupSelected[size_t(g - 1)] = filled;
    }
    // The group that was current on opening is selected even when empty, without a tick in the
    // list; the next SetGroupFlags goes by the ticks again. The range test covers a record without
    // groups or without a current one.
    if (saved >= 1 && saved <= m_record.GetGroupCount()) PortPrint->GroupSelected[size_t(saved - 1)] = true;
    m_record.SetCurrentGroup(saved);
    m_filling = false;
}

// Takes ownership of the new printer and destroys the old one, so references got earlier from
// Printer() end here. A null argument keeps the present printer, which lets the other methods
// dereference m_printer without a test.
void TfmPrintQuery::SetPrinter(std::unique_ptr<QPrinter> Printer)
{
    if (Printer) m_printer = std::move(Printer);
    CheckPrinter();
}

// Must follow every change of printer: it refreshes PageWidth and PageHeight, from which printing
// and the picture files take their page size, and the enabled state of btnPrint, which
// btnPrintClick tests.
void TfmPrintQuery::CheckPrinter()
{
    const bool ready = PrinterPage(*m_printer, cbPrinters->count() > 0,
                                   QSize(kPageWidthWithoutPrinter, kPageHeightWithoutPrinter), PageWidth, PageHeight);
    btnPrint->setEnabled(ready);
    btnPrinterSetup->setEnabled(true);
    lbNoResp->setText(ready ? QString() : TranslateText(QStringLiteral("printer not available")));
}

// With Export true a group is selected if it is ticked or cbExpAll is ticked, and the list stays
// untouched. With false the ticks alone decide, after empty groups have lost theirs. An empty,
// unticked group 2 with cbExpAll ticked is thus selected for the export and dropped again
// afterwards.
void TfmPrintQuery::SetGroupFlags(bool Export)
{
    const int saved = m_record.CurrentGroup;
    PortPrint->SetPortData(&m_record);
    m_filling = true;
    // Bounded by both counts, since item() returns null for a row that the list does not have.
    for (int g = 1; g <= m_record.GetGroupCount() && g <= clbGroups->count(); ++g) {
        m_record.SetCurrentGroup(g);
        QListWidgetItem *item = clbGroups->item(g - 1);
        // A tick the user sets on an empty group therefore goes away at once, because
        // clbGroupsClickCheck calls this with Export false.
        if (!Export && m_record.IsGroupEmpty()) item->setCheckState(Qt::Unchecked);
        const bool checked = item->checkState() == Qt::Checked;
        PortPrint->GroupSelected[size_t(g - 1)] = Export ? checked || cbExpAll->isChecked() : checked;
    }
    m_filling = false;
    m_record.SetCurrentGroup(saved);
}

// Each field falls back on its own: an unreadable left margin beside a top of 8 gives 20 and 8.
void TfmPrintQuery::ReadMargins(int &Left, int &Right, int &Top, int &Bottom) const
{
    Left = MarginOf(*edLM, 20);
    Right = MarginOf(*edRM, 10);
    Bottom = MarginOf(*edBM, 10);
    Top = MarginOf(*edTM, 5);
}

// Every output calls this once before its first page. Canvas may be null, as for the preview, and
// Printer may be null, as for the preview and the CSV export. The check boxes are copied here, so
// PortPrint works with their state at the start of the output.
void TfmPrintQuery::SetUpPrint(QPainter *Canvas, const QRect &Rect, uint8_t Target, QPrinter *Printer)
{
    PortPrint->SetPortData(&m_record);
    PortPrint->SetupPage(Rect, Printer, Target, false);
    PortPrint->SetCanvas(Canvas);
    PortPrint->Colored = cbColored->isChecked();
    PortPrint->FatCurves = cbFatCurves->isChecked();
    PortPrint->Orientation = 0;
    int left = 0, right = 0, top = 0, bottom = 0;
    ReadMargins(left, right, top, bottom);
    PortPrint->SetMargins(left, right, top, bottom);
    // Stays last, so that page, canvas, colours and margins are set when the printout starts; the
    // page loops look at MoreToPrint after it.
    PortPrint->StartPrint();
}

// Shows for example "Arial, 7pts", written in that font itself. It has to be called after each
// SetPrintoutFont, as nothing else refreshes the label.
void TfmPrintQuery::UpdateFontLabel()
{
    QFont font(PortPrint->PrintoutFontName());
    font.setPointSize(PortPrint->PrintoutFontSize());
    lbFont->setText(font.family() + QStringLiteral(", ") + QString::number(font.pointSize()) + QStringLiteral("pts"));
    lbFont->setFont(font);
}

void TfmPrintQuery::clbGroupsClickCheck()
{
    SetGroupFlags(false);
}

void TfmPrintQuery::Button2Click()
{
    QFont font(PortPrint->PrintoutFontName());
    font.setPointSize(PortPrint->PrintoutFontSize());
    if (!FileChooser().SelectFont(font)) return;
    const int size = font.pointSize();
    // pointSize() is -1 for a font sized in pixels; that and anything outside 4 to 72 becomes 7.
    PortPrint->SetPrintoutFont(font.family(), size >= kMinFontSize && size <= kMaxFontSize ? size : kDefaultFontSize);
    UpdateFontLabel();
}

void TfmPrintQuery::cbAnonymousClick()
{
    // The flag also goes into BuildPrintFileName, so it affects the proposed file names as well as
    // the printout.
    PortPrint->Anonymous = cbAnonymous->isChecked();
}

void TfmPrintQuery::cbShowControlsClick()
{
    const bool show = cbShowControls->isChecked();
    GroupBox1->setVisible(show);
    btnCSVCtrls->setVisible(show);
    resize(width(), show ? kHeightWithControls : kHeightWithoutControls);
}

// Without an ini file nothing is stored, but the control group is folded away all the same.
void TfmPrintQuery::btnSaveCtrlsClick()
{
    if (TExtInifile *ini = ProgIni()) {
        WritePageSettings(*ini, *edLM, *edTM, *edRM, *edBM, *cbColored);
        ini->WriteBool(kPrintCtrl, QStringLiteral("ExportAll"), cbExpAll->isChecked());
        // Written only while the option is on, so the stored choice survives when the box is not
        // offered.
        if (NormalTablesOn()) ini->WriteBool(kPrintCtrl, QStringLiteral("NormalTable"), cbNMode->isChecked());
        ini->WriteString(kPrintCtrl, QStringLiteral("FontName"), PortPrint->PrintoutFontName());
        ini->WriteInteger(kPrintCtrl, QStringLiteral("FontSize"), PortPrint->PrintoutFontSize());
        ini->WriteBool(kPrintCtrl, QStringLiteral("Fat"), cbFatCurves->isChecked());
    }
    cbShowControls->setChecked(false);
    // setChecked does not send clicked, so the group is hidden and the height reset by this direct
    // call.
    cbShowControlsClick();
}

void TfmPrintQuery::cbExtCSVClick()
{
    PortPrint->SetCSVExtendedMode(cbExtCSV->isChecked());
    cbExpAll->setVisible(!cbExtCSV->isChecked());
}

void TfmPrintQuery::btnCSVCtrlsClick()
{
    TfmCSVOpt dialog(this);
    // The options dialog works on the dialog's own PortPrint and needs the pointer before it runs.
    dialog.CheckPrint = PortPrint;
    RunModal(dialog);
}

void TfmPrintQuery::cbPrintersChange()
{
    SelectListedPrinter(*cbPrinters, *m_printer);
    CheckPrinter();
}

void TfmPrintQuery::btnPrinterSetupClick()
{
    RunPrinterSetup(*m_printer, this);
    CheckPrinter();
}

void TfmPrintQuery::keyPressEvent(QKeyEvent *Event)
{
    FormKeyDown(Event);
}

// F1 ends here. Other keys go on to QDialog, which closes on Escape and presses the default
// button, btnPrint, on Enter.
void TfmPrintQuery::FormKeyDown(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_F1) {
        RequestContextHelp(this);
        return;
    }
    QDialog::keyPressEvent(Event);
}
