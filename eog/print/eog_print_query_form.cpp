/*
 * Runs the EOG print dialog around a TEOGPrint of its own. The constructor makes what lasts for
 * the dialog's life: controls, connections, report, font and folders. FormShow runs at each show,
 * points the report at the record and reloads the page settings from the ini. Margins, colour,
 * grid and orientation go to the report through ApplyPageOptions and are stored by Button1Click.
 * After any change of m_printer, UpdatePrinterState has to run so that the page size and the Print
 * button match it.
 */
#include "eog/print/eog_print_query_form.h"

#include "common/config/general_data.h"
#include "common/controls/named_controls.h"
#include "common/controls/radio_group.h"
#include "common/dialogs/context_help_hook.h"
#include "common/dialogs/modal_runner.h"
#include "common/ini/ext_inifile.h"
#include "common/plot/graph2d_types.h"
#include "common/translate/translate.h"
#include "eog/print/eog_print.h"
#include "platform/paths/paths.h"
#include "records/print/csv_opt_form.h"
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
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace eog {

namespace {
const QString kPrintCtrl = QStringLiteral("PrintCtrl");
// Pixels kept free between the dialog and the right and top edges of the screen.
constexpr int kScreenDistance = 50;

// May be null, so callers test it and fall back to fixed defaults.
TExtInifile *ProgIni()
{
    return GeneralData().ProgIni;
}

TExtInifile *SysIni()
{
    return GeneralData().SysIni;
}

// Default applies when the text is empty or not a whole number: " 12 " gives 12, "1.5" gives
// Default. Zero and negative numbers are taken as typed.
int MarginOf(const QLineEdit &Edit, int Default)
{
    bool ok = false;
    const int value = Edit.text().trimmed().toInt(&ok);
    return ok ? value : Default;
}
} // namespace

// Record and Preview are kept as references, so both must outlive the dialog.
TfmPrintQuery::TfmPrintQuery(TEOGData &Record, TEOGPrintSource *Source, TfmPreview &Preview, QWidget *Parent)
    : QDialog(Parent), m_record(Record), m_preview(Preview)
{
    setObjectName(QStringLiteral("fmPrintQuery"));
    setWindowTitle(QStringLiteral("EOG Print"));
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);

    gbPrinter = Named(new QGroupBox(QStringLiteral("Printer"), this), "gbPrinter");
    cbPrinters = Named(new QComboBox(gbPrinter), "cbPrinters");
    cbPrinters->setEnabled(false);
    btnPrinterSetup = NamedButton(gbPrinter, "btnPrinterSetup", QStringLiteral("&Setup..."));
    lbNoResp = NamedLabel(gbPrinter, "lbNoResp");
    btnPrint = NamedButton(this, "btnPrint", QStringLiteral("&Print Out"));
    btnPrint->setDefault(true);
    // Stays off until UpdatePrinterState finds a printer that is ready.
    btnPrint->setEnabled(false);
    btnPreview = NamedButton(this, "btnPreview", QStringLiteral("Pre&view"));
    btnPrintFile = NamedButton(this, "btnPrintFile", QStringLiteral("Print to &File"));
    btnFastPrint = NamedButton(this, "btnFastPrint", QStringLiteral("Store"));
    btnCSVExport = NamedButton(this, "btnCSVExport", QStringLiteral("Export &CSV"));
    btnCancel = NamedButton(this, "btnCancel", QStringLiteral("Cancel"));
    cbColored = NamedCheck(this, "cbColored", QStringLiteral("Colored"));
    cbPrintComplResp = NamedCheck(this, "cbPrintComplResp", QStringLiteral("Print complete response"));
    cbAnonymous = NamedCheck(this, "cbAnonymous", QStringLiteral("Anonymous Print"));
    cbShowControls = NamedCheck(this, "cbShowControls", QStringLiteral("Show Controls"));
    // Holds the controls that cbShowControls shows or hides as one block.
    paLower = Named(new QWidget(this), "paLower");
    auto *gbMargins = Named(new QGroupBox(QStringLiteral("Margins [mm]"), paLower), "gbMargins");
    edLM = NamedEdit(gbMargins, "edLM");
    edRM = NamedEdit(gbMargins, "edRM");
    edTM = NamedEdit(gbMargins, "edTM");
    edBM = NamedEdit(gbMargins, "edBM");
    // The item order is a contract: the index is stored as GridMode and picks the style from
    // kStyles in ApplyGridMode, from Off = 0 to Dots = 3.
    rgPrintGrid = Named(new TRadioGroup(QStringLiteral("Graph Grid"),
                                        {QStringLiteral("Off"), QStringLiteral("Axis"), QStringLiteral("Lines"),
                                         QStringLiteral("Dots")},
                                        paLower),
                        "rgPrintGrid");
    rgOri = Named(new TRadioGroup(QStringLiteral("Orientation"),
                                  {QStringLiteral("Portrait"), QStringLiteral("Landscape")}, paLower),
                  "rgOri");
    // Only its stored value counts: the report is always drawn upright.
    rgOri->setVisible(false);
    Button1 = NamedButton(paLower, "Button1", QStringLiteral("Save Ctrls"));
    btnCSVCtrls = NamedButton(paLower, "btnCSVCtrls", QStringLiteral("CSV Controls"));

    auto *printerGrid = new QGridLayout(gbPrinter);
    printerGrid->addWidget(cbPrinters, 0, 0);
    printerGrid->addWidget(btnPrinterSetup, 0, 1);
    printerGrid->addWidget(lbNoResp, 1, 0, 1, 2);
    printerGrid->setColumnStretch(0, 1);

    // Each check box as wide as its text, so a click beside the text does not look like a miss.
    auto *checks = new QGridLayout;
    checks->addWidget(cbColored, 0, 0, Qt::AlignLeft);
    checks->addWidget(cbPrintComplResp, 0, 1, Qt::AlignLeft);
    checks->addWidget(cbAnonymous, 1, 0, Qt::AlignLeft);
    checks->addWidget(cbShowControls, 1, 1, Qt::AlignLeft);
    auto *buttons = new QVBoxLayout;
    AddWidgets(buttons, {btnPrint, btnPreview, btnPrintFile, btnFastPrint, btnCSVExport, btnCancel});
    buttons->addStretch();

    auto *margins = new QGridLayout(gbMargins);
    const char *labels[] = {"Left", "Right", "Top", "Bottom"};
    // Runs parallel to labels: entry i of both goes into column i, so the two orders must be
    // changed together.
    QLineEdit *edits[] = {edLM, edRM, edTM, edBM};
    for (int i = 0; i < 4; ++i) {
        margins->addWidget(new QLabel(TranslateText(QLatin1String(labels[i])), gbMargins), 0, i);
        margins->addWidget(edits[i], 1, i);
    }
    auto *lowerButtons = new QVBoxLayout;
    lowerButtons->addWidget(Button1);
    lowerButtons->addWidget(btnCSVCtrls);
    lowerButtons->addStretch();
    auto *lower = new QHBoxLayout(paLower);
    lower->setContentsMargins(0, 0, 0, 0);
    lower->addWidget(gbMargins, 1);
    lower->addWidget(rgPrintGrid);
    lower->addWidget(rgOri);
    lower->addLayout(lowerButtons);

    auto *left = new QVBoxLayout;
    left->addWidget(gbPrinter);
    left->addLayout(checks);
    left->addStretch();
    auto *top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(buttons);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addWidget(paLower);

    connect(btnPrint, &QPushButton::clicked, this, &TfmPrintQuery::btnPrintClick);
    connect(btnPreview, &QPushButton::clicked, this, &TfmPrintQuery::btnPreviewClick);
    // Both file buttons share one handler, which learns from its argument which of them was
    // pressed.
    connect(btnPrintFile, &QPushButton::clicked, this, [this] { btnPrintFileClick(btnPrintFile); });
    connect(btnFastPrint, &QPushButton::clicked, this, [this] { btnPrintFileClick(btnFastPrint); });
    connect(btnCSVExport, &QPushButton::clicked, this, &TfmPrintQuery::btnCSVExportClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnPrinterSetup, &QPushButton::clicked, this, &TfmPrintQuery::btnPrinterSetupClick);
    // activated comes only from a choice by the user, so filling the list in FormShow does not
    // select a printer.
    connect(cbPrinters, &QComboBox::activated, this, &TfmPrintQuery::cbPrintersChange);
    connect(cbShowControls, &QCheckBox::clicked, this, &TfmPrintQuery::cbShowControlsClick);
    connect(cbAnonymous, &QCheckBox::clicked, this, &TfmPrintQuery::cbAnonymousClick);
    // clicked is not sent by setChecked, so loading the stored value in FormShow does not write it
    // back.
    connect(cbPrintComplResp, &QCheckBox::clicked, this, &TfmPrintQuery::cbPrintComplRespClick);
    connect(Button1, &QPushButton::clicked, this, &TfmPrintQuery::Button1Click);
    connect(btnCSVCtrls, &QPushButton::clicked, this, &TfmPrintQuery::btnCSVCtrlsClick);

    // The report has to exist before FormCreate, which sets its font.
    EOGPrint = new TEOGPrint(this);
    EOGPrint->SetSource(Source);
    FormCreate();
}

