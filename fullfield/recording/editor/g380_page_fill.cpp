// The G380 page: filling from the step's control word, the flash panel and storing the word.

#include "fullfield/recording/editor/g380_page_form.h"

#include "common/config/general_data.h"
#include "common/dialogs/quiet_selection.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "devices/ganzfeld/g380_ctrl.h"
#include "devices/ganzfeld/g380_selection.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/test_set.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QString kG380Section = QStringLiteral("G380");
constexpr int kLowWord = 0xFFFF;
constexpr int kVariantLedSteps = 16;
// Zero-based: of the 16 steps of this variant, entries 14 and 15 are the ones that offer the
// on-time field.
constexpr int kVariantOnOffIndex = 13;
constexpr int kHalogenNames = 5;
constexpr int kBackgroundNames = 6;
constexpr int kTestReference = 510;
constexpr double kTestScale = 450.0;
const QColor kOnlineColour(Qt::black);
const QColor kOfflineColour(0, 0, 128); // navy

// The model suffix of the low word of a capability word; empty when the table has none.
bool KnownSuffix(int Caps, QString &Suffix)
{
    // The whole word is compared, not single bits, so one additional bit leads to the default,
    // which leaves Suffix untouched for the caller to fill. The two values of a pair differ only
    // by 32, which therefore has no effect on the suffix.
    switch (Caps) {
    case 0:
    case 32: Suffix.clear(); return true;
    case 1:
    case 33: Suffix = QStringLiteral("X"); return true;
    case 4:
    case 36: Suffix = QStringLiteral("C"); return true;
    case 5:
    case 37: Suffix = QStringLiteral("CX"); return true;
    case 21:
    case 53: Suffix = QStringLiteral("CX0"); return true;
    case 326:
    case 358:
    case 838:
    case 870:
    case 1350:
    case 1382:
    case 1862:
    case 1894: Suffix = QStringLiteral("SC"); return true;
    case 343:
    case 375:
    case 855:
    case 887:
    case 1367:
    case 1399:
    case 1879:
    case 1911: Suffix = QStringLiteral("SCX"); return true;
    default: return false;
    }
}

QChar LetterOfCode(int Code)
{
    switch (Code) {
    case 2: return QLatin1Char('R');
    case 3: return QLatin1Char('B');
    case 4: return QLatin1Char('L');
    case 5: return QLatin1Char('O');
    case 6: return QLatin1Char('G');
    case 7: return QLatin1Char('U');
    default: return QLatin1Char('W');
    }
}

// The buttons of a radio group replaced by one per item; ids are the item indices.
void SetRadioItems(QGroupBox *Box, QButtonGroup *Group, const QStringList &Items)
{
    // buttons() returns a list of its own, so removing buttons does not disturb the loop. The
    // delete is immediate: a group must not be rebuilt from a click of one of its own buttons,
    // which is why a colour click rebuilds the intensity group only. The new buttons start
    // unchecked, so the caller has to select one.
    for (QAbstractButton *button : Group->buttons()) {
        Group->removeButton(button);
        delete button;
    }
    for (int i = 0; i < Items.size(); ++i) {
        auto *button = new QRadioButton(Items[i], Box);
        Group->addButton(button, i);
        Box->layout()->addWidget(button);
    }
}

void SetLabelColour(QLabel *Label, const QColor &Colour)
{
    QPalette palette = Label->palette();
    palette.setColor(QPalette::WindowText, Colour);
    Label->setPalette(palette);
}
} // namespace

TTestSet *TG380Page::Step() const
{
    return FRecord ? FRecord->GetCurrentStep() : nullptr;
}

TG380Ctrl *TG380Page::Ctrl() const
{
    return FRecord ? FRecord->GanzfeldCtrl : nullptr;
}

bool TG380Page::OldModel() const
{
    // The stored capability word keeps 24 bits: offline an old model is known by its number.
    const TG380Ctrl *ctrl = Ctrl();
    return ctrl && (ctrl->IsOldModel() || ctrl->ModelNumber() <= 380);
}

