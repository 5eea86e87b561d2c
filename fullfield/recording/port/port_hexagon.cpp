/*
 * Keeps the hexagon window in line with the current step: an update frees it unless the ZQSLO
 * switch is off and the step has stimulus code 81, and otherwise creates it on demand and shows it
 * for the record. Its callbacks only set flags in the session.
 */
#include "fullfield/recording/port/port_form.h"

#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/program_switches.h"
#include "fullfield/recording/hexagon/sel_hexagon_form.h"

namespace {
constexpr uint8_t kFocalSpotCode = 81;
} // namespace

TfmSelHexagon *TfmPort::HexagonSelection() const
{
    return m_selHexagon.data();
}

void TfmPort::UpdateHexagonSelection()
{
    const TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    if (ProgramSwitches().ZQSLO || !step || step->StimCode() != kFocalSpotCode) {
        FreeHexagonSelection();
        return;
    }
    if (!m_selHexagon) {
        m_selHexagon = new TfmSelHexagon(this);
        m_selHexagon->OnSpotChanged = [this] { m_session->FSpotPending = true; };
        m_selHexagon->OnFixationChanged = [this] { m_session->FReprogram = true; };
    }
    m_selHexagon->ShowForExam(*Record());
}

void TfmPort::FreeHexagonSelection()
{
    // Deleting null does nothing, so this may run with no window open.
    delete m_selHexagon.data();
}
