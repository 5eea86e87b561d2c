/*
 * Edits one analysis point through a modal dialog and supplies the helpers that move a normal link
 * between its data and a checkbox, a code box and a per-curve grid. ShowPoint fills the controls,
 * keeps a pointer to the caller's point while the dialog runs and drops it afterwards. Apply
 * writes the controls through that pointer, while Cancel leaves the point as it was. For the
 * helpers the order matters: FillNormalsGrid creates the cells that LoadNormalLink then writes to
 * without a null check.
 */
#include "fullfield/model/dialogs/point_def_form.h"

#include "common/controls/named.h"
#include "common/dialogs/context_help_hook.h"
#include "common/dialogs/modal_runner.h"
#include "common/translate/translate.h"
#include "fullfield/model/step/test_set.h"
#include "platform/delphi/format.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kMaxPointID = 8;
// Search limits in ms used when a field holds no number: text such as "abc" in both fields gives 0
// to 100.
constexpr float kDefaultTMin = 0;
constexpr float kDefaultTMax = 100;

QString CellText(const QTableWidget &Grid, int Row, int Column)
{
    const QTableWidgetItem *item = Grid.item(Row, Column);
    return item ? item->text() : QString();
}
} // namespace

void FillNormalsGrid(QTableWidget &Grid, const QStringList &CurveNames)
{
    Grid.setColumnCount(2);
    Grid.setHorizontalHeaderLabels({TranslateText(QStringLiteral("Curve")), TranslateText(QStringLiteral("Normal"))});
    Grid.setRowCount(int(CurveNames.size()));
    for (int r = 0; r < CurveNames.size(); ++r) {
        auto *name = new QTableWidgetItem(CurveNames[r]);
        // Curve names are labels for the rows, so they are locked against editing; the code beside
        // them stays editable.
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        Grid.setItem(r, 0, name);
        // Makes sure that column 1 has an item in each row, which LoadNormalLink relies on. An
        // existing item is kept with its text.
        if (!Grid.item(r, 1)) Grid.setItem(r, 1, new QTableWidgetItem);
    }
}

void LoadNormalLink(const TExNormal &Link, QCheckBox &PerCurve, QComboBox &Code, QTableWidget &Grid)
{
    // The checkbox is the inverse of Common: checked means a code per curve, unchecked one code
    // for the whole point.
    PerCurve.setChecked(!Link.Common);
    Grid.setEnabled(!Link.Common);
    Code.setCurrentText(Link.Normal);
    // Bounded by both the grid and the link's array, so neither is indexed past its end.
    const int rows = std::min(Grid.rowCount(), TExNormal::MaxCurves);
    for (int r = 0; r < rows; ++r)
        Grid.item(r, 1)->setText(Link.ChanN[size_t(r)]);
}

// The counterpart of LoadNormalLink. The per-curve codes are stored even when the box is
// unchecked, so they are there again if it is checked later. Array entries beyond the grid's rows
// keep their values: with two curves, ChanN[2] and later are not touched.
void StoreNormalLink(TExNormal &Link, const QCheckBox &PerCurve, const QComboBox &Code, const QTableWidget &Grid)
{
    Link.Common = !PerCurve.isChecked();
    Link.Normal = Code.currentText();
    const int rows = std::min(Grid.rowCount(), TExNormal::MaxCurves);
    for (int r = 0; r < rows; ++r)
        Link.ChanN[size_t(r)] = CellText(Grid, r, 1);
}

TfmPointDef::TfmPointDef(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmPointDef"));
    setWindowTitle(QStringLiteral("Parameter: Analyse point definition"));

    cbPType = Named(new QComboBox(this), "cbPType");
    edPointID = Named(new QLineEdit(this), "edPointID");
    edPointID->setMaxLength(kMaxPointID);
    edSMin = Named(new QLineEdit(this), "edSMin");
    edSMax = Named(new QLineEdit(this), "edSMax");
    cbSymbol = Named(new QComboBox(this), "cbSymbol");
    cbSymbol->addItems({QStringLiteral("Cross"), QStringLiteral("Horiz. line / Cross"),
                        QStringLiteral("Vert. line / Cross"), QStringLiteral("Arrow")});
    edVRef = Named(new QLineEdit(this), "edVRef");
    cbShowPoint = Named(new QCheckBox(QStringLiteral("Show Point in Table"), this), "cbShowPoint");
    cbNpGS = Named(new QCheckBox(QStringLiteral("Allow different normals per curve"), this), "cbNpGS");
    lbTNormal = Named(new QLabel(this), "lbTNormal");
    cbTNormal = Named(new QComboBox(this), "cbTNormal");
    // Editable, so that setCurrentText can show a code that is not in the list and the operator
    // can type one.
    cbTNormal->setEditable(true);
    sgNormals = Named(new QTableWidget(this), "sgNormals");
    sgNormals->verticalHeader()->hide();
    btnApplyPoint = Named(new QPushButton(QStringLiteral("Apply"), this), "btnApplyPoint");
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Point type"), cbPType);
    form->addRow(QStringLiteral("Name"), edPointID);
    form->addRow(QStringLiteral("Search from [ms]"), edSMin);
    form->addRow(QStringLiteral("Search to [ms]"), edSMax);
    form->addRow(QStringLiteral("Symbol"), cbSymbol);
    form->addRow(QStringLiteral("Value reference"), edVRef);
    form->addRow(cbShowPoint);
    form->addRow(cbNpGS);
    form->addRow(lbTNormal, cbTNormal);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(sgNormals, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnApplyPoint);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnApplyPoint, &QPushButton::clicked, this, &TfmPointDef::btnApplyPointClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // clicked is sent for the operator's clicks but not for setChecked, so code that sets the box
    // must call cbNpGSClick itself.
    connect(cbNpGS, &QCheckBox::clicked, this, &TfmPointDef::cbNpGSClick);
    InitForm(this);
}

