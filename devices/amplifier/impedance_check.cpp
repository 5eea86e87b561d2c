// The impedance page of the amplifier control form: one channel at a time is switched into the
// impedance setting, one block of 256 samples at 1 ms is taken and evaluated, in a cycle over
// the channels of the mask driven by the restart timer and the controller's events.

#include "devices/amplifier/ampl_gui_form.h"

#include "common/config/general_data.h"
#include "common/controls/edge_layout.h"
#include "common/controls/named_controls.h"
#include "common/convert/scale_steps.h"
#include "common/convert/si_text.h"
#include "common/dialogs/message_routines.h"
#include "common/files/path_names.h"
#include "common/images/graph_ops.h"
#include "common/images/image_view.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/amplifier/ampl_colours.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"
#include "platform/wait/wait.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr double kSamplePeriod = 0.001;
// The gain of the impedance setting, by which the controller scales the samples.
constexpr float kImpedanceGain = 0.00667f;
// The second constant of each pair applies when LoggerII() is true. Gain and sample limit must be
// switched together, since the limit applies to samples scaled by that gain.
constexpr float kImpedanceGainLX2 = 0.00993f;
// Samples beyond these volts are no measurement.
constexpr float kSegmentLimit = 0.03f;
constexpr float kSegmentLimitLX2 = 0.0993f;
constexpr int kSwitchWaitMs = 50;

// Label geometry of the impedance panel; the marker beside a value keeps clear of the next one.
constexpr int kHeaderTop = 6;
constexpr int kValueLeft = 70;
constexpr int kValueWidth = 120;
constexpr int kValueHeight = 24;
constexpr int kValueStep = 26;
constexpr int kValueTop = 30;
constexpr int kCaptionLeft = 38;
constexpr int kCaptionTop = 32;
constexpr int kCaptionHeight = 20;
constexpr int kMarkerGap = 5;
constexpr int kMarkerWidth = 14;
// The column starts where value, gap, marker and gap end: 70 + 120 + 10 + 14 = 214. A marker
// beside a value thus covers 195 to 209 and keeps 5 pixels on both sides.
constexpr int kReferenceLeft = kValueLeft + kValueWidth + 2 * kMarkerGap + kMarkerWidth;
constexpr int kElecsHeight = 150;
constexpr int kThresholdWidth = 40;
constexpr int kSignalWidth = 200;
constexpr int kSignalHeight = 40;
constexpr int kZoomWidth = 26;
constexpr float kPlotRange11 = -0.11f;

bool LoggerII()
{
    return GeneralData().AduKind == TAduKind::UsbLoggerII;
}

// Mask bit of a 1-based channel: channel 3 gives 4. Channel 0 would be a negative shift, so
// callers must have a valid channel first.
int Bit(int Channel)
{
    return 1 << (Channel - 1);
}

void SetTextColour(QWidget *Widget, TColor Colour)
{
    QPalette pal = Widget->palette();
    pal.setColor(QPalette::WindowText, TColorToQColor(Colour));
    Widget->setPalette(pal);
}

QLabel *NewBoldLabel(const QString &Name, const QString &Text, TColor Colour, QWidget *Parent)
{
    QLabel *label = NamedLabel(Parent, Name, Text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    SetTextColour(label, Colour);
    return label;
}

QLabel *NewValueLabel(const QString &Name, int Channel, QWidget *Parent)
{
    QLabel *label = NamedLabel(Parent, Name + QString::number(Channel), QStringLiteral("0 kOhm"));
    QFont font = label->font();
    font.setPointSize(14);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, TColorToQColor(AmplCurveColours[size_t(Channel - 1)]));
    label->setPalette(pal);
    label->setAutoFillBackground(true);
    return label;
}

int ValueTop(int Channel)
{
    return kValueStep * (Channel - 1) + kValueTop;
}

// Places a label of the impedance panel at At (its top left corner) and lays the panel out at
// once, so that a marker placed next can read where the label stands.
void Anchor(QWidget *Label, const QPoint &At, const QSize &Size = QSize())
{
    // The cast is unchecked: the label's parent must carry a TEdgeLayout. The label is taken out
    // first, because labels are placed repeatedly and must not stand in the layout twice.
    auto *layout = static_cast<TEdgeLayout *>(Label->parentWidget()->layout());
    layout->removeWidget(Label);
    layout->AddAnchored(Label, Qt::TopEdge | Qt::LeftEdge, QMargins(At.x(), At.y(), 0, 0), Size);
    layout->activate();
}

