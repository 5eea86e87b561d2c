#pragma once

#include <QString>
#include <array>
#include <cstdint>

// One known stimulator device. Name is also its key in diroduro.ini section Stimulators.
struct TDefDC
{
    const char *Name;
    uint8_t Flag; // 1 for the monitor and the external stimulator
    int DevId;
    uint8_t TypeCode;     // stimulus type code, 255 = unknown
    uint32_t ProgramMask; // examination kinds that can use the device
    int HwGroup;          // hardware groups that can drive it
};

constexpr int DefDCCount = 28;
constexpr uint8_t UnknownStimType = 255;

// The 28 known devices, in the order in which the list offers them.
constexpr std::array<TDefDC, DefDCCount> DefDCTable = {{
    {"Monitor", 1, 0x01, 0, 0xA000FF, 0x01},
    {"Ganzfeld G370", 0, 0x10, 22, 0x23, 0x03},
    {"Ganzfeld G370 HF", 0, 0x11, 23, 0x23, 0x03},
    {"Ganzfeld G370 HF2", 0, 0x12, 23, 0x23, 0x03},
    {"Ganzfeld G380", 0, 0x14, 26, 0x1400023, 0x04},
    {"USB Nidlux", 0, 0x15, 27, 0x03, 0x04},
    {"Dare-RI", 0, 0x30, 21, 0x2023, 0x03},
    {"Dare-RI U8", 0, 0x31, 100, 0x2023, 0x08},
    {"DEZ Ivi", 0, 0x24, 101, 0x2023, 0x08},
    {"Zirar Edoviri (LX)", 0, 0x25, 103, 0x2023, 0x08},
    {"LED-Flash 4W", 0, 0x23, 102, 0x2023, 0x2A},
    {"ZQ SEP 5mA", 0, 0xB0, 60, 0x42000, 0x04},
    {"ZQ SEP 100mA", 0, 0xB1, 61, 0x42000, 0x04},
    {"Flash-Goggles", 0, 0x22, 10, 0x2023, 0x03},
    {"ZED-Iru 7", 0, 0x40, 30, 0x60, 0x01},
    {"Extern", 1, 0xF0, 42, 0x63, 0x0B},
    {"Flash Stim. HH", 0, 0x20, 45, 0x03, 0x02},
    {"Pattern Hand Held", 0, 0x21, 46, 0x03, 0x2A},
    {"SLO", 0, 0x91, 90, 0xE18000F, 0x01},
    {"HRA", 0, 0x90, 91, 0x0F, 0x01},
    {"BUS-LED", 0, 0x80, 70, 0x0F, 0x01},
    {"LED-AREA", 0, 0x81, 71, 0x0F, 0x01},
    {"AEP/Animal", 0, 0xA1, 51, 0x20000, 0x2A},
    {"MGF (LX2)", 0, 0x35, 110, 0x2023, 0x10},
    {"Zirar Edoviri (LX2)", 0, 0x36, 111, 0x2023, 0x10},
    {"LED-Flash 4W (LX2)", 0, 0x37, 112, 0x2023, 0x10},
    {"Pattern HH (LX2)", 0, 0x38, 113, 0x2023, 0x10},
    {"Unknown", 0, 0xF0, 255, 0, 0},
}};

// Row 1..DefDCCount of the table; nullptr outside.
const TDefDC *DefDCRow(int Row);

// The name of the first row with that type code, else "ST_" and the code in decimal.
QString GetStimTypeName(int Code);