// Decoding and building of the control word both take their capabilities from here, so that a word
// is read by the same rules it was written by.
TG380WordCaps TG380Page::WordCaps() const
{
    const TG380Ctrl *ctrl = Ctrl();
    if (!ctrl) return {};
    return {OldModel(), ctrl->HasXenonFlash(), ctrl->HasNoColourFilter(), ctrl->HasHalogenBackground()};
}

// The order has to match ListLedColours(): the colour radio group and the background combo are
// filled from that list, and their indices are then used as positions in this one.
std::vector<int> TG380Page::LedCodes() const
{
    const TG380Ctrl *ctrl = Ctrl();
    if (!ctrl) return {G380Word::White};
    return G380LedColourCodes(ctrl->HasRedBlueLeds(), ctrl->HasAmberLeds(), ctrl->HasRoyalBlue(), ctrl->HasGreenLeds(),
                              ctrl->HasUVLed());
}

int TG380Page::Mode() const
{
    // The list leaves out modes the device lacks, so the position says nothing about the mode; the
    // item data holds it. Without a selection it counts as Program.
    return cbG380Mode->currentIndex() >= 0 ? cbG380Mode->currentData().toInt() : G380StepMode::Program;
}

void TG380Page::MarkRecord()
{
    if (FRecord) FRecord->Modified = true;
}

void TG380Page::MarkChanged()
{
    if (OnChanged) OnChanged();
}

void TG380Page::ShowG380Page(TTestSet &Step, bool DarkroomPass)
{
    TG380Ctrl *ctrl = Ctrl();
    if (!ctrl) return;
    // While the flag is set the change handlers return at once. Without it, filling one control
    // could store a word built from the others, which still show the previous step.
    const TBusyFlag busy(FG380Busy);
    // A xenon program is negative. Going through uint32_t widens it with zeros, so -1 shows as
    // FFFFFFFF instead of sixteen digits.
    lbG380Service->setText(QStringLiteral("CW=0x") + IntToHex(int64_t(uint32_t(Step.FlashProgram)), 8));
    ShowStatus();
    FillModeList(Step);
    // Needs the mode list filled before it, because ShowOnTime asks the combo for the mode.
    ShowG380ModePanel();
    const TG380WordEntries entries = DecodeG380ControlWord(Step.FlashProgram, WordCaps());
    cbFixLED->setChecked(entries.FixationLed);
    ShowHalogen(entries);
    ShowLedBackground(entries);
    cbIRLed->setChecked(entries.IRLed);
    // Comes last, as the text is put together from the background combos filled above.
    if (DarkroomPass) ShowDarkroomLabel();
}

void TG380Page::ShowStatus()
{
    const TG380Ctrl *ctrl = Ctrl();
    const int caps = int(ctrl->Capabilities()) & kLowWord;
    QString suffix;
    // The built-in table goes first; for an unknown word the "Names" section of the LED
    // configuration is asked, with the decimal value of the word as the key.
    if (!KnownSuffix(caps, suffix) && ctrl->LedConfig().File())
        suffix = ctrl->LedConfig().File()->ReadOrAddString(QStringLiteral("Names"), QString::number(caps), QString());
    if (ctrl->IsConnected()) {
        lbG380Status->setText(QStringLiteral("Ganzfeld G380") + suffix);
        SetLabelColour(lbG380Status, kOnlineColour);
        return;
    }
    const TExtInifile *sys = GeneralData().SysIni;
    const QString version = sys ? sys->ReadString(kG380Section, QStringLiteral("Ver"), TG380Ctrl::DefaultIdentification)
                                : TG380Ctrl::DefaultIdentification;
    lbG380Status->setText(QStringLiteral("G380") + suffix + QStringLiteral(" offline, V=") + version +
                          QStringLiteral(" Caps=0x") + IntToHex(caps, 4));
    SetLabelColour(lbG380Status, kOfflineColour);
}