void KeepRoomWhenHidden(QWidget *Widget)
{
    QSizePolicy policy = Widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    Widget->setSizePolicy(policy);
}

} // namespace

// Creates the page's widgets, arranges them and connects their signals. The rows per channel come
// from BuildImpedanceLabels, which needs paImpedance and lbCurrent to exist. No test starts here;
// EnterImpedancePage does that.
void TfmAmplGui::BuildImpedancePage()
{
    tsImpedance = new QWidget(pcPages);
    tsImpedance->setObjectName(QStringLiteral("tsImpedance"));
    pcPages->addWidget(tsImpedance);
    auto *page = new TEdgeLayout(tsImpedance, 8, 8);

    // The values stand where the form puts them, or where an electrode-position file puts them
    // over its picture: anchored items over the picture as the client.
    paImpedance = new QFrame(tsImpedance);
    paImpedance->setObjectName(QStringLiteral("paImpedance"));
    paImpedance->setToolTip(QStringLiteral("the measured impedance of each channel is displayed here"));
    // File positions count from the panel's corner, over its bevel.
    paImpedance->setAttribute(Qt::WA_LayoutOnEntireRect);
    auto *values = new TEdgeLayout(paImpedance);
    imElecPos = new TImage(paImpedance);
    imElecPos->setObjectName(QStringLiteral("imElecPos"));
    imElecPos->SetStretch(true);
    imElecPos->SetProportional(true);
    imElecPos->hide();
    values->AddWidget(imElecPos, TEdge::Client);
    lbVal = NewBoldLabel(QStringLiteral("lbVal"), QStringLiteral("Active electrode (+)"), clRed, paImpedance);
    Anchor(lbVal, QPoint(kValueLeft, kHeaderTop));
    lbRefImp = NewBoldLabel(QStringLiteral("lbRefImp"), QStringLiteral("Reference electrode (-)"), clBlue, paImpedance);
    Anchor(lbRefImp, QPoint(kReferenceLeft, kHeaderTop));
    lbCurrent = NewBoldLabel(QStringLiteral("lbCurrent"), QStringLiteral("X"), clMaroon, paImpedance);
    lbCurrent->hide();
    Anchor(lbCurrent, QPoint(0, 0), QSize(kMarkerWidth, kValueHeight));

    // The blinking notice and the hidden Test button keep their room, so Close stays put.
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(14);
    lbTesting = NewBoldLabel(QStringLiteral("lbTesting"), QStringLiteral("Running..."), clBlack, tsImpedance);
    KeepRoomWhenHidden(lbTesting);
    lbTesting->hide();
    btnImpRun = new QPushButton(QStringLiteral("Test"), tsImpedance);
    btnImpRun->setObjectName(QStringLiteral("btnImpRun"));
    btnImpRun->setToolTip(QStringLiteral("start cyclic impedance test"));
    KeepRoomWhenHidden(btnImpRun);
    // Although hidden, the button has a job: its enabled state is the running flag that
    // ImpedanceRunning reads.
    btnImpRun->hide();
    btnImpStop = new QPushButton(QStringLiteral("Close"), tsImpedance);
    btnImpStop->setObjectName(QStringLiteral("btnImpStop"));
    btnImpStop->setToolTip(QStringLiteral("stop impedance test"));
    buttons->addWidget(lbTesting);
    buttons->addWidget(btnImpRun);
    buttons->addWidget(btnImpStop);
    buttons->addStretch(1);

    paConfig = new QFrame(tsImpedance);
    paConfig->setObjectName(QStringLiteral("paConfig"));
    cbLoop = new QCheckBox(QStringLiteral("Roll Through"), paConfig);
    cbLoop->setObjectName(QStringLiteral("cbLoop"));
    cbLoop->setChecked(true);
    cbRestart = new QCheckBox(QStringLiteral("Restart Automatically"), paConfig);
    cbRestart->setObjectName(QStringLiteral("cbRestart"));
    // Not just a user option: NextImpedanceCycle clears this box to end the test, and an unchecked
    // box stops the cycle after the current channel.
    cbRestart->setChecked(true);
    QLabel *thresholds = NamedLabel(paConfig, "lbThresholds", QStringLiteral("Thresholds:"));
    QLabel *limit = NamedLabel(paConfig, "lbLimit", QStringLiteral("OK (green) / Too high (Red) limit [kOhm]"));
    QLabel *range = NamedLabel(paConfig, "lbShowRange", QStringLiteral("Show Val in Range [kOhm]"));
    edLimit = new QLineEdit(paConfig);
    edLimit->setObjectName(QStringLiteral("edLimit"));
    edMinImp = new QLineEdit(paConfig);
    edMinImp->setObjectName(QStringLiteral("edMinImp"));
    edMaxImp = new QLineEdit(paConfig);
    edMaxImp->setObjectName(QStringLiteral("edMaxImp"));
    for (QLineEdit *edit : {edLimit, edMinImp, edMaxImp})
        edit->setFixedWidth(kThresholdWidth);
    btnElecImage = new QPushButton(QStringLiteral("Electr. image"), paConfig);
    btnElecImage->setObjectName(QStringLiteral("btnElecImage"));
    cbSignal = new QCheckBox(QStringLiteral("Signal"), paConfig);
    cbSignal->setObjectName(QStringLiteral("cbSignal"));
    grImp = new TGraph2D(paConfig);
    grImp->setObjectName(QStringLiteral("grImp"));
    grImp->setMinimumSize(kSignalWidth, kSignalHeight);
    grImp->SetSampleCount(ImpedanceBlockSamples);
    KeepRoomWhenHidden(grImp);
    grImp->hide();
    btnEnlarge = new QPushButton(QStringLiteral("+"), paConfig);
    btnEnlarge->setObjectName(QStringLiteral("btnEnlarge"));
    btnReduce = new QPushButton(QStringLiteral("-"), paConfig);
    btnReduce->setObjectName(QStringLiteral("btnReduce"));
    btnZoom11 = new QPushButton(QStringLiteral("1:1"), paConfig);
    btnZoom11->setObjectName(QStringLiteral("btnZoom11"));
    for (QPushButton *button : {btnEnlarge, btnReduce})
        button->setFixedWidth(kZoomWidth);
    btnZoom11->setFixedWidth(2 * kZoomWidth + 2);
    btnZoom11Click();

    auto *checks = new QVBoxLayout;
    checks->addWidget(cbLoop);
    checks->addWidget(cbRestart);
    checks->addWidget(thresholds);
    auto *zoom = new QGridLayout;
    zoom->setSpacing(2);
    zoom->addWidget(btnEnlarge, 0, 0);
    zoom->addWidget(btnReduce, 0, 1);
    zoom->addWidget(btnZoom11, 1, 0, 1, 2);
    zoom->setRowStretch(2, 1);
    auto *signal = new QGridLayout;
    signal->addWidget(cbSignal, 0, 0);
    signal->addWidget(grImp, 1, 0);
    signal->addLayout(zoom, 1, 1);
    signal->setColumnStretch(0, 1);
    auto *upper = new QHBoxLayout;
    upper->addLayout(checks);
    upper->addLayout(signal, 1);
    auto *edits = new QGridLayout;
    edits->addWidget(limit, 0, 0);
    edits->addWidget(edLimit, 0, 1);
    edits->addWidget(range, 1, 0);
    edits->addWidget(edMinImp, 1, 1);
    edits->addWidget(edMaxImp, 1, 2);
    edits->setColumnStretch(3, 1);
    auto *config = new QVBoxLayout(paConfig);
    config->setContentsMargins(4, 4, 4, 4);
    config->addLayout(upper);
    config->addLayout(edits);
    config->addWidget(btnElecImage, 0, Qt::AlignLeft);

    paElecs = new QFrame(tsImpedance);
    paElecs->setObjectName(QStringLiteral("paElecs"));
    paElecs->hide();
    imElecs = new TImage(paElecs);
    imElecs->setObjectName(QStringLiteral("imElecs"));
    imElecs->SetStretch(true);
    imElecs->SetProportional(true);
    imElecs->hide();
    (new TEdgeLayout(paElecs))->AddWidget(imElecs, TEdge::Client);

    page->AddWidget(paConfig, TEdge::Bottom);
    page->AddWidget(paElecs, TEdge::Bottom, kElecsHeight);
    page->AddLayout(buttons, TEdge::Right);
    page->AddWidget(paImpedance, TEdge::Client);

    connect(btnImpRun, &QPushButton::clicked, this, &TfmAmplGui::btnImpRunClick);
    connect(btnImpStop, &QPushButton::clicked, this, &TfmAmplGui::btnImpStopClick);
    connect(btnElecImage, &QPushButton::clicked, this, &TfmAmplGui::btnElecImageClick);
    connect(cbSignal, &QCheckBox::toggled, this, &TfmAmplGui::cbSignalClick);
    connect(btnEnlarge, &QPushButton::clicked, this, &TfmAmplGui::btnEnlargeClick);
    connect(btnReduce, &QPushButton::clicked, this, &TfmAmplGui::btnReduceClick);
    connect(btnZoom11, &QPushButton::clicked, this, &TfmAmplGui::btnZoom11Click);
    // editingFinished comes on Enter or when the field loses focus, not on each keystroke, so a
    // number is not applied and saved digit by digit.
    connect(edLimit, &QLineEdit::editingFinished, this, &TfmAmplGui::edLimitExit);
    connect(edMinImp, &QLineEdit::editingFinished, this, &TfmAmplGui::edMinImpExit);
    connect(edMaxImp, &QLineEdit::editingFinished, this, &TfmAmplGui::edMaxImpExit);
}

