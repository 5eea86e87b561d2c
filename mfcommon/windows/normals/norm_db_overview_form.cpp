/*
 * Shows the distinct stimulus conditions of the normals table as a read-only modal grid. Execute
 * first calls FormShow, which opens the query, then centres the window and runs it. Rows pass from
 * the query through the data source and the dataset model to the grid. Just before a cell is
 * painted, the delegate hands its display text to NormDbOverviewCellText, which turns codes and
 * bare numbers into readable text. That function knows a column by its position alone, so the
 * select list, the column enum and the titles in FormShow have to agree.
 */
#include "mfcommon/windows/normals/norm_db_overview_form.h"

#include "common/controls/edge_layout.h"
#include "common/controls/named.h"
#include "common/dialogs/modal_runner.h"
#include "common/translate/translate.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "platform/db/data_source.h"
#include "platform/db/dataset_model.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableView>

namespace mfwindows {

namespace {

constexpr int kClientWidth = 565;
constexpr int kClientHeight = 320;

// "distinct" folds the rows of the several value types and value definitions of one condition into
// a single line. The sort goes by position, so it follows the select list when columns are moved.
const char *const kOverviewSql = "select distinct Res,StimType,StimDev,Channel,ViewAngle,Distortion,Sex,AgeLow,AgeHigh "
                                 "from normals order by 1,2,3,4,5,6,7,8,9";

// Zero-based positions in the select list of kOverviewSql. The columns after ocDistortion have no
// name here because their text is shown unchanged.
enum TOverviewColumn { ocRes, ocStimType, ocStimDev, ocChannel, ocViewAngle, ocDistortion };

// The cell texts of the columns; left-aligned are the two named columns and the texts, the
// numbers keep to the right.
class TOverviewDelegate : public QStyledItemDelegate
{
public:
    TOverviewDelegate(TDataSetModel &Model, QObject *Parent) : QStyledItemDelegate(Parent), FModel(Model) {}

protected:
    void initStyleOption(QStyleOptionViewItem *Option, const QModelIndex &Index) const override
    {
        // The base class fills Option->text from the model, so it has to run before the text and
        // the alignment are replaced below.
        QStyledItemDelegate::initStyleOption(Option, Index);
        const int column = Index.column();
        Option->text = NormDbOverviewCellText(column, Option->text);
        const TField *field = FModel.ColumnField(column);
        // The two code columns hold numbers but show names, so they are aligned as text. A column
        // without a field also goes left.
        const bool left = column == ocStimType || column == ocStimDev || !field ||
                          !(IsIntegerType(field->DataType()) || IsRealType(field->DataType()));
        Option->displayAlignment = (left ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignTop;
    }

private:
    TDataSetModel &FModel;
};

} // namespace

QString StimDevText(int StimDev)
{
    if (StimDev < 16) return QStringLiteral("CRT Monitor");
    switch (StimDev) {
    case 16: return QStringLiteral("SLO Rodenstock");
    case 32: return QStringLiteral("HRA Heidelberg");
    case 64: return QStringLiteral("LED Ganzfeld 1");
    case 256: return QStringLiteral("CRT Dartboard");
    case 512: return QStringLiteral("LED Ganzfeld 2");
    default: return QString::number(StimDev);
    }
}

QString NormDbOverviewCellText(int Column, const QString &DisplayText)
{
    // Without this exit an empty device cell would convert to 0 and read "CRT Monitor".
    if (DisplayText.isEmpty()) return DisplayText;
    switch (Column) {
    case ocStimType: return ModeGen().ModeCodeToText(DisplayText.toUInt(), QString());
    case ocStimDev: return StimDevText(DisplayText.toInt());
    // The unit is added to the finished display text, so 30 reads as 30° and a distortion of 4 as
    // 1:4, while the field value stays as it is.
    case ocViewAngle: return DisplayText + QString::fromUtf8("\u00b0");
    case ocDistortion: return QStringLiteral("1:") + DisplayText;
    default: return DisplayText;
    }
}

// The data source is built on the query, so FQuery has to be declared before FDataSource. Members
// are destroyed in reverse order, which lets the source go while the query still exists.
TfmNormDbOverview::TfmNormDbOverview(QWidget *Parent)
    : QDialog(Parent), FQuery(std::make_unique<TQuery>()), FDataSource(std::make_unique<TDataSource>(FQuery.get()))
{
    setObjectName(QStringLiteral("fmNormDbOverview"));
    setWindowTitle(QStringLiteral("Normal DB - Overview"));
    FQuery->SetDatabaseName(QStringLiteral("REDIVEDI"));
    FModel = new TDataSetModel(FDataSource.get(), this);
    FModel->SetReadOnly(true);
    DBGrid1 = Named(new QTableView(this), "DBGrid1");
    DBGrid1->setModel(FModel);
    DBGrid1->setItemDelegate(new TOverviewDelegate(*FModel, DBGrid1));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setShowGrid(true);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DBGrid1->verticalHeader()->setVisible(true);
    auto *layout = new TEdgeLayout(this);
    layout->AddWidget(DBGrid1, TEdge::Client);
    resize(kClientWidth, kClientHeight);
    InitForm(this);
}

TfmNormDbOverview::~TfmNormDbOverview()
{
    // The grid's model goes with the window, after the data source.
    FModel->SetDataSource(nullptr);
    UnregisterForm(this);
}

void TfmNormDbOverview::FormShow()
{
    FQuery->SetSQL(QLatin1String(kOverviewSql));
    FQuery->Open();
    const char *const titles[] = {"Resolution", "Op-Mode", "Stimulation"};
    // Titles go to the leading three columns by position; the FieldCount test keeps the index
    // within the fields the query delivered.
    for (int c = 0; c < 3 && c < FQuery->FieldCount(); ++c)
        FQuery->Fields(c)->SetDisplayLabel(TranslateText(QLatin1String(titles[c])));
    // Comes after the titles and the rows are in place, because the widths are measured from both.
    DBGrid1->resizeColumnsToContents();
}

int TfmNormDbOverview::Execute()
{
    FormShow();
    // Centres on the area that panels and task bars leave free. With 1920 x 1040 available, the
    // 565 x 320 window lands at 677, 360. Without a primary screen the position is left alone.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    return RunModal(*this);
}

} // namespace mfwindows
