// The pages "Analyse & Print Controls" and "Points & Values" of the program editor's page
// "Analyse Groups": the current group's scaling, print layout and normal file, and the points
// and values of its master step and of the group.

#include "fullfield/recording/editor/params_form.h"

#include "common/translate/translate.h"
#include "fullfield/model/dialogs/normals_form.h"
#include "fullfield/model/dialogs/point_def_form.h"
#include "fullfield/model/dialogs/val_def_form.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/group_page_rules.h"
#include "fullfield/recording/editor/params_cells.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSignalBlocker>

#include <algorithm>
#include <functional>
#include <optional>

// Moves the current group's print settings, points and values between the record and the controls
// of two pages. The Show methods fill the controls and expect FRecord to be set; the handlers that
// use it check it first and write the edits back. Points and step values are edited on the group's
// master step. CopyMasterSettings then has to run before ShowPointValueLists, because the lists
// show the current step, which may be another one. A row's position in a list is its array index,
// so inactive entries are listed too. The value menu works on the list that the last click left in
// m_valueMenuList.
void TfmParams::FillNormalFileList()
{
    // Clearing and refilling would otherwise emit the box's change signals, as if the user had
    // picked another normal file.
    const QSignalBlocker blocker(cbNormal);
    cbNormal->clear();
    const QStringList masks{QStringLiteral("*.ini"), QStringLiteral("*.csv")};
    for (const QString &folder : {TPortData::NormalsDir(), FRecord->ProgramDir}) {
        // An empty path would make QDir list the current working directory.
        if (folder.isEmpty()) continue;
        // Names come sorted within a mask, *.ini before *.csv in each folder. A name found in both
        // folders appears twice.
        for (const QString &mask : masks)
            cbNormal->addItems(QDir(folder).entryList({mask}, QDir::Files, QDir::Name));
    }
    // Has to come last: the first item put into an empty combo box becomes its current one. The
    // stored name is shown even if no such file was listed.
    cbNormal->setEditText(FRecord->NormalFile);
}

// Shows the settings that tsPrintCtrlsExit, edEvalPercExit and cbNormalChange take back. The
// record and a current group must exist; neither is tested here.
void TfmParams::ShowPrintControls()
{
    const TEvalGrp *group = FRecord->GetCurrentGroup();
    const QSignalBlocker b1(cbScaleType), b2(cbPhaseMode), b3(cbPrintGrid), b4(cbSpecLayout);
    // The clamp keeps a stored value beyond the list from leaving the box without a selection:
    // with three entries a ScaleType of 7 shows entry 2. The boxes need their entries by now,
    // since std::clamp is undefined once count() - 1 falls below 0.
    cbScaleType->setCurrentIndex(std::clamp(group->ScaleType, 0, cbScaleType->count() - 1));
    edYPrintGrid->setText(MicroVoltText(group->YPrintGrid));
    edGroupNormal->setText(MicroVoltText(group->GroupNormal));
    edSpecVMax->setText(MicroVoltText(group->SpecPrintVMax));
    cbPrintNormVals->setChecked(group->PrintNormVals);
    cbPrintParams->setChecked(group->PrintParams);
    cbSpec->setChecked(group->PrintFFT);
    // setChecked does not emit clicked, so the panel is switched here as well as in cbSpecClick.
    paSpecSize->setVisible(group->PrintFFT);
    cbPageBreak->setChecked(group->PageBreak);
    // This value belongs to the record, not to the group, so it stays the same whichever group is
    // current.
    edSpaceBefore->setText(QString::number(FRecord->PrintSpaceBefore));
    gbTypical->setVisible(FTypicalNames && !FTypicalNames->isEmpty());
    cbRefPlots->setChecked(group->RefPlots);
    cbRefTags->setChecked(group->RefTags);
    cbPhaseMode->setCurrentIndex(std::clamp(int(group->PhaseMode), 0, 2));
    cbPrintGrid->setCurrentIndex(std::clamp(group->PrintGrid, 0, cbPrintGrid->count() - 1));
    edDimX->setText(QString::number(group->DimX));
    edDimY->setText(QString::number(group->DimY));
    edSDimX->setText(QString::number(group->SDimX));
    edSDimY->setText(QString::number(group->SDimY));
    cbSpecLayout->setCurrentIndex(std::clamp(group->SpecLayout, 0, cbSpecLayout->count() - 1));
    edEvalPerc->setText(QString::number(group->EvalViewPerc));
    edPrintPerc->setText(QString::number(group->PrintViewPerc));
    cbShowSNR->setChecked(group->ShowSNR);
    FillNormalFileList();
}

