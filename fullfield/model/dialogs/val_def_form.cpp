/*
 * Runs one modal dialog that edits either a curve value of a step or a group value, with widgets
 * shared by both kinds and a few shown for one kind only. ShowValue notes the caller's object in a
 * pointer, fills the reference lists, loads the fields and then blocks in the modal run. Apply
 * copies the fields back through that pointer and accepts, while Cancel leaves the object
 * untouched. The pointers are cleared when the run ends, so they are set only while the dialog is
 * open.
 */
#include "fullfield/model/dialogs/val_def_form.h"

#include "common/controls/named.h"
#include "common/dialogs/context_help_hook.h"
#include "common/dialogs/modal_runner.h"
#include "common/translate/translate.h"
#include "fullfield/model/dialogs/cex_hlp_form.h"
#include "fullfield/model/dialogs/point_def_form.h"
#include "fullfield/model/record/eval_grp.h"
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
// References are stored with at most three characters, enough for texts such as P1 or V12.
constexpr int kMaxRefLength = 3;
constexpr int kDefaultRefCurve = 1;

// The index of an entry is the number stored in VOp: 0 is P2-P1 and 19 is Free Formula.
// IsAcuityProgram tests fixed numbers of this list as well, so moving or inserting an entry
// changes the meaning of stored values and breaks that test.
const char *const kCurveOps[] = {"Time domain: Ampl. differ. P2-P1",
                                 "Time domain: Ampl. differ. P1-P2",
                                 "Time domain: Absol. Ampl. Value of P2-P1",
                                 "Time domain: Time delta between P1 and P2",
                                 "Time domain: Gradient dy/dx between P2/P1",
                                 "Freq domain: Frequency of 1st harm.",
                                 "Freq domain: Amplitude of 1st harm.",
                                 "Freq domain: Ampl. of 2nd harmonic",
                                 "Freq domain: Quotient 2nd/1st harm.",
                                 "Freq domain: Ampl. of 3rd harmonic",
                                 "Freq domain: Quotient 3rd/1st harm.",
                                 "Freq domain: Phase 1st harm. (sec)",
                                 "Freq domain: Phase 2nd harm. (sec)",
                                 "Freq domain: Phase 3rd harm. (sec)",
                                 "Calculated Time Value: \"Z\" - Median at Zero (Baseline)",
                                 "Calculated Time Value: \"Val at Point P\" - Z",
                                 "Calculated Time Value: Z - \"Val at Point P\"",
                                 "Average of other Values (Range Ref.P1-P2)",
                                 "Sum of other Values (Range Ref. P1-P2)",
                                 "Free Formula"};

// The index is the number a group value holds in Op and the program file keeps under the key Op.
// Moving an entry changes what existing program files mean.
const char *const kGroupOps[] = {"All time diffs. between 2 curves",   "All value diffs. between 2 curves",
                                 "All diffs. between 2 curves",        "Group (normal) text",
                                 "Nonlinearity quotient 30Hz 1:1/1:2", "Free Formula"};

// The reference text selected when the list holds it, else no selection.
void SelectReference(QComboBox &Box, const QString &Ref)
{
    Box.setCurrentIndex(Box.findText(Ref, Qt::MatchExactly));
}

// Without a selection the stored reference stays as it was. A value that refers to P9 while the
// list ends at P4 is shown blank, and Apply then keeps P9 instead of emptying it.
void StoreReference(const QComboBox &Box, QString &Ref)
{
    if (Box.currentIndex() >= 0) Ref = Box.currentText().left(kMaxRefLength);
}
} // namespace

