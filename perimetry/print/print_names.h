#pragma once

#include <QStringList>

#include <array>

namespace perimetry {

// The name tables of the printout, which the user-page dialog shows as well: the panel types
// 0..6 of a user page, its 2D references 0..4, and the labels of the groups 1..19 in the group
// value table.
extern const QStringList PrintPanelTypes;
extern const QStringList PrintReferenceNames;
extern const QStringList PrintGroupLabels;

// A page kind of the printout: the print dialog's page kind whose box prints it, its caption
// there and whether the page has a title line.
struct TPrintPageInfo
{
    int Box;
    const char *Caption;
    bool Titled;
};
extern const std::array<TPrintPageInfo, 11> PrintPages;

} // namespace perimetry
