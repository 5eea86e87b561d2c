/*
 * Supplies the constant tables behind the mode generator: the built-in mode definitions and the
 * second-order kernel sets. Both are built on the first call and handed out by const reference, so
 * callers share one copy. TModeGen::BuildModeList adds the definitions in table order, and
 * TModeGen::SetMode picks kernel sets by position, so moving an entry changes behaviour.
 */
#include "mfcommon/core/modes/mode_defs.h"

namespace {
// The braces fill TMfModeDef by position, with StimS0 and ExtraFrames fixed at 0; a change to the
// member order there must be repeated here.
TMfModeDef Def(const char *name, uint16_t code, uint8_t order, uint8_t blockLen, uint16_t s1, uint8_t repCount,
               uint16_t param)
{
    return {QString::fromLatin1(name), code, order, blockLen, s1, 0, repCount, param, 0};
}

TMSeqKernel Kernel(uint16_t mask, uint16_t length, uint8_t framesM1, const TKernelRows &rows)
{
    TMSeqKernel kernel;
    kernel.FeedbackMask = mask;
    kernel.Length = length;
    kernel.Rows = rows;
    kernel.FramesPerStepM1 = framesM1;
    return kernel;
}
} // namespace

// Order and frames are starting values: SetMode replaces them for several codes, depending on
// segment count and frame rate.
const std::array<TMfModeDef, kBuiltInModeCount> &BuiltInModeDefs()
{
    // name, code, order, frames per step, StimS1, RepCount, parameter word
    // clang-format off
    static const std::array<TMfModeDef, kBuiltInModeCount> defs{
        Def("FOK", 0x1101, 9, 5, 0x1, 1, 0),
        Def("FOK-LT", 0x1102, 10, 5, 0x1, 1, 0),
        Def("SOK", 0x1201, 9, 5, 0x1, 1, 0),
        Def("SOK-MC", 0x1501, 9, 5, 0x1, 1, 0),
        Def("FLICKER-30Hz", 0x4001, 8, 2, 0x1, 4, 0),
        Def("PATTERN", 0x2001, 9, 5, 0x1, 1, 0),
        Def("PATTERN-LT", 0x2102, 9, 5, 0x1, 1, 0),
        Def("PATTERN-10Hz", 0x6002, 8, 6, 0x1, 3, 0),
        Def("PATTERN-4Hz", 0x6011, 7, 14, 0x1, 3, 0),
        Def("PATTERN3", 0x6022, 8, 16, 0x3, 2, 0),
        Def("PATTERN-LT4", 0x2022, 12, 2, 0x1, 1, 1),
        Def("PATTERN-LT8", 0x2032, 13, 2, 0x1, 1, 1),
        Def("LED-Flicker", 0x4801, 8, 1, 0x1, 1, 0),
        Def("LED-NonLinarity", 0x4811, 8, 1, 0x1, 1, 0),
        Def("LED-Pattern", 0x4802, 8, 1, 0x1, 1, 0),
    };
    // clang-format on
    return defs;
}

const std::array<TMSeqKernel, kKernelTableCount> &MSeqKernelTable()
{
    // SetMode takes index 0 as "no kernel set", so usable entries start at 1. Length must be a
    // power of two, because the order is read from its trailing zero bits: 2048 gives 11.
    static const std::array<TMSeqKernel, kKernelTableCount> table{
        Kernel(0x3, 128, 0, {}),
        Kernel(0x63, 2048, 1, {{{}, {1188, 0, 0, 0, 0}}}),
        Kernel(0x9, 1024, 2,
               {{{0, 947, 871, 1016, 719},
                 {69, 795, 332, 0, 0},
                 {408, 625, 0, 0, 0},
                 {701, 940, 0, 0, 0},
                 {795, 591, 0, 0, 0},
                 {871, 408, 138, 0, 0},
                 {947, 69, 701, 827, 0},
                 {1016, 1003, 0, 0, 0}}}),
        Kernel(0x655, 4096, 1, {}),
        Kernel(0x63, 2048, 2,
               {{{0, 1188, 329, 1625, 658},
                 {174, 766, 0, 0, 0},
                 {329, 411, 874, 0, 0},
                 {411, 1362, 0, 0, 0},
                 {437, 1517, 1599, 0, 0},
                 {1188, 437, 174, 1990, 0},
                 {1517, 1713, 0, 0, 0},
                 {1625, 480, 0, 0, 0}}}),
        Kernel(0x3B1, 8192, 1, {}),
        Kernel(0x655, 4096, 2, {}),
    };
    return table;
}
