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
    const TTestSet *step = m_record ? m_record->GetCurrentStep() : nullptr;
    if (ProgramSwitches().ZQSLO || !step || step->StimCode() != kFocalSpotCode) {
        FreeHexagonSelection();
        return;
    }
    if (!m_selHexagon) {
        m_selHexagon = new TfmSelHexagon(this);
        m_selHexagon->OnSpotChanged = [this] { FSpotPending = true; };
        m_selHexagon->OnFixationChanged = [this] { FReprogram = true; };
    }
    m_selHexagon->ShowForExam(*m_record);
}

void TfmPort::FreeHexagonSelection()
{
    delete m_selHexagon.data();
}
