// The "Channels" page: one row per amplifier channel (name, range, cut-offs, active switch),
// the settings behind it, the masks and gains they give the recording and the programming of
// the multifocal amplifier.

#include "perimetry/measure/measure_form.h"

#include "common/config/general_data.h"
#include "common/controls/named_controls.h"
#include "common/convert/si_text.h"
#include "common/dialogs/message_routines.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "mfcommon/core/hardware/mf_ampl_ctrl.h"
#include "mfcommon/core/modes/mf_mode.h"
#include "mfcommon/windows/acquisition/controls/channel_rows.h"
#include "mfcommon/windows/acquisition/core/channels_rules.h"
#include "perimetry/controls/scope.h"
#include "perimetry/measure/core/channel_colours.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace perimetry {

namespace {
// Keeps the ini, the records in FRawData, the row widgets and the amplifier in step. Loading runs
// from the ini through the records to the rows; a user's change runs from a row into its record
// and the ini, and ProgramAmplifier then sends the records. BuildChannelRows has to run after the
// page exists, because it places the rows on tsChannels. FFillingRows is set while code fills the
// rows, and the row handlers return at once during that time. Channel numbers and amplifier
// indexes start at 1, list positions and combo box indexes at 0.
const QString kChannelsSection = QStringLiteral("Channels");
// An inactive channel shows the A/D mid-scale over the first samples of its buffer.
constexpr int kFlatSamples = 6000;
constexpr uint16_t kMidScale = 2048;

QString Number(int Channel)
{
    return QString::number(Channel);
}

// Sets the mark with the box's signals blocked, so that a change made by code is not taken for one
// made by the user.
void Checked(QCheckBox *Box, bool On)
{
    const QSignalBlocker quiet(Box);
    Box->setChecked(On);
}

bool IsVepMode(uint32_t Code)
{
    return Code & MfCode::VEP;
}
} // namespace

// Creates the buttons only. The rows are added by BuildChannelRows, outside this layout, so the
// spacing above the buttons has to reserve their height.
QWidget *TfmMeasure::CreateChannelsPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsChannels"));
    auto *layout = new QVBoxLayout(page);
    // The rows sit at fixed places, 45 pixels apart, above the buttons.
    layout->addSpacing(mfwindows::ChannelRowRect(kChannelCount, mfwindows::ccName, 24).bottom() + 12);
    auto *buttons = new QHBoxLayout;
    btnAmplSet = NamedButton(page, "btnAmplSet", TranslateText(QStringLiteral("Program Amplifier")));
    btnCopyChans = NamedButton(page, "btnCopyChans", TranslateText(QStringLiteral("Set All Like Ch. 1")));
    for (QPushButton *button : {btnAmplSet, btnCopyChans})
        button->setAutoDefault(false);
    cbArtifact1Ch = NamedCheck(page, "cbArtifact1Ch", TranslateText(QStringLiteral("Chan 1 - Only Artifacts")));
    cbArtifact1Ch->hide();
    buttons->addWidget(btnAmplSet);
    buttons->addWidget(btnCopyChans);
    buttons->addWidget(cbArtifact1Ch);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);
    connect(btnAmplSet, &QPushButton::clicked, this, &TfmMeasure::btnAmplSetClick);
    connect(btnCopyChans, &QPushButton::clicked, this, &TfmMeasure::btnCopyChansClick);
    connect(cbArtifact1Ch, &QCheckBox::clicked, this, &TfmMeasure::cbArtifact1ChClick);
    return page;
}

