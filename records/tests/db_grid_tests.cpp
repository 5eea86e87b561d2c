// The column widths of the data-aware grid on the working database's tables: each column as
// wide as its field's display width in characters and never narrower than its title or its
// values, kept when rows come and go.

#include "common/testkit/laid_out.h"
#include "platform/db/dataset_model.h"
#include "platform/db/field.h"
#include "platform/testkit/qstring_printer.h"
#include "records/dialogs/controls/db_grid.h"
#include "records/testkit/open_db_fixture.h"

#include <QHeaderView>
#include <QVBoxLayout>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Room for the cell's margins and the grid line beyond the text itself.
constexpr int kSlack = 24;

class DbGrid : public OpenDbFixture
{
protected:
    int Width(const TDBGrid &Grid, const char *Field) const
    {
        for (int column = 0; column < Grid.Model()->columnCount(); ++column)
            if (Grid.Model()->ColumnField(column)->FieldName() == QLatin1String(Field)) return Grid.columnWidth(column);
        ADD_FAILURE() << "no column " << Field;
        return -1;
    }
};

TEST_F(DbGrid, ColumnsTakeTheDisplayWidthAndTheirTitle)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    StoreExam(QStringLiteral("Müller-Lüdenscheidt"), QStringLiteral("Anna"), EncodeDate(1980, 5, 2),
              QStringLiteral("F"));
    struct TCase
    {
        TDataSource *Source;
        const char *Field;
    };
    const TCase cases[] = {
        {&dm->scPatients, "Name"},     {&dm->scPatients, "CName"},       {&dm->scPatients, "BDate"},
        {&dm->scPatients, "Sex"},      {&dm->scPatients, "PatKey"},      {&dm->scPatients, "Assurance"},
        {&dm->scExamins, "CheckType"}, {&dm->scExamins, "CreationDate"}, {&dm->scExamins, "ChangeDate"},
        {&dm->scExamins, "Clinic"},    {&dm->scExamins, "Operator"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Field);
        TDBGrid grid;
        grid.SetDataSource(c.Source);
        grid.resize(1000, 300);
        const TField *field = c.Source->DataSet()->FieldByName(QLatin1String(c.Field));
        const int text = field->DisplayWidth() * grid.fontMetrics().averageCharWidth();
        const int title = grid.horizontalHeader()->fontMetrics().horizontalAdvance(field->DisplayLabel());
        const int width = Width(grid, c.Field);
        EXPECT_GE(width, text);
        EXPECT_GE(width, title);
        // A value wider than the display width (a date and time) widens its column; a value of
        // several lines (the clinic's address) is as wide as its longest line.
        int value = 0;
        for (int column = 0; column < grid.Model()->columnCount(); ++column)
            if (grid.Model()->ColumnField(column) == field)
                for (int row = 0; row < grid.Model()->rowCount(); ++row)
                    for (const QString &line : grid.Model()->index(row, column).data().toString().split(u'\n'))
                        value = std::max(value, grid.fontMetrics().horizontalAdvance(line));
        EXPECT_GE(width, value);
        EXPECT_LE(width, std::max({text, title, value}) + kSlack);
    }
}

TEST_F(DbGrid, AGridOfExaminationsShowsEveryDateOfCreationWhole)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    m_clock.SetNow(EncodeDate(2026, 12, 18) + EncodeTime(10, 20, 30, 0));
    StoreExam(QStringLiteral("Miller"), QStringLiteral("Laura"), EncodeDate(1978, 3, 4), QStringLiteral("F"));
    QWidget window;
    window.setObjectName(QStringLiteral("fmExams"));
    auto *layout = new QVBoxLayout(&window);
    auto *grid = new TDBGrid(&window);
    grid->setObjectName(QStringLiteral("dbgExamins"));
    layout->addWidget(grid);
    grid->SetDataSource(&dm->scExamins);
    window.resize(900, 300);
    ExpectOpensLaidOut(window);
}

TEST_F(DbGrid, WidthsFollowTheFieldAndOutliveNewRows)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    StoreExam(QStringLiteral("Smith"), QStringLiteral("Anna"), EncodeDate(1980, 5, 2), QStringLiteral("F"));
    TDBGrid grid;
    grid.SetDataSource(&dm->scPatients);
    const int charWidth = grid.fontMetrics().averageCharWidth();
    TField *name = dm->tbPatients.FieldByName(QStringLiteral("Name"));

    name->SetDisplayWidth(60);
    const int wide = Width(grid, "Name");
    EXPECT_GE(wide, 60 * charWidth);
    EXPECT_LE(wide, 60 * charWidth + kSlack);

    // The operator's own width stays when another patient is stored.
    const int sexColumn = [&] {
        for (int column = 0; column < grid.Model()->columnCount(); ++column)
            if (grid.Model()->ColumnField(column)->FieldName() == QLatin1String("Sex")) return column;
        return -1;
    }();
    ASSERT_GE(sexColumn, 0);
    grid.horizontalHeader()->resizeSection(sexColumn, 123);
    const int rows = grid.Model()->rowCount();
    StoreExam(QStringLiteral("Miller"), QStringLiteral("Carl"), EncodeDate(1970, 1, 9), QStringLiteral("M"));
    ASSERT_EQ(grid.Model()->rowCount(), rows + 1);
    EXPECT_EQ(Width(grid, "Name"), wide);
    EXPECT_EQ(Width(grid, "Sex"), 123);
}

} // namespace
