/*
 * Fills three combo boxes with the entries of an amplifier and moves one channel's settings
 * between them and a channel table. SetAmplifier has to come first: it loads the lists, and
 * without an amplifier ShowChannel and ReadChannel return at once. The boxes count from 0 and the
 * amplifier from 1, so both directions shift by one.
 */
#include "eog/controls/ampl_chan_setup.h"

#include "common/controls/named_controls.h"
#include "devices/amplifier/ampl_ctrl.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QStringList>
#include <QVBoxLayout>

TfrmAmplChanSetup::TfrmAmplChanSetup(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("frmAmplChanSetup"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    cbRange = NamedCombo(this, "cbRange");
    cbHPass = NamedCombo(this, "cbHPass");
    cbLPass = NamedCombo(this, "cbLPass");
    for (QComboBox *box : {cbRange, cbHPass, cbLPass}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        layout->addWidget(box);
    }
}

void TfrmAmplChanSetup::SetAmplifier(TAmplCtrl *Amplifier)
{
    // The pointer is kept but not owned, so the amplifier has to outlive its use here. A null
    // pointer leaves the old entries in the boxes.
    m_amplifier = Amplifier;
    if (!m_amplifier) return;
    QStringList ranges, highPasses, lowPasses;
    m_amplifier->ListRanges(ranges);
    m_amplifier->ListHighPasses(highPasses);
    m_amplifier->ListLowPasses(lowPasses);
    const std::pair<QComboBox *, const QStringList *> lists[] = {
        {cbRange, &ranges}, {cbHPass, &highPasses}, {cbLPass, &lowPasses}};
    for (const auto &[box, items] : lists) {
        // Refilling would otherwise send index changes to connected slots while the list is half
        // built.
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(*items);
        // The whole list shows without scrolling.
        box->setMaxVisibleItems(std::max(int(items->size()), 1));
        box->setCurrentIndex(items->isEmpty() ? -1 : 0);
    }
}

void TfrmAmplChanSetup::ShowChannel(const TChannelTable &Table, int Channel)
{
    if (!m_amplifier || Channel < 1 || Channel > int(Table.size())) return;
    const TAmplChannel &rec = Table[size_t(Channel - 1)];
    // An index of 0 from the amplifier becomes -1, which clears the selection; entry 3 selects box
    // index 2.
    cbRange->setCurrentIndex(m_amplifier->RangeIndexOf(rec.Range) - 1);
    cbHPass->setCurrentIndex(m_amplifier->HighPassIndexOf(rec.HPass) - 1);
    cbLPass->setCurrentIndex(m_amplifier->LowPassIndexOf(rec.LPass) - 1);
}

void TfrmAmplChanSetup::ReadChannel(TChannelTable &Table, int Channel) const
{
    if (!m_amplifier || Channel < 1 || Channel > int(Table.size())) return;
    TAmplChannel &rec = Table[size_t(Channel - 1)];
    // With nothing selected the amplifier is asked for entry 0, which it clamps to its first.
    rec.Range = m_amplifier->GetRangeValue(Channel, cbRange->currentIndex() + 1);
    rec.HPass = m_amplifier->GetHighPassValue(Channel, cbHPass->currentIndex() + 1);
    rec.LPass = m_amplifier->GetLowPassValue(Channel, cbLPass->currentIndex() + 1);
}
