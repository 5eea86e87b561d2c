/*
 * Translates between the controls of the acoustic stimulus and one packed program word. Bits 0 to
 * 11 hold the noise amplitude, bits 12 to 23 the pulse amplitude, and the bits from 24 up the
 * side. LoadAmplitudeLists should run before LoadSettings, which picks the list entries matching
 * the loaded amplitudes. LoadSettings also remembers the word and the side shown, and SaveSettings
 * compares against them to tell a real change of side from a page that was merely displayed. The
 * number fields hold the values that are saved; the selectors just write into them.
 */
#include "fullfield/model/dialogs/setup_aep_form.h"

#include "common/config/general_data.h"
#include "common/controls/named.h"
#include "common/files/path_names.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "fullfield/model/step/test_set.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {
constexpr int kAmplitudeMask = 0xFFF;
constexpr int kPulseShift = 12;
constexpr int kLeftBit = 1 << 24;
constexpr int kRightBit = 1 << 25;
constexpr int kLeftBit2 = 1 << 26;
constexpr int kSideRight = 0;
constexpr int kSideLeft = 1;
constexpr double kSoundSpeed = 343.0; // m/s; mm / (m/s) gives ms

// Shows the section's keys as texts and keeps their values as integer item data, which
// SelectAmplitude searches. A value that is no integer becomes 0.
void FillList(QComboBox &Box, TExtInifile &Ini, const QString &Section)
{
    Box.clear();
    QStringList keys;
    Ini.ReadSection(Section, keys);
    for (const QString &key : keys)
        Box.addItem(key, StrToIntDef(Ini.ReadString(Section, key, QString()).trimmed(), 0));
}

// The amplitude field's value limited to 0..4095: larger or negative numbers give the largest,
// text that is no number gives 0.
int LimitedAmplitude(QLineEdit &Edit)
{
    bool ok = false;
    int value = Edit.text().trimmed().toInt(&ok);
    if (!ok) {
        // A number too large for an integer is still a number beyond the range.
        bool isNumber = false;
        // 99999999999 does not fit an int but parses as a double, so it gives 4095, while "abc"
        // fails both and gives 0.
        Edit.text().trimmed().toDouble(&isNumber);
        value = isNumber ? TfrmSetupAEP::kMaxAmplitude : 0;
    }
    // Limiting before the value is packed keeps it within its 12 bits: 5000 and -3 both become
    // 4095. The field is rewritten, so the operator sees the number that counts.
    if (value < 0 || value > TfrmSetupAEP::kMaxAmplitude) value = TfrmSetupAEP::kMaxAmplitude;
    Edit.setText(QString::number(value));
    return value;
}

void SelectAmplitude(QComboBox &Box, int Amplitude)
{
    // Blocked so that this selection does not run the change handler that writes to the number
    // field. An amplitude missing from the list gives index -1: the box goes blank and the field
    // still shows the number.
    const QSignalBlocker block(Box);
    Box.setCurrentIndex(Box.findData(Amplitude));
}
} // namespace

TfrmSetupAEP::TfrmSetupAEP(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("frmSetupAEP"));
    rgAEPSide = Named(new QGroupBox(QStringLiteral(" Side "), this), "rgAEPSide");
    rgAEPSideButtons = new QButtonGroup(this);
    auto *sides = new QHBoxLayout(rgAEPSide);
    // The positions serve as button ids and must agree with kSideRight (0) and kSideLeft (1).
    const char *const names[] = {"Right", "Left"};
    for (int i = 0; i < 2; ++i) {
        auto *button = new QRadioButton(QString::fromLatin1(names[i]), rgAEPSide);
        button->setObjectName(QStringLiteral("rgAEPSide_%1").arg(i));
        rgAEPSideButtons->addButton(button, i);
        sides->addWidget(button);
    }
    cbAEPNAmpl = Named(new QComboBox(this), "cbAEPNAmpl");
    edAEPNAmpl = Named(new QLineEdit(this), "edAEPNAmpl");
    cbAEPPAmpl = Named(new QComboBox(this), "cbAEPPAmpl");
    edAEPPAmpl = Named(new QLineEdit(this), "edAEPPAmpl");
    edAEPDist = Named(new QLineEdit(this), "edAEPDist");
    lbAEPCorr = Named(new QLabel(this), "lbAEPCorr");

    auto *form = new QFormLayout(this);
    form->addRow(rgAEPSide);
    auto *noise = new QHBoxLayout;
    noise->addWidget(cbAEPNAmpl);
    noise->addWidget(edAEPNAmpl);
    form->addRow(QStringLiteral("Noise amplitude"), noise);
    auto *pulse = new QHBoxLayout;
    pulse->addWidget(cbAEPPAmpl);
    pulse->addWidget(edAEPPAmpl);
    form->addRow(QStringLiteral("Pulse amplitude"), pulse);
    form->addRow(QStringLiteral("Speaker-Ear-Distance [mm]"), edAEPDist);
    form->addRow(lbAEPCorr);

    connect(cbAEPNAmpl, &QComboBox::currentIndexChanged, this, &TfrmSetupAEP::cbAEPNAmplChange);
    connect(cbAEPPAmpl, &QComboBox::currentIndexChanged, this, &TfrmSetupAEP::cbAEPPAmplChange);
    connect(edAEPNAmpl, &QLineEdit::editingFinished, this, &TfrmSetupAEP::edAEPNAmplExit);
    connect(edAEPPAmpl, &QLineEdit::editingFinished, this, &TfrmSetupAEP::edAEPPAmplExit);
    connect(edAEPDist, &QLineEdit::editingFinished, this, &TfrmSetupAEP::edAEPDistExit);
    RegisterForm(this);
}

