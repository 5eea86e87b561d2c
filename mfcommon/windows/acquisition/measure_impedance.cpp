// The Impedance page: one row of values per channel, start and stop, the tested channels, the
// electrode help picture, and the measuring cycle run from the acquisition poll.

#include "mfcommon/windows/acquisition/measure_form.h"

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/plot/graph2d_types.h"
#include "common/translate/translate.h"
#include "mfcommon/core/hardware/adc_kpc.h"
#include "mfcommon/core/hardware/mf_ampl_ctrl.h"
#include "mfcommon/core/modes/mf_mode.h"
#include "mfcommon/core/modes/mode_gen.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <span>

namespace mfwindows {

namespace {
constexpr int kImpedanceIntervalUs = 1000;
// Samples per block, and also the length ShowImpedance reads. At 1000 microseconds per sample a
// block lasts 256 ms.
constexpr int kImpedanceSamples = 256;
// Wider than the original 140 and 120 pixels: a ten-character channel name and "> 50.0kOhm" fit.
constexpr int kLabelWidth = 180;
constexpr int kValueWidth = 130;
constexpr int kValueHeight = 24;
// Room right of each value column for the marker of the value just measured.
constexpr int kMarkerColumn = 24;
// The gap is taken out of the marker column, which leaves the marker 24 - 5 = 19 pixels wide.
constexpr int kMarkerGap = 5;
constexpr int kHelpPictureSize = 400;

QLabel *NamedLabel(QWidget *Parent, const QString &Name, const QString &Text)
{
    auto *label = new QLabel(Text, Parent);
    label->setObjectName(Name);
    return label;
}

QColor ChannelColour(int Channel)
{
    // Channels count from 1 and colours from 0. The remainder starts the colours again when there
    // are more channels than entries, so the index stays inside the table.
    return TColorToQColor(Graph2DChannelColors[size_t(Channel - 1) % Graph2DChannelColors.size()]);
}

void SetTextColour(QLabel *Label, const QColor &Colour)
{
    // Works on a copy of the label's own palette, so the black background set in ValuePanel
    // survives each change of text colour.
    QPalette palette = Label->palette();
    palette.setColor(QPalette::WindowText, Colour);
    Label->setPalette(palette);
}

QLabel *ValuePanel(QWidget *Parent, const QString &Name, int Channel)
{
    QLabel *panel = NamedLabel(Parent, Name, QStringLiteral("0"));
    panel->setFixedSize(kValueWidth, kValueHeight);
    panel->setAlignment(Qt::AlignCenter);
    // A label does not fill its background by default. Without this the black Window colour would
    // not show.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::black);
    panel->setPalette(palette);
    SetTextColour(panel, ChannelColour(Channel));
    QFont font = panel->font();
    font.setPointSize(14);
    panel->setFont(font);
    return panel;
}
} // namespace

// Builds the fixed parts of the page; the channel rows follow in BuildImpedancePanel. The page is
// returned without a parent, so the caller has to place it in one.
QWidget *TfmMeasure::CreateImpedancePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsImpedance"));
    auto *layout = new QHBoxLayout(page);

    auto *left = new QVBoxLayout;
    paImpedance = new QWidget(page);
    paImpedance->setObjectName(QStringLiteral("paImpedance"));
    auto *grid = new QGridLayout(paImpedance);
    grid->setContentsMargins(20, 8, 0, 8);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    grid->setColumnMinimumWidth(0, kLabelWidth);
    // The grid columns are name, value, marker, reference value, marker. Columns 2 and 4 hold no
    // widgets and just reserve room for lbCurrent.
    grid->setColumnMinimumWidth(2, kMarkerColumn);
    grid->setColumnMinimumWidth(4, kMarkerColumn);
    lbImpChannel = NamedLabel(paImpedance, QStringLiteral("lbImpChannel"), TranslateText(QStringLiteral("Channel")));
    lbVal = NamedLabel(paImpedance, QStringLiteral("lbVal"), TranslateText(QStringLiteral("Imped. Value")));
    lbRefImp =
        NamedLabel(paImpedance, QStringLiteral("lbRefImp"), TranslateText(QStringLiteral("Reference electrode (-)")));
    grid->addWidget(lbImpChannel, 0, 0);
    grid->addWidget(lbVal, 0, 1, 1, 2);
    grid->addWidget(lbRefImp, 0, 3, 1, 2);
    // The marker is a child of the panel but not part of the grid, because ShowImpedance moves it
    // by hand and a layout would move it back.
    lbCurrent = NamedLabel(paImpedance, QStringLiteral("lbCurrent"), QStringLiteral("<"));
    lbCurrent->setFixedSize(kMarkerColumn - kMarkerGap, kValueHeight);
    lbCurrent->setAlignment(Qt::AlignCenter);
    lbCurrent->hide();
    left->addWidget(paImpedance);
    lbImpInfo = NamedLabel(page, QStringLiteral("lbImpInfo"), QString());
    left->addWidget(lbImpInfo);
    lbTesting = NamedLabel(page, QStringLiteral("lbTesting"), TranslateText(QStringLiteral("Running...")));
    lbTesting->hide();
    left->addWidget(lbTesting);
    left->addStretch(1);
    layout->addLayout(left);

