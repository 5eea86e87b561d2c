#pragma once

#include "fullfield/recording/core/stim_values.h"

#include <array>
#include <cstdint>
#include <optional>

class TTestSet;

// The 31-byte program block the stimulation computer receives with command 17 for a step.
using TStimulusBlock = std::array<uint8_t, 31>;

// The stimulation computer's code of fixation mark Type (the step's FixType); 0 for none.
[[nodiscard]] uint8_t FixationTypeCode(int Type);

// The code byte of the step's FlashProgram entry in the program table of its stimulator (the
// built-in tables or those the configuration renames); the index itself for a stimulus
// without a table, 0 outside the table.
[[nodiscard]] uint8_t StepProgramCode(const TTestSet &Step);

// The block of a step, or with Reset the block that returns the stimulator to its rest
// (Step may then be null). Nothing (no block to send) for a stimulus code the stimulation
// computer does not serve. The block depends on the stimulation computer's version and screen
// height. A focal-spot step (code 81) loses its checkerboard modification:
// the stimulator does not offer it there.
[[nodiscard]] std::optional<TStimulusBlock> BuildStimulusBlock(TTestSet *Step, const TStimPCValues &Target, bool Reset);

// The older Ganzfeld's byte on the parallel port, from bytes 2 and 3 of the step's block;
// 0 for a reset.
[[nodiscard]] uint8_t G370Byte(const TStimulusBlock &Block, bool Reset);
// The value of the control register (the port address + 2) for a stimulus code.
[[nodiscard]] uint8_t G370ControlByte(int StimCode);
