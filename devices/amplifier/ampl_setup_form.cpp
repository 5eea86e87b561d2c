/*
 * Builds a modal dialog with one row of controls per amplifier channel and writes each edit
 * straight into the TAmplCtrl model it was given. BuildRows fills the controls from the model and
 * connects their signals; afterwards the change handlers carry new control states to the model.
 * Channel numbers and model list indices start at 1, while combo boxes and the row arrays start at
 * 0. CopyChannel1 spreads range and filters of row 1 over the others, from the button or, when
 * locked, after such an edit. The model is held by pointer and must outlive the dialog.
 */
#include "devices/amplifier/ampl_setup_form.h"

#include "devices/amplifier/ampl_colours.h"

#include "common/controls/named_controls.h"
#include "common/dialogs/modal_runner.h"
#include "common/translate/translate.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kMaxNameLength = 10;
constexpr int kControlWidth = 80;
constexpr int kActiveWidth = 40;

// Grid column numbers, which BuildRows also uses to index its header names and texts, so a new
// column must go into both tables at the same position.
enum TColumn { colNo, colName, colRange, colLowCut, colHighCut, colActive };

QComboBox *NewListCombo(QWidget *Parent, const QString &Name, const QStringList &Items, const QString &Hint)
{
    QComboBox *cb = NamedCombo(Parent, Name, Items);
    cb->setToolTip(Hint);
    cb->setFixedWidth(kControlWidth);
    return cb;
}

// Selects the entry of a 1-based model index; nothing when the list is empty.
void SelectIndex(QComboBox *Combo, int Index)
{
    if (Combo->count() == 0) return;
    // Keeps currentIndexChanged from firing, so a selection made by code does not run the change
    // handlers; a caller that wants the model updated must do that itself.
    const QSignalBlocker block(Combo);
    // An index outside the list lands on its nearest end: with 5 entries, 0 selects the first and
    // 9 the last.
    Combo->setCurrentIndex(std::clamp(Index - 1, 0, Combo->count() - 1));
}

} // namespace

TfmAmplSetup::TfmAmplSetup(TAmplCtrl &Ampl, bool Lock, QWidget *parent) : QDialog(parent), m_ampl(&Ampl), m_lock(Lock)
{
    setObjectName(QStringLiteral("fmAmplSetup"));
    setWindowTitle(QStringLiteral("Amplifier Setup"));
    auto *top = new QVBoxLayout(this);
    top->setSizeConstraint(QLayout::SetFixedSize);

    paControls = new QWidget(this);
    paControls->setObjectName(QStringLiteral("paControls"));
    top->addWidget(paControls);

    paButtons = new QWidget(this);
    paButtons->setObjectName(QStringLiteral("paButtons"));
    auto *buttons = new QHBoxLayout(paButtons);
    btnDone = new QPushButton(QStringLiteral("Done"), paButtons);
    btnDone->setObjectName(QStringLiteral("btnDone"));
    btnCopyChans = new QPushButton(QStringLiteral("Chan 1 -> All"), paButtons);
    btnCopyChans->setObjectName(QStringLiteral("btnCopyChans"));
    buttons->addWidget(btnDone);
    buttons->addWidget(btnCopyChans);
    top->addWidget(paButtons);

    connect(btnDone, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCopyChans, &QPushButton::clicked, this, &TfmAmplSetup::btnCopyChansClick);

    BuildRows();
    InitForm(this);
}

TfmAmplSetup::~TfmAmplSetup()
{
    UnregisterForm(this);
}

int TfmAmplSetup::RowCount() const
{
    // The bound keeps channel number minus 1 a valid index into the row arrays, whatever count the
    // model reports; a negative count gives no rows.
    return std::clamp(m_ampl->ChannelCount(), 0, AmplMaxChannels);
}

