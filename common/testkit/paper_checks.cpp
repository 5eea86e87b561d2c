/*
 * Measures a PDF page and lists the words that leave its inner margin. WordsOffThePaper takes the
 * page size from PdfPageSize and tests the boxes from PdfWords against it, with both in points.
 */
#include "common/testkit/paper_checks.h"

#include "common/testkit/page_checks.h"

#include <QRectF>
#include <QRegularExpression>

QSizeF PdfPageSize(const QString &File, int Page)
{
    const QString page = QString::number(Page);
    const QString info =
        RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), page, QStringLiteral("-l"), page, File});
    static const QRegularExpression size(QStringLiteral("Page +[0-9]+ size:\\s+([0-9.]+) x ([0-9.]+) pts"));
    const QRegularExpressionMatch m = size.match(info);
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

QStringList WordsOffThePaper(const QString &File, double EdgeMm, int Page)
{
    const QSizeF paper = PdfPageSize(File, Page);
    // 25.4 mm make 72 points, so the default 5 mm becomes about 14.17 points on every side.
    const double edge = EdgeMm / 25.4 * 72;
    const QRectF inside(edge, edge, paper.width() - 2 * edge, paper.height() - 2 * edge);
    QStringList off;
    for (const TPdfWord &word : PdfWords(File, Page))
        if (!inside.contains(QRectF(QPointF(word.XMin, word.YMin), QPointF(word.XMax, word.YMax)))) off << word.Text;
    return off;
}