    auto *side = new QVBoxLayout;
    btnImpRun = new QPushButton(TranslateText(QStringLiteral("Start")), page);
    btnImpRun->setObjectName(QStringLiteral("btnImpRun"));
    btnImpRun->setToolTip(TranslateText(QStringLiteral("start cyclic impedance test")));
    btnImpStop = new QPushButton(TranslateText(QStringLiteral("Stop")), page);
    btnImpStop->setObjectName(QStringLiteral("btnImpStop"));
    btnImpStop->setToolTip(TranslateText(QStringLiteral("stop impedance test")));
    for (QPushButton *button : {btnImpRun, btnImpStop}) {
        // In a dialog, a push button can otherwise become the default and be pressed by the Enter
        // key.
        button->setAutoDefault(false);
        side->addWidget(button);
    }
    rgImpChan = new QGroupBox(TranslateText(QStringLiteral("Tested Channels")), page);
    rgImpChan->setObjectName(QStringLiteral("rgImpChan"));
    // SetImpChanItems casts this layout and fills the button group, so both must exist before it
    // is called.
    new QGridLayout(rgImpChan);
    ImpChanButtons = new QButtonGroup(rgImpChan);
    // The measuring cycle moves the selection, the operator does not.
    rgImpChan->setEnabled(false);
    SetImpChanItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    side->addWidget(rgImpChan);
    cbElecImages = new QCheckBox(TranslateText(QStringLiteral("show electrode help")), page);
    cbElecImages->setObjectName(QStringLiteral("cbElecImages"));
    side->addWidget(cbElecImages);
    side->addStretch(1);
    layout->addLayout(side);

    paElecs = new QWidget(page);
    paElecs->setObjectName(QStringLiteral("paElecs"));
    auto *pictures = new QVBoxLayout(paElecs);
    paElecsCaption = NamedLabel(paElecs, QStringLiteral("paElecsCaption"), QString());
    paElecsCaption->setWordWrap(true);
    imElecs = NamedLabel(paElecs, QStringLiteral("imElecs"), QString());
    // With the Ignored policy the picture's size does not count in the layout, so a large picture
    // cannot force the window to grow.
    imElecs->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    imElecs->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pictures->addWidget(paElecsCaption);
    pictures->addWidget(imElecs, 1);
    paElecs->hide();
    layout->addWidget(paElecs, 1);
    // Without the picture the room beside the buttons stays empty; they keep their width.
    layout->addStretch(0);

    connect(btnImpRun, &QPushButton::clicked, this, [this] { btnImpRunClick(btnImpRun); });
    connect(btnImpStop, &QPushButton::clicked, this, [this] { btnImpStopClick(btnImpStop); });
    connect(cbElecImages, &QCheckBox::clicked, this, [this] { cbElecImagesClick(cbElecImages); });
    return page;
}

// Adds one row per configured channel. Rows and list entries are appended without clearing earlier
// ones, so a second call would double them.
void TfmMeasure::BuildImpedancePanel()
{
    btnImpRun->setEnabled(true);
    btnImpStop->setEnabled(false);
    // Only this amplifier type shows separate values for the active and the reference electrode.
    // Otherwise the second column and its heading stay hidden.
    const bool reference = GeneralData().AmplType == 1;
    auto *grid = static_cast<QGridLayout *>(paImpedance->layout());
    // The configured count is limited to the sample buffers there are. A count of 0 or less gives
    // no rows.
    const int channels = std::clamp(GeneralData().ChannelCount, 0, kChannelBuffers);
    for (int n = 1; n <= channels; ++n) {
        QLabel *label = NamedLabel(paImpedance, QStringLiteral("lbImpChan%1").arg(n), QStringLiteral("C%1").arg(n));
        label->setFixedSize(kLabelWidth, 20);
        QFont font = label->font();
        font.setPointSize(10);
        font.setBold(true);
        label->setFont(font);
        QLabel *active = ValuePanel(paImpedance, QStringLiteral("paImpVal%1").arg(n), n);
        QLabel *other = ValuePanel(paImpedance, QStringLiteral("paImpRef%1").arg(n), n);
        // The reference panel is created even when hidden, so that all three lists keep the same
        // length and channel n is at index n - 1 in each.
        other->setVisible(reference);
        grid->addWidget(label, n, 0);
        grid->addWidget(active, n, 1);
        grid->addWidget(other, n, 3);
        FImpLabels << label;
        FImpValues << active;
        FImpRefValues << other;
    }
    // The empty row below the last channel takes the spare height, row 5 with four channels, and
    // the rows above stay close together.
    grid->setRowStretch(channels + 1, 1);
    FImpActive.assign(size_t(channels), 0.0);
    FImpReference.assign(size_t(channels), 0.0);
    lbRefImp->setVisible(reference);
    lbVal->setText(TranslateText(reference ? QStringLiteral("Active electrode") : QStringLiteral("Imped. Value")));
}

