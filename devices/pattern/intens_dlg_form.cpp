/*
 * Lets the user edit a list of named colour entries. m_list holds the data, and ShowList rebuilds
 * the list box from it and empties the input fields. Clicking a line copies its entry into the
 * fields; edits stay there until "Take over" writes them to m_list, and "Save file" puts the list
 * on disk. ShowIntensityDialog chooses the file to start with, fills the list and runs the dialog.
 */
#include "devices/pattern/intens_dlg_form.h"

#include "common/config/general_data.h"
#include "common/controls/named_controls.h"
#include "common/dialogs/color_chooser.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/files/file_chooser.h"
#include "common/files/path_names.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "platform/delphi/format.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {
// Keeps the three colour bytes, so that a flag above them doesn't show in the hex text or reach
// the colour chooser.
constexpr TColor kColorMask = 0xFFFFFF;

const QString kCaption = QStringLiteral("Intensity Modes");
const QString kFileFilter = QStringLiteral("Intensity file|*.xml");
const char *const kRowNames[TfmIntensDlg::GridRowCount] = {"On-Color", "Off-Color", "BG-Color"};

// Red is the low byte, so the digits read blue, green, red: pure red appears as 0000FF.
QString Hex6(TColor Color)
{
    return IntToHex(Color & kColorMask, 6);
}

// A name given relative to the base folder, found whatever the case of its file name; empty
// when it would lead out of the folder (links included).
QString FileInBase(const QString &Name)
{
    const QString base = GeneralData().BasePath;
    const QString resolved = ResolveInsideFolder(base, Name);
    if (resolved.isEmpty()) return {};
    const QFileInfo info(resolved);
    const QString found = ExistingNameIn(info.path(), info.fileName());
    if (found == resolved) return resolved;
    // The entry found may be a link of its own: check it as well.
    QString name = NormalizeSlashes(Name).trimmed();
    // Puts the name found on disk into the relative path: "sub/modes.xml" with "Modes.XML" on disk
    // becomes "sub/Modes.XML". Without a slash lastIndexOf gives -1, left(0) is empty and the file
    // name stands alone.
    name = name.left(name.lastIndexOf(QLatin1Char('/')) + 1) + QFileInfo(found).fileName();
    return ResolveInsideFolder(base, name).isEmpty() ? QString() : found;
}
} // namespace