void TG380Page::FillModeList(const TTestSet &Step)
{
    const TG380Ctrl *ctrl = Ctrl();
    const QSignalBlocker blocker(cbG380Mode);
    cbG380Mode->clear();
    const auto add = [this](const char *Name, int Mode) {
        cbG380Mode->addItem(TranslateText(QLatin1String(Name)), Mode);
    };
    add("LED Flash", G380StepMode::Program);
    if (ctrl->HasXenonFlash()) add("Xenon Flash", G380StepMode::NegativeProgram);
    if (ctrl->HasMultiflashMode()) add("Multi flash", G380StepMode::MultiFlash);
    if (ctrl->HasFlickerMode()) add("Flimmer Check", G380StepMode::Flicker);
    if (ctrl->HasFullColourMode()) add("Full Color Func.", G380StepMode::FullColour);
    if (ctrl->HasLILSMode()) add("Low Int./Long Stim", G380StepMode::LILS);
    if (ctrl->HasMultistepMode()) add("Multistep", G380StepMode::MultiStep);
    int wanted = Step.G380Mode;
    // For the two plain flash modes the sign of the word decides, not the stored mode: a step
    // stored as Program with FlashProgram = -5 asks for "Xenon Flash".
    if (wanted == G380StepMode::Program || wanted == G380StepMode::NegativeProgram)
        wanted = Step.FlashProgram < 0 ? G380StepMode::NegativeProgram : G380StepMode::Program;
    // A mode that is not in the list gives -1 from findData, which becomes entry 0, "LED Flash".
    cbG380Mode->setCurrentIndex(std::max(cbG380Mode->findData(wanted), 0));
}

void TG380Page::ShowG380ModePanel()
{
    TTestSet *step = Step();
    TG380Ctrl *ctrl = Ctrl();
    if (!step || !ctrl) return;
    const TBusyFlag busy(FG380Busy);
    // Everything is hidden first, so the switch below only has to show what its mode needs. The
    // multi flash table is separate from paFlash because it joins that panel in one mode only.
    for (QWidget *panel : {paFlash, paFlicker, paFullCol, paLILS, paMStep, static_cast<QWidget *>(sgMultiFlash)})
        panel->hide();
    {
        const QSignalBlocker blocker(cbFCType);
        const QString twoColours = TranslateText(QStringLiteral("Two Colors"));
        // "Two Colors" is the third entry, index 2. The count tests make repeated calls harmless:
        // once the list has three entries, nothing more is added.
        if (ctrl->HasDualColourPrograms() && cbFCType->count() < 3) cbFCType->addItem(twoColours);
        if (!ctrl->HasDualColourPrograms() && cbFCType->count() > 2) cbFCType->removeItem(2);
    }
    switch (step->G380Mode) {
    case G380StepMode::Program:
    case G380StepMode::NegativeProgram:
    case G380StepMode::MultiFlash:
        paFlash->show();
        ShowFlashColours(*step);
        ShowFlashIntensities();
        if (step->G380Mode == G380StepMode::MultiFlash) {
            sgMultiFlash->show();
            ShowMultiFlashTable(*step);
        }
        break;
    case G380StepMode::Flicker:
        paFlicker->show();
        ShowFlicker(*step);
        break;
    case G380StepMode::LILS:
        paLILS->show();
        ShowLILS(*step);
        break;
    case G380StepMode::MultiStep:
        paMStep->show();
        ShowMultistep(*step);
        break;
    // Takes the full colour mode and also any stored value without a case of its own.
    default:
        paFullCol->show();
        ShowFullColour(*step);
        break;
    }
    RefreshCycleTime();
}

