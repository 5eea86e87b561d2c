// The "Impedance" page: per channel its name and the values of its active and, on the kind 1
// amplifier, its reference electrode; the tested channels, start and stop, and how one value
// is shown.

#include "perimetry/measure/measure_form.h"

#include "common/config/general_data.h"
#include "common/controls/named_controls.h"
#include "common/dialogs/program_start.h"
#include "common/translate/translate.h"
#include "mfcommon/core/hardware/mf_ampl_ctrl.h"
#include "perimetry/measure/core/channel_colours.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <span>

namespace perimetry {

namespace {
// Equals the default Count of ShowImpedance in the header. Change both together, as a larger Count
// is cut down to this value.
constexpr int kImpedanceBlock = 500;
// Used for the width of the free columns and again for placing the marker, so that the marker fits
// the space kept for it.
constexpr int kMarkerGap = 5;
constexpr TColor kUntestedGrey = 0x808080;

bool AmplType1()
{
    return GeneralData().AmplType == 1;
}

// Changes one role in a copy of the label's palette, which leaves the black background that
// ValueLabel sets untouched.
void SetTextColour(QLabel *Label, const QColor &Colour)
{
    QPalette palette = Label->palette();
    palette.setColor(QPalette::WindowText, Colour);
    Label->setPalette(palette);
}

// The size is fixed so that a longer or shorter reading during a test does not shift the grid. The
// font is set before measuring, since the width and height come from its metrics.
QLabel *ValueLabel(QWidget *Parent, const QString &Name, int Channel)
{
    QLabel *label = NamedLabel(Parent, Name, QStringLiteral("0"));
    QFont font = label->font();
    font.setPointSize(12);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::black);
    label->setPalette(palette);
    SetTextColour(label, TColorToQColor(LiveChannelColour(Channel)));
    // The longest text, "> 50.0kOhm" with the default limits, with room to spare.
    const int width = label->fontMetrics().horizontalAdvance(QStringLiteral("> 500.0kOhm")) + 16;
    label->setFixedSize(width, label->fontMetrics().height() + 8);
    return label;
}
} // namespace

QWidget *TfmMeasure::CreateImpedancePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsImpedance"));
    auto *layout = new QHBoxLayout(page);

    auto *left = new QVBoxLayout;
    paImpedance = new QWidget(page);
    paImpedance->setObjectName(QStringLiteral("paImpedance"));
    auto *grid = new QGridLayout(paImpedance);
    grid->setContentsMargins(10, 8, 0, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    lbImpChannel = NamedLabel(paImpedance, "lbImpChannel", TranslateText(QStringLiteral("Channel")));
    lbVal = NamedLabel(paImpedance, "lbVal", TranslateText(QStringLiteral("Imped. Value")));
    lbRefImp = NamedLabel(paImpedance, "lbRefImp", TranslateText(QStringLiteral("Reference electr.")));
    grid->addWidget(lbImpChannel, 0, 0);
    grid->addWidget(lbVal, 0, 1);
    grid->addWidget(lbRefImp, 0, 3);
    // The marker of the value being measured, beside it.
    lbCurrent = NamedLabel(paImpedance, "lbCurrent", QStringLiteral("<"));
    lbCurrent->setFixedWidth(lbCurrent->fontMetrics().horizontalAdvance(QStringLiteral("<<")));
    lbCurrent->hide();
    // Columns 2 and 4 hold no widget; they keep space to the right of the value columns 1 and 3.
    // The marker itself is not in the grid, as ShowImpedance moves it by hand, and its fixed width
    // makes width() usable before the page is shown.
    grid->setColumnMinimumWidth(2, lbCurrent->width() + kMarkerGap);
    grid->setColumnMinimumWidth(4, lbCurrent->width() + kMarkerGap);
    left->addWidget(paImpedance);
    lbImpInfo = NamedLabel(page, "lbImpInfo", TranslateText(QStringLiteral("Repetitions")) + QStringLiteral(" : 3"));
    left->addWidget(lbImpInfo);
    lbTesting = NamedLabel(page, "lbTesting", TranslateText(QStringLiteral("Running...")));
    lbTesting->hide();
    left->addWidget(lbTesting);
    left->addStretch(1);
    layout->addLayout(left);

    auto *side = new QVBoxLayout;
    btnImpRun = NamedButton(page, "btnImpRun", TranslateText(QStringLiteral("Start")));
    btnImpStop = NamedButton(page, "btnImpStop", TranslateText(QStringLiteral("Stop")));
    btnImpStop->setEnabled(false);
    for (QPushButton *button : {btnImpRun, btnImpStop}) {
        // In a QDialog, Enter can press an auto-default button. Without this, Enter typed in a
        // field could start or stop a test.
        button->setAutoDefault(false);
        side->addWidget(button);
    }
    rgImpChan = new QGroupBox(TranslateText(QStringLiteral("Tested Channels")), page);
    rgImpChan->setObjectName(QStringLiteral("rgImpChan"));
    // A layout built with a widget as parent installs itself there. SetTestedChannels fetches it
    // again with a static_cast, so it has to remain a QGridLayout.
    new QGridLayout(rgImpChan);
    ImpChanButtons = new QButtonGroup(rgImpChan);
    // The test moves the selection, the operator does not.
    rgImpChan->setEnabled(false);
    side->addWidget(rgImpChan);
    side->addStretch(1);
    layout->addLayout(side);
    layout->addStretch(1);

    connect(btnImpRun, &QPushButton::clicked, this, &TfmMeasure::btnImpRunClick);
    connect(btnImpStop, &QPushButton::clicked, this, &TfmMeasure::btnImpStopClick);
    return page;
}

