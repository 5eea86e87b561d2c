/*
 * Turns protocol codes into readable text: command codes into log names by a linear search,
 * fixation targets into the list the windows show. Both tables are constant and keep no state, so
 * calls may come in any order. A command code newly added to the header also needs a row here, or
 * the log shows it as C_UNKNOWN.
 */
#include "devices/stimpc/stim_commands.h"

#include "platform/delphi/format.h"

namespace {
struct TCmdName
{
    uint8_t Code;
    const char *Name;
};

// Names are padded to nine characters so that log columns line up. The row order is free, because
// the search compares codes.
constexpr TCmdName kNames[] = {
    {C_PRGTYPE, "C_PRGTYPE"}, {C_PATTERN, "C_PATTERN"}, {C_PRGMODE, "C_PRGMODE"}, {C_CALIBRT, "C_CALIBRT"},
    {C_SETMSEQ, "C_SETMSEQ"}, {C_SETDIST, "C_SETDIST"}, {C_START, "C_START  "},   {C_STOP, "C_STOP   "},
    {C_ENABLE, "C_ENABLE "},  {C_DISABLE, "C_DISABLE"}, {C_STRLIST, "C_STRLIST"}, {C_OFFLIST, "C_OFFLIST"},
    {C_COLLBR, "C_COL/LBR"},  {C_NEWFIX, "C_NEWFIX "},  {C_JUMPTO, "C_JUMPTO "},  {C_EOGPREP, "C_EOGPREP"},
    {C_EOGJUMP, "C_EOGJUMP"}, {C_CLEAR, "C_CLEAR  "},   {C_MIRROR, "C_MIRROR "},  {C_FIXCROS, "C_FIXCROS"},
    {C_ZOOM, "C_ZOOM   "},    {C_SPOT, "C_SPOT   "},    {C_FFOSPOT, "C_FFOSPOT"}, {C_PREPCS, "C_PREPCS "},
    {C_LOADCS, "C_LOADCS "},  {C_GETDAC, "C_GETDAC "},  {C_IMPCTRL, "C_IMPCTRL"}, {C_IMPVAL, "C_IMPVAL "},
    {C_GETMID, "C_GETMID "},  {C_IDFILE, "C_IDFILE "},  {C_FILETRX, "C_FILETRX"}, {C_ALIVE, "C_ALIVE  "},
    {C_ACK, "C_ACK    "},     {C_SSAVER, "C_SSAVER "},  {C_SBCINFO, "C_SBCINFO"}, {C_LOOP, "C_LOOP   "},
    {C_PING, "C_PING   "},    {C_BREAK, "C_BREAK  "},   {C_HALT, "C_HALT   "},
};

// The position is not the code: "Cross in Ring" is at index 3 but has code 6. A list selection
// must therefore be translated through Code before it is sent.
const std::array<TPftDesc, PftDescCount> kPftDescs = {{
    {"Off", 0},
    {"Plus (+)", 1},
    {"Cross (x)", 2},
    {"Cross in Ring", 6},
    {"Dot (o)", 3},
    {"Target lines", 4},
    {"Running text", 5},
    {"E (right)", 16},
    {"E (left)", 17},
    {"E (up)", 18},
    {"E (down)", 19},
}};
} // namespace

QString StimCmdName(uint8_t Code)
{
    // Stays in place when no row matches, so 0x99 gives "99 C_UNKNOWN".
    const char *name = "C_UNKNOWN";
    for (const TCmdName &entry : kNames)
        if (entry.Code == Code) {
            name = entry.Name;
            break;
        }
    return IntToHex(Code, 2) + QLatin1Char(' ') + QLatin1String(name);
}

const std::array<TPftDesc, PftDescCount> &PftDescs()
{
    return kPftDescs;
}