// Appends to FChannelRows and connects each row, so it is meant to run once. It needs tsChannels,
// FAmplCtrl and FRawData, and ends by filling the new rows from the stored settings.
void TfmMeasure::BuildChannelRows()
{
    mfwindows::AddChannelColumnCaptions(tsChannels);
    const mfwindows::TChannelRowLook look = mfwindows::AmplifierRowLook(*FAmplCtrl, TScanRawData::kNameBytes, true);
    for (int n = 1; n <= kChannelCount; ++n) {
        const TChannelRow row = mfwindows::MakeChannelRow(
            tsChannels, n, TranslateText(QStringLiteral("Channel")) + QLatin1Char(' ') + Number(n), look,
            TColorToQColor(LiveChannelColour(n)));
        FChannelRows << row;

        // The lambdas capture the widget pointer by value because row is gone after each pass. The
        // handlers find the channel number again from the widget through ChannelRowOf.
        connect(row.Name, &QLineEdit::editingFinished, this, [this, edit = row.Name] { ChannelNameChanged(edit); });
        connect(row.Range, &QComboBox::activated, this, [this] { ChannelRangeChanged(); });
        connect(row.LowCut, &QComboBox::activated, this, [this, box = row.LowCut] { cbLFChange(box); });
        connect(row.HighCut, &QComboBox::activated, this, [this, box = row.HighCut] { cbHFChange(box); });
        connect(row.Active, &QCheckBox::clicked, this, [this, box = row.Active] { ChangeChannels(box); });
    }
    LoadChannelSettings();
}

// Fills the records first, then sets the artifact box, then shows the rows. Names come from the
// program ini, the other settings from SettingsSource(). Without an ini or before the rows exist
// nothing is changed.
void TfmMeasure::LoadChannelSettings()
{
    TExtInifile *ini = GeneralData().ProgIni;
    if (!ini || FChannelRows.isEmpty()) return;
    TExtInifile &source = SettingsSource();
    const bool vep = IsVepMode(FRawData->GetModeCode());
    // Works on a copy that goes back in one piece after the loop, so FRawData does not hold
    // half-loaded records in between.
    TAmplChanRecs records = FRawData->GetChannelRecords();
    uint32_t selected = 0;
    for (int n = 1; n <= kChannelCount; ++n) {
        TAmplChanRec &record = records[size_t(n - 1)];
        record.Name =
            ini->ReadString(FAmplSection, QStringLiteral("ChannelName") + Number(n), QStringLiteral("C") + Number(n));
        record.Selected = source.ReadBool(FAmplSection, QStringLiteral("ChannelSelect") + Number(n),
                                          mfwindows::DefaultChannelSelect(n, vep))
                              ? 1
                              : 0;
        // Channel n is bit n - 1: channels 1 and 3 selected give 1 + 4 = 5.
        if (record.Selected) selected |= 1u << (n - 1);
        // The range is kept as stored, unlike the cut-offs below. An active channel gets the
        // amplifier's own value later, when ChannelRangeChanged reads it back from the row.
        record.VMax = float(source.ReadFloat(kChannelsSection, QStringLiteral("Voltage") + Number(n), 1e-5));
        // The recording keeps the cut-offs the amplifier is set to, also for a stored value
        // between or beyond the amplifier's settings.
        const float low = float(source.ReadFloat(kChannelsSection, QStringLiteral("LowCut") + Number(n), 5.0));
        const float high = float(source.ReadFloat(kChannelsSection, QStringLiteral("HighCut") + Number(n), 100.0));
        // The stored value is turned into an index and back into the value of that index. An
        // amplifier without such settings has no index to look up, so the stored value stays as it
        // is.
        record.FLow =
            FAmplCtrl->HighPassCount() > 0 ? FAmplCtrl->GetHighPassValue(n, FAmplCtrl->HighPassIndex(low)) : low;
        record.FHigh = FAmplCtrl->LowPassCount() > 0 ? FAmplCtrl->GetFHigh(n, FAmplCtrl->LowPassIndex(high)) : high;
    }
    FRawData->SetChannelRecords(records);
    FRawData->UpdateChannelList();

    // The box is set before the rows are shown, so that the masks follow it at once. Channel 1
    // alone cannot serve the artifact check only: nothing would be recorded.
    if (vep) {
        // A stored tick is honoured only if a channel is left to record. With channel 1 alone
        // selected the mask is 1, the effective mask is 0 and the box comes up unchecked.
        const bool artifact = source.ReadBool(FAmplSection, QStringLiteral("Artifact1Ch"), false) &&
                              mfwindows::EffectiveChannelMask(selected, true) != 0;
        cbArtifact1Ch->show();
        Checked(cbArtifact1Ch, artifact);
        // Writes back the value in use, so that a refused tick does not stay in the ini.
        WriteProgBool(FAmplSection, QStringLiteral("Artifact1Ch"), artifact);
    } else {
        // Hiding is not enough: Artifact1Only looks at the mark alone, so a hidden but checked box
        // would still change the mask. The stored value is left for the next VEP mode.
        Checked(cbArtifact1Ch, false);
        cbArtifact1Ch->hide();
    }
    ShowChannelSettings();

    FStimBsRes = source.ReadInteger(FAmplSection, QStringLiteral("STIMBSRES"), mfwindows::DefaultStimBsRes(vep));
    // Writes back what was read, so that a default taken for a missing key is stored as well.
    WriteProgInteger(FAmplSection, QStringLiteral("STIMBSRES"), FStimBsRes);
}