// Serves two percentage edits: edEvalPerc goes to EvalViewPerc, any other edit to PrintViewPerc.
// The text is rewritten from the stored number, so it shows what ViewPercentOfEntry made of the
// entry.
void TfmParams::edEvalPercExit(QLineEdit *Edit)
{
    TEvalGrp *group = FRecord ? FRecord->GetCurrentGroup() : nullptr;
    if (!group) return;
    int &stored = Edit == edEvalPerc ? group->EvalViewPerc : group->PrintViewPerc;
    const int value = ViewPercentOfEntry(Edit->text());
    if (value != stored) {
        stored = value;
        MarkChanged();
    }
    Edit->setText(QString::number(stored));
}

void TfmParams::tsPrintCtrlsExit()
{
    TEvalGrp *group = FRecord ? FRecord->GetCurrentGroup() : nullptr;
    if (!group) return;
    // Marks a change only where control and field differ. An index that was clamped for display
    // differs from the stored one, so it is stored and counts as a change.
    const auto take = [this](auto &Field, auto Value) {
        if (Field == Value) return;
        Field = Value;
        MarkChanged();
    };
    const auto takeInt = [&](int &Field, QLineEdit *Edit) {
        take(Field, IntOf(Edit, 0));
        Edit->setText(QString::number(Field));
    };
    // A micro-volt edit: no number shows the stored value again.
    const auto takeMicro = [&](float Stored, QLineEdit *Edit, const std::function<void(float)> &Store) {
        const std::optional<float> volts = VoltsOfMicroVoltEntry(Edit->text());
        if (!volts) {
            Edit->setText(MicroVoltText(Stored));
            return;
        }
        if (*volts != Stored) {
            // The setter is passed in because GroupNormal goes through the record, while the other
            // two voltages are plain fields of the group.
            Store(*volts);
            MarkChanged();
        }
    };
    take(group->ScaleType, cbScaleType->currentIndex());
    takeMicro(group->GroupNormal, edGroupNormal, [this](float V) { FRecord->SetGroupNormal(V); });
    // A box without a current entry gives -1, which would wrap to 255 in the uint8_t, so 0 is
    // stored instead.
    group->PhaseMode = uint8_t(std::max(cbPhaseMode->currentIndex(), 0));
    take(group->PrintGrid, cbPrintGrid->currentIndex());
    take(group->SpecLayout, cbSpecLayout->currentIndex());
    takeInt(group->DimX, edDimX);
    takeInt(group->DimY, edDimY);
    takeInt(group->SDimX, edSDimX);
    takeInt(group->SDimY, edSDimY);
    take(group->PrintNormVals, cbPrintNormVals->isChecked());
    take(group->PrintParams, cbPrintParams->isChecked());
    take(group->PrintFFT, cbSpec->isChecked());
    take(group->PageBreak, cbPageBreak->isChecked());
    take(group->RefPlots, cbRefPlots->isChecked());
    // Decided from both boxes before RefTags is read below, so that box and stored flag follow the
    // same rule.
    cbRefTags->setChecked(TypicalMarkersShown(cbRefPlots->isChecked(), cbRefTags->isChecked()));
    take(group->RefTags, cbRefTags->isChecked());
    take(group->ShowSNR, cbShowSNR->isChecked());
    takeMicro(group->YPrintGrid, edYPrintGrid, [group](float V) { group->YPrintGrid = V; });
    FRecord->PrintSpaceBefore = SpaceBeforeOfEntry(edSpaceBefore->text());
    edSpaceBefore->setText(QString::number(FRecord->PrintSpaceBefore));
    takeMicro(group->SpecPrintVMax, edSpecVMax, [group](float V) { group->SpecPrintVMax = V; });
}

