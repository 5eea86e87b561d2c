#pragma once

#include "platform/db/dataset.h"
#include "platform/delphi/datetime.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class TDatabase;
class TSession;

// One :name parameter of a query; its value is bound, never written into the SQL text.
class TParam
{
public:
    explicit TParam(const QString &name) : m_name(name) {}
    const QString &Name() const { return m_name; }
    const QVariant &Value() const { return m_value; }
    bool Assigned() const { return m_assigned; }
    void SetValue(const QVariant &value);
    void SetAsString(const QString &value) { SetValue(value); }
    void SetAsInteger(int value) { SetValue(qlonglong(value)); }
    void SetAsFloat(double value) { SetValue(value); }
    void SetAsDateTime(TDateTime value) { SetValue(value); }
    void SetAsBoolean(bool value) { SetValue(qlonglong(value ? 1 : 0)); }
    void SetAsBlob(const QByteArray &value) { SetValue(value); }
    // NULL, and assigned.
    void Clear() { SetValue(QVariant()); }

private:
    QString m_name;
    QVariant m_value;
    bool m_assigned = false;
};

// A query on the tables of an alias folder: "select * from patients where name = :n". The
// table names in the text are the tables' names ("patients" for "PATIENTS.DB"); their files
// are attached for the query. One statement per text. Open reads the result rows into
// memory (the data set is read-only); ExecSQL runs a statement that returns no rows.
class TQuery : public TDataSet
{
public:
    // nullptr: the program's Session().
    explicit TQuery(TSession *session = nullptr);
    ~TQuery() override;

    const QString &DatabaseName() const { return m_alias; }
    void SetDatabaseName(const QString &alias);
    const QString &SQL() const { return m_sql; }
    // Closes the query, sets the text and makes its parameters (values of parameters of the
    // same name stay).
    void SetSQL(const QString &sql);
    QString Context() const override;

    int ParamCount() const { return int(m_params.size()); }
    TParam &Params(int index);
    // Case-insensitive; nullptr when there is none.
    TParam *FindParam(const QString &name);
    // Raises EDatabaseError when the text has no such parameter.
    TParam &ParamByName(const QString &name);

    void ExecSQL();
    // Rows changed by the last ExecSQL.
    int RowsAffected() const { return m_rowsAffected; }

protected:
    TFieldDefs InternalOpen() override;
    void InternalClose() override;
    int InternalRowCount() override { return int(m_rows.size()); }
    qint64 InternalKeyAt(int position) override { return position; }
    int InternalPositionOf(qint64 key) override;
    bool InternalLoadRow(qint64 key, std::vector<QVariant> &values) override;

private:
    class TRun;
    TSession &SessionRef() const;

    TSession *m_session;
    QString m_alias;
    QString m_sql;
    std::vector<std::unique_ptr<TParam>> m_params;
    std::vector<std::vector<QVariant>> m_rows;
    int m_rowsAffected = 0;
};