TfmIntensDlg::TfmIntensDlg(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmIntensDlg"));
    setWindowTitle(kCaption);
    auto *top = new QHBoxLayout(this);

    lbColors = new QListWidget(this);
    lbColors->setObjectName(QStringLiteral("lbColors"));
    // The lines are laid out in columns of characters.
    lbColors->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    lbColors->setMinimumWidth(560);
    top->addWidget(lbColors, 1);
    connect(lbColors, &QListWidget::itemClicked, this, &TfmIntensDlg::lbColorsClick);

    auto *side = new QVBoxLayout();
    edIdent = new QLineEdit(this);
    edIdent->setObjectName(QStringLiteral("edIdent"));
    side->addWidget(edIdent);
    // textEdited reports typing only, not setText, so ShowList and lbColorsClick set the state of
    // the button themselves.
    connect(edIdent, &QLineEdit::textEdited, this,
            [this](const QString &Text) { btnTakeOver->setEnabled(!Text.trimmed().isEmpty()); });

    cbGray = new QCheckBox(QStringLiteral("R=G=B"), this);
    cbGray->setObjectName(QStringLiteral("cbGray"));
    side->addWidget(cbGray);
    connect(cbGray, &QCheckBox::clicked, this, &TfmIntensDlg::cbGrayClick);

    auto *gridRow = new QHBoxLayout();
    sgValues = new QTableWidget(GridRowCount, 3, this);
    sgValues->setObjectName(QStringLiteral("sgValues"));
    QStringList rowNames;
    for (const char *name : kRowNames)
        rowNames << QLatin1String(name);
    sgValues->setVerticalHeaderLabels(rowNames);
    gridRow->addWidget(sgValues);
    auto *rowButtons = new QVBoxLayout();
    // Tags count from 1, as in the object names btnColor1 and up, while grid rows count from 0.
    // The lambda has to copy t, since the loop variable is gone when the button is clicked.
    for (int t = 1; t <= GridRowCount; ++t) {
        auto *button = new QPushButton(QStringLiteral("..."), this);
        button->setObjectName(QStringLiteral("btnColor%1").arg(t));
        button->setFixedWidth(30);
        rowButtons->addWidget(button);
        btnColor[size_t(t - 1)] = button;
        connect(button, &QPushButton::clicked, this, [this, t] { btnColorClick(t); });
    }
    gridRow->addLayout(rowButtons);
    side->addLayout(gridRow);

    auto *fixRow = new QHBoxLayout();
    lbFixMark = new QLabel(QStringLiteral("+"), this);
    lbFixMark->setObjectName(QStringLiteral("lbFixMark"));
    QFont markFont = lbFixMark->font();
    markFont.setBold(true);
    markFont.setPointSize(16);
    lbFixMark->setFont(markFont);
    fixRow->addWidget(lbFixMark);
    btnFixColor = new QPushButton(QStringLiteral("..."), this);
    btnFixColor->setObjectName(QStringLiteral("btnFixColor"));
    btnFixColor->setFixedWidth(30);
    fixRow->addWidget(btnFixColor);
    fixRow->addStretch();
    side->addLayout(fixRow);
    connect(btnFixColor, &QPushButton::clicked, this, &TfmIntensDlg::btnFixColorClick);

    const auto newButton = [this, side](const QString &Text, const char *Name) {
        QPushButton *button = NamedButton(this, Name, Text);
        side->addWidget(button);
        return button;
    };
    btnTakeOver = newButton(QStringLiteral("Take over"), "btnTakeOver");
    btnDelete = newButton(QStringLiteral("Delete entry"), "btnDelete");
    btnLoad = newButton(QStringLiteral("Load file"), "btnLoad");
    btnSave = newButton(QStringLiteral("Save file"), "btnSave");
    side->addStretch();
    btnClose = newButton(QStringLiteral("Close"), "btnClose");
    top->addLayout(side);
    connect(btnTakeOver, &QPushButton::clicked, this, &TfmIntensDlg::btnTakeOverClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfmIntensDlg::btnDeleteClick);
    connect(btnLoad, &QPushButton::clicked, this, &TfmIntensDlg::btnLoadClick);
    connect(btnSave, &QPushButton::clicked, this, &TfmIntensDlg::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    // These calls use the label, the grid and the buttons, so they come after all controls exist.
    // SetGridMode sets the columns that ShowList then fills with empty cells.
    SetFixMarkColor(clRed);
    SetGridMode();
    InitForm(this);
    ShowList();
}

TfmIntensDlg::~TfmIntensDlg()
{
    UnregisterForm(this);
}

// Changes the data only; the list box follows at the next ShowList. The same holds for LoadFile.
void TfmIntensDlg::SetList(const TIntensityList &List)
{
    m_list = List;
}

// Error alone decides the result, so callers pass in an empty string. The list is replaced even on
// failure.
bool TfmIntensDlg::LoadFile(const QString &FileName, QString &Error)
{
    m_list = LoadIntensityList(FileName, &Error);
    return Error.isEmpty();
}

void TfmIntensDlg::SetCaptionFile(const QString &FileName)
{
    setWindowTitle(FileName.isEmpty() ? TranslateText(kCaption)
                                      : TranslateText(kCaption) + QLatin1Char(' ') + FileName);
}

// The identifier is padded to 25 characters, which lines the colours up in the fixed-width font; a
// longer one isn't cut and shifts the rest of its line.
QString TfmIntensDlg::EntryLine(const TColorEntry &Entry)
{
    return Format(QStringLiteral("%-25s :"), {Entry.Id}) + QStringLiteral(" On : 0x") + Hex6(Entry.OnColor) +
           QStringLiteral(" Off: 0x") + Hex6(Entry.OffColor) + QStringLiteral(" BG : 0x") + Hex6(Entry.BgColor) +
           QStringLiteral(" Fix: 0x") + Hex6(Entry.FixColor);
}

// Keeps the order of m_list, so that row n of the box is entry n, as lbColorsClick expects. No
// line is selected afterwards, hence the disabled buttons and emptied fields.
void TfmIntensDlg::ShowList()
{
    lbColors->clear();
    for (const TColorEntry &entry : m_list)
        lbColors->addItem(EntryLine(entry));
    btnDelete->setEnabled(false);
    btnTakeOver->setEnabled(false);
    edIdent->clear();
    ClearGrid();
}

void TfmIntensDlg::ClearGrid()
{
    // The table owns its items and deletes the one that setItem replaces.
    for (int r = 0; r < sgValues->rowCount(); ++r)
        for (int c = 0; c < sgValues->columnCount(); ++c)
            sgValues->setItem(r, c, new QTableWidgetItem());
}

// Going to one column discards the G and B cells, so cbGrayClick saves the row colours before it
// calls this.
void TfmIntensDlg::SetGridMode()
{
    const bool gray = cbGray->isChecked();
    if (gray) {
        sgValues->setColumnCount(1);
        sgValues->setHorizontalHeaderLabels({QStringLiteral("VAL")});
    } else {
        sgValues->setColumnCount(3);
        sgValues->setHorizontalHeaderLabels({QStringLiteral(" R"), QStringLiteral(" G"), QStringLiteral(" B")});
    }
    for (QPushButton *button : btnColor)
        button->setVisible(!gray);
}

void TfmIntensDlg::cbGrayClick()
{
    // The rows keep their colours across the switch; a grey row takes the red byte.
    const bool gray = cbGray->isChecked();
    // An empty optional marks a blank row, which stays blank instead of turning into black with
    // zeros.
    std::array<std::optional<TColor>, GridRowCount> colours;
    for (int r = 0; r < GridRowCount; ++r) {
        const QTableWidgetItem *item = sgValues->item(r, 0);
        // The check box has already changed when the click arrives, but the cells still have the
        // old layout, so they are read with !gray.
        if (item && !item->text().isEmpty()) colours[size_t(r)] = RowColorIn(r, !gray);
    }
    SetGridMode();
    ClearGrid();
    for (int r = 0; r < GridRowCount; ++r)
        if (colours[size_t(r)]) SetRowColor(r, *colours[size_t(r)]);
}

// A missing cell, an empty one or text that is no number counts as 0; 300 becomes 255 and -5
// becomes 0.
int TfmIntensDlg::CellValue(int Row, int Col) const
{
    const QTableWidgetItem *item = sgValues->item(Row, Col);
    int v = 0;
    if (!item || !TryStrToInt(item->text(), v)) return 0;
    // A component beyond a byte would spill into its neighbour.
    return std::clamp(v, 0, 255);
}

TColor TfmIntensDlg::RowColor(int Row) const
{
    return RowColorIn(Row, cbGray->isChecked());
}

// Takes the layout as a parameter because cbGrayClick reads cells that no longer match the check
// box. R = 16, G = 32, B = 48 gives 0x302010 plus the palette flag.
TColor TfmIntensDlg::RowColorIn(int Row, bool Gray) const
{
    if (Gray) return GrayPaletteColor(CellValue(Row, 0));
    return TColor(CellValue(Row, 0)) | TColor(CellValue(Row, 1)) << 8 | TColor(CellValue(Row, 2)) << 16 |
           PaletteColorFlag;
}

void TfmIntensDlg::SetRowColor(int Row, TColor Color)
{
    const int r = int(Color & 0xFF), g = int((Color >> 8) & 0xFF), b = int((Color >> 16) & 0xFF);
    // In grey mode only the red byte is shown, and green and blue are lost to the grid: taking
    // over an entry then stores greys made from its red values.
    if (cbGray->isChecked()) {
        sgValues->setItem(Row, 0, new QTableWidgetItem(QString::number(r)));
        return;
    }
    sgValues->setItem(Row, 0, new QTableWidgetItem(QString::number(r)));
    sgValues->setItem(Row, 1, new QTableWidgetItem(QString::number(g)));
    sgValues->setItem(Row, 2, new QTableWidgetItem(QString::number(b)));
}

void TfmIntensDlg::SetFixMarkColor(TColor Color)
{
    m_fixColor = Color;
    QPalette pal = lbFixMark->palette();
    pal.setColor(QPalette::WindowText, TColorToQColor(Color));
    lbFixMark->setPalette(pal);
}

void TfmIntensDlg::ShowEntry(const TColorEntry &Entry)
{
    ClearGrid();
    SetRowColor(grOn, Entry.OnColor);
    SetRowColor(grOff, Entry.OffColor);
    SetRowColor(grBg, Entry.BgColor);
    SetFixMarkColor(Entry.FixColor);
}

void TfmIntensDlg::lbColorsClick()
{
    const int row = lbColors->currentRow();
    // With no current line currentRow is -1, which must not reach At.
    if (row < 0 || row >= m_list.Count()) return;
    const TColorEntry &entry = m_list.At(row);
    edIdent->setText(entry.Id);
    ShowEntry(entry);
    btnDelete->setEnabled(true);
    btnTakeOver->setEnabled(true);
}

void TfmIntensDlg::btnColorClick(int Tag)
{
    if (Tag < 1 || Tag > GridRowCount) return;
    // The chooser works on the plain colour. Its choice goes into the cells only, and RowColorIn
    // adds the palette flag again when they are read.
    TColor colour = RowColor(Tag - 1) & kColorMask;
    if (!ColorChooser().SelectColor(colour)) return;
    SetRowColor(Tag - 1, colour);
}

void TfmIntensDlg::btnFixColorClick()
{
    TColor colour = FixMarkColor() & kColorMask;
    if (ColorChooser().SelectColor(colour)) SetFixMarkColor(colour);
}

// The identifier decides what happens: a known one has its entry overwritten, a new one adds an
// entry. Changing the identifier of a chosen line to a new one therefore makes a second entry and
// leaves the first as it was.
void TfmIntensDlg::btnTakeOverClick()
{
    const QString id = edIdent->text().trimmed();
    if (id.isEmpty()) {
        // An entry without identifier would be dropped when the file is read again.
        ShowTranslatedMessage(QStringLiteral("Enter an identifier for the entry first."));
        return;
    }
    int index = m_list.IndexOf(id);
    if (index < 0) {
        TColorEntry entry;
        entry.Id = id;
        m_list.Add(entry);
        // Looked up again, so that nothing here depends on where Add puts the entry.
        index = m_list.IndexOf(id);
    }
    TColorEntry &entry = m_list.At(index);
    entry.Contrast = -1;
    entry.OnColor = RowColor(grOn);
    entry.OffColor = RowColor(grOff);
    entry.BgColor = RowColor(grBg);
    entry.FixColor = FixMarkColor();
    ShowList();
}

void TfmIntensDlg::btnDeleteClick()
{
    // The entry is found by the identifier in the field, not by the selected line; text edited
    // after the click therefore changes which entry goes.
    m_list.Delete(m_list.IndexOf(edIdent->text().trimmed()));
    ShowList();
}

void TfmIntensDlg::btnLoadClick()
{
    const QString file = FileChooser().SelectOpenFile(GeneralData().BasePath, ToQtFileFilter(kFileFilter));
    if (file.isEmpty()) return;
    QString error;
    if (!LoadFile(file, error)) ShowErrorMessage(QStringLiteral("The intensity file could not be read."), error);
    // After a failed read the caption names no file, because m_list no longer holds the contents
    // of the previous one.
    SetCaptionFile(error.isEmpty() ? file : QString());
    ShowList();
}

void TfmIntensDlg::btnSaveClick()
{
    QString file = FileChooser().SelectSaveFile(GeneralData().BasePath, ToQtFileFilter(kFileFilter));
    if (file.isEmpty()) return;
    // A name typed as "modes" becomes "modes.xml"; one that has a suffix is left alone.
    if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".xml");
    if (!SaveIntensityList(file, m_list)) {
        ShowErrorMessage(QStringLiteral("The intensity file could not be written; check that its folder may be "
                                        "written."),
                         file);
        return;
    }
    SetCaptionFile(file);
}