void TfmParams::cbSpecClick()
{
    paSpecSize->setVisible(cbSpec->isChecked());
}

// Stores the name as typed, without blanks at its ends and without looking for the file. The
// Filling() test keeps a refresh of the form from being taken for an edit.
void TfmParams::cbNormalChange()
{
    if (!FRecord || Filling()) return;
    FRecord->NormalFile = cbNormal->currentText().trimmed();
    MarkRecord();
    MarkChanged();
}

void TfmParams::btnLaunchNEditorClick()
{
    if (!FRecord) return;
    ShowNormalEditor(*FRecord);
    // The set of files may be another one after the editor, so the folders are read again.
    FillNormalFileList();
}

void TfmParams::ShowPointValueLists()
{
    TTestSet *step = Step();
    const TEvalGrp *group = FRecord->GetCurrentGroup();
    const QString inactive = TranslateText(QStringLiteral("inactive"));
    lbPoints->clear();
    lbValues->clear();
    lbGrpVals->clear();
    if (step) {
        // Point 3 must stay in row 2, because lbPointsClick and miDelPointClick use the row
        // directly as index. That is why an inactive point gets a mark instead of being left out.
        for (int p = 1; p <= step->NumPoints(); ++p) {
            const TTestPoint &point = step->Point[size_t(p - 1)];
            lbPoints->addItem(ValueListText('P', p, point.ID, point.Active, inactive));
        }
        for (int n = 1; n <= step->NumValues(); ++n) {
            const TTestValue &value = step->Value[size_t(n - 1)];
            lbValues->addItem(ValueListText('V', n, value.ID, value.Active, inactive));
        }
        edMajorPoint->setText(QString::number(step->MajorPoint()));
    }
    if (group)
        for (int n = 1; n <= TEvalGrp::MaxGroupValues; ++n) {
            const TGrpValDef &value = group->GroupVal[size_t(n - 1)];
            lbGrpVals->addItem(ValueListText('G', n, value.ID, value.Active, inactive));
        }
    for (QListWidget *list : {lbPoints, lbValues, lbGrpVals})
        list->setContextMenuPolicy(Qt::NoContextMenu);
    // After a rebuild no row counts as clicked: the menus are off, and miDelValClick does nothing
    // until lbValuesClick names a list again.
    m_valueMenuList = nullptr;
}

void TfmParams::lbPointsClick()
{
    const TTestSet *master = FRecord ? FRecord->GetMasterStep() : nullptr;
    const int p = lbPoints->currentRow();
    if (!master || p < 0) return;
    lbPoints->setContextMenuPolicy(Qt::CustomContextMenu);
    const bool active = master->Point[size_t(p)].Active;
    miDelPoint->setEnabled(active);
    miAddPoint->setEnabled(!active);
}

// Two lists share one menu. A click gives the menu to the clicked list, takes it from the other
// and remembers the list, since miDelValClick could not tell otherwise which array the row belongs
// to.
void TfmParams::lbValuesClick(QListWidget *List)
{
    const TTestSet *master = FRecord ? FRecord->GetMasterStep() : nullptr;
    const TEvalGrp *group = FRecord ? FRecord->GetCurrentGroup() : nullptr;
    const int n = List->currentRow();
    if (n < 0) return;
    bool active = false;
    if (List == lbGrpVals) {
        if (!group) return;
        active = group->GroupVal[size_t(n)].Active;
    } else {
        if (!master) return;
        active = master->Value[size_t(n)].Active;
    }
    for (QListWidget *list : {lbValues, lbGrpVals})
        list->setContextMenuPolicy(list == List ? Qt::CustomContextMenu : Qt::NoContextMenu);
    m_valueMenuList = List;
    miDelVal->setEnabled(active);
    miAddVal->setEnabled(!active);
}

// Switches the point's Active flag on or off. Nothing leaves the array, so the other points keep
// their numbers.
void TfmParams::miDelPointClick(bool Activate)
{
    TTestSet *master = FRecord ? FRecord->GetMasterStep() : nullptr;
    const int p = lbPoints->currentRow();
    if (!master || p < 0) return;
    master->Point[size_t(p)].Active = Activate;
    FRecord->CopyMasterSettings();
    MarkRecord();
    ShowPointValueLists();
}