// Adds value, reference and caption labels for each channel up to m_rowCount to paImpedance, at
// the standard places. DefaultElectrodeLayout uses the same positions to put values and references
// back after a position file has moved them. The row of channel n is m_impRows[n - 1].
void TfmAmplGui::BuildImpedanceLabels()
{
    for (int n = 1; n <= m_rowCount; ++n) {
        TImpedanceRow &row = m_impRows[size_t(n - 1)];
        row.Value = NewValueLabel(QStringLiteral("lbImpVal"), n, paImpedance);
        Anchor(row.Value, QPoint(kValueLeft, ValueTop(n)), QSize(kValueWidth, kValueHeight));
        row.Reference = NewValueLabel(QStringLiteral("lbImpRef"), n, paImpedance);
        Anchor(row.Reference, QPoint(kReferenceLeft, ValueTop(n)), QSize(kValueWidth, kValueHeight));
        row.Caption = NamedLabel(paImpedance, QStringLiteral("lbImpRow") + QString::number(n),
                                 QStringLiteral("C ") + QString::number(n));
        QFont font = row.Caption->font();
        font.setPointSize(8);
        font.setBold(true);
        row.Caption->setFont(font);
        Anchor(row.Caption, QPoint(kCaptionLeft, kValueStep * (n - 1) + kCaptionTop),
               QSize(kValueLeft - kCaptionLeft, kCaptionHeight));
    }
    // Widgets created later lie above earlier ones, so the marker, made in BuildImpedancePage, has
    // to be brought to the front again.
    lbCurrent->raise();
}