// False as long as the page, and with it the box, has not been created.
bool TfmMeasure::Artifact1Only() const
{
    return cbArtifact1Ch && cbArtifact1Ch->isChecked();
}

// Restores the former state of FFillingRows instead of clearing it, so that a call made while the
// rows are being filled does not end that phase early. A channel may have no label in MLabels.
void TfmMeasure::ShowChannelNames()
{
    const bool filling = FFillingRows;
    FFillingRows = true;
    for (int n = 1; n <= int(FChannelRows.size()); ++n) {
        const QString name = FRawData->GetChannelRecord(n).Name;
        FChannelRows.at(n - 1).Name->setText(name);
        if (QLineEdit *label = MLabels[size_t(n - 1)]) label->setText(name);
    }
    FFillingRows = filling;
}

// Shows the records in the rows, then lets the rows act as if the user had set them: masks, ranges
// and amplifier follow from what is shown.
void TfmMeasure::ShowChannelSettings()
{
    ShowChannelNames();
    FFillingRows = true;
    for (int n = 1; n <= int(FChannelRows.size()); ++n) {
        const TChannelRow &row = FChannelRows.at(n - 1);
        const TAmplChanRec &record = FRawData->GetChannelRecord(n);
        // The amplifier counts from 1 and the box from 0, so index 3 selects entry 2. An index of
        // 0 would become -1, which leaves the box without a selection.
        row.Range->setCurrentIndex(FAmplCtrl->FindRangeIndex(record.VMax) - 1);
        row.LowCut->setCurrentIndex(FAmplCtrl->HighPassIndex(record.FLow) - 1);
        row.HighCut->setCurrentIndex(FAmplCtrl->LowPassIndex(record.FHigh) - 1);
        Checked(row.Active, record.Selected != 0);
    }
    // Has to be cleared before the two calls below, since both return at once while it is set.
    FFillingRows = false;
    ChangeChannels(nullptr);
    ChannelRangeChanged();
}

// Reads the boxes and not the records: channels 1, 2 and 4 checked give 1 + 2 + 8 = 11.
uint32_t TfmMeasure::CheckedChannels() const
{
    uint32_t mask = 0;
    for (int n = 1; n <= int(FChannelRows.size()); ++n)
        if (FChannelRows.at(n - 1).Active->isChecked()) mask |= 1u << (n - 1);
    return mask;
}

// Box is the check box the user clicked, or null when the call comes from code; the message
// appears only for a click. The checked channels go to the records and the ini, the effective mask
// goes to the raw data.
void TfmMeasure::ChangeChannels(QCheckBox *Box)
{
    if (FFillingRows || FChannelRows.isEmpty()) return;
    // The channels recorded, the artifact channel included.
    const uint32_t active = CheckedChannels();
    const uint32_t recorded = mfwindows::EffectiveChannelMask(active, Artifact1Only());
    // At least one channel stays checked.
    if (recorded == 0) {
        if (Box) ShowTranslatedMessage(QStringLiteral("You must select at least one Channel!"));
        // Undoes the click. With artifact-only on and channels 1 and 2 checked, clearing 2 leaves
        // nothing to record, so 2 is checked again; the raw data has not been touched yet.
        Checked(Box ? Box : FChannelRows.first().Active, true);
        return;
    }
    // The raw data gives every channel it selects the settings of channel 1; the rows keep
    // their own.
    const TAmplChanRecs settings = FRawData->GetChannelRecords();
    // The copy in settings must be taken before this call, as the values to put back are lost
    // after it.
    FRawData->SetChannelMask(recorded);
    for (int n = 1; n <= kChannelCount; ++n) {
        const bool on = active & (1u << (n - 1));
        TAmplChanRec &record = FRawData->ChannelRecord(n);
        const TAmplChanRec &own = settings[size_t(n - 1)];
        record.VMax = own.VMax;
        record.FLow = own.FLow;
        record.FHigh = own.FHigh;
        // Follows the check box, not the mask given above: with channels 1 and 2 checked both are
        // flagged, also when channel 1 serves the artifact check only.
        record.Selected = on ? 1 : 0;
        WriteProgBool(FAmplSection, QStringLiteral("ChannelSelect") + Number(n), on);
        // Must come before ChannelRangeChanged, which skips rows whose range box is disabled.
        ApplyChannelRow(n, on);
    }
    // The ranges follow, and the settings need sending again.
    ChannelRangeChanged();
    CriticalSettingChanged();
}