void TfmParams::miDelValClick(bool Activate)
{
    auto *list = static_cast<QListWidget *>(m_valueMenuList);
    if (!FRecord || !list || list->currentRow() < 0) return;
    const auto n = size_t(list->currentRow());
    if (list == lbGrpVals) {
        // Group values live in the group itself, so this branch has no master step to copy from.
        if (TEvalGrp *group = FRecord->GetCurrentGroup()) group->GroupVal[n].Active = Activate;
    } else if (TTestSet *master = FRecord->GetMasterStep()) {
        master->Value[n].Active = Activate;
        FRecord->CopyMasterSettings();
    }
    MarkRecord();
    ShowPointValueLists();
}

namespace {
// The empty entry and each distinct key of the record's normal table.
void FillNormalSelector(QComboBox &Box, const TPortData &Record)
{
    Box.clear();
    Box.addItem(QString());
    // NormalCount, not the size of Normals, says how many entries are in use.
    for (int n = 0; n < Record.NormalCount; ++n) {
        const QString &key = Record.Normals[size_t(n)].Key;
        // findText compares whole texts with their case, so keys A, B, A give the entries A and B,
        // while "a" would be added beside "A".
        if (Box.findText(key) < 0) Box.addItem(key);
    }
}
} // namespace

void TfmParams::lbPointsDblClick()
{
    // The group's points live in its master step; the copy below hands them to the others.
    TTestSet *master = FRecord ? FRecord->GetMasterStep() : nullptr;
    const int p = lbPoints->currentRow();
    // An inactive point does not open the dialog; it has to be switched on through the menu first.
    if (!master || p < 0 || !master->Point[size_t(p)].Active) return;
    QStringList curves;
    FRecord->GetGroupCurveNames(curves);
    TfmPointDef form(this);
    FillNormalSelector(*form.cbTNormal, *FRecord);
    if (form.ShowPoint(master->Point[size_t(p)], curves) != QDialog::Accepted) return;
    FRecord->CopyMasterSettings();
    MarkRecord();
    ShowPointValueLists();
}

void TfmParams::lbGrpValsDblClick(QListWidget *List)
{
    TTestSet *master = FRecord ? FRecord->GetMasterStep() : nullptr;
    TEvalGrp *group = FRecord ? FRecord->GetCurrentGroup() : nullptr;
    QListWidgetItem *item = List->currentItem();
    if (!master || !group || !item) return;
    // The number is read from the item's text and counts from 1, so entry 3 is index 2. The range
    // test below rejects text that yields no usable number before it can index an array.
    const int n = ValueListNumber(item->text());
    if (n < 1 || n > TEvalGrp::MaxGroupValues) return;
    // The list decides which of the two pointers is set, and the pointer that is set tells the
    // form which kind of value it edits.
    TTestValue *value = List == lbValues ? &master->Value[size_t(n - 1)] : nullptr;
    TGrpValDef *groupValue = List == lbGrpVals ? &group->GroupVal[size_t(n - 1)] : nullptr;
    if ((value && !value->Active) || (groupValue && !groupValue->Active)) return;
    QStringList curves;
    FRecord->GetGroupCurveNames(curves);
    TfmValDef form(this);
    FillNormalSelector(*form.cbVNormal, *FRecord);
    if (form.ShowValue(value, groupValue, master->NumValues(), master->NumPoints(), curves) != QDialog::Accepted)
        return;
    FRecord->CopyMasterSettings();
    MarkRecord();
    ShowPointValueLists();
}

void TfmParams::edMajorPointExit()
{
    TTestSet *master = FRecord ? FRecord->GetMasterStep() : nullptr;
    if (!master) return;
    master->SetMajorPoint(IntOf(edMajorPoint, 0));
    FRecord->CopyMasterSettings();
    // Read back from the current step after the copy, so the edit shows the number that step
    // really holds, even where it differs from the entry.
    if (const TTestSet *step = Step()) edMajorPoint->setText(QString::number(step->MajorPoint()));
    MarkRecord();
}
