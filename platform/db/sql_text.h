#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// Pieces of SQL text built from names the program or the table file defines; values never
// go into SQL text, they are bound.

// "name" with embedded double quotes doubled.
QString QuoteIdentifier(const QString &name);
// A literal for a column's DEFAULT clause: NULL, a number, 'text' or X'hex'.
QString SqlLiteral(const QVariant &value);
// The value of a literal as PRAGMA table_info reports a declared default ('1.6' gives 1.6).
// Null for NULL or an absent default; an expression that is no literal comes back as its text.
QVariant ParseSqlLiteral(const QString &literal);

// What one statement's text refers to: the words that could name tables, and its :name
// parameters in order of first appearance. Quoted texts and comments are skipped.
struct TSqlScan
{
    QStringList Identifiers;
    QStringList Parameters;
};
TSqlScan ScanSql(const QString &sql);
