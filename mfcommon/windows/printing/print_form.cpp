/*
 * Builds the print menu and works out which pages an output shall contain. The constructor creates
 * the controls and opens the user page file; each showing then refreshes the printer list and
 * preselects pages to suit the recording. The check boxes correspond to page kinds through
 * PageBox, SelectedPages gathers them into a bit mask, and Jobs turns the mask and the chosen user
 * page into an ordered list. FUserIni is shared with the user page setup dialog, after which the
 * list of user pages is read again.
 */
#include "mfcommon/windows/printing/print_form.h"

#include "common/config/general_data.h"
#include "common/controls/named_controls.h"
#include "common/dialogs/modal_runner.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "mfcommon/windows/printing/print_host.h"
#include "mfcommon/windows/printing/scan_page_printer.h"
#include "mfcommon/windows/printing/user_print_form.h"
#include "platform/paths/paths.h"
#include "records/print/print_dialog_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSize>
#include <QVBoxLayout>

namespace mfwindows {

namespace {
const QString kPrint = QStringLiteral("Print");
const QString kUsrPage = QStringLiteral("UsrPage");
const QString kOff = QStringLiteral("(off)");
// The page a printer-less dialog measures with, as the full-field dialog does.
constexpr int kPageWidthWithoutPrinter = 3000;
constexpr int kPageHeightWithoutPrinter = 2100;
} // namespace

TfmPrint::TfmPrint(TPrintHost &Host, TScanPagePrinter *Printer, QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), FHost(Host), FPrinter(Printer)
{
    setObjectName(QStringLiteral("fmPrint"));
    setWindowTitle(TranslateText(QStringLiteral("Print menu")));
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);

    gbPrinter = Named(new QGroupBox(TranslateText(QStringLiteral("Printer")), this), "gbPrinter");
    cbPrinters = NamedCombo(gbPrinter, "cbPrinters");
    btnPrinterSetup = NamedButton(gbPrinter, "btnPrinterSetup", TranslateText(QStringLiteral("&Setup...")));
    lbNoResp = NamedLabel(gbPrinter, "lbNoResp");
    cbColored = NamedCheck(this, "cbColored", TranslateText(QStringLiteral("&Colored")));
    cbColored->setChecked(true);
    gbPages = Named(new QGroupBox(TranslateText(QStringLiteral("Full Size Pages")), this), "gbPages");
    cbPlots = NamedCheck(gbPages, "cbPlots", TranslateText(QStringLiteral("P&lots")));
    cbImage = NamedCheck(gbPages, "cbImage", TranslateText(QStringLiteral("Fundus Img")));
    // The box stays hidden until FormShow has found an image file for the examination.
    cbImage->setVisible(false);
    cbRawPlots = NamedCheck(gbPages, "cbRawPlots", TranslateText(QStringLiteral("Raw")));
    cb2D = NamedCheck(gbPages, "cb2D", TranslateText(QStringLiteral("&2D")));
    cb3D = NamedCheck(gbPages, "cb3D", TranslateText(QStringLiteral("&3D")));
    cbSegs = NamedCheck(gbPages, "cbSegs", TranslateText(QStringLiteral("S&egments")));
    cbRings = NamedCheck(gbPages, "cbRings", TranslateText(QStringLiteral("&Rings (ERG only)")));
    cbQuads = NamedCheck(gbPages, "cbQuads", TranslateText(QStringLiteral("&Quadrants")));
    cbUsers = NamedCheck(gbPages, "cbUsers", TranslateText(QStringLiteral("&User Groups")));
    cbWaves = NamedCheck(gbPages, "cbWaves", TranslateText(QStringLiteral("Amplit./PeT.Table")));
    cbERGPrint = NamedCheck(gbPages, "cbERGPrint", TranslateText(QStringLiteral("Std. ERG printout")));
    cbValues = NamedCheck(gbPages, "cbValues", TranslateText(QStringLiteral("&Value Table")));
    cbSValues = NamedCheck(gbPages, "cbSValues", TranslateText(QStringLiteral("&Group Value Table")));
    gbUser = Named(new QGroupBox(TranslateText(QStringLiteral("Print \"User defined\" page")), this), "gbUser");
    cbUsr = NamedCombo(gbUser, "cbUsr");
    btnSetup = NamedButton(gbUser, "btnSetup", TranslateText(QStringLiteral("Setup")));
    btnPrint = NamedButton(this, "btnPrint", TranslateText(QStringLiteral("&Print Out")));
    btnPrint->setDefault(true);
    btnPrintPDF = NamedButton(this, "btnPrintPDF", TranslateText(QStringLiteral("Print to PDF")));
    btnPreview = NamedButton(this, "btnPreview", TranslateText(QStringLiteral("Pre&view")));
    btnPrintFile = NamedButton(this, "btnPrintFile", TranslateText(QStringLiteral("Print to Image(s)")));
    btnFastPrint = NamedButton(this, "btnFastPrint", TranslateText(QStringLiteral("Store")));
    btnCancel = NamedButton(this, "btnCancel", TranslateText(QStringLiteral("Cancel")));

