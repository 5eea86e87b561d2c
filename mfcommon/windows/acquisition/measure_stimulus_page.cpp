// The Stimulus page: its controls, the pictures of the pattern items and the connections of
// its handlers.
#include "mfcommon/windows/acquisition/measure_form.h"

#include "mfcommon/windows/acquisition/controls/picture_item_delegate.h"

#include "common/translate/translate.h"
#include "mfcommon/display/controls/comb_view.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace mfwindows {

namespace {
// Builds one page of the acquisition form and ties it to the form's handlers. CreateStimulusPage
// makes the controls group by group, keeps them in form members, sets their start values and calls
// ConnectStimulusPage last, because the connections use those members at once. From then on user
// input runs from a Qt signal, an exit handler, the comb callback or a focus change through a
// small lambda into a method of TfmMeasure, with the control concerned as Sender. The pattern
// pictures take another path: one drawing function serves both the item icons and the delegate of
// the open list.
constexpr int kPatternCount = 10;
// Number of entries in cbBlitz. They run from 1 to 10 frames, so the index is the frame count
// minus one: index 0 is 1 frame, index 9 is 10 frames.
constexpr int kFlashLengths = 10;

// Hands the same pointer back with its own type, so a control can be created, named and stored in
// one expression.
template <typename T> T *Named(T *Widget, const char *Name)
{
    Widget->setObjectName(QLatin1String(Name));
    return Widget;
}

QLabel *Label(QWidget *Parent, const char *Name, const QString &Text)
{
    return Named(new QLabel(Text, Parent), Name);
}

// Autodefault is switched off because in a QDialog, Enter pressed in a line edit would otherwise
// click an autodefault button while the user only wants to confirm a value.
QPushButton *Button(QWidget *Parent, const char *Name, const QString &Text)
{
    auto *button = Named(new QPushButton(Text, Parent), Name);
    button->setAutoDefault(false);
    return button;
}

QCheckBox *Check(QWidget *Parent, const char *Name, const QString &Text)
{
    return Named(new QCheckBox(Text, Parent), Name);
}

QLineEdit *Edit(QWidget *Parent, const char *Name, const QString &Text = QString())
{
    auto *edit = Named(new QLineEdit(Text, Parent), Name);
    edit->setMaximumWidth(70);
    return edit;
}

// True for the group itself and for widgets nested in it at any depth. A null pointer on either
// side gives false, so focus that goes nowhere counts as outside the group.
bool Inside(const QWidget *Group, const QWidget *Widget)
{
    return Widget && Group && (Widget == Group || Group->isAncestorOf(Widget));
}

// Runs a handler on a double click of the watched control.
class TDoubleClick : public QObject
{
public:
    // The filter does not attach itself: the caller still has to pass it to installEventFilter.
    // Parent owns it, so giving the watched control as parent makes both end together.
    TDoubleClick(std::function<void()> Handler, QObject *Parent) : QObject(Parent), FHandler(std::move(Handler)) {}

protected:
    // Returning true keeps the double click from the control itself. Other events go on to the
    // base class and reach the control as usual.
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::MouseButtonDblClick) {
            FHandler();
            return true;
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    std::function<void()> FHandler;
};

} // namespace

// Has to stay callable without an object, because the lambda in CreateStimulusPage that calls it
// captures nothing. The same holds for cbPatternTypeDrawItem.
void TfmMeasure::cbPatternDrawItem(QPainter &Canvas, const QRect &Rect, int Pattern)
{
    DrawPatternPicture(Canvas, Rect, Pattern);
}

void TfmMeasure::cbPatternTypeDrawItem(QPainter &Canvas, const QRect &Rect, int Type)
{
    DrawPatternTypePicture(Canvas, Rect, Type);
}