bool TfmAmplGui::ImpedanceRunning() const
{
    return !btnImpRun->isEnabled();
}

double TfmAmplGui::ImpedanceValue(int Channel, int Electrode) const
{
    // Channel counts from 1 and Electrode is 0 for active or 1 for reference; anything else reads
    // 0 instead of running past the table.
    if (Channel < 1 || Channel > AmplMaxChannels || Electrode < 0 || Electrode > 1) return 0;
    return m_values[size_t(Channel - 1)][size_t(Electrode)];
}

int TfmAmplGui::TestMask() const
{
    // Channels above the configured count are never tested.
    const int channels = std::min(m_rowCount, m_amplifier->ChannelCount());
    // With 4 usable channels the second operand is binary 1111, so a mask of 110110 leaves 0110,
    // channels 2 and 3. A negative count is taken as 0 and gives an empty mask.
    return ImpedanceMask & ((1 << std::max(channels, 0)) - 1);
}

// The order matters: ResetImpedanceLabels sets m_displayedMask, which LoadElectrodeImage compares
// with the mask in the position file, and the test starts when the labels are in place.
void TfmAmplGui::EnterImpedancePage()
{
    ResetImpedanceLabels();
    LoadElectrodeImage();
    btnImpRunClick();
}

void TfmAmplGui::ResetImpedanceLabels()
{
    const int mask = TestMask();
    const bool reference = GeneralData().AmplType != 0;
    for (int n = 1; n <= m_rowCount; ++n) {
        const TImpedanceRow &row = m_impRows[size_t(n - 1)];
        const bool tested = (mask & Bit(n)) != 0;
        row.Value->setVisible(tested);
        row.Value->clear();
        row.Reference->setVisible(tested && reference);
        row.Reference->clear();
        row.Caption->setVisible(tested);
    }
    // Kept for the layout code, so picture and captions follow the channels shown at reset even if
    // ImpedanceMask changes later.
    m_displayedMask = mask;
}