// Creates the widgets once with the dialog as parent, so Qt deletes them along with it. Whatever
// depends on the kind of value is set later in ShowValue.
TfmValDef::TfmValDef(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmValDef"));
    setWindowTitle(QStringLiteral(" Value definition"));

    cbVType = Named(new QComboBox(this), "cbVType");
    for (const char *op : kCurveOps)
        cbVType->addItem(QString::fromLatin1(op));
    cbGrpVType = Named(new QComboBox(this), "cbGrpVType");
    for (const char *op : kGroupOps)
        cbGrpVType->addItem(QString::fromLatin1(op));
    edValID = Named(new QLineEdit(this), "edValID");
    edVUnit = Named(new QLineEdit(this), "edVUnit");
    cbP1Ref = Named(new QComboBox(this), "cbP1Ref");
    cbP2Ref = Named(new QComboBox(this), "cbP2Ref");
    lbCRef = Named(new QLabel(QStringLiteral("Reference curves 1, 2"), this), "lbCRef");
    edC1Ref = Named(new QLineEdit(this), "edC1Ref");
    edC2Ref = Named(new QLineEdit(this), "edC2Ref");
    edFormula = Named(new QLineEdit(this), "edFormula");
    cbNpGS = Named(new QCheckBox(QStringLiteral("Allow different normals per curve"), this), "cbNpGS");
    cbVNormal = Named(new QComboBox(this), "cbVNormal");
    cbVNormal->setEditable(true);
    sgNormals = Named(new QTableWidget(this), "sgNormals");
    sgNormals->verticalHeader()->hide();
    btnFormulaHelp = Named(new QPushButton(QStringLiteral("&Formula Help"), this), "btnFormulaHelp");
    btnApplyVal = Named(new QPushButton(QStringLiteral("Apply"), this), "btnApplyVal");
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");

    auto *form = new QFormLayout;
    form->addRow(cbVType);
    form->addRow(cbGrpVType);
    form->addRow(QStringLiteral("Name"), edValID);
    form->addRow(QStringLiteral("Value Unit"), edVUnit);
    auto *refs = new QHBoxLayout;
    refs->addWidget(cbP1Ref);
    refs->addWidget(cbP2Ref);
    form->addRow(QStringLiteral("References"), refs);
    auto *curves = new QHBoxLayout;
    curves->addWidget(edC1Ref);
    curves->addWidget(edC2Ref);
    form->addRow(lbCRef, curves);
    form->addRow(QStringLiteral("Formula"), edFormula);
    form->addRow(cbNpGS);
    form->addRow(QStringLiteral("Normal code"), cbVNormal);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(sgNormals, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnFormulaHelp);
    buttons->addStretch(1);
    buttons->addWidget(btnApplyVal);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnApplyVal, &QPushButton::clicked, this, &TfmValDef::btnApplyValClick);
    connect(btnFormulaHelp, &QPushButton::clicked, this, &TfmValDef::btnFormulaHelpClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The clicked signal comes from the user's clicks and not from setChecked, which is why
    // ShowValue calls cbNpGSClick itself after loading.
    connect(cbNpGS, &QCheckBox::clicked, this, &TfmValDef::cbNpGSClick);
    InitForm(this);
}

TfmValDef::~TfmValDef()
{
    UnregisterForm(this);
}

void TfmValDef::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_F1) {
        RequestContextHelp(this);
        return;
    }
    QDialog::keyPressEvent(Event);
}

// Offers the points first and then the values: two points and three values give P1, P2, V1, V2,
// V3. This must run before SelectReference, which can only select a text that is in the list.
void TfmValDef::FillReferences(int ValueCount, int PointCount)
{
    QStringList refs;
    for (int p = 1; p <= PointCount; ++p)
        refs << QStringLiteral("P%1").arg(p);
    for (int v = 1; v <= ValueCount; ++v)
        refs << QStringLiteral("V%1").arg(v);
    for (QComboBox *box : {cbP1Ref, cbP2Ref}) {
        // The dialog can be shown more than once, and without clearing, the entries of the former
        // call would stay.
        box->clear();
        box->addItems(refs);
    }
}

