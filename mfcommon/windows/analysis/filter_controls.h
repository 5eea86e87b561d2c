#pragma once

#include <QString>
#include <QtCore/qnamespace.h>

#include <functional>
#include <vector>

class QComboBox;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TfmDspProz;
class TGraph2D;

namespace mfwindows {

// The parts of an analysis window's "Filters" box that the multifocal and the perimetry
// analysis windows share: the processing-step tree, the "&Filters" menu that mirrors it, the
// named DSP filters and the DSP form on the curves of a plot.

// The role of a tree node's step number.
inline constexpr int kFilterStepRole = Qt::UserRole;

// The step of a node, from kFilterStepRole.
int FilterNodeStep(const QTreeWidgetItem &Node);
// Marks a node applied (image 1 in ImageRole, with the applied icon) or not (image 0, a blank
// icon).
void MarkFilterNode(QTreeWidgetItem &Node, bool Applied, int ImageRole);

// One menu entry per tree node, kept before the menu's last two entries (the separator and
// "&Reset"): caption the node text, hint Hint(step), checked when Applied(step), data the step;
// entries beyond the tree's count are removed.
void MirrorFilterTree(QMenu &Menu, const QTreeWidget &Tree, const std::function<bool(int)> &Applied,
                      const std::function<QString(int)> &Hint);

// The named filter of the box on NCurves curves of Count samples in place ("Apply DSP Filter"),
// or the DSP form on them (Define, "Define DSP Filter"), which reloads the box from
// dsp_filt.ini with the filter last used selected when the operator changed the filter list.
// False without doing anything when Apply finds no filter named: "Select DSP filter first!".
bool RunBoxDspFilter(QComboBox &Filters, bool Define, float *const *Curves, int NCurves, int Count, bool Cyclic,
                     float SampleRate, const QString &CurveName = QStringLiteral("Seg."));

// Copies every visible row 1..32 of the plot into a buffer of its sample count in Copies and
// hands it to the form as Name(row); the number of rows handed over. The copies must outlive
// the form's use of them.
int AddVisiblePlotRows(TfmDspProz &Form, const TGraph2D &Plot, std::vector<std::vector<float>> &Copies,
                       const std::function<QString(int)> &Name);

} // namespace mfwindows
