/*
 * Shows the LED colour or xenon filter of a flash word in both controls, from one lookup.
 */
#include "devices/ganzfeld/g380_selection.h"

#include "common/dialogs/quiet_selection.h"
#include "devices/ganzfeld/g380_ctrl.h"

void SelectLedColour(const TG380Ctrl &Ctrl, uint32_t FlashWord, QButtonGroup *Group, QComboBox *Combo)
{
    const QString name = Ctrl.LedColourOfWord(FlashWord);
    SelectRadioItemByText(Group, name);
    SelectComboItemByText(Combo, name);
}

void SelectXenonFilter(const TG380Ctrl &Ctrl, uint32_t FlashWord, QButtonGroup *Group, QComboBox *Combo)
{
    // One index serves both controls, so they must list the filters in the same order.
    const int index = Ctrl.XenonFilterIndex(FlashWord);
    SetRadioGroupIndexQuiet(Group, index);
    SetComboIndexQuiet(Combo, index);
}
