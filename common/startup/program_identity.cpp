/*
 * Holds the fixed start-up data of four programs, one constant row for each, with its names,
 * titles, ini base name and change log. A function builds its row at the first call and returns
 * the same object from then on, so callers may keep the reference while the program runs.
 * MakeForms stays empty in these rows, and since they are constant, code that wants to set it has
 * to work on a copy.
 */
#include "common/startup/program_identity.h"

const TProgramIdentity &VantrelIdentity()
{
    // Designated initialisers must keep the order of the fields in TProgramIdentity. A field left
    // out takes its default: here StartTitle stays empty and MaxChannels is 6.
    static const TProgramIdentity identity{.Name = QStringLiteral("Vantrel"),
                                           .Title = QStringLiteral("DAVIdidi"),
                                           .IniBaseName = QStringLiteral("davididi"),
                                           .ModuleName = QStringLiteral("RURI"),
                                           .DevMask = 0x60503,
                                           .ChangelogTitle = QStringLiteral("Davididi changelog"),
                                           .ChangelogResource = QStringLiteral(":/vantrel/Changelog")};
    return identity;
}

// The program ini's base name follows the command line ("varuvoro_erg", ...).
const TProgramIdentity &MosquelIdentity()
{
    // The module name is also the beginning of Pervane's "SCAN-OPM", so telling the two apart
    // takes a comparison of the whole string.
    static const TProgramIdentity identity{.Name = QStringLiteral("Mosquel"),
                                           .Title = QStringLiteral("VARUvoro"),
                                           .IniBaseName = QStringLiteral("varuvoro"),
                                           .ModuleName = QStringLiteral("SCAN"),
                                           .DevMask = 0xE18000C,
                                           .ChangelogTitle = QStringLiteral("VaruVORO changelog"),
                                           .ChangelogResource = QStringLiteral(":/mosquel/Changelog")};
    return identity;
}

const TProgramIdentity &PervaneIdentity()
{
    static const TProgramIdentity identity{.Name = QStringLiteral("Pervane"),
                                           .Title = QStringLiteral("VUDOroro vaZIR"),
                                           .IniBaseName = QStringLiteral("siro_opm"),
                                           .ModuleName = QStringLiteral("SCAN-OPM"),
                                           .DevMask = 16,
                                           .ChangelogTitle = QStringLiteral("Application changelog"),
                                           .ChangelogResource = QStringLiteral(":/pervane/Changelog")};
    return identity;
}

const TProgramIdentity &OcumbraIdentity()
{
    // The one row that fills StartTitle, because its display name during start-up lacks the "V6"
    // that Title carries.
    static const TProgramIdentity identity{.Name = QStringLiteral("Ocumbra"),
                                           .Title = QStringLiteral("DAVIdidi EOG V6"),
                                           .StartTitle = QStringLiteral("DAVIdidi EOG"),
                                           .IniBaseName = QStringLiteral("eogctrl"),
                                           .ModuleName = QStringLiteral("EOG"),
                                           .DevMask = 0x20,
                                           .ChangelogTitle = QStringLiteral("Davididi EOG changelog"),
                                           .ChangelogResource = QStringLiteral(":/ocumbra/Changelog")};
    return identity;
}
