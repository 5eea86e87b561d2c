#pragma once

// The stored row of a perimetry check recomputed apart from the program by the scan records'
// python reference (mfcommon/core/tests/data/scan_row_reference.py), against what the record
// shows.

#include "perimetry/record/scan_data.h"
#include "platform/testkit/dsp_scipy_reference.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// The check table file under Folder; of several, the one written last (the check's store).
inline QString ScanTableFileUnder(const QString &Folder)
{
    QString found;
    QDateTime newest;
    QDirIterator files(Folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (files.fileName().compare(QStringLiteral("scan.db"), Qt::CaseInsensitive) != 0) continue;
        const QDateTime modified = QFileInfo(path).lastModified();
        if (found.isEmpty() || modified > newest) found = path, newest = modified;
    }
    return found;
}

// N1, P1 and N2 amplitudes, their peak times and the group curves of the stored row as the
// python reference recomputes them, within a millionth of each kind's largest value.
inline void ExpectLikeReference(perimetry::TScanData &D, const QJsonObject &Answer)
{
    for (int c = 1; c <= perimetry::kChannels; ++c) {
        if (!D.RawData().IsChannelSelected(c)) continue;
        const QJsonArray segments = Answer["Segments"].toObject()[QString::number(c)].toArray();
        const QJsonArray groups = Answer["Groups"].toObject()[QString::number(c)].toArray();
        ASSERT_EQ(segments.size(), D.RawData().GetSegmentCount());
        ASSERT_EQ(groups.size(), perimetry::kGroups);
        const QJsonValue extraction = Answer["Extraction"].toObject()[QString::number(c)];
        // Processing changes the curves after their extraction.
        const auto &counts = D.ProcessingCounts[size_t(c - 1)];
        const bool processed = std::any_of(counts.begin(), counts.end(), [](uint8_t n) { return n != 0; });
        if (!extraction.isNull() && !processed) {
            EXPECT_EQ(extraction.toDouble(-1), 0.0) << "the stored curves are not the source's";
        }
        for (int kind = 0; kind <= 5; ++kind) {
            double scale = 0;
            for (int s = 1; s <= D.RawData().GetSegmentCount(); ++s)
                scale = std::max(scale, double(std::fabs(D.GetCombResultOfKind(c, s, kind))));
            const double tolerance = 1e-6 * scale + 1e-30;
            for (int s = 1; s <= D.RawData().GetSegmentCount(); ++s)
                ASSERT_NEAR(D.GetCombResultOfKind(c, s, kind),
                            segments[s - 1].toObject()["Results"].toArray()[kind].toDouble(), tolerance)
                    << "channel " << c << " segment " << s << " kind " << kind;
            for (int g = 1; g <= perimetry::kGroups; ++g) {
                const QJsonObject want = groups[g - 1].toObject();
                if (want["Count"].toInt() == 0) continue;
                ASSERT_NEAR(D.GetGroupResultOfKind(c, g, kind), want["Results"].toArray()[kind].toDouble(), tolerance)
                    << "channel " << c << " group " << g << " kind " << kind;
            }
        }
        for (int g = 1; g <= perimetry::kGroups; ++g) {
            const QJsonObject want = groups[g - 1].toObject();
            EXPECT_EQ(D.GetGroupCombCount(c, g), want["Count"].toInt()) << "group " << g;
            const QJsonArray curve = want["Curve"].toArray();
            const std::vector<float> &have = D.GetGroupCurve(c, g);
            ASSERT_EQ(qsizetype(have.size()), curve.size());
            for (size_t i = 0; i < have.size(); ++i)
                ASSERT_NEAR(have[i], curve[qsizetype(i)].toDouble(), 1e-6 * std::fabs(curve[qsizetype(i)].toDouble()))
                    << "channel " << c << " group " << g << " sample " << i;
        }
    }
}

// The row of D's check in the check table under Folder, recomputed and compared with D; skipped
// without python3 or numpy.
inline void ExpectLikeStoredRowReference(perimetry::TScanData &D, const QString &Folder)
{
    const QString table = ScanTableFileUnder(Folder);
    ASSERT_FALSE(table.isEmpty()) << "no check table under " << Folder.toStdString();
    QString skip;
    const auto answer = RunPythonReference(QStringLiteral(SCAN_ROW_REFERENCE),
                                           {{"Database", table},
                                            {"CheckNo", D.CheckNo},
                                            {"Layout", "perimetry"},
                                            {"Normalized", D.GetNormalized()},
                                            {"GroupTotals", D.GetGroupTotals()}},
                                           &skip);
    if (!answer) {
        if (!skip.isEmpty()) GTEST_SKIP() << skip.toStdString();
        return;
    }
    ExpectLikeReference(D, *answer);
}
