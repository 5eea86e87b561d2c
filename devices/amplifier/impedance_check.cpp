// The impedance page of the amplifier control form: one channel at a time is switched into the
// impedance setting, one block of 256 samples at 1 ms is taken and evaluated, in a cycle over
// the channels of the mask driven by the restart timer and the controller's events.

#include "devices/amplifier/ampl_gui_form.h"

#include "common/config/general_data.h"
#include "common/convert/scale_steps.h"
#include "common/convert/si_text.h"
#include "common/dialogs/message_routines.h"
#include "common/files/path_names.h"
#include "common/images/graph_ops.h"
#include "common/images/image_view.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kLogImpedance = 0x8000;
constexpr int kLogImpedanceCycle = 0x10000;

constexpr double kSamplePeriod = 0.001;
// The gain of the impedance setting, by which the controller scales the samples.
constexpr float kImpedanceGain = 0.00667f;
constexpr float kImpedanceGainLX2 = 0.00993f;
// Samples beyond these volts are no measurement.
constexpr float kSegmentLimit = 0.03f;
constexpr float kSegmentLimitLX2 = 0.0993f;
constexpr int kSwitchWaitMs = 50;

// Label geometry of the impedance panel.
constexpr int kPanelWidth = 340;
constexpr int kPanelHeight = 250;
constexpr int kValueLeft = 70;
constexpr int kReferenceLeft = 205;
constexpr int kValueWidth = 120;
constexpr int kValueHeight = 24;
constexpr int kValueStep = 26;
constexpr int kValueTop = 30;
constexpr int kCaptionLeft = 38;
constexpr int kCaptionTop = 32;
constexpr int kMarkerGap = 5;
constexpr float kPlotRange11 = -0.11f;

bool LoggerII()
{
    return GeneralData().AduKind == TAduKind::UsbLoggerII;
}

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

QLabel *NewLabel(const QString &Name, const QString &Text, QWidget *Parent)
{
    auto *label = new QLabel(Text, Parent);
    label->setObjectName(Name);
    return label;
}

