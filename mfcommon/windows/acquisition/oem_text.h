#pragma once

#include <QByteArray>
#include <QString>

namespace mfwindows {

// The text in the stimulator's OEM code page 850, one byte per character: "?" for a character
// the page lacks, so the length stays.
QByteArray ToOemText(const QString &Text);

} // namespace mfwindows
