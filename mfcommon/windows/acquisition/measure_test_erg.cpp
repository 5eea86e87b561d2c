// The pages Test ERG and Tests: the test flash ERG with its base-wave analysis, the dark
// segments and the artificial bio signal.

#include "mfcommon/windows/acquisition/measure_form.h"

#include "common/config/general_data.h"
#include "common/convert/si_text.h"
#include "common/dialogs/range_checks.h"
#include "common/ini/ext_inifile.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "mfcommon/core/hardware/art_eye.h"
#include "mfcommon/core/modes/mf_mode.h"
#include "mfcommon/core/record/scan_raw_data.h"
#include "mfcommon/core/signals/curve_signals.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/windows/acquisition/core/stim_program.h"
#include "mfcommon/windows/acquisition/core/test_erg_rules.h"
#include "mfcommon/windows/analysis/core/mf_switches.h"
#include "platform/delphi/delphi_math.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace mfwindows {

namespace {
// Runs two pages of the acquisition form: a flash test with a sine fit on its curve, and a signal
// generator with a mask of dark segments. The Create methods build and connect the controls and
// must run before the Init methods, which load stored values into them. Edits go through the
// change handlers into FSession->ArtEye(), and leaving the generator group writes them to ProgIni.
// The mask lives in the selection of cvTests; FDarkChanged notes edits to it until the focus
// leaves the group, and then CriticalSettingChanged is called once.
const QString kArtBio = QStringLiteral("ArtBio");
const QString kFlashErg = QStringLiteral("FlashERG");
// Button id of the flat line, the last of the five wave forms counted from 0. InitTestsPage also
// uses it as the upper limit for the stored form.
constexpr int kFlatLine = 4;
constexpr double kClearedLevel = 2e-7;

template <typename T> T *Named(T *Widget, const char *Name)
{
    Widget->setObjectName(QLatin1String(Name));
    return Widget;
}

QPushButton *Button(QWidget *Parent, const char *Name, const QString &Text)
{
    auto *button = Named(new QPushButton(Text, Parent), Name);
    button->setAutoDefault(false);
    return button;
}

QComboBox *Box(QWidget *Parent, const char *Name, const QStringList &Items)
{
    auto *box = Named(new QComboBox(Parent), Name);
    box->addItems(Items);
    box->setCurrentIndex(0);
    return box;
}

// Builds the entries 0 to Last, padded on the left to Width. Percent(25, 5, 2) gives six entries
// from 0% to 25%, so index times Step is the percentage. Step must be positive, or the loop does
// not end.
QStringList Percent(int Last, int Step, int Width)
{
    QStringList items;
    for (int v = 0; v <= Last; v += Step)
        items << QStringLiteral("%1%").arg(v, Width);
    return items;
}

// Buttons is an output and receives a new group owned by the box. The ids are the positions in
// Items, so checkedId() works as an index and gives -1 while nothing is checked. The caller has to
// check the first button.
QGroupBox *Radios(QWidget *Parent, const char *Name, const QString &Title, const QStringList &Items,
                  QButtonGroup *&Buttons)
{
    auto *group = Named(new QGroupBox(Title, Parent), Name);
    auto *layout = new QVBoxLayout(group);
    Buttons = new QButtonGroup(group);
    for (int i = 0; i < Items.size(); ++i) {
        auto *radio = new QRadioButton(Items.at(i), group);
        radio->setObjectName(QLatin1String(Name) + QString::number(i));
        Buttons->addButton(radio, i);
        layout->addWidget(radio);
    }
    return group;
}

double Number(const QLineEdit *Edit, double Default)
{
    bool ok = false;
    const double value = Edit->text().trimmed().toDouble(&ok);
    return ok ? value : Default;
}

bool Inside(const QWidget *Group, const QWidget *Widget)
{
    return Widget && (Widget == Group || Group->isAncestorOf(Widget));
}
} // namespace

