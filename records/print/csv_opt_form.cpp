/*
 * Builds the CSV settings dialog in code and moves its values to and from the printout object.
 * Each showing loads the edits and check boxes from CheckPrint. The way back is split: the four
 * characters are stored one by one by their own slots, the check boxes together in btnCloseClick.
 * Leaving the dialog by any way other than the Close button therefore keeps the characters already
 * stored but drops changes to the check boxes.
 */
#include "records/print/csv_opt_form.h"

#include "common/controls/named_controls.h"
#include "common/dialogs/form_placement.h"
#include "common/translate/translate.h"
#include "records/print/check_print.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A tab would be invisible in an edit, so it is shown as a backslash and a "t". This is why the
// edits accept two characters.
const QString kTabText = QStringLiteral("\\t");

// The character an edit stands for; the edit is set to show it in its own form.
QChar ReadCharEdit(QLineEdit *Edit)
{
    const QString text = Edit->text();
    // Any text that starts with a backslash means a tab, even the backslash alone, so a backslash
    // itself cannot be chosen.
    if (text.startsWith(QLatin1Char('\\'))) {
        Edit->setText(kTabText);
        return QLatin1Char('\t');
    }
    // An empty edit counts as a blank. This also guarantees that text[0] below exists.
    if (text.trimmed().isEmpty()) {
        Edit->setText(QStringLiteral(" "));
        return QLatin1Char(' ');
    }
    // Only the first character counts: ",;" gives a comma.
    return text[0];
}

// The reverse of ReadCharEdit. A null character empties the edit, which ReadCharEdit would read
// back as a blank.
void ShowCharEdit(QLineEdit *Edit, QChar c)
{
    if (c.isNull())
        Edit->clear();
    else
        Edit->setText(c == QLatin1Char('\t') ? kTabText : QString(c));
}

QLineEdit *NewCharEdit(const char *Name, QWidget *Parent)
{
    QLineEdit *edit = NamedEdit(Parent, Name);
    edit->setMaxLength(2);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setBold(true);
    edit->setFont(font);
    // The width is measured in the edit's own font, so the font has to be set first.
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("MMM")) + 12);
    return edit;
}
} // namespace

TfmCSVOpt::TfmCSVOpt(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("fmCSVOpt"));
    setWindowTitle(QStringLiteral("CSV settings"));

    gbSpecialChars = new QGroupBox(QStringLiteral("Special characters"), this);
    gbSpecialChars->setObjectName(QStringLiteral("gbSpecialChars"));
    edCSVSep = NewCharEdit("edCSVSep", gbSpecialChars);
    edCSVSep->setToolTip(QStringLiteral("Separates the data fields in CSV file, usually comma sign"));
    edDecSep = NewCharEdit("edDecSep", gbSpecialChars);
    edIFSep = NewCharEdit("edIFSep", gbSpecialChars);
    edTextRepl = NewCharEdit("edTextRepl", gbSpecialChars);
    btnPreset = NamedButton(gbSpecialChars, "btnPreset", QStringLiteral("Reset defaults"));
    auto *chars = new QFormLayout(gbSpecialChars);
    // The capture copies the member pointer into a local of the same name, so the lambda does not
    // need this.
    const auto addRow = [gbSpecialChars = gbSpecialChars, chars](const char *Name, const char *Caption,
                                                                 QLineEdit *Edit) {
        QLabel *label = NamedLabel(gbSpecialChars, Name, QString::fromLatin1(Caption));
        label->setBuddy(Edit);
        chars->addRow(label, Edit);
    };
    addRow("lbCSVSep", "CSV separator", edCSVSep);
    addRow("lbDecSep", "Decimal sign", edDecSep);
    addRow("lbIFSep", "In-field-separator (separates list elements within fields)", edIFSep);
    addRow("lbTextRepl", "If CSV separator found in text, replace with :", edTextRepl);
    chars->addRow(btnPreset);

    gbExtCSV = new QGroupBox(QStringLiteral("Extended CSV version"), this);
    gbExtCSV->setObjectName(QStringLiteral("gbExtCSV"));
    cbExtResults = NamedCheck(gbExtCSV, "cbExtResults", QStringLiteral("Results"));
    cbExtMarkers = NamedCheck(gbExtCSV, "cbExtMarkers", QStringLiteral("Markers"));
    cbExtTraces = NamedCheck(gbExtCSV, "cbExtTraces", QStringLiteral("Traces"));
    cbFiltered = NamedCheck(gbExtCSV, "cbFiltered", QStringLiteral("Filtered instead of raw curves"));
    auto *ext = new QVBoxLayout(gbExtCSV);
    for (QCheckBox *box : {cbExtResults, cbExtMarkers, cbExtTraces, cbFiltered})
        ext->addWidget(box);

    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Enter in an edit also presses this button. The edit reports editingFinished first, so its
    // character is stored before the dialog closes.
    btnClose->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gbSpecialChars);
    layout->addWidget(gbExtCSV);
    layout->addWidget(btnClose, 0, Qt::AlignRight);
    // Without the extended group the form shrinks to the rest.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // editingFinished comes with Enter or the loss of focus, not with each key, so a half-typed
    // "\t" is not stored. Setting text from code does not raise it, so the slots can rewrite their
    // edits without being called again.
    connect(edCSVSep, &QLineEdit::editingFinished, this, &TfmCSVOpt::edCSVSepExit);
    connect(edDecSep, &QLineEdit::editingFinished, this, &TfmCSVOpt::edDecSepExit);
    connect(edIFSep, &QLineEdit::editingFinished, this, &TfmCSVOpt::edIFSepExit);
    connect(edTextRepl, &QLineEdit::editingFinished, this, &TfmCSVOpt::edTextReplExit);
    connect(btnPreset, &QPushButton::clicked, this, &TfmCSVOpt::btnPresetClick);
    connect(btnClose, &QPushButton::clicked, this, &TfmCSVOpt::btnCloseClick);

    RegisterForm(this);
}