QLabel *NewBoldLabel(const QString &Name, const QString &Text, TColor Colour, QWidget *Parent)
{
    QLabel *label = NewLabel(Name, Text, Parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    SetTextColour(label, Colour);
    return label;
}

QLabel *NewValueLabel(const QString &Name, int Channel, QWidget *Parent)
{
    QLabel *label = NewLabel(Name + QString::number(Channel), QStringLiteral("0 kOhm"), Parent);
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

} // namespace

void TfmAmplGui::BuildImpedancePage()
{
    tsImpedance = new QWidget(pcPages);
    tsImpedance->setObjectName(QStringLiteral("tsImpedance"));
    pcPages->addWidget(tsImpedance);

    paImpedance = new QFrame(tsImpedance);
    paImpedance->setObjectName(QStringLiteral("paImpedance"));
    paImpedance->setToolTip(QStringLiteral("the measured impedance of each channel is displayed here"));
    paImpedance->setGeometry(8, 8, kPanelWidth, kPanelHeight);
    imElecPos = new TImage(paImpedance);
    imElecPos->setObjectName(QStringLiteral("imElecPos"));
    imElecPos->setGeometry(0, 0, kPanelWidth, kPanelHeight);
    imElecPos->SetStretch(true);
    imElecPos->SetProportional(true);
    imElecPos->hide();
    lbVal = NewBoldLabel(QStringLiteral("lbVal"), QStringLiteral("Active electrode (+)"), clRed, paImpedance);
    lbVal->setGeometry(kValueLeft, 6, kValueWidth + 10, 18);
    lbRefImp = NewBoldLabel(QStringLiteral("lbRefImp"), QStringLiteral("Reference electrode (-)"), clBlue, paImpedance);
    lbRefImp->setGeometry(kReferenceLeft, 6, kValueWidth + 10, 18);
    lbCurrent = NewBoldLabel(QStringLiteral("lbCurrent"), QStringLiteral("X"), clMaroon, paImpedance);
    lbCurrent->setGeometry(0, 0, 14, kValueHeight);
    lbCurrent->hide();

    lbTesting = NewBoldLabel(QStringLiteral("lbTesting"), QStringLiteral("Running..."), clBlack, tsImpedance);
    lbTesting->setGeometry(360, 16, 90, 20);
    lbTesting->hide();
    btnImpRun = new QPushButton(QStringLiteral("Test"), tsImpedance);
    btnImpRun->setObjectName(QStringLiteral("btnImpRun"));
    btnImpRun->setToolTip(QStringLiteral("start cyclic impedance test"));
    btnImpRun->setGeometry(360, 50, 80, 26);
    btnImpRun->hide();
    btnImpStop = new QPushButton(QStringLiteral("Close"), tsImpedance);
    btnImpStop->setObjectName(QStringLiteral("btnImpStop"));
    btnImpStop->setToolTip(QStringLiteral("stop impedance test"));
    btnImpStop->setGeometry(360, 90, 80, 26);

    paConfig = new QFrame(tsImpedance);
    paConfig->setObjectName(QStringLiteral("paConfig"));
    paConfig->setGeometry(8, 265, 440, 150);
    cbLoop = new QCheckBox(QStringLiteral("Roll Through"), paConfig);
    cbLoop->setObjectName(QStringLiteral("cbLoop"));
    cbLoop->setChecked(true);
    cbLoop->setGeometry(4, 4, 120, 20);
    cbRestart = new QCheckBox(QStringLiteral("Restart Automatically"), paConfig);
    cbRestart->setObjectName(QStringLiteral("cbRestart"));
    cbRestart->setChecked(true);
    cbRestart->setGeometry(4, 26, 160, 20);
    NewLabel(QStringLiteral("lbThresholds"), QStringLiteral("Thresholds:"), paConfig)->setGeometry(4, 52, 100, 18);
    NewLabel(QStringLiteral("lbLimit"), QStringLiteral("OK (green) / Too high (Red) limit [kOhm]"), paConfig)
        ->setGeometry(4, 72, 250, 18);
    NewLabel(QStringLiteral("lbShowRange"), QStringLiteral("Show Val in Range [kOhm]"), paConfig)
        ->setGeometry(4, 96, 250, 18);
    edLimit = new QLineEdit(paConfig);
    edLimit->setObjectName(QStringLiteral("edLimit"));
    edLimit->setGeometry(260, 70, 40, 20);
    edMinImp = new QLineEdit(paConfig);
    edMinImp->setObjectName(QStringLiteral("edMinImp"));
    edMinImp->setGeometry(260, 94, 40, 20);
    edMaxImp = new QLineEdit(paConfig);
    edMaxImp->setObjectName(QStringLiteral("edMaxImp"));
    edMaxImp->setGeometry(306, 94, 40, 20);
    btnElecImage = new QPushButton(QStringLiteral("Electr. image"), paConfig);
    btnElecImage->setObjectName(QStringLiteral("btnElecImage"));
    btnElecImage->setGeometry(4, 120, 100, 24);
    cbSignal = new QCheckBox(QStringLiteral("Signal"), paConfig);
    cbSignal->setObjectName(QStringLiteral("cbSignal"));
    cbSignal->setGeometry(170, 4, 70, 20);
    grImp = new TGraph2D(paConfig);
    grImp->setObjectName(QStringLiteral("grImp"));
    grImp->setGeometry(170, 26, 200, 40);
    grImp->SetSampleCount(ImpedanceBlockSamples);
    grImp->hide();
    btnEnlarge = new QPushButton(QStringLiteral("+"), paConfig);
    btnEnlarge->setObjectName(QStringLiteral("btnEnlarge"));
    btnEnlarge->setGeometry(376, 26, 26, 20);
    btnReduce = new QPushButton(QStringLiteral("-"), paConfig);
    btnReduce->setObjectName(QStringLiteral("btnReduce"));
    btnReduce->setGeometry(404, 26, 26, 20);
    btnZoom11 = new QPushButton(QStringLiteral("1:1"), paConfig);
    btnZoom11->setObjectName(QStringLiteral("btnZoom11"));
    btnZoom11->setGeometry(376, 48, 54, 20);
    btnZoom11Click();

    paElecs = new QFrame(tsImpedance);
    paElecs->setObjectName(QStringLiteral("paElecs"));
    paElecs->setGeometry(8, 265, 440, 150);
    paElecs->hide();
    imElecs = new TImage(paElecs);
    imElecs->setObjectName(QStringLiteral("imElecs"));
    imElecs->setGeometry(0, 0, 440, 150);
    imElecs->SetStretch(true);
    imElecs->SetProportional(true);
    imElecs->hide();

    connect(btnImpRun, &QPushButton::clicked, this, &TfmAmplGui::btnImpRunClick);
    connect(btnImpStop, &QPushButton::clicked, this, &TfmAmplGui::btnImpStopClick);
    connect(btnElecImage, &QPushButton::clicked, this, &TfmAmplGui::btnElecImageClick);
    connect(cbSignal, &QCheckBox::toggled, this, &TfmAmplGui::cbSignalClick);
    connect(btnEnlarge, &QPushButton::clicked, this, &TfmAmplGui::btnEnlargeClick);
    connect(btnReduce, &QPushButton::clicked, this, &TfmAmplGui::btnReduceClick);
    connect(btnZoom11, &QPushButton::clicked, this, &TfmAmplGui::btnZoom11Click);
    connect(edLimit, &QLineEdit::editingFinished, this, &TfmAmplGui::edLimitExit);
    connect(edMinImp, &QLineEdit::editingFinished, this, &TfmAmplGui::edMinImpExit);
    connect(edMaxImp, &QLineEdit::editingFinished, this, &TfmAmplGui::edMaxImpExit);
}

void TfmAmplGui::BuildImpedanceLabels()
{
    for (int n = 1; n <= m_rowCount; ++n) {
        TImpedanceRow &row = m_impRows[size_t(n - 1)];
        row.Value = NewValueLabel(QStringLiteral("lbImpVal"), n, paImpedance);
        row.Value->setGeometry(lbVal->x(), ValueTop(n), kValueWidth, kValueHeight);
        row.Reference = NewValueLabel(QStringLiteral("lbImpRef"), n, paImpedance);
        row.Reference->setGeometry(lbRefImp->x(), ValueTop(n), kValueWidth, kValueHeight);
        row.Caption = NewLabel(QStringLiteral("lbImpRow") + QString::number(n),
                               QStringLiteral("C ") + QString::number(n), paImpedance);
        QFont font = row.Caption->font();
        font.setPointSize(8);
        font.setBold(true);
        row.Caption->setFont(font);
        row.Caption->setGeometry(kCaptionLeft, kValueStep * (n - 1) + kCaptionTop, kValueLeft - kCaptionLeft, 20);
    }
    lbCurrent->raise();
}

bool TfmAmplGui::ImpedanceRunning() const
{
    return !btnImpRun->isEnabled();
}

double TfmAmplGui::ImpedanceValue(int Channel, int Electrode) const
{
    if (Channel < 1 || Channel > AmplMaxChannels || Electrode < 0 || Electrode > 1) return 0;
    return m_values[size_t(Channel - 1)][size_t(Electrode)];
}

int TfmAmplGui::TestMask() const
{
    // Channels above the configured count are never tested.
    const int channels = std::min(m_rowCount, m_amplifier->ChannelCount());
    return ImpedanceMask & ((1 << std::max(channels, 0)) - 1);
}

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
    m_displayedMask = mask;
}