QWidget *TfmMeasure::CreateTestErgPage()
{
    auto *page = Named(new QWidget, "tsFERG");
    auto *layout = new QHBoxLayout(page);
    spCheckRes = Named(new TGraph2D(page), "spCheckRes");
    spCheckRes->setMinimumSize(200, 150);
    layout->addWidget(spCheckRes, 1);
    auto *side = new QVBoxLayout;
    auto *type = new QHBoxLayout;
    type->addWidget(new QLabel(TranslateText(QStringLiteral("Operation Mode:")), page));
    lbCheckType = Named(new QLabel(page), "lbCheckType");
    type->addWidget(lbCheckType, 1);
    side->addLayout(type);
    lbXCheck = Named(new QLabel(page), "lbXCheck");
    side->addWidget(lbXCheck);
    auto *count = new QHBoxLayout;
    lbERGcnt = Named(new QLabel(TranslateText(QStringLiteral("Number of Averages")), page), "lbERGcnt");
    edERGcnt = Named(new QLineEdit(QStringLiteral("10"), page), "edERGcnt");
    edERGcnt->setMaximumWidth(90);
    count->addWidget(lbERGcnt);
    count->addWidget(edERGcnt);
    side->addLayout(count);
    rgStimDensity = Radios(page, "rgStimDensity", TranslateText(QStringLiteral("Stimulus Density")),
                           {TranslateText(QStringLiteral("50%   (compares to Multifocal mean stimulation)")),
                            TranslateText(QStringLiteral("100% (Ganzfeld stimulation)"))},
                           StimDensityButtons);
    StimDensityButtons->button(1)->setChecked(true);
    side->addWidget(rgStimDensity);
    btnTestERG = Button(page, "btnTestERG", TranslateText(QStringLiteral("Run Test-ERG")));
    side->addWidget(btnTestERG);
    gbDFTTest = Named(new QGroupBox(TranslateText(QStringLiteral("DFT Test")), page), "gbDFTTest");
    auto *dft = new QVBoxLayout(gbDFTTest);
    lbDFT = Named(new QLabel(gbDFTTest), "lbDFT");
    btnBaseWave = Button(gbDFTTest, "btnBaseWave", TranslateText(QStringLiteral("Find Base Wave")));
    btnFH = Button(gbDFTTest, "btnFH", TranslateText(QStringLiteral("Find 1st Harm.")));
    btnBaseWave->setEnabled(false);
    btnFH->setEnabled(false);
    dft->addWidget(lbDFT);
    dft->addWidget(btnBaseWave);
    dft->addWidget(btnFH);
    side->addWidget(gbDFTTest);
    side->addStretch(1);
    layout->addLayout(side);

    connect(edERGcnt, &QLineEdit::textEdited, this, [this] { edERGcntChange(edERGcnt); });
    // editingFinished comes with Enter or the loss of focus, so the range check waits for a
    // finished entry, while textEdited stores valid counts during typing.
    connect(edERGcnt, &QLineEdit::editingFinished, this, [this] { edERGcntExit(edERGcnt); });
    connect(btnTestERG, &QPushButton::clicked, this, [this] { btnTestERGClick(btnTestERG); });
    connect(btnBaseWave, &QPushButton::clicked, this, [this] { btnBaseWaveClick(btnBaseWave); });
    connect(btnFH, &QPushButton::clicked, this, [this] { btnBaseWaveClick(btnFH); });
    return page;
}