void TfmAmplSetup::BuildRows()
{
    auto *grid = new QGridLayout(paControls);
    const char *columnNames[] = {"lblNoCol", "lblChannelID", "lblRange", "lblLowCut", "lblHighCut", "lblActive"};
    const QString columnTexts[] = {QStringLiteral("No."),           QStringLiteral("Channel ID"),
                                   QStringLiteral("Range"),         QStringLiteral("Low Cut [Hz]"),
                                   QStringLiteral("High Cut [Hz]"), QStringLiteral("Active")};
    for (int c = colNo; c <= colActive; ++c) {
        auto *lbl = new QLabel(columnTexts[c], paControls);
        lbl->setObjectName(QLatin1String(columnNames[c]));
        grid->addWidget(lbl, 0, c);
    }

    QStringList ranges, highPasses, lowPasses;
    m_ampl->ListRanges(ranges);
    m_ampl->ListHighPasses(highPasses);
    m_ampl->ListLowPasses(lowPasses);

    for (int n = 1; n <= RowCount(); ++n) {
        const size_t i = size_t(n - 1);
        const int row = n;
        TAmplChannel *rec = m_ampl->ChannelRecord(n);

        auto *no = new QLabel(QString::number(n), paControls);
        no->setObjectName(QStringLiteral("lblNo%1").arg(n));
        QFont bold = no->font();
        bold.setBold(true);
        no->setFont(bold);
        no->setFixedWidth(kControlWidth);
        lblNo[i] = no;
        grid->addWidget(no, row, colNo);

        if (rec->Name.isEmpty()) rec->Name = QStringLiteral("C") + QString::number(n);
        auto *name = new QComboBox(paControls);
        name->setObjectName(QStringLiteral("cbName%1").arg(n));
        name->setEditable(true);
        name->setFixedWidth(kControlWidth);
        // Set before the connection below, so filling the box does not run NameChange; a stored
        // name is cut only once it is edited.
        name->setEditText(rec->Name);
        cbName[i] = name;
        grid->addWidget(name, row, colName);
        connect(name, &QComboBox::editTextChanged, this, [this, n](const QString &Text) { NameChange(n, Text); });

        cbRange[i] = NewListCombo(paControls, QStringLiteral("cbRange%1").arg(n), ranges,
                                  QStringLiteral("Channel sensitivity selector"));
        // The stored range is turned into a list index, which goes both to the box and back to the
        // model. The signal is connected only afterwards, so RangeChange does not run during the
        // build.
        const int rangeIndex = m_ampl->RangeIndexOf(rec->Range);
        SelectIndex(cbRange[i], rangeIndex);
        // Each row stores its own channel, also when locked: storing a locked row into channel 1
        // would leave channel 1 with the last row's setting while row 1 shows its own.
        m_ampl->SetRangeIndex(n, rangeIndex);
        grid->addWidget(cbRange[i], row, colRange);
        connect(cbRange[i], &QComboBox::currentIndexChanged, this, [this, n] { RangeChange(n); });

        cbLowCut[i] = NewListCombo(paControls, QStringLiteral("cbLowCut%1").arg(n), highPasses,
                                   QStringLiteral("Select low cut-off frequency!"));
        const int highPassIndex = m_ampl->HighPassIndexOf(rec->HPass);
        SelectIndex(cbLowCut[i], highPassIndex);
        m_ampl->SetHighPassIndex(n, highPassIndex);
        grid->addWidget(cbLowCut[i], row, colLowCut);
        connect(cbLowCut[i], &QComboBox::currentIndexChanged, this, [this, n] { LowCutChange(n); });

        cbHighCut[i] = NewListCombo(paControls, QStringLiteral("cbHighCut%1").arg(n), lowPasses,
                                    QStringLiteral("Select high cut-off frequency!"));
        const int lowPassIndex = m_ampl->LowPassIndexOf(rec->LPass);
        SelectIndex(cbHighCut[i], lowPassIndex);
        m_ampl->SetLowPassIndex(n, lowPassIndex);
        grid->addWidget(cbHighCut[i], row, colHighCut);
        connect(cbHighCut[i], &QComboBox::currentIndexChanged, this, [this, n] { HighCutChange(n); });

        auto *active = new QCheckBox(QStringLiteral(" "), paControls);
        active->setObjectName(QStringLiteral("cbActive%1").arg(n));
        active->setFixedWidth(kActiveWidth);
        active->setAutoFillBackground(true);
        QPalette pal = active->palette();
        const QColor colour = TColorToQColor(AmplChannelColours[i]);
        pal.setColor(QPalette::Window, colour);
        pal.setColor(QPalette::Button, colour);
        active->setPalette(pal);
        active->setChecked(rec->Active);
        active->setToolTip(QStringLiteral("Click to activate/deactivate this channel!"));
        cbActive[i] = active;
        grid->addWidget(active, row, colActive);
        connect(active, &QCheckBox::toggled, this, [this, n] { ActiveClick(n); });

        const bool enabled = !m_lock || n == 1;
        for (QWidget *w : std::initializer_list<QWidget *>{no, name, cbRange[i], cbLowCut[i], cbHighCut[i], active})
            w->setEnabled(enabled);
    }

    bool anyActive = false;
    for (int n = 1; n <= RowCount(); ++n)
        anyActive = anyActive || m_ampl->GetChannelActive(n);
    // ActiveClick refuses to switch off the last active channel, so the dialog must start with at
    // least one; with none set, channel 1 is switched on. Without any rows cbActive[0] is null,
    // hence the count test.
    if (!anyActive && RowCount() > 0) {
        m_ampl->SetChannelActive(1, true);
        const QSignalBlocker block(cbActive[0]);
        cbActive[0]->setChecked(true);
    }

    btnCopyChans->setVisible(!m_lock);
}

