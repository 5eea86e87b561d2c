/*
 * Builds the spectrum dialog in code, copies the caller's plot selector into it and turns clicks
 * on its radio groups into a redraw. SetRecord must run before the dialog is shown, because
 * FormShow ends the dialog when it finds no record. The drawing requested here goes through
 * GuardedShowSpectrum, which hides plots and values when ShowSpectrum fails, so that the captions
 * of the panels behind them appear. The record is kept as a plain pointer and has to outlive its
 * use here, while the caller's selector is read only during SetRecord.
 */
#include "fullfield/recording/spectrum/spectrum_form.h"

#include "common/config/general_data.h"
#include "common/controls/named.h"
#include "common/controls/named_controls.h"
#include "common/dialogs/context_help_hook.h"
#include "common/dialogs/form_placement.h"
#include "common/dialogs/handler_guard.h"
#include "common/dialogs/quiet_selection.h"
#include "common/ini/ext_inifile.h"
#include "common/log/log_levels.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "platform/delphi/tcolor.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
constexpr int kClientWidth = 666;
constexpr int kClientHeight = 482;
// TColor keeps red in the lowest byte and blue in the third, so this is a dark blue and not a dark
// red.
constexpr TColor kPlotBackground = 0x400000;
constexpr TColor kPanelCaptionColor = clRed;
constexpr TColor kH1Color = clMaroon;
constexpr int kPanelCaptionPixels = 16;
constexpr int kSelectorRows = 12; // items per column of the plot selector
constexpr int kDefaultPlotItems = 12;
constexpr int kDefaultPhaseMode = 2; // time
// The position of a caption is its button id, and rgVModeClick uses that id as an index into its
// line types. Both lists must keep the same order.
const char *const kViewModes[] = {"Peeks + Roof", "Peeks", "Curve"};
const char *const kPhaseModes[] = {"Rad", "Degree", "Time"};

QLabel *BoldLabel(const char *Text, const char *Name, QWidget *Parent)
{
    QLabel *label = NamedLabel(Parent, Name, QString::fromLatin1(Text));
    // Starts from the application's default font, not from the font the label already has.
    QFont font;
    font.setBold(true);
    label->setFont(font);
    return label;
}

// A panel whose caption shows only while the plot that fills it is hidden. The terminal font of
// the caption does not exist here; the system's fixed-width font stands in for it.
QLabel *PlotPanel(const char *Caption, const char *Name, TGraph2D *&Plot, const char *PlotName, QWidget *Parent)
{
    QLabel *panel = Named(new QLabel(QString::fromLatin1(Caption), Parent), Name);
    panel->setAlignment(Qt::AlignCenter);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(kPanelCaptionPixels);
    panel->setFont(font);
    // The plot is a child of the label and fills it through the layout, so it covers the caption
    // while visible. The panel owns it; the caller gets only the pointer through the reference.
    Plot = Named(new TGraph2D(panel), PlotName);
    Plot->SetColor(kPlotBackground);
    Plot->SetGridEnabled(true);
    auto *layout = new QVBoxLayout(panel);
    // One pixel on each side keeps the sunken frame from being covered by the plot.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(Plot);
    return panel;
}

// A radio group: a titled box of radio buttons with its button group, item Checked checked.
QGroupBox *RadioGroup(const char *Title, const char *Name, const char *const *Items, int Count, int Checked,
                      QButtonGroup *&Buttons, QWidget *Parent)
{
    QGroupBox *box = Named(new QGroupBox(QString::fromLatin1(Title), Parent), Name);
    Buttons = new QButtonGroup(box);
    auto *layout = new QVBoxLayout(box);
    for (int i = 0; i < Count; ++i) {
        auto *button = new QRadioButton(QString::fromLatin1(Items[i]), box);
        button->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(Name)).arg(i));
        // The id equals the item's index, so the ids run from 0 to Count - 1 and can index a table
        // directly.
        Buttons->addButton(button, i);
        layout->addWidget(button);
    }
    // Checked must lie between 0 and Count - 1, since the group returns a null pointer for an
    // unknown id.
    Buttons->button(Checked)->setChecked(true);
    return box;
}
} // namespace