// Texts, indexes and the checked wave form are set before the signals are connected, so building
// the page runs no handler. That matters because edSVoltageChange reads all five boxes, which do
// not exist until late in this method.
QWidget *TfmMeasure::CreateTestsPage()
{
    auto *page = Named(new QWidget, "tsTests");
    auto *layout = new QHBoxLayout(page);

    gbBlackSegs = Named(new QGroupBox(TranslateText(QStringLiteral("Dark Segments")), page), "gbBlackSegs");
    auto *dark = new QVBoxLayout(gbBlackSegs);
    dark->addWidget(new QLabel(TranslateText(QStringLiteral("Mark all NOT stimulated segments!")), gbBlackSegs));
    cvTests = Named(new TCombView(gbBlackSegs), "cvTests");
    cvTests->setMinimumSize(220, 220);
    // Focus decides when the group is entered and left. With ClickFocus a click into the view
    // counts as entering; without it the view would not take the focus.
    cvTests->setFocusPolicy(Qt::ClickFocus);
    cvTests->SetCombType(ct2D);
    dark->addWidget(cvTests, 1);
    btnSelAll = Button(gbBlackSegs, "btnSelAll", TranslateText(QStringLiteral("Mark All \"OFF\" Segms.")));
    btnClrAll = Button(gbBlackSegs, "btnClrAll", TranslateText(QStringLiteral("Reset Mask")));
    cbOffSegsWhite =
        Named(new QCheckBox(TranslateText(QStringLiteral("White \"Off\" Segments")), gbBlackSegs), "cbOffSegsWhite");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnSelAll);
    buttons->addWidget(btnClrAll);
    dark->addLayout(buttons);
    dark->addWidget(cbOffSegsWhite);
    layout->addWidget(gbBlackSegs, 1);

    gbArtEye = Named(new QGroupBox(TranslateText(QStringLiteral(" Artificial Biosignal")), page), "gbArtEye");
    auto *art = new QGridLayout(gbArtEye);
    cbForceArtBio = Named(new QCheckBox(TranslateText(QStringLiteral("Enable")), gbArtEye), "cbForceArtBio");
    art->addWidget(cbForceArtBio, 0, 0, 1, 2);
    rgWaveForm = Radios(gbArtEye, "rgWaveForm", TranslateText(QStringLiteral("Waveform")),
                        {TranslateText(QStringLiteral("Sinus")), TranslateText(QStringLiteral("Needle")),
                         TranslateText(QStringLiteral("Triangle")), TranslateText(QStringLiteral("Rectangle")),
                         TranslateText(QStringLiteral("Flat Line"))},
                        WaveFormButtons);
    WaveFormButtons->button(0)->setChecked(true);
    art->addWidget(rgWaveForm, 1, 0, 6, 1);
    int row = 1;
    // Puts caption and control side by side in column 1 and moves on a row. Nine calls fill rows 1
    // to 9, so the check box after them lands in row 10 and the stretch in row 11.
    auto addRow = [&](const QString &Caption, QWidget *Control) {
        auto *label = new QLabel(Caption, gbArtEye);
        label->setBuddy(Control);
        auto *line = new QHBoxLayout;
        line->addWidget(label);
        line->addWidget(Control);
        art->addLayout(line, row++, 1);
    };
    auto edit = [&](const char *Name, const QString &Text) {
        auto *field = Named(new QLineEdit(Text, gbArtEye), Name);
        field->setMaximumWidth(80);
        return field;
    };
    addRow(TranslateText(QStringLiteral("Wavelength [ms]")), edWaveLen = edit("edWaveLen", QStringLiteral("33")));
    addRow(TranslateText(QStringLiteral("Waves")), edWaves = edit("edWaves", QStringLiteral("2")));
    addRow(TranslateText(QStringLiteral("Gen. Voltage/Segment")) + QStringLiteral(" nV "),
           edSVoltage = edit("edSVoltage", QStringLiteral("10000")));
    addRow(TranslateText(QStringLiteral("Impact-Time [ms]")), edImpact = edit("edImpact", QStringLiteral("0")));
    addRow(TranslateText(QStringLiteral("Ampl-Reduction")),
           cbSOScale = Box(gbArtEye, "cbSOScale", Percent(100, 10, 0)));
    addRow(TranslateText(QStringLiteral("Noise")),
           cbNoise = Box(gbArtEye, "cbNoise",
                         {QStringLiteral("  0%"), QStringLiteral(" 25%"), QStringLiteral(" 50%"),
                          QStringLiteral(" 75%"), QStringLiteral("100%")}));
    addRow(TranslateText(QStringLiteral("50Hz")), cbHumScale = Box(gbArtEye, "cbHumScale", Percent(25, 5, 2)));
    addRow(TranslateText(QStringLiteral("Probability")), cbNeedles = Box(gbArtEye, "cbNeedles", Percent(5, 1, 0)));
    addRow(TranslateText(QStringLiteral("Scale")),
           cbNeedleScale = Box(gbArtEye, "cbNeedleScale",
                               {QStringLiteral(" 50%"), QStringLiteral("100%"), QStringLiteral("150%")}));
    cbAccDemo = Named(new QCheckBox(TranslateText(QStringLiteral("Accelerated Demo/Test Data Acquisition")), gbArtEye),
                      "cbAccDemo");
    art->addWidget(cbAccDemo, row++, 0, 1, 2);
    art->setRowStretch(row, 1);
    layout->addWidget(gbArtEye, 1);

    cvTests->OnCombClick = [this](QObject *Sender, Qt::MouseButton, TComb Comb, int, int) {
        cvTestsCombClick(Sender, int(Comb));
    };
    connect(btnSelAll, &QPushButton::clicked, this, [this] { btnSelAllClick(btnSelAll); });
    connect(btnClrAll, &QPushButton::clicked, this, [this] { btnClrAllClick(btnClrAll); });
    connect(cbOffSegsWhite, &QCheckBox::clicked, this, [this] { cbOffSegsWhiteClick(cbOffSegsWhite); });
    // textChanged also fires for setText in code, unlike textEdited, so a text loaded by
    // InitTestsPage reaches the generator in the same way as a typed one.
    connect(edSVoltage, &QLineEdit::textChanged, this, [this] { edSVoltageChange(edSVoltage); });
    // currentIndexChanged fires for changes by code too, which is why edSVoltageChange blocks it
    // while correcting an index. box is captured by value because the loop variable is gone when
    // the signal comes.
    for (QComboBox *box : {cbNoise, cbNeedles, cbNeedleScale, cbHumScale, cbSOScale})
        connect(box, &QComboBox::currentIndexChanged, this, [this, box] { edSVoltageChange(box); });
    connect(edWaveLen, &QLineEdit::textChanged, this, [this] { edWaveLenChange(edWaveLen); });
    connect(edWaves, &QLineEdit::textChanged, this, [this] { edWaveLenChange(edWaves); });
    connect(edImpact, &QLineEdit::textChanged, this, [this] { edImpactChange(edImpact); });
    connect(WaveFormButtons, &QButtonGroup::idClicked, this, [this] { rgWaveFormClick(rgWaveForm); });
    // Entering and leaving a group is a move of the focus into or out of it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *Old, QWidget *Now) {
        // A move between two widgets of the group triggers neither call. Focus going to another
        // program makes Now null and counts as leaving.
        if (!Inside(gbBlackSegs, Old) && Inside(gbBlackSegs, Now)) gbBlackSegsEnter(gbBlackSegs);
        if (Inside(gbBlackSegs, Old) && !Inside(gbBlackSegs, Now)) gbBlackSegsExit(gbBlackSegs);
        if (Inside(gbArtEye, Old) && !Inside(gbArtEye, Now)) gbArtEyeExit(gbArtEye);
    });
    return page;
}

