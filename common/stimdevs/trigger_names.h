#pragma once

#include <QString>
#include <array>

// Kinds of the BNC trigger inputs of the "KB40-C2" board (index = TBncInput::Kind).
constexpr std::array<const char *, 6> TriggerInputNames = {"FOOT", "HRA", "LED", "EXT", "N.C.", "G380SC"};
constexpr std::array<const char *, 6> TriggerSourceNames = {"Off", "Timer", "SBC", "Ext1", "Ext2", "Ext"};
constexpr std::array<const char *, 7> TriggerOutputNames = {"Off", "MGF", "AEP", "Flash", "SEP", "GF", "ExtOut"};

// Each gives an empty text outside its table.
QString TriggerInputName(int Kind);
QString TriggerSourceName(int Source);
QString TriggerOutputName(int Output);
