#pragma once

#include <QString>

// Version texts of up to four dot-separated numbers: major, minor, release, build.

// Takes the number before the next "." of text from position (1-based), or 0 when no dot
// stands at position 2 or later; the dot used is replaced by "_". False on a bad number.
[[nodiscard]] bool ParseVersionPart(QString &text, int &position, int &value);
// Only the first 20 characters count; missing parts are 0. False when a part is not a number.
[[nodiscard]] bool ParseVersion(const QString &text, int &major, int &minor, int &release, int &build);
// "Major", then "." and each further number until the first negative one.
QString BuildVersionString(int major, int minor, int release, int build);
// CompareVersions when either text is no version.
constexpr int kVersionUnparsable = -2;
// 1 when a is newer, -1 when older, 0 when equal, kVersionUnparsable when either cannot be parsed.
[[nodiscard]] int CompareVersions(const QString &a, const QString &b);