void TfmAmplGui::ShowImpedanceHeaders()
{
    lbVal->show();
    lbRefImp->setVisible(GeneralData().AmplType != 0);
}

// Undoes what a position file may have changed: labels get their black background and standard
// position back, captions of displayed channels reappear, and pictures are hidden.
// LoadElectrodeImage also uses it as the base before it shows a plain picture.
void TfmAmplGui::DefaultElectrodeLayout()
{
    imElecPos->hide();
    imElecs->hide();
    paElecs->hide();
    for (int n = 1; n <= m_rowCount; ++n) {
        const TImpedanceRow &row = m_impRows[size_t(n - 1)];
        row.Value->setAutoFillBackground(true);
        Anchor(row.Value, QPoint(kValueLeft, ValueTop(n)), QSize(kValueWidth, kValueHeight));
        row.Reference->setAutoFillBackground(true);
        Anchor(row.Reference, QPoint(kReferenceLeft, ValueTop(n)), QSize(kValueWidth, kValueHeight));
        row.Caption->setVisible((m_displayedMask & Bit(n)) != 0);
    }
    ShowImpedanceHeaders();
}

// Chooses among three displays. A position file whose Cmask equals m_displayedMask and whose
// picture loads puts the values over that picture. Otherwise its File2 entry, or the named file
// itself if it is no .ini file, is shown as a picture in a panel of its own in place of the
// settings. Dark mode, a missing file or a picture that fails to load leaves the standard layout.
void TfmAmplGui::LoadElectrodeImage()
{
    // Names from the caller and from the position file stay inside the base folder.
    const QString base = GeneralData().BasePath;
    QString file = ResolveInsideFolder(base, ImageFile);
    if (DarkMode || file.isEmpty() || !QFileInfo::exists(file)) {
        DefaultElectrodeLayout();
        return;
    }
    if (QFileInfo(file).fileName().contains(QStringLiteral(".ini"), Qt::CaseInsensitive)) {
        const TExtInifile ini(file);
        const QString common = QStringLiteral("Common");
        if (ini.ReadInteger(common, QStringLiteral("Cmask"), 0) == m_displayedMask &&
            LoadPictureToImage(*imElecPos,
                               ResolveInsideFolder(base, ini.ReadString(common, QStringLiteral("File"), {})))) {
            imElecPos->show();
            imElecPos->lower();
            lbVal->hide();
            lbRefImp->hide();
            const bool reference = GeneralData().AmplType != 0;
            for (int n = 1; n <= m_rowCount; ++n) {
                if (!(m_displayedMask & Bit(n))) continue;
                const TImpedanceRow &row = m_impRows[size_t(n - 1)];
                const QString e = QStringLiteral("E") + QString::number(n);
                row.Value->setAutoFillBackground(false);
                Anchor(row.Value,
                       QPoint(ini.ReadInteger(e, QStringLiteral("Left"), 10),
                              ini.ReadInteger(e, QStringLiteral("Top"), 20 * n + 100)),
                       QSize(kValueWidth, kValueHeight));
                if (reference) {
                    const QString r = QStringLiteral("R") + QString::number(n);
                    row.Reference->setAutoFillBackground(false);
                    Anchor(row.Reference,
                           QPoint(ini.ReadInteger(r, QStringLiteral("Left"), 150),
                                  ini.ReadInteger(r, QStringLiteral("Top"), 20 * n + 100)),
                           QSize(kValueWidth, kValueHeight));
                }
                row.Caption->hide();
            }
            paElecs->hide();
            return;
        }
        // Reached when the mask differs or the picture did not load; the second entry replaces the
        // .ini name as the picture to try.
        file = ResolveInsideFolder(base, ini.ReadString(common, QStringLiteral("File2"), {}));
    }
    DefaultElectrodeLayout();
    if (LoadPictureToImage(*imElecs, file)) {
        paConfig->hide();
        paElecs->show();
        imElecs->show();
    } else {
        ShowImpedanceHeaders();
    }
}

void TfmAmplGui::btnElecImageClick()
{
    LoadElectrodeImage();
}

// Starts an endless cycle: -1 is a repeat count that NextImpedanceCycle never counts down. The
// button is disabled before StartImpedanceTest, which enables it again if no channel can be
// tested.
void TfmAmplGui::btnImpRunClick()
{
    if (ImpedanceMask == 0) {
        ShowTranslatedMessage(QStringLiteral("internal: channel mask not set"));
        return;
    }
    // ShowImpedance evaluates one block more than this number before it asks for the next step:
    // the count runs 3, 2, 1, 0, which makes four blocks per electrode.
    m_cyclesPerChannel = 3;
    lbTesting->show();
    btnImpRun->setEnabled(false);
    StartImpedanceTest(-1);
}