void TfmAmplGui::ShowImpedanceHeaders()
{
    lbVal->show();
    lbRefImp->setVisible(GeneralData().AmplType != 0);
}

void TfmAmplGui::DefaultElectrodeLayout()
{
    imElecPos->hide();
    imElecs->hide();
    paElecs->hide();
    for (int n = 1; n <= m_rowCount; ++n) {
        const TImpedanceRow &row = m_impRows[size_t(n - 1)];
        row.Value->setAutoFillBackground(true);
        row.Value->move(lbVal->x(), ValueTop(n));
        row.Reference->setAutoFillBackground(true);
        row.Reference->move(lbRefImp->x(), ValueTop(n));
        row.Caption->setVisible((m_displayedMask & Bit(n)) != 0);
    }
    ShowImpedanceHeaders();
}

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
                row.Value->move(ini.ReadInteger(e, QStringLiteral("Left"), 10),
                                ini.ReadInteger(e, QStringLiteral("Top"), 20 * n + 100));
                if (reference) {
                    const QString r = QStringLiteral("R") + QString::number(n);
                    row.Reference->setAutoFillBackground(false);
                    row.Reference->move(ini.ReadInteger(r, QStringLiteral("Left"), 150),
                                        ini.ReadInteger(r, QStringLiteral("Top"), 20 * n + 100));
                }
                row.Caption->hide();
            }
            paElecs->hide();
            return;
        }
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

void TfmAmplGui::btnImpRunClick()
{
    if (ImpedanceMask == 0) {
        ShowTranslatedMessage(QStringLiteral("internal: channel mask not set"));
        return;
    }
    m_cyclesPerChannel = 3;
    lbTesting->show();
    btnImpRun->setEnabled(false);
    StartImpedanceTest(-1);
}

