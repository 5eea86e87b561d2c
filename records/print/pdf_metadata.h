#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

class QPdfWriter;

// The document metadata of a printout PDF as an XMP packet: the author as dc:creator, the
// creating program as xmp:CreatorTool and pdf:Producer, the creation time as xmp:CreateDate.
// The PDF writer of the framework has no author of its own, so every printout carries these.
QByteArray PrintoutXmpMetadata(const QString &Author, const QString &Creator, const QDateTime &Created);
// The creator and the packet on the writer.
void SetPrintoutMetadata(QPdfWriter &Writer, const QString &Author, const QString &Creator, const QDateTime &Created);
