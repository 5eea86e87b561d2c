/*
 * Creates table files whose structure departs from the catalogue. The catalogue's fields are
 * copied, altered by the caller's function, and the indexes cut down to those whose fields all
 * remain; then the table is created through a session of its own.
 */
#include "records/testkit/catalogue_variant.h"

#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "records/catalogue/table_catalogue.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

void CreateCatalogueVariant(const QString &folder, const QString &name, const std::function<void(TFieldDefs &)> &change)
{
    const TCatalogueTable *def = FindCatalogueTable(name);
    // A fatal assertion leaves this function alone; the caller runs on unless it checks for the
    // failure.
    ASSERT_NE(def, nullptr);
    TFieldDefs fields = def->Fields;
    change(fields);
    QStringList names;
    for (const TFieldDef &field : fields)
        names << field.Name.toLower();
    TIndexDefs indexes;
    for (const TIndexDef &index : def->Indexes) {
        // An index over two fields is dropped whole when one of them is gone, not shortened.
        bool complete = true;
        for (const QString &field : SplitFieldNames(index.Fields))
            complete = complete && names.contains(field.toLower());
        if (complete) indexes << index;
    }
    QDir().mkpath(folder);
    QFile::remove(TDatabase::FindTableFileIn(folder, name));
    TSession session;
    session.SetAliasPath(QStringLiteral("VARIANT"), folder);
    TTable table(&session);
    table.SetDatabaseName(QStringLiteral("VARIANT"));
    table.SetTableName(name);
    table.FieldDefs() = fields;
    table.IndexDefs() = indexes;
    table.CreateTable();
}

std::function<void(TFieldDefs &)> TableVersion(const QString &version)
{
    return [version](TFieldDefs &fields) {
        for (TFieldDef &field : fields)
            if (field.Name == QLatin1String("TableVersion")) field.Default = version;
    };
}