TfmPointDef::~TfmPointDef()
{
    UnregisterForm(this);
}

// F1 is handled here and goes no further; other keys reach QDialog, which closes the dialog on
// Escape.
void TfmPointDef::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_F1) {
        RequestContextHelp(this);
        return;
    }
    QDialog::keyPressEvent(Event);
}

int TfmPointDef::ShowPoint(TTestPoint &Point, const QStringList &CurveNames)
{
    cbPType->clear();
    // The position in this list is the value stored in Op, 0 for "Minimum" to 3 for "Response
    // start", so the order must not change. The list is rebuilt on each call because the texts are
    // translated.
    for (const char *mode : {"Minimum", "Maximum", "Median at Zero (Base)", "Response start"})
        cbPType->addItem(TranslateText(QString::fromLatin1(mode)));
    // Curves beyond MaxCurves get no row, since the link has no place for their codes.
    m_curveCount = int(std::min<qsizetype>(CurveNames.size(), TExNormal::MaxCurves));
    FillNormalsGrid(*sgNormals, CurveNames.mid(0, m_curveCount));
    if (!Point.Active) return QDialog::Rejected;

    m_point = &Point;
    // A value past the end of the list selects the last entry: an Op of 9 shows entry 3. The
    // symbol below is limited in the same way.
    cbPType->setCurrentIndex(std::min<int>(Point.Op, cbPType->count() - 1));
    edPointID->setText(Point.ID);
    edSMin->setText(FormatFloat(QStringLiteral("0.##"), Point.TMin));
    edSMax->setText(FormatFloat(QStringLiteral("0.##"), Point.TMax));
    cbSymbol->setCurrentIndex(std::min<int>(Point.Sym, cbSymbol->count() - 1));
    // Zero appears as an empty field, and an empty field is read back as 0 on Apply.
    edVRef->setText(Point.VRef == 0 ? QString() : QString::number(Point.VRef));
    cbShowPoint->setChecked(Point.ShowInTable);
    LoadNormalLink(Point.Normal, *cbNpGS, *cbTNormal, *sgNormals);
    // Sets the label and the grid's state for the loaded flag, which setChecked alone does not do.
    cbNpGSClick();
    const int result = RunModal(*this);
    // The point belongs to the caller and may be gone after this call, so the pointer lasts no
    // longer than the modal run.
    m_point = nullptr;
    return result;
}

void TfmPointDef::cbNpGSClick()
{
    sgNormals->setEnabled(cbNpGS->isChecked());
    lbTNormal->setText(cbNpGS->isChecked() ? TranslateText(QStringLiteral("N.-Code if \"per curve\" is empty"))
                                           : TranslateText(QStringLiteral("Normal code")));
}

void TfmPointDef::btnApplyPointClick()
{
    if (m_point) {
        TTestPoint &p = *m_point;
        // With nothing selected currentIndex is -1, which would turn into 255 in a byte; max makes
        // it 0.
        p.Op = uint8_t(std::max(0, cbPType->currentIndex()));
        p.ID = edPointID->text();
        p.TMin = float(StrToFloatDef(edSMin->text().trimmed(), kDefaultTMin));
        p.TMax = float(StrToFloatDef(edSMax->text().trimmed(), kDefaultTMax));
        p.Sym = uint8_t(std::max(0, cbSymbol->currentIndex()));
        p.VRef = StrToIntDef(edVRef->text().trimmed(), 0);
        p.ShowInTable = cbShowPoint->isChecked();
        StoreNormalLink(p.Normal, *cbNpGS, *cbTNormal, *sgNormals);
    }
    accept();
}