// Prepares a test at the lowest channel of the mask but starts no acquisition: it sets
// m_restartPending and starts the timer, whose tick in tmRestartTimer then calls
// RestartImpedanceTest. With a mask of binary 1100 the first channel is 3.
void TfmAmplGui::StartImpedanceTest(int RepeatCount)
{
    const int mask = TestMask();
    m_curChannel = 0;
    for (int n = 1; n <= AmplMaxChannels && m_curChannel == 0; ++n)
        if (mask & Bit(n)) m_curChannel = n;
    if (m_curChannel == 0) {
        WriteDebugLine(kLogWorkflow, QStringLiteral("Start imp test: error (1st channel not found)"));
        // Nothing runs: the page must not stay locked.
        lbTesting->hide();
        btnImpRun->setEnabled(true);
        return;
    }
    WriteDebugLine(kLogWorkflow, Format(QStringLiteral("Start imp test Mask=%d"), {ImpedanceMask}));
    if (m_devCtrl) {
        m_devCtrl->SetBioMode(true);
        // The handlers capture this form, so they may be called only while it exists. They are set
        // before StartADU, so the first block already finds them.
        m_devCtrl->SetOnDataAvail([this](QObject *) { ImpedanceDataReady(); });
        m_devCtrl->SetOnTaskDone([this](QObject *) { ImpedanceTaskDone(); });
        if (LoggerII()) {
            m_devCtrl->TrigIn = TDevCtrl::tiTimer;
            m_devCtrl->ProgramTrigger();
        }
        (void)m_devCtrl->SetADParameters(Bit(m_curChannel), ImpedanceBlockSamples, kSamplePeriod, 0, 1.0f, omSoft, 1, 1,
                                         0);
    }
    m_remainingCycles = m_cyclesPerChannel;
    m_repeatCount = RepeatCount;
    m_refPhase = false;
    // A stop left over from an earlier run would make the first tick call btnDoneClick instead of
    // starting.
    m_stopRequested = false;
    m_nextCyclePending = false;
    m_restartPending = true;
    tmRestart->start();
}

// Drives the test: the controller's events evaluate data and set flags, and the steps that
// reprogram the hardware run from here. A stop goes first; then a pending cycle step, which may
// change channel or electrode; then the restart, so the new acquisition uses the channel just
// chosen.
void TfmAmplGui::tmRestartTimer()
{
    if (ActivePage() == kPageImpedance && m_stopRequested) {
        WriteDebugLine(kLogWorkflow, QStringLiteral("RST: halt"));
        btnDoneClick();
        m_restartPending = false;
        return;
    }
    if (m_nextCyclePending) {
        // Cleared before the call, because ProgramImpedance processes messages while it waits and
        // a timer tick in that time would take the step twice.
        m_nextCyclePending = false;
        WriteDebugLine(kLogWorkflow, QStringLiteral("RST: next cycle"));
        NextImpedanceCycle();
    }
    if (m_restartPending) {
        m_restartPending = false;
        WriteDebugLine(kLogWorkflow, QStringLiteral("RST: restart imp tst"));
        RestartImpedanceTest();
    }
}

void TfmAmplGui::RestartImpedanceTest()
{
    // Blocks re-entry from a timer tick during the settling wait in ProgramImpedance.
    if (m_restartRunning) return;
    m_restartRunning = true;
    const QString channel = QString::number(m_curChannel);
    // The controller is set up again only if it does not already sample exactly this channel;
    // repeated blocks and the reference phase keep the channel and skip this.
    if (m_devCtrl && int(m_devCtrl->ChannelMask()) != Bit(m_curChannel)) {
        WriteDebugLine(kLogWorkflow, QStringLiteral("Restart: set params to next chan: ") + channel);
        (void)m_devCtrl->SetADParameters(Bit(m_curChannel), ImpedanceBlockSamples, kSamplePeriod, 0, 0, omSoft, 1, 1,
                                         0);
    }
    WriteDebugLine(kLogWorkflow, QStringLiteral("Restart: prog imp @chan") + channel);
    ProgramImpedance();
    // The stop can come from NextImpedanceCycle or from a click during the settling wait. No
    // acquisition is started then, so no event would follow, and ImpedanceTaskDone is called
    // directly to finish.
    if (m_stopRequested) {
        ImpedanceTaskDone();
    } else if (m_devCtrl) {
        m_acqStopped = false;
        WriteDebugLine(kLogWorkflow, QStringLiteral("Restart: start adu"));
        (void)m_devCtrl->StartADU();
        btnImpStop->setText(TranslateText(QStringLiteral("Stop")));
    }
    m_restartRunning = false;
}

