#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QTableView;
class TDataSetModel;
class TDataSource;
class TQuery;

namespace mfwindows {

// The text of a device code of the normals table: "CRT Monitor" below 16, the named devices,
// else the number.
QString StimDevText(int StimDev);
// The text a cell of column Column of the overview shows for the field's display text; an
// empty text stays empty.
QString NormDbOverviewCellText(int Column, const QString &DisplayText);

// "Normal DB - Overview": the distinct stimulus conditions, eyes, sexes and age ranges of the
// normals database in a read-only grid. It only reads.
class TfmNormDbOverview : public QDialog
{
    Q_OBJECT

public:
    explicit TfmNormDbOverview(QWidget *Parent = nullptr);
    ~TfmNormDbOverview() override;

    // Opens the query and shows the window modally; its modal result. An error opening the
    // query (a missing table, no database) raises and the window is not shown.
    int Execute();
    // Sets the query text, opens the query and titles the columns; raises on an error.
    void FormShow();

    TQuery &Query1() { return *FQuery; }
    QTableView *DBGrid1;

private:
    std::unique_ptr<TQuery> FQuery;
    std::unique_ptr<TDataSource> FDataSource;
    TDataSetModel *FModel;
};

} // namespace mfwindows