// Returns a page without a parent, so the caller has to give it one. The controls are children of
// the page and are deleted with it, which means the member pointers set here are valid just as
// long as the page lives.
QWidget *TfmMeasure::CreateStimulusPage()
{
    auto *page = Named(new QWidget, "tsColsContr");
    auto *layout = new QGridLayout(page);

    // The field view with its distortion centre.
    auto *field = new QVBoxLayout;
    cvFixSel = Named(new TCombView(page), "cvFixSel");
    cvFixSel->setMinimumSize(180, 180);
    cvFixSel->setFocusPolicy(Qt::ClickFocus);
    cvFixSel->SetCombType(ct2D);
    field->addWidget(cvFixSel, 1);
    lbDistCentre = Label(page, "lbDistCentre", QString());
    field->addWidget(lbDistCentre);
    layout->addLayout(field, 0, 0, 3, 1);

    // The stimulator.
    auto *device = Named(new QGroupBox(TranslateText(QStringLiteral("Stimulator")), page), "gbStimulator");
    auto *dev = new QGridLayout(device);
    lbDeviceSel = Label(device, "lbDeviceSel", TranslateText(QStringLiteral("Stimulator")));
    cbDeviceSel = Named(new QComboBox(device), "cbDeviceSel");
    cbDeviceSel->setToolTip(
        TranslateText(QStringLiteral("if there are different stimulators available, select the desired one here!")));
    cbDeviceSel->setMinimumWidth(140);
    cbDeviceSel->setEnabled(false);
    dev->addWidget(lbDeviceSel, 0, 0);
    dev->addWidget(cbDeviceSel, 0, 1, 1, 2);
    lbSBCVer = Label(device, "lbSBCVer", QString());
    // An explicit hide() outlasts the showing of the page: the label stays out of sight until it
    // is shown by its own call. The other controls hidden in this method follow the same rule, and
    // the grid gives them no room meanwhile.
    lbSBCVer->hide();
    dev->addWidget(lbSBCVer, 1, 0, 1, 3);
    lbHRAOffs = Label(device, "lbHRAOffs", TranslateText(QStringLiteral("HRA Line Offset")));
    edHRAOffs = Edit(device, "edHRAOffs", QStringLiteral("0"));
    lbHRAOffs->hide();
    edHRAOffs->hide();
    dev->addWidget(lbHRAOffs, 2, 0);
    dev->addWidget(edHRAOffs, 2, 1);
    lbCRTZoom = Label(device, "lbCRTZoom", TranslateText(QStringLiteral("CRT Zoom [20-100 %]")));
    edCRTZoom = Edit(device, "edCRTZoom");
    lbCRTZoom->hide();
    edCRTZoom->hide();
    dev->addWidget(lbCRTZoom, 3, 0);
    dev->addWidget(edCRTZoom, 3, 1);
    cbStillBio = Check(device, "cbStillBio", TranslateText(QStringLiteral("\"Dark\" Biosignal")));
    dev->addWidget(cbStillBio, 4, 0, 1, 3);
    sbCalibrate = Button(device, "sbCalibrate", TranslateText(QStringLiteral("Show Calibration Pattern")));
    // Checkable makes the button a switch. Its state has already changed when clicked is emitted,
    // so a handler that reads isChecked() gets the new state.
    sbCalibrate->setCheckable(true);
    sbCalibrate->setEnabled(false);
    dev->addWidget(sbCalibrate, 5, 0, 1, 3);
    dev->setColumnStretch(2, 1);
    layout->addWidget(device, 0, 1);

    gbTimeShift = Named(new QGroupBox(TranslateText(QStringLiteral("Time Shift Correction")), page), "gbTimeShift");
    auto *shiftLayout = new QVBoxLayout(gbTimeShift);
    cbTimeShift = Named(new QComboBox(gbTimeShift), "cbTimeShift");
    cbTimeShift->addItems({TranslateText(QStringLiteral("Receive values from stimulator s/w")),
                           TranslateText(QStringLiteral("Fix time shift for all segments")),
                           TranslateText(QStringLiteral("Values from stim. plus fix shift"))});
    edTimeShift = Edit(gbTimeShift, "edTimeShift", QStringLiteral("10"));
    edTimeShift->hide();
    shiftLayout->addWidget(cbTimeShift);
    shiftLayout->addWidget(edTimeShift);
    layout->addWidget(gbTimeShift, 1, 1);

    // Pattern options and distortion.
    gbPattern = Named(new QGroupBox(TranslateText(QStringLiteral("Pattern")), page), "gbPattern");
    auto *pat = new QGridLayout(gbPattern);
    int row = 0;
    lbPattern = Label(gbPattern, "lbPattern", TranslateText(QStringLiteral("Pattern 2:")));
    cbPattern = Named(new QComboBox(gbPattern), "cbPattern");
    // Used twice: for the icon kept with an entry and, through the delegate, for the entry in the
    // open list. Both therefore come from the same drawing code.
    const auto drawPattern = [](QPainter &Canvas, const QRect &Rect, int Value) {
        cbPatternDrawItem(Canvas, Rect, Value);
    };
    // Patterns count from 1 while box entries count from 0: pattern 3 sits at index 2 and has 3 as
    // its text. Code that turns an index into a pattern has to add one.
    for (int n = 1; n <= kPatternCount; ++n)
        cbPattern->addItem(PictureIcon(drawPattern, n), QString::number(n));
    // setItemDelegate does not take ownership, so the box is given as parent to delete the
    // delegate.
    cbPattern->setItemDelegate(new TPictureItemDelegate(drawPattern, cbPattern));
    cbPattern->setMinimumWidth(70);
    pat->addWidget(lbPattern, row, 0);
    // row moves on only with the second widget, so label and control share a row. The lines fill
    // rows 0 to 5, and the stretch set at the end falls on the empty row 6.
    pat->addWidget(cbPattern, row++, 1);
    lbPatternType = Label(gbPattern, "lbPatternType", TranslateText(QStringLiteral("Pattern - Reversal")));
    cbPatternType = Named(new QComboBox(gbPattern), "cbPatternType");
    const auto drawType = [](QPainter &Canvas, const QRect &Rect, int Value) {
        cbPatternTypeDrawItem(Canvas, Rect, Value);
    };
    // Here value and index agree, 0 and 1, unlike the patterns, which start at 1.
    for (int t = 0; t <= 1; ++t)
        cbPatternType->addItem(PictureIcon(drawType, t), QString::number(t));
    cbPatternType->setItemDelegate(new TPictureItemDelegate(drawType, cbPatternType));
    cbPatternType->setMinimumWidth(70);
    pat->addWidget(lbPatternType, row, 0);
    pat->addWidget(cbPatternType, row++, 1);
    lbCombDiff = Label(gbPattern, "lbCombDiff", TranslateText(QStringLiteral("Comb Diff. (%)")));
    edCombDiff = Edit(gbPattern, "edCombDiff", QStringLiteral("0"));
    pat->addWidget(lbCombDiff, row, 0);
    pat->addWidget(edCombDiff, row++, 1);
    lbBlitz = Label(gbPattern, "lbBlitz", TranslateText(QStringLiteral("Flash Length")));
    cbBlitz = Named(new QComboBox(gbPattern), "cbBlitz");
    for (int n = 1; n <= kFlashLengths; ++n)
        cbBlitz->addItem(TranslateFormat(n == 1 ? QStringLiteral("%d Frame") : QStringLiteral("%d Frames"), {n}));
    lbBlitz->hide();
    cbBlitz->hide();
    pat->addWidget(lbBlitz, row, 0);
    pat->addWidget(cbBlitz, row++, 1);
    cbEdgeEnbl = Check(gbPattern, "cbEdgeEnbl", TranslateText(QStringLiteral("Show Edges")));
    cbEnumerate = Check(gbPattern, "cbEnumerate", TranslateText(QStringLiteral("Show Numbers")));
    pat->addWidget(cbEdgeEnbl, row++, 0, 1, 2);
    pat->addWidget(cbEnumerate, row++, 0, 1, 2);
    pat->setRowStretch(row, 1);
    layout->addWidget(gbPattern, 0, 2);

    auto *distortion = Named(new QGroupBox(TranslateText(QStringLiteral("Distortion")), page), "gbDistortion");
    auto *dist = new QGridLayout(distortion);
    lbDist = Label(distortion, "lbDist", TranslateText(QStringLiteral("Distortion Factor")));
    edDist = Edit(distortion, "edDist", QStringLiteral("4.0"));
    dist->addWidget(lbDist, 0, 0);
    dist->addWidget(edDist, 0, 1);
    cbDistAllowed = Check(distortion, "cbDistAllowed", TranslateText(QStringLiteral("Distortion Allowed")));
    cbDistAllowed->setChecked(true);
    dist->addWidget(cbDistAllowed, 1, 0, 1, 2);
    lbLDist = Label(distortion, "lbLDist", TranslateText(QStringLiteral("ZQ-LED profile")));
    cbLDist = Named(new QComboBox(distortion), "cbLDist");
    btnLEDSetup = Button(distortion, "btnLEDSetup", TranslateText(QStringLiteral("LED-Stim Profile Setup")));
    for (QWidget *w : std::initializer_list<QWidget *>{lbLDist, cbLDist, btnLEDSetup})
        w->hide();
    dist->addWidget(lbLDist, 2, 0);
    dist->addWidget(cbLDist, 2, 1);
    dist->addWidget(btnLEDSetup, 3, 0, 1, 2);
    dist->setRowStretch(4, 1);
    layout->addWidget(distortion, 1, 2, 2, 1);

    // Fixation.
    gbFixation = Named(new QGroupBox(TranslateText(QStringLiteral("Fixation Settings")), page), "gbFixation");
    auto *fix = new QGridLayout(gbFixation);
    rgFType = Named(new QGroupBox(TranslateText(QStringLiteral("Type")), gbFixation), "rgFType");
    auto *types = new QGridLayout(rgFType);
    FTypeButtons = new QButtonGroup(rgFType);
    // The button id is the index into FixTypeNames, yet after the loop a button is looked up by a
    // TFixType value. Names and enum must therefore keep the same order. Two columns are filled
    // row by row: i = 3 goes to row 1, column 1.
    for (int i = 0; i < FixTypeNames().size(); ++i) {
        auto *radio = new QRadioButton(TranslateText(FixTypeNames().at(i)), rgFType);
        radio->setObjectName(QStringLiteral("rgFType") + QString::number(i));
        FTypeButtons->addButton(radio, i);
        types->addWidget(radio, i / 2, i % 2);
    }
    FTypeButtons->button(int(TFixType::Cross))->setChecked(true);
    fix->addWidget(rgFType, 0, 0, 1, 2);
    lbFixSize = Label(gbFixation, "lbFixSize", TranslateText(QStringLiteral("Size [deg]")));
    edFixSize = Edit(gbFixation, "edFixSize", QStringLiteral("1"));
    fix->addWidget(lbFixSize, 1, 0);
    fix->addWidget(edFixSize, 1, 1);
    cbFixBlink = Check(gbFixation, "cbFixBlink", TranslateText(QStringLiteral("Blinking")));
    cbFixBlink->hide();
    fix->addWidget(cbFixBlink, 2, 0, 1, 2);
    btnEditFixText = Button(gbFixation, "btnEditFixText", TranslateText(QStringLiteral("Edit Fix.Text")));
    btnEditFixText->hide();
    fix->addWidget(btnEditFixText, 3, 0, 1, 2);
    layout->addWidget(gbFixation, 0, 3);

    // The four stimulus colours and the intensity modes.
    gbColors = Named(new QGroupBox(TranslateText(QStringLiteral("Colors")), page), "gbColors");
    auto *cols = new QGridLayout(gbColors);
    // The background fill is needed for a label to show its own palette colour; without it the
    // background of the group would show through.
    const auto colorLabel = [this](const char *Name, const QString &Text) {
        QLabel *label = Label(gbColors, Name, Text);
        label->setAlignment(Qt::AlignCenter);
        label->setAutoFillBackground(true);
        label->setFrameShape(QFrame::Box);
        label->setMinimumWidth(80);
        return label;
    };
    lbColL = colorLabel("lbColL", TranslateText(QStringLiteral("Light")));
    lbColD = colorLabel("lbColD", TranslateText(QStringLiteral("Dark")));
    lbColB = colorLabel("lbColB", TranslateText(QStringLiteral("Background")));
    lbFc = colorLabel("lbFc", TranslateText(QStringLiteral("Fixation")));
    cols->addWidget(lbColL, 0, 0);
    cols->addWidget(lbColD, 0, 1);
    cols->addWidget(lbColB, 1, 0);
    cols->addWidget(lbFc, 1, 1);
    btnColorDlg = Button(gbColors, "btnColorDlg", TranslateText(QStringLiteral("Select Colors")));
    cols->addWidget(btnColorDlg, 2, 0, 1, 2);
    lbIntens = Label(gbColors, "lbIntens", TranslateText(QStringLiteral("Intensity")));
    cols->addWidget(lbIntens, 3, 0, 1, 2);
    cbIntens = Named(new QComboBox(gbColors), "cbIntens");
    cbIntens->setMinimumWidth(120);
    btnSetupMonIntens = Button(gbColors, "btnSetupMonIntens", TranslateText(QStringLiteral("Setup")));
    cols->addWidget(cbIntens, 4, 0);
    cols->addWidget(btnSetupMonIntens, 4, 1);
    layout->addWidget(gbColors, 1, 3, 2, 1);

    // Column 0 and row 2 take the spare room. The field view spans rows 0 to 2 and so grows both
    // ways, while the distortion and colour groups span rows 1 and 2 and gain height.
    layout->setColumnStretch(0, 1);
    layout->setRowStretch(2, 1);
    ConnectStimulusPage();
    return page;
}