// BuildForm comes first because the connections and FormCreate use the widgets it makes. The plot
// selector is left unconnected here; FormShow connects it once the first plot has been drawn.
TfmSpec::TfmSpec(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmSpec"));
    setWindowTitle(QStringLiteral("Spectrum"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    BuildForm();
    setFixedSize(kClientWidth, kClientHeight);

    connect(rgVModeButtons, &QButtonGroup::idClicked, this, &TfmSpec::rgVModeClick);
    connect(rgPhaseButtons, &QButtonGroup::idClicked, this, &TfmSpec::rgPhaseClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

TfmSpec::~TfmSpec()
{
    FormDestroy();
}

void TfmSpec::BuildForm()
{
    Label5 = BoldLabel("Time Vector", "Label5", this);
    lbTVec = NamedLabel(this, "lbTVec", QStringLiteral("n/a"));
    Panel2 = PlotPanel("Time data not available.", "Panel2", grTime, "grTime", this);
    Label6 = BoldLabel("Spectral response", "Label6", this);
    Panel1 = PlotPanel("No spectral data for this step!", "Panel1", grSpec, "grSpec", this);
    // Matches item 0 of the view modes, which is checked when rgVMode is made below. Changing one
    // without the other would make the plot disagree with its selector.
    grSpec->SetLineType(ltUniPeekRoof);
    SetLabelColor(Panel2, kPanelCaptionColor);
    SetLabelColor(Panel1, kPanelCaptionColor);

    rgSelChan = Named(new QGroupBox(QStringLiteral("Select Plot"), this), "rgSelChan");
    rgSelChanButtons = new QButtonGroup(rgSelChan);
    // SetSelectorItems fetches this layout from the box and casts it to a grid, so it has to exist
    // before the first call and stay a grid.
    new QGridLayout(rgSelChan);
    QStringList items;
    // Numbers 1 to 12 stand in the selector until SetRecord brings the caller's captions; with a
    // null selector they remain.
    for (int i = 1; i <= kDefaultPlotItems; ++i)
        items << QString::number(i);
    SetSelectorItems(items);

    rgVMode = RadioGroup("Spectrum view mode", "rgVMode", kViewModes, 3, 0, rgVModeButtons, this);
    rgVMode->hide();
    rgPhase = RadioGroup("Phase Mode", "rgPhase", kPhaseModes, 3, kDefaultPhaseMode, rgPhaseButtons, this);
    rgPhase->hide();

    paData = Named(new QFrame(this), "paData");
    paData->setFrameShape(QFrame::StyledPanel);
    lbH1 = BoldLabel("1st Harmonic", "lbH1", paData);
    SetLabelColor(lbH1, kH1Color);
    lbP1 = NamedLabel(paData, "lbP1");
    lbMaxCap = NamedLabel(paData, "lbMaxCap", QStringLiteral("Maximum:"));
    lbMax = NamedLabel(paData, "lbMax");
    lbSNR = BoldLabel("SNR", "lbSNR", paData);
    lbFreq = NamedLabel(paData, "lbFreq");
    btnClose = NamedButton(paData, "btnClose", QStringLiteral("&Close"));

    paHarmonics = Named(new QFrame(paData), "paHarmonics");
    lbH2 = NamedLabel(paHarmonics, "lbH2", QStringLiteral("2nd Harmonic:"));
    lbP2 = NamedLabel(paHarmonics, "lbP2");
    lbH3 = NamedLabel(paHarmonics, "lbH3", QStringLiteral("3rd Harmonic:"));
    lbP3 = NamedLabel(paHarmonics, "lbP3");
    for (QLabel *label : {lbH2, lbP2, lbH3, lbP3})
        SetLabelColor(label, clGreen);
    auto *harmonics = new QGridLayout(paHarmonics);
    harmonics->setContentsMargins(0, 0, 0, 0);
    harmonics->addWidget(lbH2, 0, 0);
    harmonics->addWidget(lbP2, 0, 1);
    harmonics->addWidget(lbH3, 1, 0);
    harmonics->addWidget(lbP3, 1, 1);
    harmonics->setColumnStretch(1, 1);

    auto *values = new QGridLayout(paData);
    values->addWidget(lbH1, 0, 0);
    values->addWidget(lbP1, 0, 1);
    values->addWidget(lbSNR, 1, 0);
    values->addWidget(lbFreq, 1, 1);
    values->addWidget(lbMaxCap, 2, 0);
    values->addWidget(lbMax, 2, 1);
    // The harmonics take rows 0 and 1 of the third column, which leaves row 2 for the close
    // button.
    values->addWidget(paHarmonics, 0, 2, 2, 1);
    values->addWidget(btnClose, 2, 2, Qt::AlignRight);
    values->setColumnStretch(1, 1);
    values->setColumnStretch(2, 1);

    auto *left = new QVBoxLayout;
    auto *timeRow = new QHBoxLayout;
    timeRow->addWidget(Label5);
    timeRow->addWidget(lbTVec, 1);
    left->addLayout(timeRow);
    // The stretch factors share out the height between the two plots at 2 to 3, in favour of the
    // spectrum.
    left->addWidget(Panel2, 2);
    left->addWidget(Label6);
    left->addWidget(Panel1, 3);
    left->addWidget(paData);

    auto *right = new QVBoxLayout;
    right->addWidget(rgSelChan);
    right->addWidget(rgVMode);
    right->addWidget(rgPhase);
    right->addStretch(1);

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right);
}

// Runs at the end of the constructor, as it needs paHarmonics. Without a program ini file the
// second and third harmonics stay hidden.
void TfmSpec::FormCreate()
{
    InitForm(this);
    bool showHarmonics = false;
    if (TExtInifile *ini = GeneralData().ProgIni)
        showHarmonics = ini->ReadOrAddBool(QStringLiteral("Spectrum"), QStringLiteral("ShowHarmonics"), false);
    paHarmonics->setVisible(showHarmonics);
}

void TfmSpec::FormDestroy()
{
    UnregisterForm(this);
}

void TfmSpec::SetSelectorItems(const QStringList &Captions)
{
    // The group returns its buttons as a list of its own, so deleting them during the loop is
    // possible although each one leaves the group as it goes. Deletion also takes them out of the
    // layout.
    for (QAbstractButton *button : rgSelChanButtons->buttons())
        delete button;
    auto *layout = static_cast<QGridLayout *>(rgSelChan->layout());
    for (int i = 0; i < Captions.size(); ++i) {
        auto *button = new QRadioButton(Captions.at(i), rgSelChan);
        button->setObjectName(QStringLiteral("rgSelChan_%1").arg(i));
        rgSelChanButtons->addButton(button, i);
        // Fills a column from top to bottom before starting the next: item 11 ends the first
        // column, and item 14 lands in row 2 of the second.
        layout->addWidget(button, i % kSelectorRows, i / kSelectorRows);
    }
}

void TfmSpec::SetRecord(TPortData *Record, const QButtonGroup *Selector)
{
    m_record = Record;
    // Cuts off the selector's click handler while its buttons are replaced. The handle then tests
    // false, which lets FormShow connect again at the next show. This happens before the null
    // check, so it holds for a null selector too.
    disconnect(m_selChanClick);
    if (!Selector) return;
    QStringList captions;
    for (const QAbstractButton *button : Selector->buttons())
        captions << button->text();
    SetSelectorItems(captions);
    SetRadioGroupIndexQuiet(rgSelChanButtons, GetRadioGroupIndex(Selector));
}

// Each show event centres the dialog and draws again, so a dialog shown a second time picks up a
// record set in between.
void TfmSpec::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    CenterOnScreen(this);
    FormShow();
}

void TfmSpec::FormShow()
{
    if (!m_record) {
        // Ending the dialog from its own show handler would leave its loop running.
        QMetaObject::invokeMethod(
            this, [this] { done(kNoRecordResult); }, Qt::QueuedConnection);
        return;
    }
    // With no plot selected the panels tell that there is nothing to show.
    GuardedShowSpectrum(QStringLiteral("FormShow"));
    // The connection is made only if none is alive. Otherwise every further show would add one,
    // and a single click would redraw several times.
    if (!m_selChanClick)
        m_selChanClick = connect(rgSelChanButtons, &QButtonGroup::idClicked, this, &TfmSpec::rgSelChanClick);
}

// F1 is used up by the help request. All other keys go on to QDialog, which among other things
// closes the dialog on Escape.
void TfmSpec::keyPressEvent(QKeyEvent *Event)
{
    if (FormKeyDown(Event)) return;
    QDialog::keyPressEvent(Event);
}

bool TfmSpec::FormKeyDown(QKeyEvent *Event)
{
    if (Event->key() != Qt::Key_F1) return false;
    RequestContextHelp(this);
    return true;
}

// The common way into ShowSpectrum for showing the form and for all three radio groups. Where
// names the calling handler for the log. After a failure everything is hidden, including a plot
// that was already filled before the failure.
void TfmSpec::GuardedShowSpectrum(const QString &Where)
{
    // A record's values must not end the program from a handler; the panels say "no data".
    if (!RunGuarded(kLogWorkflow, Where, [this] { ShowSpectrum(); })) ShowNoData(true);
}

void TfmSpec::rgSelChanClick()
{
    GuardedShowSpectrum(QStringLiteral("rgSelChanClick"));
}

void TfmSpec::rgVModeClick()
{
    static constexpr TLineType kLineTypes[] = {ltUniPeekRoof, ltUniPeek, ltPlot};
    const int mode = GetRadioGroupIndex(rgVModeButtons);
    // With no item checked the index falls outside the range and the plot keeps its line type. The
    // type is set before the redraw, so the new curve is drawn with it.
    if (mode >= 0 && mode < 3) grSpec->SetLineType(kLineTypes[mode]);
    GuardedShowSpectrum(QStringLiteral("rgVModeClick"));
}

// The phase mode affects the text of the values, which ShowSpectrum makes, so a change of mode
// needs the whole pass again.
void TfmSpec::rgPhaseClick()
{
    GuardedShowSpectrum(QStringLiteral("rgPhaseClick"));
}

void TfmSpec::SetLabelColor(QLabel *Label, TColor Color)
{
    // Works on a copy of the label's palette and changes only the text colour, so the other
    // colours stay as they were.
    QPalette palette = Label->palette();
    palette.setColor(QPalette::WindowText, TColorToQColor(Color));
    Label->setPalette(palette);
}

void TfmSpec::ShowNoData(bool NoData)
{
    grTime->setVisible(!NoData);
    grSpec->setVisible(!NoData);
    // The close button sits in paData and disappears with it; the title bar and the Escape key
    // still close the dialog then.
    paData->setVisible(!NoData);
}