TfmPrintQuery::~TfmPrintQuery()
{
    FormDestroy();
}

void TfmPrintQuery::FormCreate()
{
    // Paired with UnregisterForm in FormDestroy.
    InitForm(this);
    TExtInifile *prog = ProgIni();
    // Without an ini the report uses Arial at size 9, the same values that stand in for missing
    // keys.
    EOGPrint->SetFontNameSize(prog ? prog->ReadString(kPrintCtrl, QStringLiteral("FontName"), QStringLiteral("Arial"))
                                   : QStringLiteral("Arial"),
                              prog ? prog->ReadInteger(kPrintCtrl, QStringLiteral("FontSize"), 9) : 9);
    TExtInifile *sys = SysIni();
    CSVDir = sys ? sys->ReadString(kPrintCtrl, QStringLiteral("CSVDir"), ProgramDir()) : ProgramDir();
    ReadPictureSettings(BMPDir, PicType);
    ShowStoreButton(*btnFastPrint);
    paLower->setVisible(false);
    resize(width(), kHeightWithoutControls);
}

void TfmPrintQuery::FormDestroy()
{
    // The picture folder and type are stored whenever the dialog is destroyed, whichever button
    // closed it.
    WritePictureSettings(BMPDir, PicType);
    UnregisterForm(this);
}

