#pragma once

#include "platform/db/field_defs.h"

#include <QList>
#include <QString>

// The structure of every table file of a patient database, compiled in: the fields in file
// order (with labels, widths and hidden flags as the grids show them) and the indexes (the
// primary index first, with an empty name). The version a program requires of a table is the
// declared default of its "TableVersion" field. Calculated fields belong to the data sets
// that show them, not to the files, and are not listed.
struct TCatalogueTable
{
    QString FileName; // "PATIENTS.DB"
    TFieldDefs Fields;
    TIndexDefs Indexes;
};

// Every table, in a fixed order: patients, examinations, pictures, typical curves, then the
// check tables.
const QList<TCatalogueTable> &CatalogueTables();
// The table of that file name, compared case-insensitively; nullptr when unknown.
const TCatalogueTable *FindCatalogueTable(const QString &FileName);
// The size a text field of that table holds (characters), compared case-insensitively; 0 when
// the table or field is unknown or the field has no size.
int CatalogueFieldSize(const QString &FileName, const QString &FieldName);
// Text as a field of Size characters stores it; Size 0 or less keeps the whole text.
QString CutToFieldSize(const QString &Text, int Size);
// Builds a new empty table file in Folder; throws EDatabaseError when the file exists (never
// overwrites) or the name is unknown.
void CreateCatalogueTable(const QString &Folder, const QString &FileName);