TfmCSVOpt::~TfmCSVOpt()
{
    // Pairs with RegisterForm at the end of the constructor.
    UnregisterForm(this);
}

void TfmCSVOpt::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Loading comes before centring, because showing or hiding the extended group changes the
    // dialog's height.
    FormShow();
    CenterOnScreen(this);
}

void TfmCSVOpt::FormShow()
{
    // The rejection is queued because this runs inside the show event; it takes effect once
    // control is back in the event loop.
    if (!CheckPrint) {
        // Nothing to edit: the dialog goes away again at once.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    ShowCharEdit(edCSVSep, CheckPrint->CsvSeparator);
    ShowCharEdit(edDecSep, CheckPrint->CsvDecimalSep);
    ShowCharEdit(edIFSep, CheckPrint->CsvInfieldSep);
    ShowCharEdit(edTextRepl, CheckPrint->CsvTextReplacement);
    const bool extended = CheckPrint->CsvExtendedMode;
    gbExtCSV->setVisible(extended);
    // The boxes are loaded only in extended mode. btnCloseClick checks the same mode, so boxes
    // that were never loaded cannot overwrite the options.
    if (extended) {
        const TCsvExtendedOpts options = CheckPrint->CsvExtendedOpts;
        cbExtResults->setChecked(options & ceoResults);
        cbExtMarkers->setChecked(options & ceoMarkers);
        cbExtTraces->setChecked(options & ceoTraces);
        cbFiltered->setChecked(options & ceoFiltered);
    }
}

// This slot and the three after it work alike: the edit is brought into its display form even
// without a printout object, and the character is stored only if there is one.
void TfmCSVOpt::edCSVSepExit()
{
    const QChar c = ReadCharEdit(edCSVSep);
    if (CheckPrint) CheckPrint->SetCSVSeparator(c);
}

void TfmCSVOpt::edDecSepExit()
{
    const QChar c = ReadCharEdit(edDecSep);
    if (CheckPrint) CheckPrint->SetCSVDecimalSep(c);
}

void TfmCSVOpt::edIFSepExit()
{
    const QChar c = ReadCharEdit(edIFSep);
    if (CheckPrint) CheckPrint->SetCSVInfieldSep(c);
}

void TfmCSVOpt::edTextReplExit()
{
    const QChar c = ReadCharEdit(edTextRepl);
    if (CheckPrint) CheckPrint->SetCSVTextReplacement(c);
}

void TfmCSVOpt::btnPresetClick()
{
    edCSVSep->setText(QStringLiteral(","));
    edDecSep->setText(QStringLiteral("."));
    edIFSep->setText(QStringLiteral(";"));
    edTextRepl->setText(kTabText);
    // Filling the edits from code raises no editingFinished, so the slots are called directly to
    // store the defaults. ReadCharEdit turns the "\t" of the last edit into a real tab.
    edCSVSepExit();
    edDecSepExit();
    edIFSepExit();
    edTextReplExit();
}

void TfmCSVOpt::btnCloseClick()
{
    if (CheckPrint && CheckPrint->CsvExtendedMode) {
        // The set is built from nothing, so a cleared box removes its option and any bit beyond
        // these four is lost. Results and Traces checked give ceoResults | ceoTraces.
        TCsvExtendedOpts options = 0;
        if (cbExtResults->isChecked()) options |= ceoResults;
        if (cbExtMarkers->isChecked()) options |= ceoMarkers;
        if (cbExtTraces->isChecked()) options |= ceoTraces;
        if (cbFiltered->isChecked()) options |= ceoFiltered;
        CheckPrint->SetCSVExtendedOpts(options);
    }
    done(QDialog::Accepted);
}
