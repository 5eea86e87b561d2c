/*
 * Holds the fixed tables that turn the printout's numbers into text. An entry's position is its
 * number, so entries must not be reordered or removed alone. PrintPages follows the order of
 * TPrintPageKind, not the dialog's numbering: entry 2 is the 2D page, whose box is 4. The string
 * lists are built during static initialisation, so globals in other source files must not read
 * them while being constructed.
 */
#include "perimetry/print/print_names.h"

namespace perimetry {

const QStringList PrintPanelTypes{QStringLiteral("Unused"),     QStringLiteral("Plots"), QStringLiteral("2D"),
                                  QStringLiteral("Good/Bad"),   QStringLiteral("Rings"), QStringLiteral("Quadrants"),
                                  QStringLiteral("User Groups")};

// Entry 0 is the view without a normal, and entries 1 to 4 are in the order in which StandardTitle
// picks its suffixes.
const QStringList PrintReferenceNames{QStringLiteral("Absolute"), QStringLiteral("Rel. to int. Normal"),
                                      QStringLiteral("Normal limit check"), QStringLiteral("Difference to normal"),
                                      QStringLiteral("Normal only")};

// Groups count from 1 but the list from 0, so group 8 is entry 7, "Q1 ". The trailing blank makes
// the short labels as long as "ALL".
const QStringList PrintGroupLabels{
    QStringLiteral("ALL"), QStringLiteral("R1 "), QStringLiteral("R2 "), QStringLiteral("R3 "), QStringLiteral("R4 "),
    QStringLiteral("R5 "), QStringLiteral("R6 "), QStringLiteral("Q1 "), QStringLiteral("Q2 "), QStringLiteral("Q3 "),
    QStringLiteral("Q4 "), QStringLiteral("U1 "), QStringLiteral("U2 "), QStringLiteral("U3 "), QStringLiteral("U4 "),
    QStringLiteral("U5 "), QStringLiteral("U6 "), QStringLiteral("U7 "), QStringLiteral("U8 ")};

// The boxes of the shared dialog by its own page kinds: plots 0, raw 3, 2D 4, 3D 5 (captioned
// "Good/Bad" here), segments 6, rings 7, quadrants 8, user groups 9, amplitude table 10, value
// tables 14 and 15.
const std::array<TPrintPageInfo, 11> PrintPages{{{0, "P&lots", true},
                                                 {3, "Raw", false},
                                                 {4, "&2D", true},
                                                 {5, "Good/Bad", true},
                                                 {6, "S&egments", true},
                                                 {7, "&Rings (ERG only)", true},
                                                 {8, "&Quadrants", true},
                                                 {9, "&User Groups", true},
                                                 {10, "Amplit./PeT.Table", true},
                                                 {14, "&Value Table", true},
                                                 {15, "&Group Value Table", true}}};

} // namespace perimetry