void TfmMeasure::ReadImpedanceSettings()
{
    // Needs the amplifier control and the page to exist already. The limits read here also set the
    // number of polls at the next start.
    FImpLimits = mfwindows::ReadImpedanceLimits(FAmplCtrl->TableFile());
    lbImpInfo->setText(TranslateText(QStringLiteral("Repetitions")) + QStringLiteral(" : ") +
                       QString::number(FImpLimits.Repeates));
}

// Meant to run once after CreateImpedancePage: the lists are appended to, so a second call would
// put six more labels over the first ones.
void TfmMeasure::InitImpedanceLabels()
{
    const bool reference = AmplType1();
    auto *grid = static_cast<QGridLayout *>(paImpedance->layout());
    for (int n = 1; n <= kChannelCount; ++n) {
        QLabel *name = NamedLabel(paImpedance, QStringLiteral("lbImpChan%1").arg(n), QStringLiteral("C%1").arg(n));
        QFont font = name->font();
        font.setPointSize(10);
        font.setBold(true);
        name->setFont(font);
        // A ten-character name after its number.
        name->setMinimumWidth(name->fontMetrics().horizontalAdvance(QStringLiteral("6: WWWWWWWWWW")));
        QLabel *active = ValueLabel(paImpedance, QStringLiteral("lbImpVal%1").arg(n), n);
        QLabel *other = ValueLabel(paImpedance, QStringLiteral("lbImpRef%1").arg(n), n);
        other->setVisible(reference);
        lbCurrent->setFixedHeight(active->height());
        grid->addWidget(name, n, 0);
        grid->addWidget(active, n, 1);
        grid->addWidget(other, n, 3);
        FImpNames << name;
        FImpActive << active;
        FImpReference << other;
    }
    // The empty row 7 takes up spare height, which keeps the heading and the six channel rows
    // together at the top.
    grid->setRowStretch(kChannelCount + 1, 1);
    lbRefImp->setVisible(reference);
    lbVal->setText(TranslateText(reference ? QStringLiteral("Active electrode") : QStringLiteral("Imped. Value")));
}

// The tested channels.

void TfmMeasure::SetTestedChannels(const QList<int> &Channels)
{
    // buttons() returns a list of its own, so removing and deleting buttons inside the loop does
    // not disturb the iteration.
    for (QAbstractButton *button : ImpChanButtons->buttons()) {
        ImpChanButtons->removeButton(button);
        delete button;
    }
    auto *grid = static_cast<QGridLayout *>(rgImpChan->layout());
    for (int i = 0; i < Channels.size(); ++i) {
        auto *radio = new QRadioButton(QString::number(Channels.at(i)), rgImpChan);
        radio->setObjectName(QStringLiteral("rgImpChan%1").arg(i));
        // The id is the position, not the channel. Two buttons stand in a row: the third, i = 2,
        // goes to row 1, column 0.
        ImpChanButtons->addButton(radio, i);
        grid->addWidget(radio, i / 2, i % 2);
    }
}