void TG380Page::ShowFlashColours(const TTestSet &Step)
{
    const TG380Ctrl *ctrl = Ctrl();
    const uint32_t word = uint32_t(Step.FlashProgram);
    if (Step.G380Mode == G380StepMode::NegativeProgram) {
        SetRadioItems(rgFlashColor, rgFlashColorButtons, ctrl->ListXenonFilters());
        SelectXenonFilter(*ctrl, word, rgFlashColorButtons, nullptr);
        return;
    }
    const QStringList colours = ctrl->ListLedColours();
    SetRadioItems(rgFlashColor, rgFlashColorButtons, colours);
    // The selection goes by text, not by code: the translated colour of the word has to read
    // exactly like its entry in the list.
    SetRadioGroupIndexQuiet(rgFlashColorButtons,
                            IndexOfTextOrZero(TranslateText(ctrl->LedColourOfWord(word)), colours));
}

int TG380Page::FlashColourEntry() const
{
    return GetRadioGroupIndex(rgFlashColorButtons);
}

QStringList TG380Page::FlashIntensityNames(bool Xenon, const QString &, int Entry) const
{
    const TG380Ctrl *ctrl = Ctrl();
    QStringList names;
    if (Xenon) {
        static const char *const sections[] = {"X_B", "X_G", "X_R", "X_W"};
        const QString section =
            ctrl->HasNoColourFilter() ? QStringLiteral("X_W") : QLatin1String(sections[std::clamp(Entry, 0, 3)]);
        const int count = ctrl->HasFourthXenonStep() ? 4 : 3;
        // Stops at the first empty name instead of skipping it, so that entry n - 1 stays step n.
        // If the third name is empty, two steps are offered, even if a fourth is named.
        for (int n = 1; n <= count; ++n) {
            const QString name = ctrl->ReadXenonStepName(section, n);
            if (name.isEmpty()) break;
            names << name;
        }
    } else {
        const std::vector<int> codes = LedCodes();
        const int code = Entry >= 0 && Entry < int(codes.size()) ? codes[size_t(Entry)] : G380Word::White;
        const int count = ctrl->Variant() == 1 ? kVariantLedSteps : ctrl->LedConfig().ProgramCount();
        // Empty LED names are kept, unlike those of xenon steps: each holds its position, and
        // ShowFlashIntensities passes the finished group to DisableEmptyRadioButtons.
        for (int n = 1; n <= count; ++n)
            names << ctrl->ReadLedStepName(LetterOfCode(code), n);
    }
    // The caller always gets at least one entry, so the clamping of the step index has a valid
    // range.
    if (names.isEmpty()) names << QStringLiteral("1");
    return names;
}

void TG380Page::ShowFlashIntensities()
{
    const TTestSet *step = Step();
    if (!step) return;
    const bool xenon = step->G380Mode == G380StepMode::NegativeProgram;
    // The colour is read from the radio group, not from the word, so that a colour just clicked
    // but not yet stored counts. With nothing selected the first one is taken.
    if (FlashColourEntry() < 0) SetRadioGroupIndexQuiet(rgFlashColorButtons, 0);
    const int entry = FlashColourEntry();
    const QAbstractButton *colour = rgFlashColorButtons->button(entry);
    const QString colourText = colour ? colour->text() : QString();
    const QStringList names = FlashIntensityNames(xenon, colourText, entry);
    SetRadioItems(rgFlashInt, rgFlashIntButtons, names);
    DisableEmptyRadioButtons(rgFlashIntButtons);
    rgFlashInt->setTitle(
        TranslateText(xenon ? QStringLiteral("Xenon Flash Intensity") : QStringLiteral("LED Flash Intensity")) +
        QLatin1Char(' ') + colourText);
    // The step in the word counts from 1, the buttons from 0: step 3 selects button 2. The clamp
    // covers a colour with fewer steps than the one before.
    SetRadioGroupIndexQuiet(rgFlashIntButtons,
                            ClampIndex(G380FlashStep(uint32_t(step->FlashProgram)) - 1, int(names.size())));
    ShowOnTime();
}

