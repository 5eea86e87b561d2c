/*
 * Fills a two-column grid with a record's examination parameters and lays an editable combo box
 * over the value cell of each row that may be changed. ShowParams rebuilds the rows and notes in
 * m_combos which combo belongs to which grid row and parameter index. StoreParams walks that list
 * to write the texts back, so it has to get the record that was last shown. Read-only rows have no
 * entry there and are not written back.
 */
#include "records/patient/pat_params_form.h"

#include "common/config/electrodes.h"
#include "common/translate/translate.h"
#include "platform/ui/message_dialogs.h"
#include "records/exam/siro_data.h"

#include <QComboBox>
#include <QHeaderView>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
constexpr int kGridMargin = 8;
constexpr int kEmptyGridHeight = 50;

// The grid takes ownership of the item. With only ItemIsEnabled set, a cell can be neither
// selected nor edited; changes go through the combo on top of it.
void SetCell(QTableWidget &Grid, int Row, int Column, const QString &Text, bool Fixed)
{
    auto *item = new QTableWidgetItem(Text);
    item->setFlags(Qt::ItemIsEnabled);
    if (Fixed) {
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
        item->setBackground(Grid.palette().button());
    }
    Grid.setItem(Row, Column, item);
}
} // namespace

TfrmPatParams::TfrmPatParams(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("frmPatParams"));
    paPP = new QWidget(this);
    paPP->setObjectName(QStringLiteral("paPP"));
    sbPP = new QScrollArea(paPP);
    sbPP->setObjectName(QStringLiteral("sbPP"));
    sbPP->setFrameShape(QFrame::NoFrame);
    sbPP->setWidgetResizable(true);
    sbPP->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("sbPPContent"));
    sgPP = new QTableWidget(m_content);
    sgPP->setObjectName(QStringLiteral("sgPP"));
    sgPP->setColumnCount(2);
    // The two columns share the grid's width; the combos are the value cells' editors.
    sgPP->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The first row and column are the fixed ones of the original grid.
    sgPP->horizontalHeader()->hide();
    sgPP->verticalHeader()->hide();
    sgPP->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sgPP->verticalHeader()->setDefaultSectionSize(kRowHeight);
    // The style's own minimum may exceed kRowHeight and would then win, which would break the
    // height computed in ShowParams.
    sgPP->verticalHeader()->setMinimumSectionSize(kRowHeight);
    sgPP->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgPP->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgPP->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgPP->setFocusPolicy(Qt::NoFocus);
    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->addWidget(sgPP);
    content->addStretch(1);
    sbPP->setWidget(m_content);
    auto *panel = new QVBoxLayout(paPP);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(sbPP);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(paPP);
}

TfrmPatParams::~TfrmPatParams() = default;

// The list is emptied together with the combos, so RowCombo and StoreParams cannot reach a deleted
// one.
void TfrmPatParams::ClearCombos()
{
    for (const TRowCombo &entry : m_combos)
        delete entry.Combo;
    m_combos.clear();
}

QComboBox *TfrmPatParams::RowCombo(int Row) const
{
    for (const TRowCombo &entry : m_combos)
        if (entry.Row == Row) return entry.Combo;
    return nullptr;
}

void TfrmPatParams::ShowParams(TSIROdata &Record, bool ShowDefaults)
{
    ClearCombos();
    m_declined.clear();
    const int visible = Record.CountVisiblePatParams();
    sgPP->clearContents();
    // One row more than there are parameters, for the header. CountVisiblePatParams has to agree
    // with the loop below, which fills a row for each mode other than 0.
    sgPP->setRowCount(visible > 0 ? visible + 1 : 2);
    SetCell(*sgPP, 0, 0, TranslateText(QStringLiteral("Parameter")), true);
    SetCell(*sgPP, 0, 1, TranslateText(QStringLiteral("Value")), true);
    int gridHeight = kEmptyGridHeight;
    if (visible == 0) {
        SetCell(*sgPP, 1, 0, QString(), true);
        SetCell(*sgPP, 1, 1, TranslateText(QStringLiteral("(no parameters)")), false);
    } else {
        // Three visible parameters give 4 * 21 + 8 = 92 pixels; kEmptyGridHeight is the same sum
        // for two rows, 2 * 21 + 8 = 50.
        gridHeight = (visible + 1) * kRowHeight + kGridMargin;
    }
    for (int r = 0; r < sgPP->rowCount(); ++r)
        sgPP->setRowHeight(r, kRowHeight);
    sgPP->setFixedHeight(gridHeight);

    const QString electrode = TranslateText(QStringLiteral("Electrode"));
    const QString dilated = TranslateText(QStringLiteral("Dilated"));
    int r = 0;
    QWidget *previous = nullptr;
    for (int i = 0; i < Record.ParamNames.size(); ++i) {
        // A parameter without a mode counts as hidden. i runs over the record's lists and r over
        // the grid: with modes 0, 2, 1 the second parameter lands in row 1 and the third in row 2.
        const uint8_t mode = Record.ParamModes.value(i, 0);
        if (mode == 0) continue;
        ++r;
        const QString name = Record.ParamNames[i];
        const QString value = ShowDefaults ? Record.ParamDefaults.value(i) : Record.ParamValues.value(i);
        SetCell(*sgPP, r, 0, name, true);
        SetCell(*sgPP, r, 1, value, false);
        if (mode != 2 && mode != 3) continue;
        auto *combo = new QComboBox;
        combo->setObjectName(QStringLiteral("cbParam%1").arg(r));
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        QStringList items;
        if (name.contains(electrode, Qt::CaseInsensitive))
            GetElectrodeList(items);
        else if (name.contains(dilated, Qt::CaseInsensitive))
            items = {TranslateText(QStringLiteral("Yes")), TranslateText(QStringLiteral("No"))};
        else
            items = {value};
        combo->addItems(items);
        // addItems selects the first entry, so the record's value goes in afterwards; it need not
        // be in the list.
        combo->setEditText(value);
        sgPP->setCellWidget(r, 1, combo);
        // The combos follow one another in row order.
        if (previous) setTabOrder(previous, combo);
        previous = combo;
        m_combos.append({r, int(i), combo});
    }
}

void TfrmPatParams::StoreParams(TSIROdata &Record)
{
    const QString electrode = TranslateText(QStringLiteral("Electrode"));
    for (const TRowCombo &entry : m_combos) {
        if (entry.Param >= Record.ParamNames.size()) continue;
        const QString text = entry.Combo->currentText();
        const QString name = Record.ParamNames[entry.Param];
        // Stored before the question, so a "No" keeps the value in the record and only leaves the
        // electrode list as it was.
        Record.SetPatParamValue(name, text);
        if (!name.contains(electrode, Qt::CaseInsensitive) || text.trimmed().isEmpty()) continue;
        // findText compares the whole text with its case, so a name that differs only in case
        // counts as new.
        if (entry.Combo->findText(text) >= 0 || m_declined.contains(text)) continue;
        const QString question = text + QStringLiteral(": ") +
                                 TranslateText(QStringLiteral("Do you want to add it to the list of electrodes?"));
        if (MessageDlg(question, TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes) {
            m_declined.insert(text);
            continue;
        }
        entry.Combo->addItem(text);
        QStringList items;
        for (int k = 0; k < entry.Combo->count(); ++k)
            items << entry.Combo->itemText(k);
        SaveElectrodeList(items);
    }
}

// Changes the record's values, whereas ShowParams with ShowDefaults only displays the defaults.
void TfrmPatParams::ShowDefaultParams(TSIROdata &Record)
{
    Record.ResetPatParamValues();
    ShowParams(Record, false);
}
