/*
 * Keeps a filter tree, its menu and a filter box in step, and passes curves to the DSP code. The
 * step number stored in each tree node is the link: the menu entries carry the same number and ask
 * the caller's callbacks for their state and hint.
 */
#include "mfcommon/windows/analysis/filter_controls.h"

#include "common/dialogs/message_routines.h"
#include "common/dsp/dsp_filters.h"
#include "common/dsp/dsp_proz_form.h"
#include "common/plot/graph2d.h"
#include "mfcommon/display/filters/dsp_filter_names.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QPixmap>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>

namespace mfwindows {

int FilterNodeStep(const QTreeWidgetItem &Node)
{
    return Node.data(0, kFilterStepRole).toInt();
}

void MarkFilterNode(QTreeWidgetItem &Node, bool Applied, int ImageRole)
{
    // Both icons are built once, on the first call, which therefore needs a running QApplication.
    static const QIcon applied = qApp->style()->standardIcon(QStyle::SP_DialogApplyButton);
    static const QIcon none = [] {
        QPixmap blank(16, 16);
        blank.fill(Qt::transparent);
        return QIcon(blank);
    }();
    Node.setData(0, ImageRole, Applied ? 1 : 0);
    Node.setIcon(0, Applied ? applied : none);
}

void MirrorFilterTree(QMenu &Menu, const QTreeWidget &Tree, const std::function<bool(int)> &Applied,
                      const std::function<QString(int)> &Hint)
{
    QList<QAction *> items = Menu.actions();
    // With five actions in the menu, items[3] is the separator and the first three are step
    // entries to reuse. With fewer than two, separator is null and new entries are appended.
    QAction *separator = items.size() >= 2 ? items[items.size() - 2] : nullptr;
    items = items.mid(0, std::max<qsizetype>(0, items.size() - 2));
    const int nodes = Tree.topLevelItemCount();
    for (int i = 0; i < nodes; ++i) {
        const QTreeWidgetItem *node = Tree.topLevelItem(i);
        const int step = FilterNodeStep(*node);
        QAction *item = i < items.size() ? items[i] : nullptr;
        if (!item) {
            item = new QAction(&Menu);
            Menu.insertAction(separator, item);
        }
        item->setObjectName(QStringLiteral("miStep%1").arg(step));
        item->setText(node->text(0));
        item->setData(step);
        item->setStatusTip(Hint(step));
        item->setCheckable(true);
        // Outside an action group the entries are not exclusive, so several steps can be checked
        // at once.
        item->setActionGroup(nullptr);
        item->setVisible(true);
        item->setChecked(Applied(step));
    }
    // Deleting an action also takes it out of the menu.
    for (qsizetype i = nodes; i < items.size(); ++i)
        delete items[i];
}

bool RunBoxDspFilter(QComboBox &Filters, bool Define, float *const *Curves, int NCurves, int Count, bool Cyclic,
                     float SampleRate, const QString &CurveName)
{
    if (!Define && Filters.currentText().isEmpty()) {
        ShowTranslatedMessage(QStringLiteral("Select DSP filter first!"));
        return false;
    }
    RunDspFilter(Curves, NCurves, Count, CurveName, SampleRate, Cyclic, Filters.currentText(), Define);
    if (Define && DspFiltersChanged()) {
        QStringList names;
        ReadDspFilterNames(names);
        // Refilling the box would otherwise signal index changes as if the operator had picked a
        // filter. A last-used name not in the list gives index -1, no selection.
        const QSignalBlocker quiet(&Filters);
        Filters.clear();
        Filters.addItems(names);
        Filters.setCurrentIndex(Filters.findText(LastDspFilterName()));
    }
    return true;
}

int AddVisiblePlotRows(TfmDspProz &Form, const TGraph2D &Plot, std::vector<std::vector<float>> &Copies,
                       const std::function<QString(int)> &Name)
{
    // This frees the buffers of an earlier call with the same Copies, so no form may still be
    // using them.
    Copies.clear();
    Copies.reserve(Graph2DMaxChannels);
    int added = 0;
    for (int t = 1; t <= Graph2DMaxChannels; ++t) {
        if (!Plot.GetChanEnabled(t) || !Plot.GetChanVisible(t)) continue;
        // Plot samples count from 1 and the buffer from 0: sample 1 goes to copy[0]. The form gets
        // a pointer to this buffer, so it must not be resized afterwards.
        std::vector<float> &copy = Copies.emplace_back(size_t(std::max(Plot.SampleCount(), 0)));
        for (int i = 1; i <= Plot.SampleCount(); ++i)
            copy[size_t(i - 1)] = Plot.GetValue(t, i);
        Form.AddCurve(copy.data(), int(copy.size()), Name(t).left(10));
        ++added;
    }
    return added;
}

} // namespace mfwindows