// Test ERG.

void TfmMeasure::InitTestErgPage()
{
    LoadTestErgSettings();
    gbDFTTest->setVisible(true);
}

// The count read from SettingsSource() is written on to ProgIni, so ProgIni agrees with the field
// afterwards. The density is set to 100% only while defaults are loaded; otherwise the present
// choice stays.
void TfmMeasure::LoadTestErgSettings()
{
    const int count = SettingsSource().ReadInteger(kFlashErg, QStringLiteral("FlashCount"), 10);
    edERGcnt->setText(QString::number(count));
    if (TExtInifile *ini = GeneralData().ProgIni)
        ini->WriteString(kFlashErg, QStringLiteral("FlashCount"), edERGcnt->text());
    if (LoadingDefaults()) StimDensityButtons->button(1)->setChecked(true);
}

// Stores during typing, but only whole numbers from 1 to 200. On the way to 150 the values 1, 15
// and 150 are stored in turn; an empty field leaves the stored count alone.
void TfmMeasure::edERGcntChange(QObject *Sender)
{
    Q_UNUSED(Sender);
    bool ok = false;
    const int count = edERGcnt->text().trimmed().toInt(&ok);
    if (ok && count >= 1 && count <= 200)
        if (TExtInifile *ini = GeneralData().ProgIni) ini->WriteInteger(kFlashErg, QStringLiteral("FlashCount"), count);
}

