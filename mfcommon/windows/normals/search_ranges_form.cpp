/*
 * Runs the modal dialog that sets the time windows in which the N1, P1 and N2 peaks are sought,
 * plus Delta and the start mode of the area normalised view. Times are held in seconds and edited
 * in milliseconds. When an edit loses focus, eventFilter leads through LatChange and ReadRanges to
 * the record, the results are refreshed and the window lines on both plots move. FWorking holds
 * the values being edited, FInitial those that FormClose writes to the record at the end. Only OK
 * copies FWorking to FInitial, so every other way out restores the ranges found at opening.
 */
#include "mfcommon/windows/normals/search_ranges_form.h"

#include "common/config/general_data.h"
#include "common/controls/named.h"
#include "common/controls/named_controls.h"
#include "common/dialogs/form_placement.h"
#include "common/dialogs/modal_runner.h"
#include "common/ini/ext_inifile.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "mfcommon/windows/analysis/core/analysis_rules.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"
#include "platform/delphi/tcolor.h"
#include "platform/ui/message_dialogs.h"

#include <QButtonGroup>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace mfwindows {

namespace {

const QString kPresets = QStringLiteral("Presets");
const QString kNormalizedStartMode = QStringLiteral("NormalizedStartMode");
// Upper limit of a window bound in seconds, that is 400 ms. It is a double, and RangeTimeAccepted
// compares in double as well.
constexpr double kMaxRangeTime = 0.4;
// The tags of the windows on both curve plots, in the order of the ranges.
constexpr int kTagStartA = 381, kTagEndA = 382, kTagStartB = 383, kTagEndB = 384;
// The N2 tags lie below the others and in reverse order, so the six tags fill 379 to 384 without a
// gap. The loops in ShowRangeTags count through them and depend on that.
constexpr int kTagStartC = 380, kTagEndC = 379;
constexpr int kTagVerticalLine = 1;

// A label with a coloured background, as the legends of the windows are.
QLabel *LegendLabel(QWidget *Parent, const char *Name, const QString &Text, TColor Colour)
{
    QLabel *label = NamedLabel(Parent, Name, Text);
    // A label does not paint its palette's Window colour unless it fills its own background.
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, TColorToQColor(Colour));
    // The text is fixed to black because the legend backgrounds are light; a theme with light text
    // would make it unreadable.
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    label->setMargin(2);
    return label;
}

// Builds a read-only text block that is exactly as large as its text. Wrapping and both scroll
// bars are off, so the size has to be worked out here or lines would be cut off.
QPlainTextEdit *ExplanationMemo(QWidget *Parent, const char *Name, const QStringList &Lines)
{
    auto *memo = Named(new QPlainTextEdit(Parent), Name);
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setFocusPolicy(Qt::NoFocus);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QStringList lines;
    int width = 0;
    for (const QString &line : Lines) {
        lines << TranslateText(line);
        // Measured after translation, since a translated line can be wider than the English one.
        width = std::max(width, memo->fontMetrics().horizontalAdvance(lines.back()));
    }
    memo->setPlainText(lines.join(QLatin1Char('\n')));
    // Counts the frame and the document margin on both sides, plus a little slack, because the
    // text area is smaller than the widget by that much.
    const int frame = 2 * memo->frameWidth() + 2 * int(memo->document()->documentMargin()) + 4;
    memo->setMinimumWidth(width + frame + 8);
    memo->setFixedHeight(memo->fontMetrics().lineSpacing() * int(Lines.size()) + frame);
    return memo;
}

// Seconds to milliseconds with one decimal: 0.05f times 1000 is slightly above 50 in double, and
// the single decimal turns it into 50.0.
QString MsText(float Seconds)
{
    return FloatToStrF(double(Seconds) * 1000.0, TFloatFormat::ffFixed, 15, 1);
}

// Dereferences ProgIni without a check, so the program ini must exist before the dialog is shown
// or a preset is clicked.
TExtInifile &Ini()
{
    return *GeneralData().ProgIni;
}

} // namespace

// Takes seconds, not the milliseconds of the edits. Zero is accepted; NaN needs its own test
// because every comparison with it is false. The float nearest to 0.4 lies just above the double
// 0.4, so 399.9 ms passes and 400 ms does not.
bool RangeTimeAccepted(float Seconds)
{
    return !(std::isnan(Seconds) || Seconds < 0 || double(Seconds) > kMaxRangeTime);
}

