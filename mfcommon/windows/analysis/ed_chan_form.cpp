/*
 * Edits the names, formulas and background masks of six channels in a modal dialog. Execute picks
 * the record, FormShow fills the rows from it and btnOKClick writes them back. Both kinds of
 * record are reached through Target, which wraps a TScanData in an adapter, so the rest of the
 * dialog knows one interface. The formula list is read from a text file at construction, offered
 * in the combo boxes and saved again after a successful OK.
 */
#include "mfcommon/windows/analysis/ed_chan_form.h"

#include "common/controls/named_controls.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/files/path_names.h"
#include "common/translate/translate.h"
#include "mfcommon/core/record/channel_formula_record.h"
#include "mfcommon/core/record/scan_data.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace mfwindows {

namespace {

const QString kFormulaFile = QStringLiteral("FORMULA.TXT");
const QString kRawData = QStringLiteral("* RAW Data *");

QString T(const char *Text)
{
    return TranslateText(QString::fromUtf8(Text));
}

void SortFormulas(QStringList &Formulas)
{
    Formulas.sort(Qt::CaseInsensitive);
}

// Formula must arrive trimmed; only the list's entries are trimmed here.
bool Listed(const QStringList &Formulas, const QString &Formula)
{
    for (const QString &f : Formulas)
        if (f.trimmed().compare(Formula, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The channel editor's view of the multifocal scan record.
class TScanFormulas : public TChannelFormulaRecord
{
public:
    // Keeps a reference, so the scan data must outlive this adapter.
    explicit TScanFormulas(TScanData &Data) : m_data(Data) {}
    QString FormulaChannelName(int Channel) const override { return m_data.RawData().GetChannelRecord(Channel).Name; }
    void SetFormulaChannelName(int Channel, const QString &Name) override
    {
        m_data.RawData().SetChannelName(Channel, Name);
    }
    bool FormulaChannelRecorded(int Channel) const override { return m_data.RawData().IsChannelSelected(Channel); }
    void RemoveFormulaChannel(int Channel) override { m_data.RawData().DeselectChannel(Channel); }
    // Channels count from 1 and the array from 0. The returned reference lets the dialog write
    // straight into the record, as ChannelBackground does too.
    QString &ChannelFormulaText(int Channel) override { return m_data.ChannelFormula[size_t(Channel - 1)]; }
    uint16_t &ChannelBackground(int Channel) override { return m_data.ChanBack[size_t(Channel - 1)]; }
    bool AddFormulaChannel(int Target, const QString &Formula) override
    {
        return m_data.AddFormulaChannel(Target, Formula);
    }

private:
    TScanData &m_data;
};

} // namespace

QStringList LoadFormulaList()
{
    // The copy the program wrote itself comes first; an installed one beside the program else.
    QString name = ExistingNameIn(WritableProgramDir(), kFormulaFile);
    if (!QFileInfo(name).isFile()) name = ExistingNameIn(ProgramDir(), kFormulaFile);
    QStringList formulas;
    QFile file(name);
    if (QFileInfo(name).isFile() && file.open(QIODevice::ReadOnly)) {
        const QString text = DecodeTextFile(file.readAll());
        // Trimming also removes the carriage return that a Windows line end leaves after the
        // split.
        for (const QString &line : text.split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty()) formulas << line.trimmed();
    }
    // A missing, unreadable or blank file ends here alike, so the result is never empty.
    if (formulas.isEmpty())
        formulas = {QStringLiteral("E1-E2"), QStringLiteral("Abs(E1)+Sqrt(E2)"),
                    QStringLiteral("BESTVEPOF(E1,E2,E3,E4)")};
    SortFormulas(formulas);
    return formulas;
}

// Taken by value, so sorting does not reorder the caller's list.
bool SaveFormulaList(QStringList Formulas)
{
    SortFormulas(Formulas);
    // QSaveFile leaves the existing list in place until commit succeeds, so a failed write does
    // not destroy it.
    QSaveFile file(ExistingNameIn(WritableProgramDir(), kFormulaFile));
    if (!file.open(QIODevice::WriteOnly)) return false;
    QByteArray bytes;
    for (const QString &formula : Formulas)
        bytes += formula.toUtf8() + "\n";
    return file.write(bytes) == bytes.size() && file.commit();
}

QString BackgroundText(uint16_t Mask)
{
    QStringList channels;
    // Channel k is bit k - 1: a mask of 5 gives "E1,E3".
    for (int k = 1; k <= 6; ++k)
        if (Mask & (1u << (k - 1))) channels << QStringLiteral("E%1").arg(k);
    return channels.join(QLatin1Char(','));
}

uint16_t BackgroundMask(const QString &Text, int Channel)
{
    const QString upper = Text.toUpper();
    uint16_t mask = 0;
    // Searches for the names anywhere in the text, so separators, order and case do not matter. A
    // channel cannot be its own background: "e1, e3" for channel 3 gives mask 1.
    for (int k = 1; k <= 6; ++k)
        if (k != Channel && upper.contains(QStringLiteral("E%1").arg(k))) mask |= uint16_t(1u << (k - 1));
    return mask;
}

TfmEdChan::TfmEdChan(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmEdChan"));
    setWindowTitle(T("Channel - Configuration"));
    FFormulas = LoadFormulaList();
    auto *outer = new QVBoxLayout(this);

    auto *rows = new QWidget(this);
    rows->setObjectName(QStringLiteral("pnRows"));
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The first row is the designed one; the others copy its layout, 40 pixels apart.
    Rows[0] = CreateRow(rows, 1, nullptr);
    for (int n = 2; n <= 6; ++n)
        Rows[size_t(n - 1)] = CreateRow(rows, n, &Rows[0]);
    for (const TChannelRow &row : Rows)
        column->addWidget(row.Row);

    // The header is built after the rows because it takes its column widths from the first one,
    // yet it goes into the outer layout above them.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(column->contentsMargins());
    const TChannelRow &model = Rows[0];
    QLabel *no = NamedLabel(this, "lbNo", T("No."));
    no->setFixedWidth(model.lbNo->minimumWidth());
    QLabel *name = NamedLabel(this, "lbName", T("Name"));
    name->setFixedWidth(model.edName->minimumWidth());
    QLabel *formula = NamedLabel(this, "lbFormula", T("Formula"));
    QLabel *background = NamedLabel(this, "lbBackground", T("Backgrounddisplay"));
    background->setFixedWidth(model.cbBackground->minimumWidth());
    header->addWidget(no);
    header->addWidget(name);
    header->addWidget(formula, 1);
    header->addWidget(background);
    outer->addLayout(header);
    outer->addWidget(rows);
    outer->addStretch(1);

    auto *buttons = new QHBoxLayout;
    btnOK = NamedButton(this, "btnOK", T("OK"));
    btnCancel = NamedButton(this, "btnCancel", T("Cancel"));
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    outer->addLayout(buttons);
    // OK is not tied to accept: btnOKClick closes the dialog itself and leaves it open when a
    // formula is rejected.
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 380);
}

TfmEdChan::TChannelRow TfmEdChan::CreateRow(QWidget *Parent, int Number, const TChannelRow *Model)
{
    TChannelRow row;
    row.Row = new QWidget(Parent);
    row.Row->setObjectName(QStringLiteral("pnRow%1").arg(Number));
    row.Row->setFixedHeight(kRowDistance);
    auto *layout = new QHBoxLayout(row.Row);
    layout->setContentsMargins(0, 0, 0, 0);
    row.lbNo = NamedLabel(row.Row, QStringLiteral("lbChan%1").arg(Number), QStringLiteral("E%1").arg(Number));
    row.edName = NamedEdit(row.Row, QStringLiteral("edName%1").arg(Number), QStringLiteral("C%1").arg(Number));
    // The same ten characters are the measure for the field's width below.
    row.edName->setMaxLength(10);
    row.cbFormula = NamedCombo(row.Row, QStringLiteral("cbFormula%1").arg(Number));
    row.cbFormula->setEditable(true);
    row.cbBackground =
        NamedCombo(row.Row, QStringLiteral("cbBackground%1").arg(Number),
                   {QStringLiteral("E1,E2,E3"), QStringLiteral("E1,E2,E3,E4"), QStringLiteral("E1"),
                    QStringLiteral("E3"), QStringLiteral("E4"), QStringLiteral("E5"), QStringLiteral("E6")});
    row.cbBackground->setEditable(true);
    // The minimum widths serve as the shared column measure: the first row derives them from the
    // font, the others copy them, and the header reads them too.
    if (!Model) {
        row.lbNo->setMinimumWidth(row.lbNo->fontMetrics().horizontalAdvance(QStringLiteral("No.")) + 12);
        row.edName->setMinimumWidth(row.edName->fontMetrics().horizontalAdvance(QStringLiteral("MMMMMMMMMM")) + 12);
        row.cbBackground->setMinimumWidth(
            row.cbBackground->fontMetrics().horizontalAdvance(QStringLiteral("Backgrounddisplay")) + 40);
    } else {
        row.lbNo->setMinimumWidth(Model->lbNo->minimumWidth());
        row.edName->setMinimumWidth(Model->edName->minimumWidth());
        row.cbBackground->setMinimumWidth(Model->cbBackground->minimumWidth());
        for (QWidget *control : std::initializer_list<QWidget *>{row.lbNo, row.edName, row.cbFormula, row.cbBackground})
            control->setFont(Model->lbNo->font());
    }
    // Fixing these three columns leaves the remaining width to the formula box, the only one added
    // with a stretch, so the columns line up across rows.
    row.lbNo->setFixedWidth(row.lbNo->minimumWidth());
    row.edName->setFixedWidth(row.edName->minimumWidth());
    row.cbBackground->setFixedWidth(row.cbBackground->minimumWidth());
    layout->addWidget(row.lbNo);
    layout->addWidget(row.edName);
    layout->addWidget(row.cbFormula, 1);
    layout->addWidget(row.cbBackground);
    return row;
}

int TfmEdChan::Execute(TScanData &Data)
{
    Record = &Data;
    // Target prefers FormulaRecord, so one left from a call of the other overload would hide this
    // scan record.
    FormulaRecord = nullptr;
    FormShow();
    return RunModal(*this);
}

int TfmEdChan::Execute(TChannelFormulaRecord &Data)
{
    // Record may keep its old value, because FormulaRecord takes precedence in Target.
    FormulaRecord = &Data;
    FormShow();
    return RunModal(*this);
}

TChannelFormulaRecord *TfmEdChan::Target()
{
    if (FormulaRecord) return FormulaRecord;
    if (!Record) return nullptr;
    // The adapter is kept between calls and rebuilt only when another scan record is edited.
    if (FScanRecordOf != Record) {
        FScanRecord = std::make_unique<TScanFormulas>(*Record);
        FScanRecordOf = Record;
    }
    return FScanRecord.get();
}

void TfmEdChan::FormShow()
{
    TChannelFormulaRecord *record = Target();
    if (!record) return;
    for (int n = 1; n <= 6; ++n) {
        TChannelRow &row = Rows[size_t(n - 1)];
        row.edName->setText(record->FormulaChannelName(n));
        const QString formula = record->ChannelFormulaText(n);
        // A recorded channel without a formula holds measured data and is locked. An unrecorded
        // channel, or one with a formula, stays editable.
        const bool enabled = !record->FormulaChannelRecorded(n) || !formula.trimmed().isEmpty();
        row.cbFormula->clear();
        row.cbFormula->addItems(FFormulas);
        row.cbFormula->setEnabled(enabled);
        // Must follow addItems, since filling an empty combo box selects its first entry and puts
        // that into the edit field. The raw-data label is display text only; btnOKClick skips
        // disabled boxes, so it is never taken for a formula.
        row.cbFormula->setEditText(enabled ? formula : kRawData);
        row.cbBackground->setEditText(BackgroundText(record->ChannelBackground(n)));
    }
}

bool TfmEdChan::ApplyFormula(int Number)
{
    // Relies on btnOKClick having checked that there is a target.
    TChannelFormulaRecord &d = *Target();
    QString &stored = d.ChannelFormulaText(Number);
    const QString text = Rows[size_t(Number - 1)].cbFormula->currentText().trimmed();
    // Unchanged text, both empty included, is not calculated again. A difference in case alone
    // counts as unchanged and keeps the stored spelling.
    if (text.compare(stored.trimmed(), Qt::CaseInsensitive) == 0) return true;
    // The stored formula cannot be empty here, so this is a deletion and the calculated channel
    // goes with it.
    if (text.isEmpty()) {
        d.RemoveFormulaChannel(Number);
        stored.clear();
        Changed = true;
        return true;
    }
    // Must be read before AddFormulaChannel runs, so that a failure removes the channel only if it
    // was not there before.
    const bool recorded = d.FormulaChannelRecorded(Number);
    // Text beginning with "$" is refused without being passed to AddFormulaChannel.
    if (text.startsWith(QLatin1Char('$')) || !d.AddFormulaChannel(Number, text)) {
        // The channel stays as it was: a rejected formula selects no channel and is not kept.
        if (!recorded) d.RemoveFormulaChannel(Number);
        ShowTranslatedMessage(QStringLiteral("cannot execute formula: \"") + text + QStringLiteral("\" for channel ") +
                              QString::number(Number));
        return false;
    }
    // Reached only after success, so the record never keeps a rejected formula. Channel ends up as
    // the highest channel whose formula was set in this pass, or 0 if none was.
    stored = text;
    Channel = Number;
    Changed = true;
    return true;
}

void TfmEdChan::btnOKClick()
{
    // Without a record there is nothing to write, and OK just closes.
    if (!Target()) {
        done(1);
        return;
    }
    TChannelFormulaRecord &d = *Target();
    Channel = 0;
    // The channel names; an empty one becomes "Cn".
    for (int n = 1; n <= 6; ++n) {
        QString name = Rows[size_t(n - 1)].edName->text().trimmed();
        if (name.isEmpty()) name = QStringLiteral("C%1").arg(n);
        // Comparing first keeps Changed from being set by an OK that alters nothing.
        if (name != d.FormulaChannelName(n)) {
            d.SetFormulaChannelName(n, name);
            Changed = true;
        }
    }
    // The formulas of the channels that have one.
    for (int n = 1; n <= 6; ++n)
        if (Rows[size_t(n - 1)].cbFormula->isEnabled() && !ApplyFormula(n)) return;
    // The background masks.
    for (int n = 1; n <= 6; ++n) {
        // The mask is compared rather than the text, so different spelling or order of the same
        // channels is no change.
        const uint16_t mask = BackgroundMask(Rows[size_t(n - 1)].cbBackground->currentText(), n);
        if (mask != d.ChannelBackground(n)) {
            d.ChannelBackground(n) = mask;
            Changed = true;
        }
    }
    // The formulas used go to the list for the next time.
    for (const TChannelRow &row : Rows) {
        const QString formula = row.cbFormula->currentText().trimmed();
        // The test runs against the growing list, so a new formula used in two rows is added once.
        if (row.cbFormula->isEnabled() && !formula.isEmpty() && !Listed(FFormulas, formula)) FFormulas << formula;
    }
    // SaveFormulaList sorts its own copy, so the dialog's list is sorted here for its next
    // showing. A failed save is ignored and does not keep the dialog open.
    SortFormulas(FFormulas);
    (void)SaveFormulaList(FFormulas);
    done(1);
}

} // namespace mfwindows