void TfmAmplSetup::NameChange(int Channel, const QString &Text)
{
    // Just the model gets the cut name; the box keeps the text as typed.
    m_ampl->ChannelRecord(Channel)->Name = Text.left(kMaxNameLength);
}

void TfmAmplSetup::RangeChange(int Channel)
{
    // Combo index 0 is model index 1; an empty list has currentIndex -1 and so passes 0.
    m_ampl->SetRangeIndex(Channel, cbRange[size_t(Channel - 1)]->currentIndex() + 1);
    // CopyChannel1 calls this handler again for channels 2 and up; the test for channel 1 ends
    // that recursion.
    if (Channel == 1 && m_lock) CopyChannel1();
}

void TfmAmplSetup::LowCutChange(int Channel)
{
    m_ampl->SetHighPassIndex(Channel, cbLowCut[size_t(Channel - 1)]->currentIndex() + 1);
    if (Channel == 1 && m_lock) CopyChannel1();
}

void TfmAmplSetup::HighCutChange(int Channel)
{
    m_ampl->SetLowPassIndex(Channel, cbHighCut[size_t(Channel - 1)]->currentIndex() + 1);
    if (Channel == 1 && m_lock) CopyChannel1();
}

void TfmAmplSetup::ActiveClick(int Channel)
{
    QCheckBox *box = cbActive[size_t(Channel - 1)];
    if (!box->isChecked()) {
        // The toggle has already changed the box but not yet the model, so the count still
        // includes this channel. With channel 2 alone active, unchecking it counts 1 and the box
        // is put back; with two active the count is 2 and the change goes through.
        int active = 0;
        for (int n = 1; n <= RowCount(); ++n)
            if (m_ampl->GetChannelActive(n)) ++active;
        // At least one channel stays on: the last one cannot be switched off.
        if (active <= 1 && m_ampl->GetChannelActive(Channel)) {
            // Without the block, setChecked would emit toggled and enter this method a second
            // time.
            const QSignalBlocker block(box);
            box->setChecked(true);
            return;
        }
    }
    m_ampl->SetChannelActive(Channel, box->isChecked());
}

// Brings channels 2 and up to the range, low cut and high cut of row 1. SelectIndex changes the
// boxes silently, so the three handlers are called by hand to store the new selections in the
// model. Names and active flags are not copied.
void TfmAmplSetup::CopyChannel1()
{
    for (int n = 2; n <= RowCount(); ++n) {
        const size_t i = size_t(n - 1);
        SelectIndex(cbRange[i], cbRange[0]->currentIndex() + 1);
        SelectIndex(cbLowCut[i], cbLowCut[0]->currentIndex() + 1);
        SelectIndex(cbHighCut[i], cbHighCut[0]->currentIndex() + 1);
        RangeChange(n);
        LowCutChange(n);
        HighCutChange(n);
    }
}

void TfmAmplSetup::btnCopyChansClick()
{
    CopyChannel1();
}

void ShowAmplifierSetup(TAmplCtrl &Ampl, bool Lock)
{
    // Closing the dialog without Done keeps the edits too, since nothing here evaluates a result
    // or restores old values.
    TfmAmplSetup form(Ampl, Lock);
    RunModal(form);
}