// Keeps the result of the range check in FSettingsValid. The limits have to match those in
// edERGcntChange.
void TfmMeasure::edERGcntExit(QObject *Sender)
{
    Q_UNUSED(Sender);
    FSettingsValid = CheckIntEditRange(edERGcnt, 1, 200, TranslateText(QStringLiteral("Test Flash Count")));
}

// While FBusy is set, or when ConfirmStop returns false, the method ends before it has changed
// anything.
void TfmMeasure::btnTestERGClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    if (FBusy) return;
    if (!ConfirmStop(TranslateText(QStringLiteral("Test-ERG")))) return;
    // Caps the choice at the fourth entry: index 5 becomes 3, index 2 stays.
    if (cbXRange->currentIndex() > 3) cbXRange->setCurrentIndex(3);
    FOpKind = TOpKind::okTestErg;
    const QString mode =
        rgModeSel->currentIndex() >= 0 ? rgModeSel->currentText() : TranslateText(QStringLiteral("FOK Flash"));
    Acquire(TOpKind::okTestErg, TranslateText(QStringLiteral("Test-ERG")) + QStringLiteral(": ") + mode);
}

// Fits a sine to channel 1 of the plot and draws it as a further channel. BaseWaveWindow supplies
// the number of samples N and the cycles that belong to them, SineAmplitudeAndPhase the amplitude
// and phase. Sender chooses the harmonic, which changes both the window and the target channel.
void TfmMeasure::btnBaseWaveClick(QObject *Sender)
{
    const bool harmonic = Sender == btnFH;
    const int s = spCheckRes->SampleCount();
    // Without samples, or with channel 1 switched off, there is nothing to fit. The plot counts
    // samples from 1 and the buffer from 0, hence i + 1 in the copy loop.
    if (s < 1 || !spCheckRes->GetChanEnabled(1)) return;
    std::vector<float> curve(static_cast<size_t>(s));
    for (int i = 0; i < s; ++i)
        curve[size_t(i)] = spCheckRes->GetValue(1, i + 1);
    const TMfMode &mode = FRawData->GetModeRecord();
    const TBaseWaveWindow window =
        BaseWaveWindow((mode.Code & MfCode::Flicker) != 0, mode.StimBlockLen * mode.SamplesPerFrame, s,
                       FRawData->GetSamplePeriod(), harmonic);
    // Must stand before the wave is computed, as N is a divisor there.
    if (window.N < 1) return;
    double phase = 0;
    const double amplitude = SineAmplitudeAndPhase(curve.data(), window.N, phase, window.Cycles);
    const int channels = GeneralData().ChannelCount;
    // Keeps the two results on different channels, so one does not overwrite the other: with 4
    // channels the base wave goes to 5 and the harmonic to 9.
    const int target = harmonic ? 2 * channels + 1 : channels + 1;
    spCheckRes->SetChanEnabled(target, true);
    spCheckRes->SetChanVisible(target, true);
    std::vector<float> wave(static_cast<size_t>(s));
    // The wave covers all s samples, not just the N of the window. With N = 100, Cycles = 2 and
    // phase 0, sample 25 is cos(pi), the negative peak, and sample 50 is the next positive one.
    for (int i = 0; i < s; ++i)
        wave[size_t(i)] = float(amplitude * std::cos(2.0 * std::numbers::pi * window.Cycles * i / window.N - phase));
    spCheckRes->SetValues(target, 1, s, wave.data());
    // The phase is in radians and shown in whole degrees: pi / 2 becomes 90.
    lbDFT->setText(QStringLiteral("Ampl: ") + FormatVolts(3, amplitude) + QStringLiteral(", ph:") +
                   QString::number(Round(phase * 180.0 / std::numbers::pi)) + QStringLiteral("deg"));
}

