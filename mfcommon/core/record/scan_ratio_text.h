#pragma once

// The lines of one segment in the nonlinearity report of the ratio mode, which the result
// texts of the multifocal and the perimetry record share.

#include "platform/delphi/format.h"

#include <QString>

#include <span>

namespace ScanText {

// The ratio R with its percent value and the harmonics 1..3 of the first (U) and the second
// part (W), each line ending in CR LF.
inline QString RatioSegmentLines(int Segment, double R, std::span<const double, 4> U, std::span<const double, 4> W)
{
    const QString crlf = QStringLiteral("\r\n");
    return Format(QStringLiteral("## Wabe %d NL %0.4f %0.0f%% ##"), {Segment, R, -200 * R}) + crlf +
           Format(QStringLiteral("u1 %0.4f u2 %0.4f u3 %0.4f"), {U[1] * 1e8, U[2] * 1e8, U[3] * 1e8}) + crlf +
           Format(QString::fromUtf8("u1´ %0.4f u2´ %0.4f u3´ %0.4f"), {W[1] * 1e8, W[2] * 1e8, W[3] * 1e8}) + crlf;
}

} // namespace ScanText