    auto *printer = new QHBoxLayout(gbPrinter);
    printer->addWidget(cbPrinters, 1);
    printer->addWidget(btnPrinterSetup);
    printer->addWidget(lbNoResp);
    auto *pages = new QGridLayout(gbPages);
    // The order in this list sets the place in a grid of two columns: cbSegs has index 5 and so
    // lands in row 5 / 2 = 2, column 5 % 2 = 1.
    const QList<QCheckBox *> boxes{cbPlots, cbImage, cbRawPlots, cb2D,       cb3D,     cbSegs,   cbRings,
                                   cbQuads, cbUsers, cbWaves,    cbERGPrint, cbValues, cbSValues};
    // The boxes keep their own width: a click beside a box's text does not reach it.
    for (int i = 0; i < boxes.size(); ++i)
        pages->addWidget(boxes[i], i / 2, i % 2, Qt::AlignLeft);
    auto *user = new QHBoxLayout(gbUser);
    user->addWidget(cbUsr, 1);
    user->addWidget(btnSetup);
    auto *left = new QVBoxLayout;
    left->addWidget(gbPrinter);
    left->addWidget(cbColored, 0, Qt::AlignLeft);
    left->addWidget(gbPages);
    left->addWidget(gbUser);
    auto *buttons = new QVBoxLayout;
    AddWidgets(buttons, {btnPrint, btnPrintPDF, btnPreview, btnPrintFile, btnFastPrint});
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    auto *main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(buttons);

