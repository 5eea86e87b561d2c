#pragma once

#include "mfcommon/display/fieldmap/comb_types.h"

#include <QString>
#include <QStringList>

#include <array>

namespace mfwindows {

// Rules of the user groups and their stored sets that do not depend on controls.

inline constexpr int kUserGroups = 8;
inline constexpr int kFirstUserGroup = 14; // record group of user group 1
// The longest group text of a stored set.
inline constexpr int kStoredGroupTextLimit = 240;

// "1;2;7;": the segments 1..SegmentCount of the group in ascending order, each followed by ";",
// cut after the last whole entry that fits the limit.
[[nodiscard]] QString StoredGroupText(const TCombSet &Group, int SegmentCount);
// The segments of a stored text; entries that are no number above 0 (or beyond a set's range)
// are skipped.
[[nodiscard]] TCombSet ParseStoredGroupText(const QString &Text);
// The key of user group 0..7 of the stored set Name ("Name$3").
[[nodiscard]] QString StoredGroupKey(const QString &Name, int Group);
// The set names among the keys of the section: those without "$".
[[nodiscard]] QStringList StoredGroupNames(const QStringList &Keys);
// A name that can be stored: not blank and not listed yet.
[[nodiscard]] bool CanStoreGroupSet(const QString &Name, const QStringList &Listed);
// The name field's text as it leaves the field: every blank an underscore.
[[nodiscard]] QString BlanksToUnderscores(const QString &Text);

// The four dartboard sets "Dartboard S1", "S2", "R1", "R2" (Which 0..3): user groups 1..8.
[[nodiscard]] std::array<TCombSet, kUserGroups> DartboardUserGroups(int Which);

} // namespace mfwindows