// Tests page.

void TfmMeasure::InitTestsPage()
{
    const bool locked = MfSwitches().LockedMode;
    PageButton(6)->setVisible(!locked);
    gbArtEye->setVisible(true);
    TExtInifile *ini = GeneralData().ProgIni;
    // Without ProgIni the controls keep the values they were built with, and the handler calls
    // further down are not made.
    if (!ini) return;
    cbForceArtBio->setChecked(ini->ReadBool(kArtBio, QStringLiteral("Enabled"), false));
    cbAccDemo->setChecked(ini->ReadBool(kArtBio, QStringLiteral("AccDemo"), false));
    // A stored number outside 0 to 4 is pulled into the range, 9 becoming 4, because button()
    // returns null for an unknown id.
    const int wave = std::clamp(ini->ReadInteger(kArtBio, QStringLiteral("WaveForm"), 0), 0, kFlatLine);
    WaveFormButtons->button(wave)->setChecked(true);
    // setChecked in code does not emit idClicked, so the handler has to be called by hand.
    rgWaveFormClick(nullptr);
    edWaveLen->setText(ini->ReadString(kArtBio, QStringLiteral("WaveLength"), QStringLiteral("33")));
    edWaves->setText(ini->ReadString(kArtBio, QStringLiteral("Waves"), QStringLiteral("2")));
    edSVoltage->setText(ini->ReadString(kArtBio, QStringLiteral("Voltage"), QStringLiteral("10000")));
    edImpact->setText(ini->ReadString(kArtBio, QStringLiteral("Impact"), QStringLiteral("0")));
    // An index beyond the list, for example 7 for the five entries of cbNoise, falls back to entry
    // 0 instead of leaving the box without a choice.
    auto item = [&](QComboBox *Box, const char *Key) {
        const int index = ini->ReadInteger(kArtBio, QLatin1String(Key), 0);
        Box->setCurrentIndex(index >= 0 && index < Box->count() ? index : 0);
    };
    item(cbSOScale, "SO-Scale");
    item(cbNoise, "Noise");
    item(cbHumScale, "Hum");
    // The spelling of the key must stay the same as in gbArtEyeExit, or stored values are no
    // longer found.
    item(cbNeedles, "NeddleProb");
    item(cbNeedleScale, "NeddleScale");
    // Needed although the edits are connected: a stored text equal to the present one, such as 33,
    // emits no textChanged. The voltage comes last because it reads whether cbSOScale is enabled,
    // which edImpactChange decides.
    edWaveLenChange(nullptr);
    edImpactChange(nullptr);
    edSVoltageChange(nullptr);
}