int TfmValDef::ShowValue(TTestValue *Value, TGrpValDef *GroupValue, int ValueCount, int PointCount,
                         const QStringList &CurveNames)
{
    if (!Value && !GroupValue) {
        done(QDialog::Rejected);
        return QDialog::Rejected;
    }
    m_value = Value;
    // At most one of the two pointers is set, and btnApplyValClick chooses its branch by them.
    m_group = Value ? nullptr : GroupValue;
    FillReferences(ValueCount, PointCount);
    const bool curve = Value != nullptr;
    cbVType->setVisible(curve);
    cbNpGS->setVisible(curve);
    sgNormals->setVisible(curve);
    cbGrpVType->setVisible(!curve);
    lbCRef->setVisible(!curve);
    edC1Ref->setVisible(!curve);
    edC2Ref->setVisible(!curve);
    if (curve) {
        setWindowTitle(TranslateText(QStringLiteral("Curve Value Definition")));
        FillNormalsGrid(*sgNormals, CurveNames.mid(0, TExNormal::MaxCurves));
        // Keeps the index inside the list: with 20 entries a VOp of 25 selects 19, the last one,
        // instead of leaving the box without a selection.
        cbVType->setCurrentIndex(std::min<int>(Value->VOp, cbVType->count() - 1));
        edValID->setText(Value->ID);
        edVUnit->setText(Value->Unit);
        SelectReference(*cbP1Ref, Value->P1Ref);
        SelectReference(*cbP2Ref, Value->P2Ref);
        edFormula->setText(Value->Formula);
        LoadNormalLink(Value->Normal, *cbNpGS, *cbVNormal, *sgNormals);
        cbNpGSClick();
    } else {
        setWindowTitle(TranslateText(QStringLiteral("Group Value Definition")));
        cbGrpVType->setCurrentIndex(std::min<int>(GroupValue->Op, cbGrpVType->count() - 1));
        edC1Ref->setText(QString::number(GroupValue->C1));
        edC2Ref->setText(QString::number(GroupValue->C2));
        edValID->setText(GroupValue->ID);
        edVUnit->setText(GroupValue->Unit);
        SelectReference(*cbP1Ref, GroupValue->Ref1);
        SelectReference(*cbP2Ref, GroupValue->Ref2);
        // A group value has a single normal key as plain text, so the box and grid for normals per
        // curve are hidden for it.
        cbVNormal->setCurrentText(GroupValue->Normal);
        edFormula->setText(GroupValue->Formula);
    }
    const int result = RunModal(*this);
    // The objects belong to the caller and may be gone after the return, so no pointer to them is
    // kept.
    m_value = nullptr;
    m_group = nullptr;
    return result;
}

void TfmValDef::cbNpGSClick()
{
    sgNormals->setEnabled(cbNpGS->isChecked());
}

void TfmValDef::btnApplyValClick()
{
    if (m_value) {
        TTestValue &v = *m_value;
        // With nothing selected the index is -1, which would turn into 255 in a uint8_t, so it is
        // raised to 0 first.
        v.VOp = uint8_t(std::max(0, cbVType->currentIndex()));
        v.ID = edValID->text();
        v.Unit = edVUnit->text();
        StoreReference(*cbP1Ref, v.P1Ref);
        StoreReference(*cbP2Ref, v.P2Ref);
        v.Formula = edFormula->text();
        StoreNormalLink(v.Normal, *cbNpGS, *cbVNormal, *sgNormals);
    } else if (m_group) {
        TGrpValDef &g = *m_group;
        g.Op = uint8_t(std::max(0, cbGrpVType->currentIndex()));
        // Text that is no whole number gives curve 1: a 2 with blanks around it gives 2, while x
        // or an empty field gives 1.
        g.C1 = StrToIntDef(edC1Ref->text().trimmed(), kDefaultRefCurve);
        g.C2 = StrToIntDef(edC2Ref->text().trimmed(), kDefaultRefCurve);
        g.ID = edValID->text();
        g.Unit = edVUnit->text();
        StoreReference(*cbP1Ref, g.Ref1);
        StoreReference(*cbP2Ref, g.Ref2);
        g.Normal = cbVNormal->currentText();
        g.Formula = edFormula->text();
    }
    accept();
}

void TfmValDef::btnFormulaHelpClick()
{
    ShowFormulaHelp();
}