void TG380Page::ShowOnTime()
{
    const TG380Ctrl *ctrl = Ctrl();
    const TTestSet *step = Step();
    if (!ctrl || !step) return;
    const int entry = GetRadioGroupIndex(rgFlashIntButtons);
    // OnOffIndex() counts from 1 and the buttons from 0, hence the - 1: a value of 15 makes
    // entries 14 and up qualify. Without a controller variant of 1 the limit thus follows the LED
    // configuration.
    const bool onOff = ctrl->Variant() == 1 ? entry > kVariantOnOffIndex : entry >= ctrl->LedConfig().OnOffIndex() - 1;
    const bool visible = !OldModel() && Mode() == G380StepMode::Program && onOff;
    gbOnTime->setVisible(visible);
    if (visible) edOnTime->setText(QString::number(step->FlashOnTime));
}

void TG380Page::edOnTimeExit()
{
    TTestSet *step = Step();
    if (!step) return;
    const int onTime = G380OnTimeStep(StrToIntDef(edOnTime->text().trimmed(), 0));
    // The accepted value is written back before the comparison, so that the field is corrected
    // even when the step stays as it is. Text that is no number counts as 0.
    edOnTime->setText(QString::number(onTime));
    if (onTime == step->FlashOnTime) return;
    step->FlashOnTime = onTime;
    MarkRecord();
    MarkChanged();
}

void TG380Page::ShowHalogen(const TG380WordEntries &Entries)
{
    const bool halogen = Ctrl()->HasHalogenBackground();
    gbHalogen->setVisible(halogen);
    // The order matters: the intensity names depend on the selected filter, and filling them
    // resets the intensity to 0, so the stored intensity is selected last. One beyond the list
    // falls back to entry 0.
    SetComboIndexQuiet(cbHFilter, halogen ? Entries.HalogenFilter : 0);
    FillHalogenIntensities();
    SetComboIndexQuiet(cbHInt, Entries.HalogenIntensity < cbHInt->count() ? Entries.HalogenIntensity : 0);
}

void TG380Page::FillHalogenIntensities()
{
    static const char *const sections[] = {"", "H_B", "H_G", "H_R", "H_W"};
    const int filter = cbHFilter->currentIndex();
    QStringList names;
    // Filter 0 has no section and so no names; the list then shows a single "1" and is disabled.
    if (filter >= 1 && filter <= 4) {
        for (int n = 1; n <= kHalogenNames; ++n) {
            const QString name = Ctrl()->ReadXenonStepName(QLatin1String(sections[filter]), n);
            if (name.isEmpty()) break;
            names << name;
        }
    }
    if (names.isEmpty()) names << QStringLiteral("1");
    const QSignalBlocker blocker(cbHInt);
    cbHInt->clear();
    cbHInt->addItems(names);
    cbHInt->setCurrentIndex(0);
    cbHInt->setEnabled(filter >= 1);
}

void TG380Page::ShowLedBackground(const TG380WordEntries &Entries)
{
    const bool old = OldModel();
    lbBGColor->setVisible(!old);
    cbBGColor->setVisible(!old);
    if (old) {
        // An old model has four fixed levels and no background colour; the stored intensity is the
        // index into these four.
        const QSignalBlocker blocker(cbBGInt);
        cbBGInt->clear();
        for (const char *name : {"Off", "25 cd/m2", "100 cd/m2", "300 cd/m2"})
            cbBGInt->addItem(TranslateText(QLatin1String(name)));
        cbBGInt->setCurrentIndex(Entries.BackgroundIntensity);
        gbLEDTest->hide();
        return;
    }
    {
        const QSignalBlocker blocker(cbBGColor);
        cbBGColor->clear();
        cbBGColor->addItems(Ctrl()->ListLedColours());
        const std::vector<int> codes = LedCodes();
        // The word holds a colour code, the combo a position. If the codes start with White, 2, 3,
        // a stored 3 selects entry 2; a code the device lacks selects entry 0.
        const auto found = std::find(codes.begin(), codes.end(), Entries.BackgroundColour);
        cbBGColor->setCurrentIndex(found == codes.end() ? 0 : int(found - codes.begin()));
    }
    FillBackgroundIntensities();
    // Has to follow the filling, which resets the index to 0. Too high an intensity ends at the
    // last entry, not at the first as for the halogen lamp: 5 with four names gives entry 3.
    SetComboIndexQuiet(cbBGInt, std::min(Entries.BackgroundIntensity, cbBGInt->count() - 1));
}