// Counterpart of InitTestsPage and bound to the same keys. Boxes are stored by index, not by
// percentage: noise of 50% is stored as 2. Edits are stored as typed, without a check.
void TfmMeasure::gbArtEyeExit(QObject *Sender)
{
    Q_UNUSED(Sender);
    TExtInifile *ini = GeneralData().ProgIni;
    if (!ini) return;
    ini->WriteBool(kArtBio, QStringLiteral("Enabled"), cbForceArtBio->isChecked());
    ini->WriteBool(kArtBio, QStringLiteral("AccDemo"), cbAccDemo->isChecked());
    ini->WriteInteger(kArtBio, QStringLiteral("WaveForm"), std::max(WaveFormButtons->checkedId(), 0));
    ini->WriteString(kArtBio, QStringLiteral("WaveLength"), edWaveLen->text());
    ini->WriteString(kArtBio, QStringLiteral("Waves"), edWaves->text());
    ini->WriteString(kArtBio, QStringLiteral("Voltage"), edSVoltage->text());
    ini->WriteString(kArtBio, QStringLiteral("Impact"), edImpact->text());
    ini->WriteInteger(kArtBio, QStringLiteral("SO-Scale"), cbSOScale->currentIndex());
    ini->WriteInteger(kArtBio, QStringLiteral("Noise"), cbNoise->currentIndex());
    ini->WriteInteger(kArtBio, QStringLiteral("Hum"), cbHumScale->currentIndex());
    ini->WriteInteger(kArtBio, QStringLiteral("NeddleProb"), cbNeedles->currentIndex());
    ini->WriteInteger(kArtBio, QStringLiteral("NeddleScale"), cbNeedleScale->currentIndex());
}

// Recomputes the generator levels from all controls, whichever one changed, so Sender may be null.
// A change of the mask needs this call too, because the amplitudes of the segments are written
// here.
void TfmMeasure::edSVoltageChange(QObject *Sender)
{
    Q_UNUSED(Sender);
    if (!FSession->ArtEye() || !edSVoltage) return;
    // The field is in nV and the generator works in volts: 10000 becomes 0.00001 V. Unreadable
    // text gives 0.
    const double volts = Number(edSVoltage, 0) / 1e9;
    const int n = FRawData ? FRawData->GetSegmentCount() : 0;
    for (QComboBox *box : {cbNoise, cbNeedles, cbNeedleScale, cbHumScale, cbSOScale})
        if (box->currentIndex() < 0) {
            // Without the blocker, setCurrentIndex would emit currentIndexChanged and call this
            // method again from inside its own loop.
            const QSignalBlocker blocker(box);
            box->setCurrentIndex(0);
        }
    const TArtSignalLevels levels =
        ArtSignalLevels(volts, n, cbNoise->currentIndex(), cbNeedles->currentIndex(), cbNeedleScale->currentIndex(),
                        cbHumScale->currentIndex(), cbSOScale->currentIndex(), cbSOScale->isEnabled());
    FSession->ArtEye()->NoiseAmplitude = levels.Noise;
    FSession->ArtEye()->SpikeProbability = levels.SpikeProbability;
    FSession->ArtEye()->SpikeAmplitude = levels.SpikeAmplitude;
    cbNeedleScale->setEnabled(cbNeedles->currentIndex() > 0);
    FSession->ArtEye()->HumFrequency = FRawData ? FRawData->GetPowerFreq() : 0;
    FSession->ArtEye()->HumAmplitude = levels.Hum;
    FSession->ArtEye()->InteractScale = levels.InteractScale;
    const TCombSet &dark = cvTests->SelectedCombs();
    // Segments count from 1, the array from 0. The smaller count keeps the index within the array,
    // and without a record n is 0 and nothing is written. Marked segments get 0, the others the
    // full voltage.
    for (int s = 1; s <= std::min(n, kArtEyeSegments); ++s)
        FSession->ArtEye()->Amplitudes[size_t(s - 1)] = dark.Contains(s) ? 0.0 : volts;
}

// Milliseconds become seconds, 33 giving 0.033. Unreadable text counts as length 0 and as one
// wave.
void TfmMeasure::edWaveLenChange(QObject *Sender)
{
    Q_UNUSED(Sender);
    FSession->ArtEye()->WaveLength = Number(edWaveLen, 0) / 1000.0;
    FSession->ArtEye()->Waves = Number(edWaves, 1);
}

// cbSOScale is open only with an impact time above 0 and a form other than the flat line.
// rgWaveFormClick applies the same rule, so both have to change together.
void TfmMeasure::edImpactChange(QObject *Sender)
{
    Q_UNUSED(Sender);
    const double impact = Number(edImpact, 0);
    FSession->ArtEye()->InteractWindow = impact / 1000.0;
    cbSOScale->setEnabled(impact > 0 && WaveFormButtons->checkedId() != kFlatLine);
}