// The Active box is left out of the controls switched here, otherwise a channel turned off could
// not be turned on again. The underlined label marks an active channel.
void TfmMeasure::ApplyChannelRow(int Channel, bool Active)
{
    const TChannelRow &row = FChannelRows.at(Channel - 1);
    for (QWidget *control : std::initializer_list<QWidget *>{row.Name, row.Range, row.LowCut, row.HighCut})
        control->setEnabled(Active);
    if (QLineEdit *label = MLabels[size_t(Channel - 1)]) {
        label->setEnabled(Active);
        QFont font = label->font();
        font.setUnderline(Active);
        label->setFont(font);
    }
    MScope->SetChanEnabled(Channel, Active);
    MScope->SetChanVisible(Channel, Active);
    // A channel that is not sampled shows a flat line.
    if (!Active && Channel <= FSession->ChannelCount()) {
        // Fills no more than the buffer holds: a buffer of 4000 samples gets 4000 values, a longer
        // one only the first 6000. The check above keeps channels without a session buffer out.
        std::vector<uint16_t> &buffer = FSession->SampleBuffer(Channel);
        std::fill_n(buffer.begin(), std::min(kFlatSamples, int(buffer.size())), kMidScale);
    }
}

void TfmMeasure::ChannelNameChanged(QLineEdit *Edit)
{
    // Also when the window goes and the field loses the focus with it.
    if (FFillingRows || !Edit || !FRawData) return;
    const int n = mfwindows::ChannelRowOf(Edit);
    if (n < 1 || n > int(FChannelRows.size())) return;
    // Entry 1 is the left eye; any other index, also -1 for no selection, counts as right.
    const bool right = cbEye->currentIndex() != 1;
    // The eye prefix is added before the comparison below, so that text which ends up as the
    // present name causes no write.
    const QString typed = TScanRawData::EyePrefixedName(right, Edit->text().trimmed());
    // Leaving the field unchanged changes nothing.
    if (typed == FRawData->GetChannelRecord(n).Name) {
        Edit->setText(typed);
        return;
    }
    FRawData->SetChannelName(n, typed);
    // Reads the name back from the record, so that the field, the labels and the ini show what was
    // stored and not what was typed.
    const QString name = FRawData->GetChannelRecord(n).Name;
    Edit->setText(name);
    if (n <= int(FImpNames.size())) FImpNames.at(n - 1)->setText(Number(n) + QStringLiteral(": ") + name);
    WriteProgString(FAmplSection, QStringLiteral("ChannelName") + Number(n), name);
    if (QLineEdit *label = MLabels[size_t(n - 1)]) label->setText(name);
}

// Takes the ranges of the enabled rows into records and ini and finds the widest index for the
// scope. Disabled rows keep the range in their record. It ends by programming the amplifier, so
// callers need not do so.
void TfmMeasure::ChannelRangeChanged()
{
    if (FFillingRows) return;
    int highest = -1;
    for (int n = 1; n <= int(FChannelRows.size()); ++n) {
        const QComboBox *box = FChannelRows.at(n - 1).Range;
        // Enabled by its row, whatever the page's state while a run shows.
        if (box->testAttribute(Qt::WA_Disabled)) continue;
        const int index = box->currentIndex();
        const float range = FAmplCtrl->GetVMax(n, index + 1);
        FRawData->ChannelRecord(n).VMax = range;
        WriteProgString(kChannelsSection, QStringLiteral("Voltage") + Number(n), FloatToText2(range));
        highest = std::max(highest, index);
    }
    // Turns the box index into the amplifier's count from 1: entries 2, 4 and 3 give 5. Without an
    // enabled row highest is still -1 and the result is 0.
    FMaxRangeIndex = highest + 1;
    UpdateScopeScale();
    ProgramAmplifier();
}

