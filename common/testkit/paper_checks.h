#pragma once

// Whether a printed page fits the paper it was printed on, as the reference tools of poppler
// read the PDF.

#include <QSizeF>
#include <QString>
#include <QStringList>

// The size of page Page (from 1) in points (pdfinfo); empty when the tool is missing or fails.
QSizeF PdfPageSize(const QString &File, int Page = 1);
// The words of page Page that a printer would cut: those not wholly EdgeMm inside the edges
// of the page (pdftotext -bbox-layout).
QStringList WordsOffThePaper(const QString &File, double EdgeMm = 5, int Page = 1);
