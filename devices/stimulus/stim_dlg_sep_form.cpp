/*
 * Lets the operator edit the settings of an electrical stimulator and keeps the entries within
 * limits. Setup ties the frame to a settings object, whose range kind decides the range list and
 * the number of outputs, and whose RangeMax limits the current. Each edit is corrected when the
 * operator leaves it, and then Changed is emitted. Nothing is written back to the settings object
 * here; whoever receives Changed has to read the controls.
 */
#include "devices/stimulus/stim_dlg_sep_form.h"

#include "common/controls/named_controls.h"
#include "common/translate/translate.h"
#include "devices/stimulus/sep_pulses.h"
#include "devices/stimulus/stim_sep.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace {
// What an unreadable current counts as when the range is lowered.
constexpr int kUnreadableCurrent = 10;

// The edit's integer within [Minimum, Maximum]; an unreadable text takes Minimum.
int LimitEdit(QLineEdit *Edit, int Minimum, int Maximum)
{
    bool ok = false;
    int value = Edit->text().trimmed().toInt(&ok);
    // Text too large for an int also fails to convert, so "99999999999" becomes Minimum, not
    // Maximum.
    if (!ok) value = Minimum;
    // With a Maximum below Minimum, Minimum wins; std::clamp would be undefined in that case.
    value = std::max(Minimum, std::min(Maximum, value));
    Edit->setText(QString::number(value));
    return value;
}
} // namespace

TfrStimDlgSEP::TfrStimDlgSEP(QWidget *Parent) : TZQControlFrame(Parent)
{
    setObjectName(QStringLiteral("frStimDlgSEP"));
    lbDevice = NamedLabel(this, "lbDevice", TranslateText(QStringLiteral("SEP 5mA")));
    lbTrigger = NamedLabel(this, "lbTrigger", TranslateText(QStringLiteral("Trigger")));
    lbMaxCurrent = NamedLabel(this, "lbMaxCurrent", TranslateText(QStringLiteral("Max. Current [uA]")));
    edCurrent = NamedEdit(this, "edCurrent", QStringLiteral("0"));
    edStepWidth = NamedEdit(this, "edStepWidth", QStringLiteral("10"));
    edPulses = NamedEdit(this, "edPulses", QStringLiteral("1"));
    edPulseDist = NamedEdit(this, "edPulseDist", QStringLiteral("0"));
    cbPulseLen = NamedCombo(this, "cbPulseLen", {"50", "100", "150", "200"});
    cbChan = NamedCombo(this, "cbChan", {TranslateText(QStringLiteral("Off")), "1", "2"});
    // Same values as the branch of Setup for ranges in uA, so the list is filled before Setup
    // runs.
    cbRange = NamedCombo(this, "cbRange", {"500", "1000", "2000", "5000"});

    auto *grid = new QGridLayout(this);
    grid->addWidget(lbDevice, 0, 0, 1, 2);
    grid->addWidget(lbTrigger, 0, 2, 1, 2);
    grid->addWidget(NamedLabel(this, "lbChan", TranslateText(QStringLiteral("Current Output"))), 1, 0);
    grid->addWidget(cbChan, 1, 1);
    grid->addWidget(lbMaxCurrent, 1, 2);
    grid->addWidget(cbRange, 1, 3);
    grid->addWidget(NamedLabel(this, "lbPulseLen", TranslateText(QStringLiteral("Pulse Length [us]"))), 2, 0);
    grid->addWidget(cbPulseLen, 2, 1);
    grid->addWidget(NamedLabel(this, "lbCurrent", TranslateText(QStringLiteral("Current [uA]"))), 2, 2);
    grid->addWidget(edCurrent, 2, 3);
    grid->addWidget(NamedLabel(this, "lbStepWidth", TranslateText(QStringLiteral("Up/Down step [uA]"))), 3, 2);
    grid->addWidget(edStepWidth, 3, 3);
    grid->addWidget(NamedLabel(this, "lbTrain", TranslateText(QStringLiteral("Double Pulse / Train:"))), 4, 0, 1, 2);
    grid->addWidget(NamedLabel(this, "lbPulses", TranslateText(QStringLiteral("Count"))), 5, 0);
    grid->addWidget(edPulses, 5, 1);
    grid->addWidget(NamedLabel(this, "lbPulseDist", TranslateText(QStringLiteral("Distance [ms]"))), 5, 2);
    grid->addWidget(edPulseDist, 5, 3);

    // editingFinished comes on Enter or loss of focus, not from setText, so the handlers can
    // correct the text without calling themselves again.
    connect(edCurrent, &QLineEdit::editingFinished, this, &TfrStimDlgSEP::edCurrentExit);
    connect(edStepWidth, &QLineEdit::editingFinished, this, &TfrStimDlgSEP::edCurrentExit);
    connect(edPulses, &QLineEdit::editingFinished, this, &TfrStimDlgSEP::edPulsesExit);
    connect(edPulseDist, &QLineEdit::editingFinished, this, &TfrStimDlgSEP::edPulseDistExit);
    // activated reports only choices by the operator. Filling the lists in Setup therefore emits
    // no Changed.
    connect(cbRange, &QComboBox::activated, this, &TfrStimDlgSEP::cbRangeClick);
    connect(cbChan, &QComboBox::activated, this, &TZQControlFrame::Changed);
    connect(cbPulseLen, &QComboBox::activated, this, &TZQControlFrame::Changed);
}