// Sets the scaling gain for all channels, switches the amplifier for m_curChannel and m_refPhase,
// and waits the full 50 ms, since the predicate given to the wait never becomes true. Callers must
// set channel and phase first.
void TfmAmplGui::ProgramImpedance()
{
    if (m_devCtrl) m_devCtrl->ChannelGain.fill(LoggerII() ? kImpedanceGainLX2 : kImpedanceGain);
    m_amplifier->ProgramImpedanceCheck(m_curChannel, m_refPhase);
    // The amplifier settles after the switch.
    WaitProcessingMessages(kSwitchWaitMs, [] { return false; });
}

void TfmAmplGui::ImpedanceDataReady()
{
    WriteDebugLine(kLogWorkflow, QStringLiteral("imp. data ready"));
    if (!m_devCtrl || m_curChannel < 1) return;
    // A block of another set-up (one the controller refused to change) is no measurement, and
    // a longer one would not fit.
    if (m_devCtrl->SampleCount() > uint32_t(ImpedanceBlockSamples) ||
        !(m_devCtrl->ChannelMask() & uint32_t(Bit(m_curChannel))))
        return;
    float *buffers[AmplMaxChannels];
    for (int c = 0; c < AmplMaxChannels; ++c)
        buffers[c] = m_buffers[size_t(c)].data();
    int blockNo = 0, distance = 0;
    if (!m_devCtrl->GetVoltageBlock(buffers, blockNo, distance)) return;
    const std::vector<float> &samples = m_buffers[size_t(m_curChannel - 1)];
    std::copy_n(samples.begin(), ImpedanceBlockSamples, m_display.begin());
    ShowImpedance();
}

// Evaluates the block into the label of the present electrode and blinks the running notice by
// toggling it. The step to the next electrode or channel is only flagged; the timer tick carries
// it out, outside the controller's event.
void TfmAmplGui::ShowImpedance()
{
    const TImpedanceRow &row = m_impRows[size_t(m_curChannel - 1)];
    EvaluateImpedance(m_refPhase ? row.Reference : row.Value, m_curChannel);
    lbTesting->setVisible(lbTesting->isHidden());
    if (m_remainingCycles > 0)
        --m_remainingCycles;
    else
        m_nextCyclePending = true;
}

void TfmAmplGui::EvaluateImpedance(QLabel *Label, int Channel)
{
    grImp->SetValues(1, 1, ImpedanceBlockSamples, m_display.data());
    const float limit = LoggerII() ? kSegmentLimitLX2 : kSegmentLimit;
    const double value =
        ImpedanceOfBlock(m_display.data(), limit, m_correction, GeneralData().AmplType != 0, m_thresholds.MaxShown);
    const TImpedanceText shown = ImpedanceText(value, m_thresholds);
    if (Label) {
        SetTextColour(Label, shown.Colour);
        Label->setText(shown.Text);
        // For a value at x = 70 the marker goes to 70 + 120 + 5 = 195; with a position file it
        // follows the label's new place, which Anchor has already laid out.
        Anchor(lbCurrent, QPoint(Label->x() + Label->width() + kMarkerGap, Label->y()),
               QSize(kMarkerWidth, kValueHeight));
        lbCurrent->show();
        lbCurrent->raise();
    }
    WriteDebugLine(kLogADU, Format(m_refPhase ? QStringLiteral("Ref. el. cycle %d/%d: %s")
                                              : QStringLiteral("Main el. cycle %d/%d: %s"),
                                   {m_remainingCycles, m_cyclesPerChannel, shown.Text}));
    // m_values is written only while a handler is set, and before the call, so the handler can
    // read the new result through ImpedanceValue.
    if (OnImpedance) {
        const int electrode = m_refPhase ? 1 : 0;
        m_values[size_t(Channel - 1)][size_t(electrode)] = shown.Stored;
        OnImpedance(Channel, electrode, shown.Colour, shown.Text);
    }
}

