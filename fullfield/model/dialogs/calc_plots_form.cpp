/*
 * Lets the user choose which group curves feed each calculated curve, kept as a bit mask in the
 * current group's CalcPlots. LoadRecord has to run first: it stores the record pointer, builds one
 * radio button per active calculated channel and fills the check list. Selecting a button shows
 * that channel's mask as check marks. StoreSelection turns the marks back into a mask for the
 * channel selected at that moment, and ShowCalcPlotsDialog calls it only after "OK".
 */
#include "fullfield/model/dialogs/calc_plots_form.h"

#include "common/controls/named.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/translate/translate.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfmCalcPlots::TfmCalcPlots(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmCalcPlots"));
    setWindowTitle(QStringLiteral("Assign Curves for Calculation"));
    rgCPlots = Named(new QGroupBox(QStringLiteral("Calc. Curves"), this), "rgCPlots");
    // Installs itself as the group box's layout; LoadRecord reaches it again through layout() to
    // add the radio buttons.
    new QVBoxLayout(rgCPlots);
    rgCPlotsButtons = new QButtonGroup(this);
    clbIncl = Named(new QListWidget(this), "clbIncl");
    btnOK = Named(new QPushButton(QStringLiteral("OK"), this), "btnOK");
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");

    auto *layout = new QVBoxLayout(this);
    auto *lists = new QHBoxLayout;
    lists->addWidget(rgCPlots);
    lists->addWidget(clbIncl, 1);
    layout->addLayout(lists);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    // idClicked reports user clicks only, not setChecked, which is why LoadRecord calls the slot
    // itself after preselecting a button.
    connect(rgCPlotsButtons, &QButtonGroup::idClicked, this, &TfmCalcPlots::rgCPlotsClick);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    InitForm(this);
}

TfmCalcPlots::~TfmCalcPlots()
{
    UnregisterForm(this);
}

// Keeps a pointer to Record, which must therefore outlive the dialog's use. It returns false
// before filling anything when the current group has no calculated step.
bool TfmCalcPlots::LoadRecord(TPortData &Record)
{
    m_record = &Record;
    int number = 0;
    TTestSet *calc = Record.FindCalculatedStep(Record.CurrentGroup, number);
    if (!calc) return false;

    m_channels.clear();
    for (int c = 1; c <= calc->GetChannelCount(); ++c) {
        if (!calc->IsChannelActive(c)) continue;
        auto *button =
            new QRadioButton(QStringLiteral("%1:%2").arg(c).arg(calc->AmplChannel[size_t(c - 1)].Name), rgCPlots);
        button->setObjectName(QStringLiteral("rgCPlots_%1").arg(m_channels.size()));
        // The button id is the index into m_channels, not the channel number: with channels 1 and
        // 3 active the ids are 0 and 1, and m_channels[1] is 3.
        rgCPlotsButtons->addButton(button, int(m_channels.size()));
        rgCPlots->layout()->addWidget(button);
        m_channels.push_back(c);
    }

    clbIncl->clear();
    int curve = 0;
    for (int s = 1; s <= Record.GetGroupStepCount(); ++s) {
        TTestSet *step = Record.GetGroupStep(s);
        if (!step) continue;
        for (int n = 1; n <= step->GetCurveCount(); ++n) {
            // Counted before the calculated step is skipped, so the number in the label is the
            // curve's place among all curves of the group.
            ++curve;
            if (step->IsCalculated) continue;
            const int channel = step->GetCurveChannel(n);
            auto *item = new QListWidgetItem(
                QStringLiteral("%1: %2").arg(curve).arg(step->AmplChannel[size_t(channel - 1)].Name), clbIncl);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    }
    if (!m_channels.empty()) {
        rgCPlotsButtons->button(0)->setChecked(true);
        rgCPlotsClick();
    }
    return true;
}

// Shows the selected channel's mask in the check list, replacing the marks that were there.
// checkedId() is -1 when no button is checked, and then nothing changes.
void TfmCalcPlots::rgCPlotsClick()
{
    TEvalGrp *group = m_record ? m_record->GetCurrentGroup() : nullptr;
    const int item = rgCPlotsButtons->checkedId();
    if (!group || item < 0) return;
    const int channel = m_channels[size_t(item)];
    // CalcPlots has one entry per channel up to MaxCalcPlots; this guards the index below.
    if (channel < 1 || channel > TEvalGrp::MaxCalcPlots) return;
    const int mask = group->CalcPlots[size_t(channel - 1)].ChanMask;
    // Item k stands for bit k, so a mask of 5 checks items 0 and 2. Stopping at 31 keeps clear of
    // the int's sign bit.
    for (int k = 0; k < clbIncl->count() && k < 31; ++k)
        clbIncl->item(k)->setCheckState((mask >> k) & 1 ? Qt::Checked : Qt::Unchecked);
}

// The reverse of rgCPlotsClick, with the same guards and the same item-to-bit rule. The mask is
// built from 0, so bits without a list item are cleared.
void TfmCalcPlots::StoreSelection()
{
    TEvalGrp *group = m_record ? m_record->GetCurrentGroup() : nullptr;
    const int item = rgCPlotsButtons->checkedId();
    if (!group || item < 0) return;
    const int channel = m_channels[size_t(item)];
    if (channel < 1 || channel > TEvalGrp::MaxCalcPlots) return;
    int mask = 0;
    for (int k = 0; k < clbIncl->count() && k < 31; ++k)
        if (clbIncl->item(k)->checkState() == Qt::Checked) mask |= 1 << k;
    group->CalcPlots[size_t(channel - 1)].ChanMask = mask;
}

// A failed load ends here with a message, before the dialog is ever shown. After "Cancel" the
// group's masks stay as they were.
void ShowCalcPlotsDialog(TPortData &Record)
{
    TfmCalcPlots form;
    if (!form.LoadRecord(Record)) {
        ShowTranslatedMessage(QStringLiteral("Group has no calculated steps"));
        return;
    }
    if (RunModal(form) == QDialog::Accepted) form.StoreSelection();
}
