/*
 * Measures whether texts fit the widgets that show them, using the real fonts and style of the
 * opened editor. Helpers work out the pixels left for text inside a list line, an edit or a combo
 * box, and the tests compare them with the width of the text. Long names and special modes are put
 * into the record before Open(), and a page is made current before its widgets are measured, since
 * a page that has not been shown may not have its final layout yet.
 */
#include "editor_fixture.h"

#include "common/controls/radio_group.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/test_set.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTableWidget>

namespace {

int TextWidth(const QWidget &Widget, const QString &Text)
{
    return Widget.fontMetrics().horizontalAdvance(Text);
}

// The width a list line has for its text: the viewport less the item margins.
int LineRoom(const QListWidget &List)
{
    // The style's margin plus one pixel is taken off on each side: with a metric of 2 and a
    // viewport of 100 pixels, 100 - 2 * 3 = 94 remain.
    const int margin = List.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &List) + 1;
    return List.viewport()->width() - 2 * margin;
}

// The width inside an edit's frame and text margins.
int EditRoom(const QLineEdit &Edit)
{
    // The option is filled by hand because QLineEdit::initStyleOption is protected. The frame
    // width has to be set before the contents rectangle is asked for, or the frame would count as
    // room for text.
    QStyleOptionFrame option;
    option.initFrom(&Edit);
    option.rect = Edit.rect();
    option.lineWidth = Edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &Edit);
    return Edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &Edit).width() - 2 * 2;
}

int ComboRoom(const QComboBox &Box)
{
    QStyleOptionComboBox option;
    option.initFrom(&Box);
    option.rect = Box.rect();
    // The edit field part leaves out the arrow button, which the full width of the box would
    // include.
    return Box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &Box).width();
}

} // namespace

class EditorLayoutTest : public EditorFixture
{
};

TEST_F(EditorLayoutTest, StepAndGroupNamesAreShownWhole)
{
    Record().GetStep(1)->ShortName = QStringLiteral("Scotopic 0.01 dark-adapted");
    // SetGroupName works on the current group, so group 2 is selected first and step 1 is made
    // current again before the form opens.
    Record().SetCurrentGroup(2);
    Record().SetGroupName(QStringLiteral("Photopic flicker 30 Hz"));
    Record().SetCurrentStep(1);
    TfmParams &form = Open();
    for (QListWidget *list : {form.lbTests, form.lbGrps})
        for (int i = 0; i < list->count(); ++i)
            EXPECT_LE(TextWidth(*list, list->item(i)->text()), LineRoom(*list)) << list->item(i)->text().toStdString();
}

// Mode 3 gives the new parameter the usage "Optional value", so that text is among those measured
// at the end.
TEST_F(EditorLayoutTest, NarrowControlsShowTheirWholeTexts)
{
    Record().SetPatParam(QStringLiteral("Pupilsize"), QString(), 3);
    TfmParams &form = Open();

    // The viewing geometry in mm and degrees.
    form.pgTestSettings->setCurrentWidget(form.tsScreenStim);
    // Looked up by object name so that a failure can report which edit is too narrow; four digits
    // are the sample width.
    for (const char *name : {"edHeight", "edDist", "edVAngle", "edEffAngle"}) {
        auto *edit = form.findChild<QLineEdit *>(QLatin1String(name));
        ASSERT_TRUE(edit) << name;
        EXPECT_LE(TextWidth(*edit, QStringLiteral("1000")), EditRoom(*edit)) << name;
    }

    ShowGroupPage(form.tsCalcCurves);
    const QHeaderView &header = *form.sgCalcPlots->horizontalHeader();
    for (int c = 0; c < form.sgCalcPlots->columnCount(); ++c) {
        const QString title = form.sgCalcPlots->horizontalHeaderItem(c)->text();
        EXPECT_LE(TextWidth(header, title), header.sectionSize(c)) << title.toStdString();
    }

    ShowGroupPage(form.tsPointsValues);
    // Without this flag the test would pass when no label holds the hint, as the check inside the
    // loop would never run.
    bool hint = false;
    for (const QLabel *label : form.tsPointsValues->findChildren<QLabel *>())
        if (label->text().contains(QStringLiteral("double click"))) {
            hint = true;
            EXPECT_TRUE(label->text().endsWith(QStringLiteral("points & values!"))) << label->text().toStdString();
        }
    EXPECT_TRUE(hint);

    form.pcParams->setCurrentWidget(form.tsPatParams);
    QStringList usages;
    for (int r = 0; r < form.xsgPatParams->rowCount(); ++r) {
        auto *usage = qobject_cast<QComboBox *>(form.xsgPatParams->cellWidget(r, 1));
        ASSERT_TRUE(usage);
        usages << usage->currentText();
        EXPECT_LE(TextWidth(*usage, usage->currentText()), ComboRoom(*usage)) << usage->currentText().toStdString();
    }
    // Makes sure the loop really measured the row added at the start.
    EXPECT_TRUE(usages.contains(QStringLiteral("Optional value")));
}

TEST_F(EditorLayoutTest, TriggerChoicesStayTogether)
{
    // The step gets the external output code before the form opens on it, so the device page is
    // filled for that kind of stimulus.
    Record().GetStep(3)->SetStimCode(uint8_t(StepCode::ExternalOutput));
    Record().SetCurrentStep(3);
    TfmParams &form = Open();
    form.pgTestSettings->setCurrentWidget(form.tsExtDevices);
    for (TRadioGroup *group : {form.rgExtSrc, form.rgExtOut}) {
        const QRadioButton *first = group->Button(0);
        const QRadioButton *second = group->Button(1);
        // Compares the tops of the two buttons: a distance of up to twice the button height
        // passes, so the choices may touch or leave a gap of one button but not drift apart.
        EXPECT_LE(second->y() - first->y(), 2 * first->height()) << group->objectName().toStdString();
    }
}
