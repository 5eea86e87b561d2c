#pragma once

#include <cstdint>

class QButtonGroup;
class QComboBox;
class TG380Ctrl;

// The colour and filter of a flash word shown in a radio group and a combo box.

// Selects the LED colour by caption; the handlers run as for any change.
void SelectLedColour(const TG380Ctrl &Ctrl, uint32_t FlashWord, QButtonGroup *Group, QComboBox *Combo);
// Sets the xenon filter without running any handler.
void SelectXenonFilter(const TG380Ctrl &Ctrl, uint32_t FlashWord, QButtonGroup *Group, QComboBox *Combo);
