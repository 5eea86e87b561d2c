/*
 * Handles the artifact level, auto range, fixation mark and channel muting of the recording page.
 * The handlers that need a step fetch it through Record() when called and change nothing if there
 * is none. Edits go into the step or into m_session, which holds the mute mask and the pending
 * fixation flag. Artifact and mute changes then refresh the session's levels or the recording
 * view.
 */
#include "common/config/hardware_config.h"
#include "common/dialogs/modal_runner.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "fullfield/model/dialogs/fix_sel_form.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/port/port_form.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>

namespace {
// The first stimulator program that draws the P and T fixation marks.
constexpr uint16_t kFixationPTVersion = 0x403;
} // namespace

void TfmPort::ChangeArtifactLevel(int Direction)
{
    btnArtDownClick(Direction > 0 ? btnArtUp : btnArtDown);
}

// Serves both buttons: a Sender other than btnArtUp steps down. A hidden artifact panel also
// blocks ChangeArtifactLevel, which goes through here.
void TfmPort::btnArtDownClick(QObject *Sender)
{
    TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    if (paArtCtrl->isHidden() || !step) return;
    step->ArtLvl = StepArtifactLevel(step->ArtLvl, step->ArtAbs, Sender == btnArtUp);
    m_session->UpdateArtifactLevels();
}

void TfmPort::cbAutoRangeClick()
{
    paZoomRes->setVisible(!cbAutoRange->isChecked() && spAvg1->isVisibleTo(tsTest));
    // Forced, so the averages are scaled from their data even when the box was just cleared.
    // Outside the analysis view ScopeRangeChange then selects the default zoom index, as btn11 is
    // neither a plus nor a minus button.
    AutoScaleAverages(true);
    if (!cbAutoRange->isChecked()) ScopeRangeChange(btn11);
}

void TfmPort::btnSetFixClick()
{
    TTestSet *master = Record() ? Record()->GetMasterStep() : nullptr;
    if (!master) return;
    TfmFixSel dialog(this);
    const bool allowPT =
        m_session->FStimValues.Version >= kFixationPTVersion && !IsDartboardStimType(master->StimCode());
    dialog.SetFixationMark(master->FixType, master->FixSize, master->FixBold, master->FixBlink, allowPT);
    if (RunModal(dialog) != QDialog::Accepted) return;
    const bool bold = dialog.cbBold->isChecked();
    const bool blink = dialog.cbBlink->isChecked();
    // Accepting the dialog without a change must not raise FFixationPending.
    if (dialog.FixType() == master->FixType && dialog.FixSize() == master->FixSize && bold == master->FixBold &&
        blink == master->FixBlink)
        return;
    master->FixType = uint8_t(dialog.FixType());
    master->FixSize = dialog.FixSize();
    master->FixBold = bold;
    master->FixBlink = blink;
    Record()->CopyMasterSettings();
    m_session->FFixationPending = true;
}

void TfmPort::BuildMuteMenu()
{
    miMuteChans->clear();
    const TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    const int mask = step ? step->GetChannelMask() : 0;
    // Mask 5 lists channels 1 and 3. Mask 1, channel 1 alone, adds no entries.
    if (mask > 1) {
        for (int c = 1; c <= TTestSet::MaxChannels; ++c) {
            if ((mask & (1 << (c - 1))) == 0) continue;
            QAction *entry = miMuteChans->addAction(TranslateText(QStringLiteral("Mute Channel")) +
                                                    QStringLiteral(" ") + QString::number(c));
            entry->setObjectName(QStringLiteral("miMuteChan%1").arg(c));
            entry->setCheckable(true);
            entry->setData(c);
            entry->setChecked((m_session->FMuteMask & (1 << (c - 1))) != 0);
        }
    }
    miMuteChans->setEnabled(mask > 0);
    ApplyRecordingView(FViewCode);
}

void TfmPort::miMuteChansClick(QAction *Entry)
{
    const TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    if (!Entry || !step) return;
    const int bit = 1 << (Entry->data().toInt() - 1);
    m_session->FMuteMask = Entry->isChecked() ? (m_session->FMuteMask | bit) : (m_session->FMuteMask & ~bit);
    // With channels 1 and 3 active (mask 5), muting 1 leaves 5 & ~1 = 4 and is accepted; muting 3
    // as well leaves 0.
    if ((step->GetChannelMask() & ~m_session->FMuteMask) != 0) {
        ApplyRecordingView(FViewCode);
    } else {
        // Muting the last channel would leave nothing to record: all come back.
        m_session->FMuteMask = 0;
        BuildMuteMenu();
    }
}