// Maps a time to a curve index in proportion to the recording time. With CTime 0.2 s and 240
// points, 0.05 s gives index 60; a time equal to CTime gives CurveLength itself.
std::optional<int> RangeTagIndex(float Seconds, float CTime, int CurveLength)
{
    // Written as negated positive tests so that NaN also ends here. A CTime of zero or less is
    // refused before it can become the divisor.
    if (!(Seconds >= 0 && Seconds <= CTime) || !(CTime > 0)) return std::nullopt;
    return int(Round(double(CurveLength) * double(Seconds) / double(CTime)));
}

// Links.Data is used without a check and must stay valid until the dialog has closed, as FormClose
// still writes to it. Either plot may be null and RefreshResults may be empty; both are tested
// before use. The window flags leave out the system menu and the close button.
TfmSearchRanges::TfmSearchRanges(const TSearchRangeLinks &Links, QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      FLinks(Links)
{
    setObjectName(QStringLiteral("fmSearchRanges"));
    setWindowTitle(QStringLiteral("Presets, Auto-marker Limits"));

    gbSum = Named(new QGroupBox(QStringLiteral("Sum Curve"), this), "gbSum");
    Label2 = LegendLabel(gbSum, "Label2", QStringLiteral("Range N1"), clAqua);
    lbStartA = NamedLabel(gbSum, "lbStartA", QStringLiteral("Min.:"));
    edStartA = NamedEdit(gbSum, "edStartA");
    lbEndA = NamedLabel(gbSum, "lbEndA", QStringLiteral("Max.:"));
    edEndA = NamedEdit(gbSum, "edEndA");
    Label7 = LegendLabel(gbSum, "Label7", QStringLiteral("Range P1"), clYellow);
    lbStartB = NamedLabel(gbSum, "lbStartB", QStringLiteral("Min.:"));
    edStartB = NamedEdit(gbSum, "edStartB");
    lbEndB = NamedLabel(gbSum, "lbEndB", QStringLiteral("Max.:"));
    edEndB = NamedEdit(gbSum, "edEndB");
    paCSets = Named(new QWidget(gbSum), "paCSets");
    Label1 = LegendLabel(paCSets, "Label1", QStringLiteral("Range N2"), clWhite);
    lbStartC = NamedLabel(paCSets, "lbStartC", QStringLiteral("Min.:"));
    edStartC = NamedEdit(paCSets, "edStartC");
    lbEndC = NamedLabel(paCSets, "lbEndC", QStringLiteral("Max.:"));
    edEndC = NamedEdit(paCSets, "edEndC");
    Memo1 = ExplanationMemo(gbSum, "Memo1",
                            {QStringLiteral("To find peak times first the over-all sum curve is analysed."),
                             QStringLiteral("Peak Time N1 is the absolute minimum of this curve in "),
                             QStringLiteral("time range N1., P1 is maximum  in time range P1, "),
                             QStringLiteral("N2 is minimum 2 (range N2)")});

    gbSingle = Named(new QGroupBox(QStringLiteral("Single Segment Curves (ERG)"), this), "gbSingle");
    lbDelta = NamedLabel(gbSingle, "lbDelta", QStringLiteral("Delta"));
    lbBeforeAfter = NamedLabel(gbSingle, "lbBeforeAfter", QStringLiteral("&Before/after:"));
    edDelta = NamedEdit(gbSingle, "edDelta");
    // The buddy makes the & in the caption work: Alt+B moves the focus to the Delta edit.
    lbBeforeAfter->setBuddy(edDelta);
    Memo2 = ExplanationMemo(this, "Memo2",
                            {QStringLiteral("Peak times of individual segment curves depend on peak times "),
                             QStringLiteral("of the sum curve. The segment curve is scanned for absolute "),
                             QStringLiteral("minimum/maximum in a range of \"Delta\" before and after the "),
                             QStringLiteral("peak times of sum curve.")});

    GroupBox1 = Named(new QGroupBox(QStringLiteral("Presets"), this), "GroupBox1");
    rgNormalizedPreset =
        Named(new QGroupBox(QStringLiteral("Area normalized mode setup"), GroupBox1), "rgNormalizedPreset");
    FPresetButtons = new QButtonGroup(this);
    const char *const presets[3] = {"Start in area normalized mode", "Start in absolute values mode",
                                    "Start with last selection"};
    for (int i = 0; i < 3; ++i) {
        rbNormalizedPreset[size_t(i)] = Named(new QRadioButton(QString::fromLatin1(presets[i]), rgNormalizedPreset),
                                              QStringLiteral("rbNormalizedPreset%1").arg(i));
        // The button id is the number that is stored in the ini and used as the array index in
        // FormShow, so the order of these captions must not change.
        FPresetButtons->addButton(rbNormalizedPreset[size_t(i)], i);
    }

    btnOk = NamedButton(this, "btnOk", QStringLiteral("OK"));
    btnOk->setDefault(true);
    btnCancel = NamedButton(this, "btnCancel", QStringLiteral("Cancel"));

    BuildLayout();

    for (QLineEdit *edit : Edits()) {
        edit->installEventFilter(this);
        // textEdited fires for typing only, not for the setText in ShowRanges, so only a change by
        // the operator allows the error box to appear again.
        connect(edit, &QLineEdit::textEdited, this, [this] { FErrorShown = false; });
    }
    connect(btnOk, &QPushButton::clicked, this, &TfmSearchRanges::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfmSearchRanges::reject);
    connect(FPresetButtons, &QButtonGroup::idClicked, this, &TfmSearchRanges::rgNormalizedPresetClick);
    FormCreate();
}

TfmSearchRanges::~TfmSearchRanges()
{
    // FormClose has already unregistered the form if the dialog was closed; this covers one
    // destroyed without that.
    if (!FClosed) UnregisterForm(this);
}

// The order is shared with the value list in ShowRanges, which pairs the two by index. eventFilter
// also uses this list to recognise the edits.
std::array<QLineEdit *, 7> TfmSearchRanges::Edits() const
{
    return {edStartA, edEndA, edStartB, edEndB, edStartC, edEndC, edDelta};
}

void TfmSearchRanges::BuildLayout()
{
    const int editWidth = edStartA->fontMetrics().horizontalAdvance(QStringLiteral("0000.00")) + 16;
    for (QLineEdit *edit : Edits()) {
        edit->setFixedWidth(editWidth);
        edit->setAlignment(Qt::AlignRight);
    }
    // The N2 row sits in a grid of its own inside paCSets so that it can be hidden as a whole.
    // Separate grids do not align their columns, hence the common legend width here and the common
    // label width below.
    const int legendWidth = std::max({Label2->sizeHint().width(), Label7->sizeHint().width(),
                                      Label1->sizeHint().width(), lbDelta->sizeHint().width()});
    for (QLabel *legend : {Label2, Label7, Label1, lbDelta})
        legend->setMinimumWidth(legendWidth);

    // One row of a window: legend, "Min.:" edit ms, "Max.:" edit ms.
    auto rangeRow = [&](QGridLayout *Grid, int Row, QLabel *Legend, QLabel *MinLabel, QLineEdit *Min, QLabel *MaxLabel,
                        QLineEdit *Max, QWidget *UnitParent) {
        Grid->addWidget(Legend, Row, 0);
        Grid->addWidget(MinLabel, Row, 1);
        Grid->addWidget(Min, Row, 2);
        Grid->addWidget(CaptionLabel(UnitParent, QStringLiteral("ms")), Row, 3);
        Grid->addWidget(MaxLabel, Row, 4);
        Grid->addWidget(Max, Row, 5);
        Grid->addWidget(CaptionLabel(UnitParent, QStringLiteral("ms")), Row, 6);
        Grid->setColumnMinimumWidth(0, legendWidth);
    };
    auto *sumRows = new QGridLayout;
    sumRows->setHorizontalSpacing(6);
    rangeRow(sumRows, 0, Label2, lbStartA, edStartA, lbEndA, edEndA, gbSum);
    rangeRow(sumRows, 1, Label7, lbStartB, edStartB, lbEndB, edEndB, gbSum);
    // Column 7 is empty and takes all spare width, which keeps the edits next to their labels.
    sumRows->setColumnStretch(7, 1);
    auto *cRows = new QGridLayout(paCSets);
    cRows->setContentsMargins(0, 0, 0, 0);
    cRows->setHorizontalSpacing(6);
    rangeRow(cRows, 0, Label1, lbStartC, edStartC, lbEndC, edEndC, paCSets);
    cRows->setColumnStretch(7, 1);
    // The N2 row lines up with the two above it.
    for (QLabel *label : {lbStartA, lbStartB, lbStartC, lbEndA, lbEndB, lbEndC})
        label->setMinimumWidth(std::max(lbStartA->sizeHint().width(), lbEndA->sizeHint().width()));
    auto *sum = new QVBoxLayout(gbSum);
    sum->addLayout(sumRows);
    sum->addWidget(paCSets);
    sum->addWidget(Memo1);

    auto *deltaRow = new QHBoxLayout;
    deltaRow->addWidget(lbDelta);
    deltaRow->addWidget(lbBeforeAfter);
    deltaRow->addWidget(edDelta);
    deltaRow->addWidget(CaptionLabel(gbSingle, QStringLiteral("ms")));
    deltaRow->addStretch(1);
    auto *single = new QVBoxLayout(gbSingle);
    single->addLayout(deltaRow);

    auto *presets = new QVBoxLayout(rgNormalizedPreset);
    for (QRadioButton *b : rbNormalizedPreset)
        presets->addWidget(b);
    auto *group = new QVBoxLayout(GroupBox1);
    group->addWidget(rgNormalizedPreset);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    // Ties the dialog to its size hint, so it shrinks when FormShow hides the N2 row or the single
    // curve group.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(gbSum);
    layout->addWidget(gbSingle);
    layout->addWidget(Memo2);
    layout->addWidget(GroupBox1);
    layout->addLayout(buttons);

    QWidget *order[] = {edStartA,
                        edEndA,
                        edStartB,
                        edEndB,
                        edStartC,
                        edEndC,
                        edDelta,
                        rbNormalizedPreset[0],
                        rbNormalizedPreset[1],
                        rbNormalizedPreset[2],
                        btnOk,
                        btnCancel};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TfmSearchRanges::FormCreate()
{
    InitForm(this);
}

int TfmSearchRanges::Execute()
{
    // FormShow decides which parts are visible, so it must come before the size is adjusted, and
    // the size must be final before the dialog is centred.
    FormShow();
    adjustSize();
    CenterOnScreen(this);
    return RunModal(*this);
}

void TfmSearchRanges::FormShow()
{
    // From here on done() runs FormClose, which undoes what this method does to the plots and
    // writes FInitial to the record. FInitial therefore has to be loaded before the dialog can
    // end.
    FShown = true;
    FClosed = false;
    paCSets->setVisible(FLinks.N2Analysis);
    FInitial = FLinks.Data->GetSearchRanges();
    FWorking = FInitial;
    ShowRanges();
    TGraph2D *plots[2] = {FLinks.Plots, FLinks.Grps};
    for (size_t i = 0; i < 2; ++i)
        if (plots[i]) {
            // Saved under the plot's position in the array; FormClose builds the same array in the
            // same order to give each plot its own style back.
            FSavedGridStyles[i] = plots[i]->GridStyle();
            plots[i]->SetGridStyle(gsDots);
            ShowRangeTags(*plots[i], FWorking, true);
        }
    // With the VEP bit set, the Delta group and its explanation are hidden. ShowRanges has still
    // filled edDelta, so ReadRanges can go on reading it.
    const bool vep = (FLinks.Data->RecordingModeCode() & kModeVep) != 0;
    Memo2->setVisible(!vep);
    gbSingle->setVisible(!vep);
    // A missing entry gives 2, the last selection. Stored values are forced into -1 to 2, so 7
    // becomes 2 and -5 becomes -1, which leaves all buttons unchecked.
    const int preset = std::clamp(Ini().ReadInteger(kPresets, kNormalizedStartMode, 2), -1, 2);
    {
        // No button of a group that allows none to stay unchecked otherwise.
        FPresetButtons->setExclusive(false);
        for (QRadioButton *b : rbNormalizedPreset)
            b->setChecked(false);
        FPresetButtons->setExclusive(true);
        if (preset >= 0) rbNormalizedPreset[size_t(preset)]->setChecked(true);
    }
    edStartA->setFocus();
}

void TfmSearchRanges::ShowRanges()
{
    // Must list the values in the order of Edits().
    const std::array<float, 7> values{FWorking.StartA, FWorking.EndA, FWorking.StartB, FWorking.EndB,
                                      FWorking.StartC, FWorking.EndC, FWorking.Delta};
    const auto edits = Edits();
    for (size_t i = 0; i < edits.size(); ++i)
        edits[i]->setText(MsText(values[i]));
}

// Converts milliseconds to seconds, so "25" stores 0.025. Text that is no number leaves Target
// alone, but a number out of range has already been stored when false is returned. Callers must
// not pass the ranges on after a failure.
bool TfmSearchRanges::ParseRangeTime(float &Target, QLineEdit *Edit, const QString &Name, bool Message)
{
    double ms = 0;
    bool ok = TryStrToFloat(Edit->text(), ms);
    if (ok) {
        Target = float(ms * 0.001);
        ok = RangeTimeAccepted(Target);
    }
    if (!ok && Message) {
        // Moving the focus sends a FocusOut to the edit that had it, which would enter LatChange
        // again; FReading, set by both callers of ReadRanges, stops that. With the focus set
        // before the box opens, the operator returns to the faulty edit.
        Edit->setFocus();
        MessageDlg(TranslateText(QStringLiteral("Bad ") + Name + QStringLiteral(" value!") + QLatin1Char('\r') +
                                 QStringLiteral("Please enter valid time.")),
                   TMsgDlgType::mtError, mbOK);
        FErrorShown = true;
    }
    return ok;
}

// Reads the edits into FWorking and stops at the first one that fails, so after false FWorking may
// hold a mix of new and old values. The next call reads all shown edits afresh.
bool TfmSearchRanges::ReadRanges()
{
    // Without the N2 analysis its edits are hidden and not read: a value there that the operator
    // cannot see or mend must not block the other windows, and the record keeps its N2 window.
    const bool message = !FErrorShown;
    const std::pair<float *, QLineEdit *> shown[] = {
        {&FWorking.StartA, edStartA}, {&FWorking.EndA, edEndA}, {&FWorking.StartB, edStartB}, {&FWorking.EndB, edEndB}};
    const char *const names[] = {"min Time Range a", "max Time Range a", "min Time Range b", "max Time Range b"};
    for (size_t i = 0; i < std::size(shown); ++i)
        if (!ParseRangeTime(*shown[i].first, shown[i].second, QString::fromLatin1(names[i]), message)) return false;
    if (FLinks.N2Analysis) {
        if (!ParseRangeTime(FWorking.StartC, edStartC, QStringLiteral("min Time Range c"), message)) return false;
        if (!ParseRangeTime(FWorking.EndC, edEndC, QStringLiteral("max Time Range c"), message)) return false;
    }
    double delta = 0;
    // Delta is a distance around a peak time and not a bound, so it is parsed here and the limit
    // of RangeTimeAccepted does not apply to it.
    if (!TryStrToFloat(edDelta->text(), delta)) {
        if (message) {
            edDelta->setFocus();
            MessageDlg(TranslateText(QStringLiteral("Bad value for Delta!") + QLatin1Char('\r') +
                                     QStringLiteral("Please enter valid time.")),
                       TMsgDlgType::mtError, mbOK);
            FErrorShown = true;
        }
        return false;
    }
    FWorking.Delta = float(delta * 0.001);
    // Bounds entered the wrong way round are exchanged, not refused: Min. 80 and Max. 60 become 60
    // to 80. ShowRanges then puts the new order into the edits.
    if (FWorking.EndA < FWorking.StartA) std::swap(FWorking.StartA, FWorking.EndA);
    if (FWorking.EndB < FWorking.StartB) std::swap(FWorking.StartB, FWorking.EndB);
    if (FLinks.N2Analysis && FWorking.EndC < FWorking.StartC) std::swap(FWorking.StartC, FWorking.EndC);
    ShowRanges();
    FErrorShown = false;
    return true;
}

// Draws or removes the window lines on one plot. Removal covers all six tags, whether or not the
// N2 analysis is on.
void TfmSearchRanges::ShowRangeTags(TGraph2D &Plot, const TScanSearchRanges &Ranges, bool Show)
{
    const bool n2 = FLinks.N2Analysis;
    if (!Show) {
        for (int tag = kTagEndB; tag >= kTagEndC; --tag)
            Plot.SetTagKind(tag, 0);
        return;
    }
    // The kind is set on each call, because an earlier call may have set a tag to 0 for a time
    // outside the recording. Without N2 the loop ends at 381 and leaves 380 and 379 alone.
    for (int tag = kTagEndB; tag >= (n2 ? kTagEndC : kTagStartA); --tag)
        Plot.SetTagKind(tag, kTagVerticalLine);
    Plot.SetTagColor(kTagStartA, clAqua);
    Plot.SetTagColor(kTagEndA, clAqua);
    Plot.SetTagColor(kTagStartB, clYellow);
    Plot.SetTagColor(kTagEndB, clYellow);
    // The N2 window in the colour of the N2 marker.
    if (n2) {
        Plot.SetTagColor(kTagStartC, clWhite);
        Plot.SetTagColor(kTagEndC, clWhite);
    }
    std::vector<std::pair<int, float>> bounds{
        {kTagStartA, Ranges.StartA}, {kTagEndA, Ranges.EndA}, {kTagStartB, Ranges.StartB}, {kTagEndB, Ranges.EndB}};
    if (n2) {
        bounds.emplace_back(kTagStartC, Ranges.StartC);
        bounds.emplace_back(kTagEndC, Ranges.EndC);
    }
    const TScanDialogRecord &record = *FLinks.Data;
    for (auto [tag, value] : bounds) {
        // A bound beyond the recording has no place on the curve, so its line is taken off while
        // the value stays in the record. With a recording of 0.2 s, a bound of 250 ms shows no
        // line.
        if (const std::optional<int> index = RangeTagIndex(value, record.RecordingCTime(), record.RecordingPlotLen()))
            Plot.SetTagIndex(tag, *index);
        else
            Plot.SetTagKind(tag, 0);
    }
}

// Applies the edits to the record as a preview. It does nothing while ReadRanges is already
// running or once the dialog has closed.
void TfmSearchRanges::LatChange()
{
    if (FReading || FClosed) return;
    FReading = true;
    // Every edit that follows is the operator's new try, so its error is shown again.
    FErrorShown = false;
    const bool ok = ReadRanges();
    FReading = false;
    // After a failed read the record, the results and the lines stay as they were.
    if (!ok) return;
    FLinks.Data->SetSearchRanges(FWorking);
    if (FLinks.RefreshResults) FLinks.RefreshResults();
    // Read back after the refresh, so the lines show the ranges the record now holds.
    FWorking = FLinks.Data->GetSearchRanges();
    for (TGraph2D *plot : {FLinks.Plots, FLinks.Grps})
        if (plot) ShowRangeTags(*plot, FWorking, true);
}

bool TfmSearchRanges::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::FocusOut) {
        // Focus that goes to another window (an error box, a menu) is no exit from the edit.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(Event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            const auto edits = Edits();
            // Runs on every exit from an edit, even if its text is unchanged. The event is then
            // passed on, so the edit handles its loss of focus as usual.
            if (std::find(edits.begin(), edits.end(), Watched) != edits.end()) LatChange();
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

void TfmSearchRanges::btnOkClick()
{
    if (FClosed) return;
    // An error the edit's exit showed a moment ago for the same text is not shown again.
    FReading = true;
    // Enter presses the default button without the edit losing focus, so the last text may not
    // have gone through LatChange yet. Unlike there, FErrorShown is not cleared first.
    const bool ok = ReadRanges();
    FReading = false;
    if (!ok) {
        // Text that cannot be read ends the dialog as Cancel does, with FInitial still holding the
        // ranges from the opening.
        done(mrCancel);
        return;
    }
    // FormClose writes FInitial whatever the result is, so this assignment is what makes the new
    // ranges stay.
    FInitial = FWorking;
    done(mrOk);
}

void TfmSearchRanges::rgNormalizedPresetClick(int Index)
{
    // Written at the click, so Cancel does not take it back. idClicked does not fire for
    // setChecked, so filling the buttons in FormShow writes nothing.
    Ini().WriteInteger(kPresets, kNormalizedStartMode, Index);
}

// Esc arrives here too. The override makes it end with mrCancel instead of Qt's own rejected code.
void TfmSearchRanges::reject()
{
    done(mrCancel);
}

void TfmSearchRanges::done(int Result)
{
    // Each way of ending the dialog passes through here, and the two flags let FormClose run once
    // per showing. Without FShown, a dialog that was never shown would write ranges it never read.
    if (FShown && !FClosed) FormClose();
    QDialog::done(Result);
}

void TfmSearchRanges::FormClose()
{
    // Set first, so that an edit losing focus while the dialog is being hidden no longer reaches
    // LatChange.
    FClosed = true;
    const TScanSearchRanges &r = FInitial;
    // The record must have its final ranges before the refresh, or the results would still be
    // those of the last preview.
    FLinks.Data->SetSearchRanges(r);
    if (FLinks.RefreshResults) FLinks.RefreshResults();
    TGraph2D *plots[2] = {FLinks.Plots, FLinks.Grps};
    for (size_t i = 0; i < 2; ++i)
        if (plots[i]) {
            ShowRangeTags(*plots[i], r, false);
            plots[i]->SetGridStyle(FSavedGridStyles[i]);
        }
    UnregisterForm(this);
}

} // namespace mfwindows