// Tries the XML file first and, only if it doesn't exist, an ini of the same name; an XML file
// that can't be read brings a message, not the ini. The dialog opens in each of these cases, if
// need be with an empty list, and the result is true.
bool ShowIntensityDialog(const QString &Name)
{
    TfmIntensDlg dialog;
    const QString xml = FileInBase(Name);
    if (xml.isEmpty()) {
        // A blank name isn't reported as refused.
        if (!Name.trimmed().isEmpty())
            WriteDebugLine(kLogDevice,
                           QStringLiteral("Intensity file name refused (outside the base folder): ") + Name);
    } else if (QFileInfo(xml).isFile()) {
        QString error;
        if (dialog.LoadFile(xml, error)) {
            dialog.SetCaptionFile(xml);
        } else {
            ShowErrorMessage(QStringLiteral("The intensity file could not be read."), error);
        }
    } else {
        // Goes through FileInBase again, since the changed name may differ in case on disk or be a
        // link of its own.
        const QString ini = FileInBase(ChangeFileExt(Name, QStringLiteral(".ini")));
        if (!ini.isEmpty() && QFileInfo(ini).isFile()) {
            TIntensityList list;
            // The conversion fills a list in memory; an XML file comes into being only when the
            // user saves.
            ConvertContrastFile(list, ini);
            dialog.SetList(list);
            dialog.SetCaptionFile(ini);
        }
    }
    // The constructor showed the list while it was still empty, so it has to be shown again once
    // filled.
    dialog.ShowList();
    RunModal(dialog);
    return true;
}
