#pragma once

// The text of a PDF as the reference tool pdftotext (poppler-utils) reads it.

#include <QString>

bool HasPdfToText();
// The text of the PDF, or of its page `page` (from 1) when page > 0, in reading order or, with
// layout, as laid out on the page. False when the tool is missing or fails.
bool RunPdfToText(const QString &path, QString &text, int page = 0, bool layout = false);
// The same as a value: null when the tool is missing, "<pdftotext failed>" when it fails.
QString PdfText(const QString &path, int page = 0, bool layout = false);