// Has two ways out. In a running test the end of an acquisition just asks the timer for the next
// one; after a stop request it resets the controls, marks the acquisition as stopped and ends
// through btnDoneClick.
void TfmAmplGui::ImpedanceTaskDone()
{
    WriteDebugLine(kLogWorkflow, QStringLiteral("Adu ready"));
    if (!m_stopRequested) {
        m_restartPending = true;
        return;
    }
    lbTesting->hide();
    btnImpRun->setEnabled(true);
    btnImpStop->setText(TranslateText(QStringLiteral("Close")));
    m_acqStopped = true;
    lbCurrent->hide();
    btnDoneClick();
}

// Moves on when the blocks of one electrode are done. With AmplType nonzero the same channel is
// first measured again at the reference electrode; after that the repeat count and the Roll
// Through box decide about the next channel. m_repeatCount counts finished channels, not rounds:
// starting at 2, the first leaves 1 and the second ends the test.
void TfmAmplGui::NextImpedanceCycle()
{
    if (GeneralData().AmplType != 0 && !m_refPhase) {
        m_refPhase = true;
        m_remainingCycles = m_cyclesPerChannel;
        WriteDebugLine(kLogCDT, QStringLiteral("Goto next cycle: prog imp for ref. elec"));
        ProgramImpedance();
        return;
    }
    m_refPhase = false;
    if (m_repeatCount == 1) {
        cbRestart->setChecked(false);
    } else {
        if (m_repeatCount > 0) --m_repeatCount;
        if (cbLoop->isChecked()) {
            const int mask = TestMask();
            int n = m_curChannel;
            // Searches upward and wraps after m_rowCount: with 4 rows and channels 1 and 3 tested,
            // 3 goes past 4 to 1. A single tested channel comes back to itself and is measured
            // again; if the mask has become empty, the search ends at the old channel and the test
            // is stopped.
            do {
                n = n >= m_rowCount ? 1 : n + 1;
            } while (!(mask & Bit(n)) && n != m_curChannel);
            if (mask & Bit(n))
                m_curChannel = n;
            else
                cbRestart->setChecked(false);
        }
        m_remainingCycles = m_cyclesPerChannel;
        WriteDebugLine(kLogCDT, QStringLiteral("Goto next cycle: prog imp for next channel"));
        ProgramImpedance();
    }
    // RestartImpedanceTest in the same tick, or else the next tick, acts on this and ends the test
    // without another acquisition.
    if (!cbRestart->isChecked()) m_stopRequested = true;
}

void TfmAmplGui::btnImpStopClick()
{
    // In ImpedanceMode btnDoneClick runs at once; otherwise the stop is just noted and carried out
    // by the next tick or the end of the acquisition.
    if (ImpedanceMode)
        btnDoneClick();
    else
        m_stopRequested = true;
}

// Takes over whole numbers only: for 12.5 toInt fails, the old threshold stays and its rounded
// value replaces the text. The defaults are saved in either case.
void TfmAmplGui::ApplyThresholdEdit(QLineEdit *Edit, double &Threshold)
{
    bool ok = false;
    const int value = Edit->text().trimmed().toInt(&ok);
    if (ok) Threshold = value;
    Edit->setText(QString::number(Round(Threshold)));
    SaveDefaults();
}

void TfmAmplGui::edLimitExit()
{
    ApplyThresholdEdit(edLimit, m_thresholds.OkLimit);
}

void TfmAmplGui::edMinImpExit()
{
    ApplyThresholdEdit(edMinImp, m_thresholds.MinShown);
}

void TfmAmplGui::edMaxImpExit()
{
    ApplyThresholdEdit(edMaxImp, m_thresholds.MaxShown);
}

void TfmAmplGui::cbSignalClick()
{
    grImp->setVisible(cbSignal->isChecked());
}

void TfmAmplGui::SetPlotRange(float Lower)
{
    grImp->SetSampleMin(Lower);
    grImp->SetSampleMax(-Lower);
}

void TfmAmplGui::btnEnlargeClick()
{
    SetPlotRange(grImp->SampleMin() / 2);
}

void TfmAmplGui::btnReduceClick()
{
    SetPlotRange(grImp->SampleMin() * 2);
}

void TfmAmplGui::btnZoom11Click()
{
    // Grid step and caption are set only here; btnEnlargeClick and btnReduceClick change the range
    // and leave both.
    SetPlotRange(kPlotRange11);
    const float step = NiceStepSize(2, 0.1f);
    grImp->SetGridSizeY(step);
    grImp->SetCaption(0, FormatVolts(2, step) + QStringLiteral("/div"), clBlack, 8);
}