void TG380Page::FillBackgroundIntensities()
{
    const std::vector<int> codes = LedCodes();
    const int entry = cbBGColor->currentIndex();
    const int code = entry >= 0 && entry < int(codes.size()) ? codes[size_t(entry)] : G380Word::White;
    const QString section = QStringLiteral("L_") + LetterOfCode(code);
    QStringList names;
    for (int n = 1; n <= kBackgroundNames; ++n) {
        const QString name = Ctrl()->ReadXenonStepName(section, n);
        if (name.isEmpty()) break;
        names << name;
    }
    if (names.isEmpty()) names << QStringLiteral("1");
    const QSignalBlocker blocker(cbBGInt);
    cbBGInt->clear();
    cbBGInt->addItems(names);
    cbBGInt->setCurrentIndex(0);
    // The LED test controls depend on the configuration: they appear only if one of the names read
    // is exactly "Test".
    gbLEDTest->setVisible(names.contains(QStringLiteral("Test")));
}

void TG380Page::ShowDarkroomLabel()
{
    QString text = TranslateText(QStringLiteral("Darkroom settings: "));
    // Entry 0 means off here, whatever its text says.
    if (cbBGInt->currentIndex() <= 0) {
        text += TranslateText(QStringLiteral("off"));
    } else {
        text += cbBGInt->currentText();
        // isHidden() reports only an explicit hide, as done for old models. isVisible() would also
        // be false while the page itself is not on screen, and the colour would be lost from the
        // text.
        if (!cbBGColor->isHidden() && cbBGColor->currentIndex() >= 0)
            text += QStringLiteral(", ") + cbBGColor->currentText();
    }
    lbDarkroom->setText(text);
}

TG380WordEntries TG380Page::ControlEntries() const
{
    const TG380Ctrl *ctrl = Ctrl();
    TG380WordEntries entries;
    entries.FlashIntensity = GetRadioGroupIndex(rgFlashIntButtons);
    entries.Xenon = ctrl->HasXenonFlash() && cbG380Mode->currentIndex() > 0;
    const int colour = FlashColourEntry();
    const std::vector<int> codes = LedCodes();
    // FlashColour has two meanings: for xenon it is the position of the filter in the radio group,
    // for LEDs the colour code found at that position.
    if (entries.Xenon)
        entries.FlashColour = colour;
    else
        entries.FlashColour = colour >= 0 && colour < int(codes.size()) ? codes[size_t(colour)] : G380Word::White;
    entries.FixationLed = cbFixLED->isChecked();
    // An empty combo has index -1, which is stored as 0.
    entries.BackgroundIntensity = std::max(cbBGInt->currentIndex(), 0);
    const int bgColour = cbBGColor->currentIndex();
    entries.BackgroundColour =
        bgColour >= 0 && bgColour < int(codes.size()) ? codes[size_t(bgColour)] : G380Word::White;
    entries.HalogenFilter = std::max(cbHFilter->currentIndex(), 0);
    entries.HalogenIntensity = std::max(cbHInt->currentIndex(), 0);
    entries.IRLed = cbIRLed->isChecked();
    return entries;
}

void TG380Page::StoreG380ControlWord()
{
    TTestSet *step = Step();
    if (!step || !Ctrl() || FG380Busy) return;
    // The word is rebuilt from all controls, not just from the one that changed. Each of them must
    // therefore show the current step before a handler gets here.
    step->FlashProgram = BuildG380ControlWord(ControlEntries(), WordCaps());
    if (step->G380Mode == G380StepMode::MultiFlash)
        for (int row = 0; row < kMultiFlashRows; ++row)
            StoreMultiFlashRow(row);
    MarkRecord();
    MarkChanged();
    lbG380Service->setText(QStringLiteral("CW=0x") + IntToHex(int64_t(uint32_t(step->FlashProgram)), 8));
}