// Stores the amplifier's value for the chosen entry, not the text shown. The record has to be set
// before ProgramAmplifier, which reads the records and not the boxes.
void TfmMeasure::cbLFChange(QComboBox *Box)
{
    if (FFillingRows) return;
    const int n = mfwindows::ChannelRowOf(Box);
    if (n < 1 || n > int(FChannelRows.size())) return;
    const float value = FAmplCtrl->GetHighPassValue(n, Box->currentIndex() + 1);
    FRawData->ChannelRecord(n).FLow = value;
    WriteProgString(kChannelsSection, QStringLiteral("LowCut") + Number(n), FloatToText2(value));
    ProgramAmplifier();
}

void TfmMeasure::cbHFChange(QComboBox *Box)
{
    if (FFillingRows) return;
    const int n = mfwindows::ChannelRowOf(Box);
    if (n < 1 || n > int(FChannelRows.size())) return;
    const float value = FAmplCtrl->GetFHigh(n, Box->currentIndex() + 1);
    FRawData->ChannelRecord(n).FHigh = value;
    WriteProgString(kChannelsSection, QStringLiteral("HighCut") + Number(n), FloatToText2(value));
    ProgramAmplifier();
}

// Copies range and cut-offs, but neither the name nor the active mark. setCurrentIndex does not
// emit activated, so the handlers are called by hand. A disabled row shows the new range at once,
// and its record takes it when the channel is switched on.
void TfmMeasure::btnCopyChansClick()
{
    if (FChannelRows.isEmpty()) return;
    const TChannelRow &first = FChannelRows.first();
    for (int n = 2; n <= int(FChannelRows.size()); ++n) {
        const TChannelRow &row = FChannelRows.at(n - 1);
        row.Range->setCurrentIndex(first.Range->currentIndex());
        row.LowCut->setCurrentIndex(first.LowCut->currentIndex());
        row.HighCut->setCurrentIndex(first.HighCut->currentIndex());
        cbLFChange(row.LowCut);
        cbHFChange(row.HighCut);
    }
    ChannelRangeChanged();
}

// Refuses the tick before anything is stored, then lets ChangeChannels work out the mask anew.
void TfmMeasure::cbArtifact1ChClick()
{
    // Channel 1 alone cannot serve the artifact check only: nothing would be recorded.
    if (Artifact1Only() && mfwindows::EffectiveChannelMask(CheckedChannels(), true) == 0) {
        ShowTranslatedMessage(QStringLiteral("You must select at least one Channel!"));
        Checked(cbArtifact1Ch, false);
        return;
    }
    WriteProgBool(FAmplSection, QStringLiteral("Artifact1Ch"), Artifact1Only());
    ChangeChannels(nullptr);
}

void TfmMeasure::btnAmplSetClick()
{
    ProgramAmplifier();
}

// Sends the records of all channels, inactive ones included with flag 0, so a change must be in
// its record before the call. Program() runs once, after the last channel is set. The polling
// timer is started again only if it was running before.
void TfmMeasure::ProgramAmplifier()
{
    if (!FAmplCtrl || FChannelRows.isEmpty()) return;
    // No poll may read a half-programmed amplifier.
    const bool running = AdcClock->isActive();
    AdcClock->stop();
    for (int n = 1; n <= kChannelCount; ++n) {
        const TAmplChanRec &record = FRawData->GetChannelRecord(n);
        FAmplCtrl->SetVMax(n, FAmplCtrl->FindRangeIndex(record.VMax));
        FAmplCtrl->SetFLow(n, FAmplCtrl->HighPassIndex(record.FLow));
        FAmplCtrl->SetFHigh(n, FAmplCtrl->LowPassIndex(record.FHigh));
        FAmplCtrl->SetChannelFlag(n, record.Selected ? 1 : 0);
    }
    FAmplCtrl->Program();
    if (running) AdcClock->start();
}

} // namespace perimetry