void TfmPrintQuery::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    FormShow();
}

void TfmPrintQuery::FormShow()
{
    EOGPrint->SetRecord(&m_record);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // On a screen 1920 pixels wide starting at 0, right() is 1919, so a dialog 500 wide goes
        // to x = 1369, y = 50.
        move(area.right() - kScreenDistance - width(), area.top() + kScreenDistance);
    }
    // Comes before UpdatePrinterState, which looks at the number of listed printers.
    FillPrinterList(*cbPrinters, *m_printer);
    UpdatePrinterState();
    TExtInifile *ini = ProgIni();
    const auto readBool = [ini](const char *Key) {
        return ini && ini->ReadBool(kPrintCtrl, QLatin1String(Key), false);
    };
    // The edits go in as left, top, right, bottom, unlike SetMargins, which takes left, right,
    // top, bottom. All have the same type, so the compiler does not notice a swap.
    ReadPageSettings(ini, *edLM, *edTM, *edRM, *edBM, *cbColored);
    cbPrintComplResp->setChecked(readBool("CompleteResp"));
    rgOri->SetItemIndex(readBool("Landscape") ? 1 : 0);
    const int grid = ini ? ini->ReadInteger(kPrintCtrl, QStringLiteral("GridMode"), 0) : 0;
    // A stored number outside the list, such as -1 or 7, selects entry 0, Off.
    rgPrintGrid->SetItemIndex(grid < 0 || grid >= rgPrintGrid->Count() ? 0 : grid);
    // Called directly, because no click happens here; it fits the lower block and the height to
    // the check box.
    cbShowControlsClick();
}

// Takes ownership. A null pointer keeps the present printer, and the state is refreshed either
// way.
void TfmPrintQuery::SetPrinter(std::unique_ptr<QPrinter> Printer)
{
    if (Printer) m_printer = std::move(Printer);
    UpdatePrinterState();
}