void TfmMeasure::ShowImpedanceChannelName(int Channel, const QString &Name)
{
    // Channels without a row are ignored. Channel 2 named "Oz" is shown as "2: Oz".
    if (Channel >= 1 && Channel <= FImpLabels.size())
        FImpLabels.at(Channel - 1)->setText(QString::number(Channel) + QStringLiteral(": ") + Name);
}

double TfmMeasure::StoredImpedance(int Channel, bool Reference) const
{
    const std::vector<double> &values = Reference ? FImpReference : FImpActive;
    // Returns 0 both for a channel outside the list and for one not measured yet, so callers
    // cannot tell the two apart.
    return Channel >= 1 && size_t(Channel) <= values.size() ? values[size_t(Channel - 1)] : 0.0;
}

// The tested channels.

void TfmMeasure::SetImpChanItems(const QStringList &Items)
{
    // buttons() returns a copy of the list, so removing and deleting inside the loop is allowed.
    // Deleting a button also takes it out of the grid.
    for (QAbstractButton *button : ImpChanButtons->buttons()) {
        ImpChanButtons->removeButton(button);
        delete button;
    }
    auto *grid = static_cast<QGridLayout *>(rgImpChan->layout());
    for (int i = 0; i < Items.size(); ++i) {
        auto *radio = new QRadioButton(Items.at(i), rgImpChan);
        radio->setObjectName(QStringLiteral("rgImpChan%1").arg(i));
        // The id is the position in the list, not the channel number; ImpChanIndex and
        // SetImpChanIndex work with it.
        ImpChanButtons->addButton(radio, i);
        // Fills two columns row by row: item 3 goes to row 1, column 1.
        grid->addWidget(radio, i / 2, i % 2);
    }
}

int TfmMeasure::ImpChanIndex() const
{
    // Returns -1 while nothing is selected.
    return ImpChanButtons->checkedId();
}

void TfmMeasure::SetImpChanIndex(int Index)
{
    // An index without a button leaves the selection as it was.
    if (QAbstractButton *button = ImpChanButtons->button(Index)) button->setChecked(true);
}

int TfmMeasure::TestedChannel() const
{
    const QAbstractButton *button = ImpChanButtons->checkedButton();
    // The channel number is the button's text, so the items must be plain numbers. With the items
    // "1" and "3", index 1 is channel 3. No selection or other text gives 0.
    return button ? button->text().toInt() : 0;
}

uint32_t TfmMeasure::ImpedanceMask() const
{
    const int channel = TestedChannel();
    // One bit per channel, lowest first: channel 3 gives 1 << 2 = 4. A channel outside the buffers
    // gives an empty mask, which also avoids an invalid shift.
    return channel >= 1 && channel <= kChannelBuffers ? 1u << (channel - 1) : 0u;
}

// Start and stop.

void TfmMeasure::btnImpRunClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    // Without a recorded channel there is none to test.
    if (ImpChanButtons->buttons().isEmpty()) {
        ShowTranslatedMessage(QStringLiteral("You must select at least one Channel!"));
        return;
    }
    if (!ConfirmStop(TranslateText(QStringLiteral("Impedance")))) return;
    for (QLabel *panel : FImpValues + FImpRefValues)
        panel->clear();
    // Selection, countdown and electrode are set before Acquire, so the cycle starts at the first
    // listed channel with its active electrode.
    SetImpChanIndex(0);
    FImpCountdown = FImpLimits.Repeates;
    FImpToggle = 0;
    lbTesting->show();
    Acquire(TOpKind::okImpedance, TranslateText(QStringLiteral("Impedance")));
    btnImpRun->setEnabled(false);
    btnImpStop->setEnabled(true);
    btnImpStop->setFocus();
}

void TfmMeasure::btnImpStopClick(QObject *Sender)
{
    btnStopClick(Sender);
    // Qt gives the focus only to an enabled button, so this works once Start has been enabled
    // again, as EndImpedanceTest does.
    btnImpRun->setFocus();
    lbTesting->hide();
}

