#pragma once

#include "common/xml/xml_document.h"

#include <cstdint>

class TCustomIniFile;

// The flash-unit settings of one examination step.
struct TNidluxSettings
{
    // 1 on/off program, 0 flash program; only the low byte counts.
    uint32_t Mode = 0;
    // Colours 1 white, 2 red, 3 blue.
    uint32_t Colour = 1;
    uint32_t BGColour = 1;
    // 0 resets the unit.
    uint32_t Program = 1;
    // 0: none.
    uint32_t BGProgram = 1;
    uint32_t OnOffTime = 100; // ms
    bool ButtonActive = true;
};

// Section "NIDLUX" of a step file.
void ReadNidluxSettings(const TCustomIniFile &Ini, TNidluxSettings &Settings);
void WriteNidluxSettings(TCustomIniFile &Ini, const TNidluxSettings &Settings);
// The child node "Nidlux" of Parent.
void WriteNidluxSettingsXml(TXmlElement Parent, const TNidluxSettings &Settings);
