#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

class TEvalGrp;

// Rules of the program editor's page "Analyse Groups" that do not depend on controls.

// The scale selectors of the V/P diagrams: "M", "K", "-" (none), "m", "µ", "n", "p".
[[nodiscard]] QStringList VopScaleItems();
// The selector of a power of ten; a power without one selects "p".
[[nodiscard]] int VopScaleIndex(int Power);
// The power of a selector; none selected counts as the first.
[[nodiscard]] int VopScalePower(int Index);
// The prefix a selector puts before a unit: empty for "-" and for an index without one.
[[nodiscard]] QString VopScaleLetter(int Index);

// At most 50 diagrams, parameters and traces per diagram, at least one of each in a diagram.
[[nodiscard]] int VopDiagramCount(int Entered);
struct TVopCounts
{
    int Params = 0;
    int Traces = 0;
    bool operator==(const TVopCounts &) const = default;
};
// The counts entered; text that is no number gives 5 parameters and one trace.
[[nodiscard]] TVopCounts VopCountsOfEntries(const QString &Params, const QString &Traces);
// The selected diagram after the count changed: the last one when it was beyond, -1 for none.
[[nodiscard]] int SelectedDiagramAfterCount(int Selected, int Count);

// The time window of screen and print in percent; text that is no number shows it all.
[[nodiscard]] int ViewPercentOfEntry(const QString &Text);
// The comment space before the print in percent of the page.
[[nodiscard]] int SpaceBeforeOfEntry(const QString &Text);
// A voltage edit in whole microvolts: the volts, none for text that is no number.
[[nodiscard]] std::optional<float> VoltsOfMicroVoltEntry(const QString &Text);
[[nodiscard]] QString MicroVoltText(float Volts);
// The markers of typical curves are shown only with the curves.
[[nodiscard]] inline bool TypicalMarkersShown(bool Curves, bool Markers)
{
    return Curves && Markers;
}

// The typical curve's name as the split page shows it: "?:" before a name the typical-curve
// file does not hold.
[[nodiscard]] QString TypicalCurveShown(const QString &Name, const QStringList &Names);
// The name chosen or typed: the "?:" mark removed (keeping at most 10 characters), a
// description after ":" dropped.
[[nodiscard]] QString TypicalCurveOfEntry(const QString &Text);
// The choices of a typical-curve selector: empty, then "name:description" for each curve.
[[nodiscard]] QStringList TypicalCurveChoices(const QStringList &Names, const QStringList &Descriptions);

// The colours (0x00BBGGRR) of a split-grid cell: the fixed row and column grey on white, a
// cell in the colour of the curve it names.
struct TCellColours
{
    int Background = 0;
    int Text = 0;
    bool operator==(const TCellColours &) const = default;
};
[[nodiscard]] TCellColours SplitCellColours(int Col, int Row, int Curve, const TEvalGrp *Group);
// The curves a click on the split grid recolours, from the curve numbers of each row (left,
// right): a cell's curve, a column's curves, or for the row column both columns'. None when a
// single cell names no curve; numbers outside the group's curves are dropped.
[[nodiscard]] std::optional<QList<int>> SplitSelectionCurves(int Col, int Row, const QList<QPair<int, int>> &Rows);

// The line of a point or value in its list ("P01: N1", "V02: inactive") and the number a line
// starts with.
[[nodiscard]] QString ValueListText(char Letter, int N, const QString &Id, bool Active, const QString &Inactive);
[[nodiscard]] int ValueListNumber(const QString &Text);