void TG380Page::G380ControlChange()
{
    if (!FG380Busy) StoreG380ControlWord();
}

void TG380Page::rgFlashColorClick()
{
    if (FG380Busy) return;
    {
        // The inner block ends the busy state before the store, which would otherwise return
        // without doing anything. The intensities are refilled while the word still holds the old
        // step, so the same step stays selected if the new colour has it.
        const TBusyFlag busy(FG380Busy);
        ShowFlashIntensities();
    }
    StoreG380ControlWord();
}

void TG380Page::rgFlashIntClick()
{
    if (FG380Busy) return;
    // The new intensity may cross the limit from which the on-time field is offered.
    ShowOnTime();
    StoreG380ControlWord();
}

void TG380Page::cbHFilterChange()
{
    if (FG380Busy) return;
    // Refilling selects entry 0, so a new filter starts at its first intensity, and that is what
    // gets stored.
    FillHalogenIntensities();
    StoreG380ControlWord();
}

void TG380Page::cbBGColorChange()
{
    if (FG380Busy) return;
    // As with the halogen filter, a new colour starts at intensity entry 0; the flash colour, in
    // contrast, keeps its step.
    FillBackgroundIntensities();
    StoreG380ControlWord();
}

void TG380Page::cbG380ModeChange()
{
    TTestSet *step = Step();
    TG380Ctrl *ctrl = Ctrl();
    if (FG380Busy || !step || !ctrl) return;
    const int mode = Mode();
    step->G380Mode = uint8_t(mode);
    // The step reader takes a flicker time slot as the sign of a flicker step.
    if (mode != G380StepMode::Flicker) step->FlickerT[0] = 0;
    // The panel is chosen by the step's mode, which must be set by now, and it fills the colour
    // and intensity buttons that the store below reads.
    ShowG380ModePanel();
    StoreG380ControlWord();
    (void)ctrl->ResetDevice();
    MarkChanged();
}

void TG380Page::sbLEDTestChange()
{
    const TG380Ctrl *ctrl = Ctrl();
    const int position = sbLEDTest->value();
    lbLEDTestCd->setText(QString::number(position) + QStringLiteral("cd"));
    const int v3 =
        ctrl && ctrl->LedConfig().File()
            ? ctrl->LedConfig().File()->ReadInteger(QStringLiteral("L_W"), QStringLiteral("V3"), kTestReference)
            : kTestReference;
    // The voltage grows in proportion to the slider, with V3 reached at 450: for V3 = 510,
    // position 100 gives 113.33, shown as 113.
    lbLEDTestV->setText(QStringLiteral("V(new)=") + QString::number(Round(v3 / kTestScale * position)));
}

void TG380Page::btnSendZQNClick()
{
    TG380Ctrl *ctrl = Ctrl();
    if (!ctrl) return;
    // Brings the label up to date first, because the voltage sent is cut out of its text. The
    // prefix here must stay the same as the one written there.
    sbLEDTestChange();
    const QString voltage = lbLEDTestV->text().mid(QStringLiteral("V(new)=").size());
    (void)ctrl->SendCommand(QStringLiteral("N=B,W,4,") + voltage);
}

void TG380Page::btnDarkroomClick()
{
    TTestSet *step = Step();
    if (!step || !Ctrl()) return;
    // The current settings go to DarkIllumination and leave the step's FlashProgram alone. The
    // system ini gets a copy if there is one.
    step->DarkIllumination = BuildG380ControlWord(ControlEntries(), WordCaps());
    if (TExtInifile *sys = GeneralData().SysIni)
        sys->WriteInteger(kG380Section, QStringLiteral("DarkIllumination"), step->DarkIllumination);
    ShowDarkroomLabel();
}