void TfrStimDlgSEP::Setup(const TZQStimSEP &Settings)
{
    // Only the address is kept, so the settings object must live as long as this frame uses it.
    m_settings = &Settings;
    lbDevice->setText(Settings.GetDescription());
    cbRange->clear();
    if (Settings.RangeKind() == TZQStimSEP::rk100mA) {
        lbMaxCurrent->setText(TranslateText(QStringLiteral("Max. Current [mA]")));
        cbRange->addItems({"5", "10", "20", "100"});
        // The 100 mA kind offers "Off" and "1" only. Testing the item count lets Setup run
        // repeatedly without removing or adding an entry twice.
        if (cbChan->count() == 3) cbChan->removeItem(2);
    } else {
        lbMaxCurrent->setText(TranslateText(QStringLiteral("Max. Current [uA]")));
        cbRange->addItems({"500", "1000", "2000", "5000"});
        if (cbChan->count() == 2) cbChan->addItem(QStringLiteral("2"));
    }
}

// The list position is the index into the ranges of the settings object, so the items added in
// Setup must stay in its order. Without settings the maximum is 0, and edCurrentExit then sets any
// current to 0.
int TfrStimDlgSEP::SelectedRangeMax() const
{
    return m_settings ? m_settings->RangeMax(cbRange->currentIndex()) : 0;
}

void TfrStimDlgSEP::CheckPulses()
{
    const TSepPulses pulses = CheckSepPulses(LimitEdit(edPulses, 1, SepMaxPulses));
    edPulseDist->setEnabled(pulses.Train);
    // A single pulse has no distance, so the disabled edit shows 0.
    if (!pulses.Train) edPulseDist->setText(QStringLiteral("0"));
}

// Serves the current and the step width alike: leaving either one limits the current again, while
// the text of the step width stays as typed.
void TfrStimDlgSEP::edCurrentExit()
{
    const int current = LimitEdit(edCurrent, 0, SelectedRangeMax());
    // Integer division rounds down to a multiple of 10: 437 becomes 430. With a maximum of 1000,
    // an entry of 1237 is first limited to 1000.
    edCurrent->setText(QString::number(current / 10 * 10));
    emit Changed();
}

void TfrStimDlgSEP::edPulsesExit()
{
    CheckPulses();
    emit Changed();
}

void TfrStimDlgSEP::edPulseDistExit()
{
    // The lower limit is 1, because 0 stands for a single pulse.
    LimitEdit(edPulseDist, 1, SepMaxPulseDistance);
    emit Changed();
}

// Only ever lowers the current: 1500 becomes 1000 when the maximum drops to 1000, and stays as it
// is when the maximum is 2000. Unreadable text is replaced only if the maximum is below
// kUnreadableCurrent; otherwise it remains until the edit is left.
void TfrStimDlgSEP::cbRangeClick()
{
    bool ok = false;
    int current = edCurrent->text().trimmed().toInt(&ok);
    if (!ok) current = kUnreadableCurrent;
    const int maximum = SelectedRangeMax();
    if (current > maximum) edCurrent->setText(QString::number(maximum));
    emit Changed();
}
