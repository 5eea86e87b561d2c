#include "platform/db/locate.h"

QString MatchSql(const QString &table, const QString &column, TFieldType type, const QVariant &wanted,
                 TLocateOptions options, QVariantList &binds, const QString &foldColumn)
{
    const bool text = IsTextType(type);
    const bool partial = text && options.testFlag(TLocateOption::loPartialKey);
    const bool fold = text && options.testFlag(TLocateOption::loCaseInsensitive);
    if (wanted.isNull()) {
        if (partial) return QStringLiteral("1");
        // Plain SQL may have written an empty text or BLOB where the layer writes NULL.
        if (text) return QStringLiteral("(%1 IS NULL OR %1 = '')").arg(column);
        if (IsBinaryType(type)) return QStringLiteral("(%1 IS NULL OR length(%1) = 0)").arg(column);
        return QStringLiteral("%1 IS NULL").arg(column);
    }
    if (fold && !foldColumn.isEmpty()) {
        // The rows to test come from the index of the folded column; a blank value (a row
        // that another program wrote) is folded from the field here.
        if (partial) {
            // The folded texts that start with the folded key lie between it and it followed
            // by the byte 0xFF, which no UTF-8 text holds; values stored as BLOB sort after
            // every text.
            binds << wanted << wanted << wanted;
            return QStringLiteral("rowid IN (SELECT rowid FROM %1 WHERE %3 >= ostrel_fold(?) AND "
                                  "%3 < ostrel_fold(?) || x'FF' UNION ALL SELECT rowid FROM %1 WHERE %3 >= x'' "
                                  "UNION ALL SELECT rowid FROM %1 WHERE %3 IS NULL) AND "
                                  "ostrel_startswith(coalesce(%3, ostrel_fold(%2)), ostrel_fold(?))")
                .arg(table, column, foldColumn);
        }
        binds << wanted << wanted;
        return QStringLiteral("rowid IN (SELECT rowid FROM %1 WHERE %3 = ostrel_fold(?) UNION ALL SELECT rowid FROM "
                              "%1 WHERE %3 IS NULL AND ostrel_fold(%2) = ostrel_fold(?))")
            .arg(table, column, foldColumn);
    }
    if (partial && fold) {
        binds << wanted << wanted << wanted;
        return QStringLiteral("rowid IN (SELECT rowid FROM %1 WHERE ostrel_fold(%2) >= ostrel_fold(?) AND "
                              "ostrel_fold(%2) < ostrel_fold(?) || x'FF' UNION ALL SELECT rowid FROM %1 WHERE "
                              "ostrel_fold(%2) >= x'') AND ostrel_startswith(ostrel_fold(%2), ostrel_fold(?))")
            .arg(table, column);
    }
    binds << wanted;
    if (partial) return QStringLiteral("ostrel_startswith(%1, ?)").arg(column);
    if (fold) return QStringLiteral("ostrel_fold(%1) = ostrel_fold(?)").arg(column);
    return QStringLiteral("%1 = ?").arg(column);
}

bool ValueMatches(TFieldType type, const QVariant &stored, const QVariant &wanted, TLocateOptions options)
{
    const bool text = IsTextType(type);
    const bool partial = text && options.testFlag(TLocateOption::loPartialKey);
    const bool fold = text && options.testFlag(TLocateOption::loCaseInsensitive);
    if (wanted.isNull()) return partial || stored.isNull();
    if (stored.isNull()) return false;
    if (text) {
        QString have = stored.toString(), want = wanted.toString();
        if (fold) {
            have = have.toCaseFolded();
            want = want.toCaseFolded();
        }
        return partial ? have.startsWith(want) : have == want;
    }
    if (IsIntegerType(type)) return stored.toLongLong() == wanted.toLongLong();
    if (IsRealType(type)) return stored.toDouble() == wanted.toDouble();
    return stored.toByteArray() == wanted.toByteArray();
}