void TfmAmplGui::StartImpedanceTest(int RepeatCount)
{
    const int mask = TestMask();
    m_curChannel = 0;
    for (int n = 1; n <= AmplMaxChannels && m_curChannel == 0; ++n)
        if (mask & Bit(n)) m_curChannel = n;
    if (m_curChannel == 0) {
        WriteDebugLine(kLogImpedance, QStringLiteral("Start imp test: error (1st channel not found)"));
        // Nothing runs: the page must not stay locked.
        lbTesting->hide();
        btnImpRun->setEnabled(true);
        return;
    }
    WriteDebugLine(kLogImpedance, Format(QStringLiteral("Start imp test Mask=%d"), {ImpedanceMask}));
    if (m_devCtrl) {
        m_devCtrl->SetBioMode(true);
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
    m_stopRequested = false;
    m_nextCyclePending = false;
    m_restartPending = true;
    tmRestart->start();
}

void TfmAmplGui::tmRestartTimer()
{
    if (ActivePage() == kPageImpedance && m_stopRequested) {
        WriteDebugLine(kLogImpedance, QStringLiteral("RST: halt"));
        btnDoneClick();
        m_restartPending = false;
        return;
    }
    if (m_nextCyclePending) {
        m_nextCyclePending = false;
        WriteDebugLine(kLogImpedance, QStringLiteral("RST: next cycle"));
        NextImpedanceCycle();
    }
    if (m_restartPending) {
        m_restartPending = false;
        WriteDebugLine(kLogImpedance, QStringLiteral("RST: restart imp tst"));
        RestartImpedanceTest();
    }
}

void TfmAmplGui::RestartImpedanceTest()
{
    if (m_restartRunning) return;
    m_restartRunning = true;
    const QString channel = QString::number(m_curChannel);
    if (m_devCtrl && int(m_devCtrl->ChannelMask()) != Bit(m_curChannel)) {
        WriteDebugLine(kLogImpedance, QStringLiteral("Restart: set params to next chan: ") + channel);
        (void)m_devCtrl->SetADParameters(Bit(m_curChannel), ImpedanceBlockSamples, kSamplePeriod, 0, 0, omSoft, 1, 1,
                                         0);
    }
    WriteDebugLine(kLogImpedance, QStringLiteral("Restart: prog imp @chan") + channel);
    ProgramImpedance();
    if (m_stopRequested) {
        ImpedanceTaskDone();
    } else if (m_devCtrl) {
        m_acqStopped = false;
        WriteDebugLine(kLogImpedance, QStringLiteral("Restart: start adu"));
        (void)m_devCtrl->StartADU();
        btnImpStop->setText(TranslateText(QStringLiteral("Stop")));
    }
    m_restartRunning = false;
}

void TfmAmplGui::ProgramImpedance()
{
    if (m_devCtrl) m_devCtrl->ChannelGain.fill(LoggerII() ? kImpedanceGainLX2 : kImpedanceGain);
    m_amplifier->ProgramImpedanceCheck(m_curChannel, m_refPhase);
    // The amplifier settles after the switch.
    WaitProcessingMessages(kSwitchWaitMs, [] { return false; });
}

void TfmAmplGui::ImpedanceDataReady()
{
    WriteDebugLine(kLogImpedance, QStringLiteral("imp. data ready"));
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
        lbCurrent->move(Label->x() + Label->width() + kMarkerGap, Label->y());
        lbCurrent->show();
        lbCurrent->raise();
    }
    WriteDebugLine(kLogAmplifier, Format(m_refPhase ? QStringLiteral("Ref. el. cycle %d/%d: %s")
                                                    : QStringLiteral("Main el. cycle %d/%d: %s"),
                                         {m_remainingCycles, m_cyclesPerChannel, shown.Text}));
    if (OnImpedance) {
        const int electrode = m_refPhase ? 1 : 0;
        m_values[size_t(Channel - 1)][size_t(electrode)] = shown.Stored;
        OnImpedance(Channel, electrode, shown.Colour, shown.Text);
    }
}

void TfmAmplGui::ImpedanceTaskDone()
{
    WriteDebugLine(kLogImpedance, QStringLiteral("Adu ready"));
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

void TfmAmplGui::NextImpedanceCycle()
{
    if (GeneralData().AmplType != 0 && !m_refPhase) {
        m_refPhase = true;
        m_remainingCycles = m_cyclesPerChannel;
        WriteDebugLine(kLogImpedanceCycle, QStringLiteral("Goto next cycle: prog imp for ref. elec"));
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
            do {
                n = n >= m_rowCount ? 1 : n + 1;
            } while (!(mask & Bit(n)) && n != m_curChannel);
            if (mask & Bit(n))
                m_curChannel = n;
            else
                cbRestart->setChecked(false);
        }
        m_remainingCycles = m_cyclesPerChannel;
        WriteDebugLine(kLogImpedanceCycle, QStringLiteral("Goto next cycle: prog imp for next channel"));
        ProgramImpedance();
    }
    if (!cbRestart->isChecked()) m_stopRequested = true;
}

void TfmAmplGui::btnImpStopClick()
{
    if (ImpedanceMode)
        btnDoneClick();
    else
        m_stopRequested = true;
}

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
    SetPlotRange(kPlotRange11);
    const float step = NiceStepSize(2, 0.1f);
    grImp->SetGridSizeY(step);
    grImp->SetCaption(0, FormatVolts(2, step) + QStringLiteral("/div"), clBlack, 8);
}