// Switches the clicks in the field view on or off by setting or clearing the callback. Repeating a
// call with the same value changes nothing, as the callback is replaced and not added to a list.
void TfmMeasure::ConnectFixSelClick(bool Connected)
{
    if (!Connected) {
        cvFixSel->OnCombClick = nullptr;
        return;
    }
    cvFixSel->OnCombClick = [this](QObject *Sender, Qt::MouseButton Button, TComb Comb, int, int) {
        if (Button == Qt::LeftButton) cvFixSelCombClick(Sender, int(Comb));
    };
}

// Signals such as activated, clicked, textEdited and idClicked come from user actions. setText,
// setCurrentIndex or setChecked in code does not emit them, so filling these controls from
// settings does not run the handlers. This method must run once per page, since a second run would
// connect the handlers again and call them twice.
void TfmMeasure::ConnectStimulusPage()
{
    ConnectFixSelClick(true);
    connect(cbPattern, &QComboBox::activated, this, [this] { cbPatternChange(cbPattern); });
    connect(cbPatternType, &QComboBox::activated, this, [this] { cbPatternTypeChange(cbPatternType); });
    connect(edCombDiff, &QLineEdit::textEdited, this, [this] { edCombDiffChange(edCombDiff); });
    // Stands beside textEdited on purpose: that signal also delivers half-typed text, for example
    // the 1 on the way to 15, so edCombDiffChange has to cope with unfinished values.
    SetExitHandler(edCombDiff, [this](QObject *Sender) { edCombDiffExit(Sender); });
    connect(cbBlitz, &QComboBox::activated, this, [this] { cbBlitzChange(cbBlitz); });
    connect(cbStillBio, &QCheckBox::clicked, this, [this] { cbStillBioClick(cbStillBio); });
    connect(cbEdgeEnbl, &QCheckBox::clicked, this, [this] { cbEdgeEnblClick(cbEdgeEnbl); });
    connect(cbEnumerate, &QCheckBox::clicked, this, [this] { cbEnumerateClick(cbEnumerate); });
    connect(cbFixBlink, &QCheckBox::clicked, this, [this] { cbFixBlinkClick(cbFixBlink); });
    SetExitHandler(edDist, [this](QObject *Sender) { edDistExit(Sender); });
    connect(cbDistAllowed, &QCheckBox::clicked, this, [this] { cbDistAllowedClick(cbDistAllowed); });
    connect(cbLDist, &QComboBox::activated, this, [this] { cbLDistChange(cbLDist); });
    connect(btnLEDSetup, &QPushButton::clicked, this, [this] { btnLEDSetupClick(btnLEDSetup); });
    connect(edHRAOffs, &QLineEdit::textEdited, this, [this] { edHRAOffsChange(edHRAOffs); });
    SetExitHandler(edHRAOffs, [this](QObject *Sender) { edHRAOffsExit(Sender); });
    connect(cbTimeShift, &QComboBox::activated, this, [this] { cbTimeShiftChange(cbTimeShift); });
    SetExitHandler(edCRTZoom, [this](QObject *Sender) { edCRTZoomExit(Sender); });
    connect(sbCalibrate, &QPushButton::clicked, this, [this] { sbCalibrateClick(sbCalibrate); });
    // The lambda drops the id of the clicked button, so the handler has to ask FTypeButtons for
    // the choice.
    connect(FTypeButtons, &QButtonGroup::idClicked, this, [this] { rgFTypeClick(rgFType); });
    connect(edFixSize, &QLineEdit::textEdited, this, [this] { edFixSizeChange(edFixSize); });
    SetExitHandler(edFixSize, [this](QObject *Sender) { edFixSizeExit(Sender); });
    connect(btnColorDlg, &QPushButton::clicked, this, [this] { btnColorDlgClick(btnColorDlg); });
    // QLabel has no signal for a double click, hence the event filter. With lbFc as Sender the
    // handler can tell this call from a click on btnColorDlg. The label owns the filter.
    lbFc->installEventFilter(new TDoubleClick([this] { btnColorDlgClick(lbFc); }, lbFc));
    connect(cbIntens, &QComboBox::activated, this, [this] { cbIntensChange(cbIntens); });
    connect(btnSetupMonIntens, &QPushButton::clicked, this, [this] { btnSetupMonIntensClick(btnSetupMonIntens); });
    connect(btnEditFixText, &QPushButton::clicked, this, [this] { btnEditFixTextClick(btnEditFixText); });
    // Leaving the time-shift group stores it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *Old, QWidget *Now) {
        // A move from the box to the edit has both widgets inside the group, so nothing happens
        // yet. When the focus goes to another program, Now is null and this counts as leaving.
        if (Inside(gbTimeShift, Old) && !Inside(gbTimeShift, Now)) gbTimeShiftExit(gbTimeShift);
    });
}

} // namespace mfwindows