void TfmPrintQuery::UpdatePrinterState()
{
    // Also fills PageWidth and PageHeight. An empty printer list is passed on as a condition of
    // its own.
    const bool ready = PrinterPage(*m_printer, cbPrinters->count() > 0,
                                   QSize(kPageWidthWithoutPrinter, kPageHeightWithoutPrinter), PageWidth, PageHeight);
    btnPrint->setEnabled(ready);
    // Stays usable when the printer is not ready, so the operator can still change its setup.
    btnPrinterSetup->setEnabled(true);
    lbNoResp->setText(ready ? QString() : TranslateText(QStringLiteral("No response from this printer")));
}

void TfmPrintQuery::ApplyGridMode()
{
    static constexpr TGridStyle kStyles[] = {gsOff, gsAxis, gsLines, gsDots};
    const int index = rgPrintGrid->ItemIndex();
    // With no item selected or an index outside the table, the style is gsOff.
    EOGPrint->GridStyle = uint8_t(index >= 0 && index < 4 ? kStyles[index] : gsOff);
}

// Copies the controls into the report as they stand now, so it has to run before output for later
// edits to count.
void TfmPrintQuery::ApplyPageOptions()
{
    EOGPrint->Colored = cbColored->isChecked();
    ApplyGridMode();
    EOGPrint->Orientation = rgOri->ItemIndex() == 1 ? 1 : 0;
    // Order is left, right, top, bottom; an unreadable field falls back to 20, 10, 5 or 10 mm.
    EOGPrint->SetMargins(MarginOf(*edLM, 20), MarginOf(*edRM, 10), MarginOf(*edTM, 5), MarginOf(*edBM, 10));
}

void TfmPrintQuery::cbShowControlsClick()
{
    const bool show = cbShowControls->isChecked();
    paLower->setVisible(show);
    // Only the height changes; a width set by the operator is kept.
    resize(width(), show ? kHeightWithControls : kHeightWithoutControls);
}

void TfmPrintQuery::cbAnonymousClick()
{
    // Takes effect at once, without ApplyPageOptions, and is not written to the ini.
    EOGPrint->Anonymous = cbAnonymous->isChecked();
}

void TfmPrintQuery::cbPrintComplRespClick()
{
    // Written at once because the report reads this key itself while printing; the ini is how the
    // choice reaches it. Without an ini the choice has no effect.
    if (TExtInifile *ini = ProgIni())
        ini->WriteBool(kPrintCtrl, QStringLiteral("CompleteResp"), cbPrintComplResp->isChecked());
}

void TfmPrintQuery::Button1Click()
{
    TExtInifile *ini = ProgIni();
    if (!ini) return;
    // Same edit order as ReadPageSettings: left, top, right, bottom. CompleteResp is left out
    // because its check box stores itself.
    WritePageSettings(*ini, *edLM, *edTM, *edRM, *edBM, *cbColored);
    ini->WriteBool(kPrintCtrl, QStringLiteral("Landscape"), rgOri->ItemIndex() == 1);
    ini->WriteInteger(kPrintCtrl, QStringLiteral("GridMode"), rgPrintGrid->ItemIndex());
}

void TfmPrintQuery::btnCSVCtrlsClick()
{
    TfmCSVOpt dialog(this);
    // The options dialog works on this dialog's own report object, so it must be set before the
    // dialog runs.
    dialog.CheckPrint = EOGPrint;
    RunModal(dialog);
}

void TfmPrintQuery::cbPrintersChange()
{
    // Changes the printer object in place, so the page size and the Print button must be worked
    // out again afterwards.
    SelectListedPrinter(*cbPrinters, *m_printer);
    UpdatePrinterState();
}

void TfmPrintQuery::btnPrinterSetupClick()
{
    RunPrinterSetup(*m_printer, this);
    UpdatePrinterState();
}

void TfmPrintQuery::keyPressEvent(QKeyEvent *Event)
{
    FormKeyDown(Event);
}

void TfmPrintQuery::FormKeyDown(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_F1) {
        RequestContextHelp(this);
        return;
    }
    // Leaves the other keys to QDialog, which closes on Escape and presses the default button,
    // normally btnPrint, on Enter.
    QDialog::keyPressEvent(Event);
}

} // namespace eog