TfrmSetupAEP::~TfrmSetupAEP()
{
    UnregisterForm(this);
}

void TfrmSetupAEP::LoadAmplitudeLists()
{
    TExtInifile ini(ExistingNameIn(GeneralData().BasePath, QStringLiteral("aep.ini")));
    // The first item added to an empty box becomes the current one. Unblocked, that would copy the
    // first list amplitude over the number in the field.
    const QSignalBlocker blockPulse(cbAEPPAmpl);
    const QSignalBlocker blockNoise(cbAEPNAmpl);
    FillList(*cbAEPPAmpl, ini, QStringLiteral("Pulse_A"));
    FillList(*cbAEPNAmpl, ini, QStringLiteral("Noise_A"));
}

void TfrmSetupAEP::LoadSettings(const TAEPSettings &Settings)
{
    m_shownProgram = Settings.Program;
    // Bit 24 alone decides the side shown; a word without side bits appears as Right.
    m_shownSide = (Settings.Program & kLeftBit) ? kSideLeft : kSideRight;
    rgAEPSideButtons->button(m_shownSide)->setChecked(true);
    const int noise = Settings.Program & kAmplitudeMask;
    // The mask after the shift removes the side bits, which would otherwise add to the pulse
    // amplitude.
    const int pulse = (Settings.Program >> kPulseShift) & kAmplitudeMask;
    edAEPNAmpl->setText(QString::number(noise));
    SelectAmplitude(*cbAEPNAmpl, noise);
    edAEPPAmpl->setText(QString::number(pulse));
    SelectAmplitude(*cbAEPPAmpl, pulse);
    edAEPDist->setText(QString::number(Settings.CorrLen));
    m_spare = Settings.Spare;
}

// Packs the controls into one word, here for noise 200 and pulse 100: 0x0C8 | 0x064000 gives
// 0x0640C8. With the right bit this is 0x20640C8; after a change to Left, bits 24 and 26 replace
// it and the word is 0x50640C8.
bool TfrmSetupAEP::SaveSettings(TAEPSettings &Settings)
{
    // Anything but Left counts as Right, the same rule LoadSettings uses, so an untouched page
    // compares as unchanged.
    const int sideId = rgAEPSideButtons->checkedId() == kSideLeft ? kSideLeft : kSideRight;
    // A word whose side bits do not match the side shown (no side bit at all, both) keeps them
    // until the operator picks a side: showing the page alone must not change the step.
    const int amplitudes = kAmplitudeMask | (kAmplitudeMask << kPulseShift);
    const int side = sideId != m_shownSide ? (sideId == kSideLeft ? kLeftBit | kLeftBit2 : kRightBit)
                                           : (m_shownProgram & ~amplitudes);
    const int word = side | (LimitedAmplitude(*edAEPNAmpl) & kAmplitudeMask) |
                     ((LimitedAmplitude(*edAEPPAmpl) & kAmplitudeMask) << kPulseShift);
    const int distance = StrToIntDef(edAEPDist->text().trimmed(), 0);
    // Settings is not written at all when word and distance are the same; Spare alone is no reason
    // to save.
    if (word == Settings.Program && distance == Settings.CorrLen) return false;
    Settings.Program = word;
    Settings.CorrLen = distance;
    Settings.Spare = m_spare;
    // The saved state becomes the new reference, so a second save without edits reports no change.
    m_shownProgram = word;
    m_shownSide = sideId;
    return true;
}

void TfrmSetupAEP::cbAEPNAmplChange()
{
    // Index -1 has no data and would put 0 in the field, so the number stays when no entry is
    // selected.
    if (cbAEPNAmpl->currentIndex() >= 0) edAEPNAmpl->setText(QString::number(cbAEPNAmpl->currentData().toInt()));
}

void TfrmSetupAEP::cbAEPPAmplChange()
{
    if (cbAEPPAmpl->currentIndex() >= 0) edAEPPAmpl->setText(QString::number(cbAEPPAmpl->currentData().toInt()));
}

void TfrmSetupAEP::edAEPNAmplExit()
{
    LimitedAmplitude(*edAEPNAmpl);
}

void TfrmSetupAEP::edAEPPAmplExit()
{
    LimitedAmplitude(*edAEPPAmpl);
}

void TfrmSetupAEP::edAEPDistExit()
{
    // A distance of 343 mm gives 1.000 ms.
    const double ms = StrToIntDef(edAEPDist->text().trimmed(), 0) / kSoundSpeed;
    if (m_sampleInterval > 0) {
        // Milliseconds become seconds before the division: 1 ms at an interval of 0.0001 s makes
        // 10 samples. An unknown interval would mean dividing by zero, hence the check above.
        const int samples = int(Round(ms / 1000.0 / double(m_sampleInterval)));
        lbAEPCorr->setText(Format(TranslateFormat(QStringLiteral("Correction: %5.3fms, %dSamples")), {ms, samples}));
    } else {
        lbAEPCorr->setText(Format(TranslateFormat(QStringLiteral("Correction: %5.3fms")), {ms}));
    }
}