    // currentIndexChanged also fires when the program changes the index, so code that fills or
    // restores cbUsr has to block its signals. The printer list uses activated, which only the
    // operator's choice triggers.
    connect(cbUsr, &QComboBox::currentIndexChanged, this, &TfmPrint::cbUsrChange);
    connect(cbPrinters, &QComboBox::activated, this, &TfmPrint::cbPrintersChange);
    connect(btnPrinterSetup, &QPushButton::clicked, this, &TfmPrint::btnPrinterSetupClick);
    connect(btnSetup, &QPushButton::clicked, this, &TfmPrint::btnSetupClick);
    connect(btnPreview, &QPushButton::clicked, this, &TfmPrint::btnPreviewClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfmPrint::btnPrintClick);
    connect(btnPrintPDF, &QPushButton::clicked, this, &TfmPrint::btnPrintPDFClick);
    // Both buttons share one handler, which is told by its argument which of them was pressed.
    connect(btnPrintFile, &QPushButton::clicked, this, [this] { btnPrintFileClick(btnPrintFile); });
    connect(btnFastPrint, &QPushButton::clicked, this, [this] { btnPrintFileClick(btnFastPrint); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // This must follow the creation of all controls, since it fills cbUsr and switches buttons.
    FormCreate();
}

TfmPrint::~TfmPrint()
{
    FormDestroy();
}

void TfmPrint::FormCreate()
{
    InitForm(this);
    // Read-only where the program folder cannot be written: the pages are still listed.
    FUserIni = OpenExtIniFile(ProgramDir() + QStringLiteral("/userprint.ini"), 0);
    // Needs FUserIni, which the line above has just opened.
    FillUserPages();
    QString picType;
    ReadPictureSettings(BMPDir, picType);
    ShowStoreButton(*btnFastPrint);
    // The setup of user pages is switched off along with the outputs.
    if (!FPrinter)
        for (QPushButton *output : {btnPrint, btnPrintPDF, btnPreview, btnPrintFile, btnFastPrint, btnSetup})
            output->setEnabled(false);
}

void TfmPrint::FormDestroy()
{
    FUserIni.reset();
    // The folder goes back to the system configuration when the dialog is destroyed, so the next
    // dialog can start from it.
    if (TExtInifile *sys = GeneralData().SysIni) {
        // This runs inside the destructor, where an exception that escaped would end the program.
        try {
            sys->WriteString(QStringLiteral("PrintCtrl"), QStringLiteral("BMPDir"), BMPDir);
        } catch (const std::exception &) {
            // A system configuration that takes no write keeps its folder.
        }
    }
    UnregisterForm(this);
}

void TfmPrint::FillUserPages()
{
    // The choice is remembered by its text, not its index, because pages may have been added or
    // removed in between.
    const QString chosen = cbUsr->currentText();
    // Clearing and refilling would otherwise call cbUsrChange, which would store passing entries
    // as the operator's choice.
    const QSignalBlocker quiet(cbUsr);
    cbUsr->clear();
    QStringList sections, pages;
    FUserIni->ReadSections(sections);
    for (const QString &section : sections)
        if (IsUserPageSection(section)) pages << section;
    cbUsr->addItems(pages);
    // Index 0 stands for no user page. Jobs relies on this when it tests for an index above 0.
    cbUsr->insertItem(0, kOff);
    // The list has no current text when it is filled for the first time. Then, or when the chosen
    // page no longer exists, "(off)" is selected.
    const int again = chosen.isEmpty() ? -1 : cbUsr->findText(chosen);
    cbUsr->setCurrentIndex(again >= 0 ? again : 0);
}

void TfmPrint::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    FormShow();
}

void TfmPrint::FormShow()
{
    // The list is filled first because CheckPrinter looks at its count.
    FillPrinterList(*cbPrinters, *m_printer);
    CheckPrinter();
    // Each showing starts with the page boxes cleared, except the raw plots and the amplitude
    // table, which keep their state.
    for (int kind = 0; kind < 16; ++kind)
        if (QCheckBox *box = PageBox(kind); box && box != cbRawPlots && box != cbWaves) box->setChecked(false);
    const bool erg = !FHost.IsVepRecording();
    // SelectedPages leaves out hidden boxes but not disabled ones. The rings box is only disabled
    // here, so it matters that the loop above has already unchecked it.
    cbRings->setEnabled(erg);
    cbERGPrint->setVisible(erg);
    FImageFile = FHost.GetSelectedImageFile();
    cbImage->setVisible(GeneralData().SLOEnabled && !FImageFile.isEmpty() && QFileInfo::exists(FImageFile));

    TExtInifile *ini = GeneralData().ProgIni;
    // A remembered entry that is still in the list is restored, and no full-size page is checked
    // beside it. Otherwise CheckShownPage checks one.
    const QString last = ini ? ini->ReadString(kPrint, kUsrPage, QString()) : QString();
    const int index = last.isEmpty() ? -1 : cbUsr->findText(last);
    if (index >= 0) {
        // Restoring the entry must not write it back through cbUsrChange.
        const QSignalBlocker quiet(cbUsr);
        cbUsr->setCurrentIndex(index);
    } else
        CheckShownPage();
}

void TfmPrint::CheckShownPage()
{
    // The page the window shows, the plots when it shows another; never the standard ERG page.
    QCheckBox *box = PageBox(FHost.ShownPageKind());
    // The image, raw plot and amplitude boxes are never preselected, nor is a box that is hidden
    // or disabled. With kind 7 on a VEP recording the rings box is disabled, so the plots are
    // checked instead. isVisibleTo asks whether the box would show within this dialog, whether or
    // not the dialog itself is on the screen.
    if (!box || box == cbImage || box == cbRawPlots || box == cbWaves || !box->isVisibleTo(this) || !box->isEnabled())
        box = cbPlots;
    box->setChecked(true);
}

void TfmPrint::SetPerimetryMode()
{
    FPerimetry = true;
    // Only the label changes: the box still stands for kind 5 and sets the same bit.
    cb3D->setText(TranslateText(QStringLiteral("Good/Bad")));
    cbRings->setChecked(false);
    // Hidden boxes are left out of the selection, and FormShow only enables this one without
    // showing it again.
    cbRings->setVisible(false);
}

// Kinds 12 and 13 have no box, nor do numbers outside 0 to 15. Callers that loop over the kinds
// must therefore test for nullptr.
QCheckBox *TfmPrint::PageBox(int Kind) const
{
    // Kinds 1 (the fundus image alone) and 2 (plots with the image) share their boxes.
    switch (Kind) {
    case 0: return cbPlots;
    case 1: return cbImage;
    case 2: return cbImage;
    case 3: return cbRawPlots;
    case 4: return cb2D;
    case 5: return cb3D;
    case 6: return cbSegs;
    case 7: return cbRings;
    case 8: return cbQuads;
    case 9: return cbUsers;
    case 10: return cbWaves;
    case 11: return cbERGPrint;
    case 14: return cbValues;
    case 15: return cbSValues;
    default: return nullptr;
    }
}

uint32_t TfmPrint::SelectedPages() const
{
    // A hidden box prints nothing, whatever its state.
    const auto on = [this](const QCheckBox *Box) { return Box->isChecked() && !Box->isHidden(); };
    uint32_t pages = 0;
    // Plots and image together are one page of kind 2, not two pages. Plots alone give mask 1, the
    // image alone 2, both 4.
    if (on(cbPlots)) pages |= on(cbImage) ? 1u << 2 : 1u;
    if (!on(cbPlots) && on(cbImage)) pages |= 1u << 1;
    // Starts at 3 because kinds 0 to 2 are settled above. Kinds 1 and 2 share a box, so a plain
    // loop would set both bits for it.
    for (int kind = 3; kind < 16; ++kind)
        if (const QCheckBox *box = PageBox(kind); box && on(box)) pages |= 1u << kind;
    return pages;
}

std::vector<TPrintJob> TfmPrint::Jobs() const
{
    uint32_t pages = SelectedPages();
    // A printout with kinds of its own prints kind k for the box of its table's entry k.
    if (const std::vector<TScanPagePrinter::TPageKind> kinds =
            FPrinter ? FPrinter->PageKinds() : std::vector<TScanPagePrinter::TPageKind>{};
        !kinds.empty()) {
        uint32_t own = 0;
        // If entry 0 of the table names box 4 and entry 1 box 5, checking only "2D" sets bit 4 in
        // pages and bit 0 in own, which gives one job of kind 0. Entries naming the same box are
        // all printed. The tests against 32 keep the shifts within the mask.
        for (size_t k = 0; k < kinds.size() && k < 32; ++k)
            if (kinds[k].Box >= 0 && kinds[k].Box < 32 && (pages & (1u << kinds[k].Box))) own |= 1u << k;
        std::vector<TPrintJob> jobs;
        // Jobs follow the order of the printout's table, not that of the boxes.
        for (int k = 0; k < 32; ++k)
            if (own & (1u << k)) jobs.push_back({uint8_t(k), QString()});
        // The user page comes last. Its job is told from a standard page by the name, since its
        // kind is merely 0.
        if (cbUsr->currentIndex() > 0 && !cbUsr->currentText().isEmpty()) jobs.push_back({0, cbUsr->currentText()});
        return jobs;
    }
    return PrintJobs(pages, cbUsr->currentText(), cbUsr->currentIndex());
}

void TfmPrint::cbUsrChange()
{
    // Each choice is stored at once, so it is kept even if the dialog is then cancelled. Without a
    // program configuration nothing is stored.
    if (TExtInifile *ini = GeneralData().ProgIni) ini->WriteString(kPrint, kUsrPage, cbUsr->currentText());
}

void TfmPrint::SetPrinter(std::unique_ptr<QPrinter> Printer)
{
    // The dialog takes ownership and the former printer is destroyed, so references obtained from
    // Printer() end here. A null pointer keeps the present printer.
    if (Printer) m_printer = std::move(Printer);
    CheckPrinter();
}

void TfmPrint::CheckPrinter()
{
    int width = 0, height = 0;
    const bool ready = PrinterPage(*m_printer, cbPrinters->count() > 0,
                                   QSize(kPageWidthWithoutPrinter, kPageHeightWithoutPrinter), width, height);
    // Printing needs a usable printer as well as a printout to draw the pages, while the setup
    // button needs only a listed printer. Every change of printer has to come through here to keep
    // the buttons and the message right.
    btnPrint->setEnabled(ready && FPrinter);
    btnPrinterSetup->setEnabled(cbPrinters->count() > 0);
    lbNoResp->setText(ready ? QString() : TranslateText(QStringLiteral("printer not available")));
}

void TfmPrint::cbPrintersChange()
{
    SelectListedPrinter(*cbPrinters, *m_printer);
    CheckPrinter();
}

void TfmPrint::btnPrinterSetupClick()
{
    RunPageSetup(*m_printer, this);
    // The page setup may have altered the printer, so its state is checked again.
    CheckPrinter();
}

void TfmPrint::btnSetupClick()
{
    {
        // The dialog works on the same FUserIni that FillUserPages reads. The inner block destroys
        // it first, so the list is built only after the dialog is completely finished.
        TfmDlgUserPrnt dialog(*FUserIni, FHost.UserPageLists(), this);
        RunModal(dialog);
    }
    FillUserPages();
}

} // namespace mfwindows