void TfmMeasure::EndImpedanceTest()
{
    // Replaces the settings made for the impedance test by the regular amplifier programming.
    ProgramAmplifier();
    btnImpRun->setEnabled(true);
    btnImpStop->setEnabled(false);
    lbTesting->hide();
}

// The cycle.

void TfmMeasure::ProgramImpedanceChannel()
{
    // The channel comes from the selected button and the electrode from FImpToggle, so both must
    // be up to date before this call.
    FAmplCtrl->ProgramImpedance(TestedChannel(), FImpToggle != 0);
}

void TfmMeasure::StartImpedanceSampling()
{
    FSession->Adc()->StartSampling(ImpedanceMask(), false, 0, kImpedanceIntervalUs, kImpedanceSamples);
    FSession->Adc()->SamplesPerPoll = kImpedanceSamples;
}

// Handles one finished block: it shows the value, lets NextImpedanceStep decide what comes next,
// applies that and restarts the converter.
void TfmMeasure::ImpedancePoll()
{
    // Switching the label at each poll makes it blink while the test runs.
    lbTesting->setHidden(!lbTesting->isHidden());
    const int channel = TestedChannel();
    // The block still belongs to the old channel and electrode, so it is shown before the step
    // changes them. A channel without a panel or a session buffer is skipped, but the cycle goes
    // on.
    if (channel >= 1 && channel <= FImpValues.size() && channel <= FSession->ChannelCount()) {
        QLabel *target = FImpToggle != 0 ? FImpRefValues.at(channel - 1) : FImpValues.at(channel - 1);
        ShowImpedance(FSession->SampleBuffer(channel).data(), target, channel);
    }
    // With nothing selected the index is -1, and max turns it into 0, the first item.
    TImpedanceStep step{FImpCountdown, FImpToggle, std::max(ImpChanIndex(), 0), false, false};
    step = NextImpedanceStep(step, int(ImpChanButtons->buttons().size()), FImpLimits.Repeates,
                             GeneralData().AmplType == 1);
    FImpCountdown = step.Countdown;
    FImpToggle = step.Toggle;
    if (step.ChannelChanged) {
        // The selection moves first because the sampling mask is derived from it. Sampling is
        // started anew only on a change of channel, since a change of electrode leaves the mask as
        // it is.
        SetImpChanIndex(step.Index);
        StartImpedanceSampling();
    }
    // Runs after the new toggle and channel are stored, as both are read from there.
    if (step.Switched) ProgramImpedanceChannel();
    FSession->Adc()->Restart();
}

void TfmMeasure::ShowImpedance(const uint16_t *Samples, QLabel *Target, int Channel)
{
    // Samples must point to at least kImpedanceSamples values, because the length of the block is
    // not passed along.
    if (!Samples || !Target) return;
    Target->setEnabled(true);
    const TImpedanceReading reading = ImpedanceOfBlock(std::span<const uint16_t>(Samples, size_t(kImpedanceSamples)),
                                                       FImpLimits, GeneralData().AmplType == 1);
    SetTextColour(Target, TColorToQColor(reading.Colour));
    Target->setText(reading.Text);
    // Marker and value panel have the same parent, so their coordinates can be combined directly.
    // A panel at x 200 puts the marker at 200 + 130 + 5 = 335.
    lbCurrent->move(Target->x() + Target->width() + kMarkerGap, Target->y());
    lbCurrent->show();
    // The toggle picks the list just as it picked the label in ImpedancePoll, so the stored value
    // matches the one on screen. StoredImpedance reads it back.
    std::vector<double> &values = FImpToggle != 0 ? FImpReference : FImpActive;
    if (Channel >= 1 && size_t(Channel) <= values.size()) values[size_t(Channel - 1)] = reading.Stored;
}

// The electrode help picture.

void TfmMeasure::cbElecImagesClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    const bool show = cbElecImages->isChecked();
    if (show) {
        // Only the operation type bits of the mode code are compared. Every type other than VEP
        // gets the ERG picture.
        const bool vep = (ModeGen().CurrentMode().Code & MfCode::OpTypeMask) == MfCode::VEP;
        const QString path =
            GeneralData().BasePath + QLatin1Char('/') + (vep ? QStringLiteral("vep.jpg") : QStringLiteral("erg.jpg"));
        QPixmap picture;
        if (picture.load(path)) {
            // Fits the picture into a 400 pixel square without distorting it: 800 x 600 becomes
            // 400 x 300, and a smaller picture is enlarged.
            imElecs->setPixmap(
                picture.scaled(kHelpPictureSize, kHelpPictureSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            paElecsCaption->clear();
        } else {
            // The old picture is removed, so it does not stand beside the message about the
            // missing one.
            imElecs->clear();
            paElecsCaption->setText(QStringLiteral("Image missing: ") + path);
        }
    }
    paElecs->setVisible(show);
}

} // namespace mfwindows