void TfmMeasure::rgWaveFormClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    const int wave = std::max(WaveFormButtons->checkedId(), 0);
    FSession->ArtEye()->WaveForm = uint16_t(wave);
    const bool shaped = wave != kFlatLine;
    // The loop may enable cbSOScale even with an impact time of 0. The line after it corrects
    // that, so the order matters.
    for (QWidget *control : std::initializer_list<QWidget *>{edWaveLen, edWaves, edImpact, cbSOScale})
        control->setEnabled(shaped);
    if (shaped) cbSOScale->setEnabled(Number(edImpact, 0) > 0);
}

// Dark segments.

void TfmMeasure::cvTestsCombClick(QObject *Sender, int Segment)
{
    Q_UNUSED(Sender);
    if (Segment < 1 || Segment > 247) return;
    TCombSet set = cvTests->SelectedCombs();
    if (set.Contains(Segment))
        set.Exclude(Segment);
    else
        set.Include(Segment);
    cvTests->SetSelectedCombs(set);
    // Has to follow SetSelectedCombs, as it reads the new selection: a segment just marked gets
    // amplitude 0, one just cleared gets the entered voltage.
    edSVoltageChange(nullptr);
    FDarkChanged = true;
}

// Marks segments 1 to GetSegmentCount() and sets the generator levels to 0 directly. FRawData must
// exist here.
void TfmMeasure::btnSelAllClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    TCombSet set;
    for (int s = 1; s <= FRawData->GetSegmentCount(); ++s)
        set.Include(s);
    cvTests->SetSelectedCombs(set);
    FSession->ArtEye()->SetAllSegmentLevels(0);
    FDarkChanged = true;
}

void TfmMeasure::btnClrAllClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    cvTests->SetSelectedCombs(TCombSet());
    FSession->ArtEye()->SetAllSegmentLevels(kClearedLevel);
    FDarkChanged = true;
}

// Sends nothing itself. The colour counts as a change of the mask and is dealt with when the focus
// leaves the group.
void TfmMeasure::cbOffSegsWhiteClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    FDarkChanged = true;
}

// Forgets earlier changes, so that only edits made during this stay in the group take effect on
// leaving.
void TfmMeasure::gbBlackSegsEnter(QObject *Sender)
{
    Q_UNUSED(Sender);
    FDarkChanged = false;
}

// Many clicks in the mask lead to a single CriticalSettingChanged() here, and a stay without
// changes leads to none.
void TfmMeasure::gbBlackSegsExit(QObject *Sender)
{
    Q_UNUSED(Sender);
    if (!FDarkChanged) return;
    CriticalSettingChanged();
    FDarkChanged = false;
}

void TfmMeasure::FrameDarkSegmentsChanged(QObject *Sender, const std::array<uint8_t, 31> &Segments)
{
    Q_UNUSED(Sender);
    const TCombSet set = TCombSet::FromBytes(Segments);
    // An equal mask ends the call, so no command is sent and no change is reported for it.
    if (set == cvTests->SelectedCombs()) return;
    cvTests->SetSelectedCombs(set);
    // Outside a run the mask goes to the stimulator at once, together with the present state of
    // cbOffSegsWhite. During a run no command is sent from here, and CriticalSettingChanged()
    // handles the change instead.
    if (FSession->State() != TAcqState::asRunning) {
        const QByteArray mask = DarkMaskData(Segments, cbOffSegsWhite->isChecked(), FStimRecord.Version);
        SendStimCommand(StimProg::DarkMask, 0xF1, reinterpret_cast<const uint8_t *>(mask.constData()), int(mask.size()),
                        0);
    } else {
        CriticalSettingChanged();
    }
}

} // namespace mfwindows