QStringList TfmMeasure::TestedChannelItems() const
{
    QStringList items;
    for (const QAbstractButton *button : ImpChanButtons->buttons())
        items << button->text();
    return items;
}

void TfmMeasure::SelectTestedChannel(int Index)
{
    // An id without a button gives null and leaves the selection as it is. Checking one button
    // clears the previous one, as the group is exclusive by default.
    if (QAbstractButton *button = ImpChanButtons->button(Index)) button->setChecked(true);
}

int TfmMeasure::TestedChannel() const
{
    const QAbstractButton *button = ImpChanButtons->checkedButton();
    return button ? button->text().toInt() : 0;
}

// Start and stop.

void TfmMeasure::btnImpRunClick()
{
    // A running recording is stopped first; the first channel is tested.
    if (!RequestStop(TranslateText(QStringLiteral("Impedance")))) return;
    // Without any button the page change handler is run once to give the list a chance to fill; if
    // it is still empty, no test starts.
    if (ImpChanButtons->buttons().isEmpty()) pcSettingsChange();
    if (ImpChanButtons->buttons().isEmpty()) return;
    SelectTestedChannel(0);
    FImpStep = {};
    FImpStep.Countdown = mfwindows::CountedImpedancePolls(FImpLimits.Repeates);
    lbTesting->show();
    // The values of the channels that are not tested are grey.
    const QStringList tested = TestedChannelItems();
    // With channels 1 and 3 under test, 2, 4, 5 and 6 turn grey. The tested ones keep their colour
    // until ShowImpedance sets a new one.
    for (int n = 1; n <= int(FImpActive.size()); ++n) {
        if (tested.contains(QString::number(n))) continue;
        SetTextColour(FImpActive.at(n - 1), TColorToQColor(kUntestedGrey));
        SetTextColour(FImpReference.at(n - 1), TColorToQColor(kUntestedGrey));
    }
    StartAcquisition(kRunImpedance, TranslateText(QStringLiteral("Impedance")));
    btnImpRun->setEnabled(false);
    btnImpStop->setEnabled(true);
    // The start button has just been disabled and cannot keep the focus, so the keyboard goes to
    // the button that ends the test.
    btnImpStop->setFocus();
}

void TfmMeasure::btnImpStopClick()
{
    btnStopClick();
    EndImpedanceTest();
    // Must follow EndImpedanceTest, because a disabled button does not accept the focus.
    btnImpRun->setFocus();
}

// Sets fixed states only, so a second call for the same stop changes nothing. The last readings
// and the marker stay visible.
void TfmMeasure::EndImpedanceTest()
{
    btnImpRun->setEnabled(true);
    btnImpStop->setEnabled(false);
    lbTesting->hide();
}

void TfmMeasure::ShowImpedance(const uint16_t *Buffer, QLabel *Label, int Channel, int Count)
{
    Q_UNUSED(Channel);
    // Leaves before anything is touched, so the marker stays where the last reading put it.
    if (!Buffer || !Label) return;
    Label->setEnabled(true);
    // The impedance of the block's peaks, coloured by the limits.
    const size_t samples = size_t(std::clamp(Count, 0, kImpedanceBlock));
    // Count is limited to 0 to 500 before the span is formed: 600 becomes 500, and a negative
    // count gives an empty span instead of a huge size_t.
    const mfwindows::TImpedanceReading reading =
        mfwindows::ImpedanceOfPeaks(std::span<const uint16_t>(Buffer, samples), FImpLimits, AmplType1());
    SetTextColour(Label, TColorToQColor(reading.Colour));
    Label->setText(reading.Text);
    // The marker beside the channel tested.
    lbCurrent->move(Label->x() + Label->width() + kMarkerGap, Label->y());
    // Marker and value labels share the parent paImpedance, so the label's coordinates can be used
    // directly. The marker was created before them and lies beneath them in the stacking order,
    // hence the raise.
    lbCurrent->show();
    lbCurrent->raise();
}

} // namespace perimetry
