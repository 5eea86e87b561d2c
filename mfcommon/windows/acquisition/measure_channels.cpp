// The Channels page: one row per recording channel (name, range, cut-offs, active switch), the
// channel labels of the live scope, the eye assignment and the programming of the amplifier.
#include "mfcommon/windows/acquisition/measure_form.h"

#include "common/config/general_data.h"
#include "common/controls/named_controls.h"
#include "common/convert/si_text.h"
#include "common/dialogs/message_routines.h"
#include "common/ini/ext_inifile.h"
#include "common/plot/graph2d.h"
#include "common/plot/graph2d_types.h"
#include "common/translate/translate.h"
#include "mfcommon/core/hardware/mf_ampl_ctrl.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/core/record/scan_raw_data.h"
#include "mfcommon/windows/acquisition/controls/channel_rows.h"
#include "mfcommon/windows/acquisition/core/channels_rules.h"
#include "platform/delphi/tcolor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace mfwindows {

namespace {
// Section of the ranges and cut-offs. The channel names and the on/off states are kept in
// FAmplSection instead.
const QString kChannels = QStringLiteral("Channels");
// Applied when a name is loaded as well as when its field is left, so a longer name edited into
// the ini file is cut in the same way.
constexpr int kNameLength = 10;

// The number of rows to build and load. A negative configured count gives no rows, and a count
// above kChannelBuffers is cut, which keeps n - 1 a valid index into the per-channel arrays such
// as FChannelGains.
int ChannelCount()
{
    return std::clamp(GeneralData().ChannelCount, 0, int(TfmMeasure::kChannelBuffers));
}

// "CourierNew" where it exists, else the system's monospace font.
QFont ScopeLabelFont()
{
    QFont font(QStringLiteral("CourierNew"));
    if (!QFontDatabase::hasFamily(font.family())) font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(8);
    return font;
}

// Channel 1 takes the first palette entry, and the colours start again after the last one. With a
// palette of 8, channel 9 would look like channel 1. Channel must be at least 1.
QColor ChannelColour(int Channel)
{
    return TColorToQColor(Graph2DChannelColors[size_t(Channel - 1) % Graph2DChannelColors.size()]);
}
} // namespace

// Builds only the fixed part of the page. The rows follow in BuildChannelRows, because their lists
// come from the amplifier control, which does not exist before InitAmplifier. The page is returned
// without a parent, so the caller has to place it.
QWidget *TfmMeasure::CreateChannelsPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsAmplifier"));
    auto *layout = new QVBoxLayout(page);
    // The rows sit at fixed places above the buttons.
    layout->addSpacing(ChannelRowRect(kChannelBuffers, ccName, 24).bottom() + 10);
    layout->addStretch(1);
    auto *buttons = new QHBoxLayout;
    btnAmplSet = new QPushButton(TranslateText(QStringLiteral("Program Amplifier")), page);
    btnAmplSet->setObjectName(QStringLiteral("btnAmplSet"));
    btnCopyChans = new QPushButton(TranslateText(QStringLiteral("Set All Like Ch. 1")), page);
    btnCopyChans->setObjectName(QStringLiteral("btnCopyChans"));
    for (QPushButton *button : {btnAmplSet, btnCopyChans})
        button->setAutoDefault(false);
    cbArtifact1Ch = new QCheckBox(TranslateText(QStringLiteral("Chan 1 - Only Artifacts")), page);
    cbArtifact1Ch->setObjectName(QStringLiteral("cbArtifact1Ch"));
    buttons->addWidget(btnAmplSet);
    buttons->addWidget(btnCopyChans);
    buttons->addWidget(cbArtifact1Ch);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(btnAmplSet, &QPushButton::clicked, this, [this] { btnAmplSetClick(btnAmplSet); });
    connect(btnCopyChans, &QPushButton::clicked, this, [this] { btnCopyChansClick(btnCopyChans); });
    connect(cbArtifact1Ch, &QCheckBox::clicked, this, [this] { cbArtifact1ChClick(cbArtifact1Ch); });
    return page;
}

// Needs FAmplCtrl, tsAmplifier and MScope. Row n ends up at index n - 1 in FChannelRows,
// FChannelRowNames and ScopeLabels alike, and the other methods rely on these lists having the
// same length. It appends to them, so a second call would double the rows.
void TfmMeasure::BuildChannelRows()
{
    const QFont labelFont = ScopeLabelFont();
    AddChannelColumnCaptions(tsAmplifier);
    const TChannelRowLook look = AmplifierRowLook(*FAmplCtrl, kNameLength, false);
    for (int n = 1; n <= ChannelCount(); ++n) {
        FChannelRowNames << TranslateText(QStringLiteral("Channel")) + QLatin1Char(' ') + QString::number(n);
        const TChannelRow row = MakeChannelRow(tsAmplifier, n, FChannelRowNames.last(), look, ChannelColour(n));
        FChannelRows << row;

        SetExitHandler(row.Name, [this](QObject *Sender) { ChannelNameExit(Sender); });
        // activated, like clicked below, reports only the operator's choice. A setCurrentIndex or
        // setChecked from code does not reach these handlers, so code that changes a row must call
        // the handler itself, as btnCopyChansClick does.
        connect(row.Range, &QComboBox::activated, this, [this, box = row.Range] { ChannelRangeChange(box); });
        connect(row.LowCut, &QComboBox::activated, this, [this, box = row.LowCut] { cbLFChange(box); });
        connect(row.HighCut, &QComboBox::activated, this, [this, box = row.HighCut] { cbHFChange(box); });
        connect(row.Active, &QCheckBox::clicked, this, [this, box = row.Active] { ChangeChannels(box); });

        auto *label = new QLineEdit(QStringLiteral("Chan") + QString::number(n), MScope);
        TagChannelControl(label, "MLabel", n, ccName);
        label->setGeometry(ScopeLabelRect(n));
        label->setReadOnly(true);
        label->setFrame(false);
        label->setFont(labelFont);
        label->setCursor(Qt::PointingHandCursor);
        label->setFocusPolicy(Qt::NoFocus);
        label->setTextMargins(0, 0, 0, 0);
        QPalette colours = label->palette();
        colours.setColor(QPalette::Base, Qt::black);
        colours.setColor(QPalette::Text, ChannelColour(n));
        label->setPalette(colours);
        label->setToolTip(TranslateText(
            QStringLiteral("Click: Show/Hide, SHIFT+Click: Move up, CTRL+Click: Move down, ALT+Click: Reset")));
        ScopeLabels << label;
        HookScopeLabel(label, n);
    }
    connect(cbEye, &QComboBox::activated, this, [this] { cbEyeChange(cbEye); });
    // Comes after the loop because it fills the finished rows and scope labels.
    LoadChannelSettings();
}

// Reads the stored values into the channel records, hands these to the raw data, and lets
// ShowChannelSettings carry them to the rows, the scopes and the amplifier. The artifact switch
// comes after that, since it depends on whether the current mode is a VEP mode.
void TfmMeasure::LoadChannelSettings()
{
    TGeneralData &config = GeneralData();
    TExtInifile &source = SettingsSource();
    const bool vep = IsVepCode(ModeGen().CurrentMode().Code);
    // A working copy: the raw data sees the new values only when SetChannelRecords takes the whole
    // set below. It must hold at least ChannelCount() entries.
    TAmplChanRecs records = FRawData->GetChannelRecords();
    for (int n = 1; n <= ChannelCount(); ++n) {
        const QString number = QString::number(n);
        TAmplChanRec &record = records[size_t(n - 1)];
        // The names are the operator's, never default values.
        const QString name = QStringLiteral("C") + number;
        record.Name =
            (config.ProgIni ? config.ProgIni->ReadString(FAmplSection, QStringLiteral("ChannelName") + number, name)
                            : name)
                .left(kNameLength);
        record.Selected =
            source.ReadBool(FAmplSection, QStringLiteral("ChannelSelect") + number, DefaultChannelSelect(n, vep)) ? 1
                                                                                                                  : 0;
        // The range is not matched to the amplifier's table here, unlike the cut-offs below. For
        // an active row, ChannelRangeChange later replaces it with the value of the selected list
        // entry.
        record.VMax = float(source.ReadFloat(kChannels, QStringLiteral("Voltage") + number, 1e-5));
        record.FLow = float(source.ReadFloat(kChannels, QStringLiteral("LowCut") + number, 5.0));
        record.FHigh = float(source.ReadFloat(kChannels, QStringLiteral("HighCut") + number, 100.0));
        // The record stored with a recording tells the corners the amplifier is set to, also for
        // a value that lies between or outside the table's entries.
        if (FAmplCtrl->HighPassCount() > 0)
            record.FLow = FAmplCtrl->GetHighPassValue(n, FAmplCtrl->HighPassIndex(record.FLow));
        if (FAmplCtrl->LowPassCount() > 0) record.FHigh = FAmplCtrl->GetFHigh(n, FAmplCtrl->LowPassIndex(record.FHigh));
    }
    FRawData->SetChannelRecords(records);
    FRawData->UpdateChannelList();
    // Must be set before ShowChannelSettings, because ShownActive looks at this mask for channel
    // 1.
    FChannelMask = FRawData->GetChannelMask();
    ShowChannelSettings();

    // ShowChannelSettings has just worked with the old state of the switch. If loading changes
    // that state, ChangeChannels has to run once more at the end, or the raw data would keep a
    // selection made for the other state.
    const bool wasArtifact = cbArtifact1Ch->isChecked();
    if (vep) {
        cbArtifact1Ch->show();
        const bool artifact = source.ReadBool(FAmplSection, QStringLiteral("Artifact1Ch"), false);
        {
            const QSignalBlocker blocker(cbArtifact1Ch);
            cbArtifact1Ch->setChecked(artifact);
        }
        WriteProgIniString(FAmplSection, QStringLiteral("Artifact1Ch"),
                           artifact ? QStringLiteral("1") : QStringLiteral("0"));
    } else {
        // Outside VEP modes the switch is cleared as well as hidden, because Artifact1Ch() reads
        // the check mark and not the visibility.
        const QSignalBlocker blocker(cbArtifact1Ch);
        cbArtifact1Ch->setChecked(false);
        cbArtifact1Ch->hide();
    }
    if (cbArtifact1Ch->isChecked() != wasArtifact) ChangeChannels(nullptr);

    FStimBsRes = source.ReadInteger(FAmplSection, QStringLiteral("STIMBSRES"), DefaultStimBsRes(vep));
    WriteProgIniString(FAmplSection, QStringLiteral("STIMBSRES"), QString::number(FStimBsRes));
}

bool TfmMeasure::Artifact1Ch() const
{
    return cbArtifact1Ch->isChecked();
}

// The raw data leaves the artifact-only channel 1 out of its selection; its row stays checked.
bool TfmMeasure::ShownActive(int Channel) const
{
    if (FRawData->IsChannelSelected(Channel)) return true;
    // Bit 0 of FChannelMask is the tick of channel 1 itself, so a channel 1 that the operator
    // switched off is not shown as active merely because the artifact switch is on.
    return Channel == 1 && Artifact1Ch() && (FChannelMask & 1u);
}

// Fills all rows from the channel records, then runs the change handlers once, so that masks, ini
// values, scopes and amplifier follow. Methods that change several records at once, such as
// cbEyeChange, end here instead of updating each control themselves.
void TfmMeasure::ShowChannelSettings()
{
    // While this is not 0 the row handlers return at once, so none of them can store values from
    // rows that are only half filled.
    FChannelGuard = 1;
    uint32_t mask = 0;
    for (int n = 1; n <= int(FChannelRows.size()); ++n) {
        const TChannelRow &row = FChannelRows.at(n - 1);
        const TAmplChanRec &record = FRawData->GetChannelRecord(n);
        row.Name->setText(record.Name);
        // The amplifier's tables count from 1 and the list boxes from 0, so table entry 3 is list
        // item 2. The same holds for both cut-offs.
        row.Range->setCurrentIndex(FAmplCtrl->FindRangeIndex(record.VMax) - 1);
        row.LowCut->setCurrentIndex(FAmplCtrl->HighPassIndex(record.FLow) - 1);
        row.HighCut->setCurrentIndex(FAmplCtrl->LowPassIndex(record.FHigh) - 1);
        const bool active = ShownActive(n);
        row.Active->setChecked(active);
        // Channel n is bit n - 1: channels 1 and 3 active give 1 + 4 = 5.
        if (active) mask |= 1u << (n - 1);
        ScopeLabels.at(n - 1)->setText(QString::number(n) + QLatin1Char(':') + record.Name);
    }
    const int item = EyeItemFor(mask, FRawData->GetChannelRecord(1).Name, FRawData->GetChannelRecord(2).Name);
    // The eye list can be shorter than the set of known assignments, since InitHardware shortens
    // it in study mode. An item it does not hold leaves the selection as it was.
    if (item < cbEye->count()) {
        const QSignalBlocker blocker(cbEye);
        cbEye->setCurrentIndex(item);
    }
    FChannelGuard = 0;
    // The guard must be down by now, or both calls would do nothing. ChangeChannels comes first
    // because it enables or disables the range boxes, and ChannelRangeChange skips the disabled
    // ones. The second call also covers the case where ChangeChannels returns early.
    ChangeChannels(nullptr);
    ChannelRangeChange(nullptr);
}

// Turns the ticks of the rows into two masks: the checked one, kept in FChannelMask, and the
// effective one for the raw data, which also takes the artifact switch into account. Sender is the
// box the operator clicked, or null when code calls, and then no message appears.
void TfmMeasure::ChangeChannels(QObject *Sender)
{
    if (FChannelGuard || FChannelRows.isEmpty()) return;
    uint32_t checked = 0;
    for (int n = 1; n <= int(FChannelRows.size()); ++n)
        if (FChannelRows.at(n - 1).Active->isChecked()) checked |= 1u << (n - 1);
    const uint32_t effective = EffectiveChannelMask(checked, Artifact1Ch());
    // Nothing is stored in this case. The clicked box, or the first row's when there is none, is
    // ticked again with its signals blocked, and both masks keep their former values.
    if (effective == 0) {
        auto *box = qobject_cast<QCheckBox *>(Sender);
        if (Sender) ShowTranslatedMessage(QStringLiteral("You must select at least one Channel!"));
        if (!box) box = FChannelRows.first().Active;
        const QSignalBlocker blocker(box);
        box->setChecked(true);
        return;
    }
    // Both masks are set before ChannelRangeChange below, which ends in ProgramAmplifier, and that
    // switches the inputs by FChannelMask.
    FRawData->SetChannelMask(effective);
    FChannelMask = checked;
    for (int n = 1; n <= int(FChannelRows.size()); ++n) {
        // With checked = 5, channel 1 gives 1, channel 2 gives 0 and channel 3 gives 1.
        const bool active = (checked >> (n - 1)) & 1u;
        WriteProgIniString(FAmplSection, QStringLiteral("ChannelSelect") + QString::number(n),
                           active ? QStringLiteral("1") : QStringLiteral("0"));
        ApplyChannelRow(n, active, (effective >> (n - 1)) & 1u);
    }
    ChannelRangeChange(nullptr);
    CriticalSettingChanged();
}

// Active stands for the row's tick and drives the row and the live scope, while Averaged stands
// for the effective mask and drives the average scope. An artifact-only channel 1 can therefore be
// seen live and yet be missing from the averages.
void TfmMeasure::ApplyChannelRow(int Channel, bool Active, bool Averaged)
{
    const TChannelRow &row = FChannelRows.at(Channel - 1);
    for (QWidget *control : {static_cast<QWidget *>(row.Name), static_cast<QWidget *>(row.Range),
                             static_cast<QWidget *>(row.LowCut), static_cast<QWidget *>(row.HighCut)})
        control->setEnabled(Active);
    QLineEdit *label = ScopeLabels.at(Channel - 1);
    label->setEnabled(Active);
    QFont font = label->font();
    // The underline marks the active channels in the scope; the font is otherwise kept.
    font.setUnderline(Active);
    label->setFont(font);
    MScope->SetChanEnabled(Channel, Active);
    MScope->SetChanVisible(Channel, Active);
    AvgScope->SetChanEnabled(Channel, Averaged);
    AvgScope->SetChanVisible(Channel, Averaged);
    // A channel not recorded shows the A/D mid-scale.
    if (!Active && Channel <= FSession->ChannelCount())
        std::fill(FSession->DisplayBuffer(Channel).begin(), FSession->DisplayBuffer(Channel).end(), kMidScale);
}

// Goes through all rows whichever box was changed, because the common scope scale depends on the
// highest range in use. Each enabled row has its range stored in the record, in the ini file and
// as a gain, and the amplifier is programmed once at the end.
void TfmMeasure::ChannelRangeChange(QObject *Sender)
{
    Q_UNUSED(Sender);
    if (FChannelGuard) return;
    int highest = -1;
    for (int n = 1; n <= int(FChannelRows.size()); ++n) {
        const QComboBox *box = FChannelRows.at(n - 1).Range;
        // ApplyChannelRow disables the range box of an inactive channel. Such a row keeps its
        // stored range and has no influence on the scope scale.
        if (box->testAttribute(Qt::WA_Disabled)) continue;
        const int index = box->currentIndex();
        const float vmax = FAmplCtrl->GetVMax(n, index + 1);
        const TAmplChanRec &record = FRawData->GetChannelRecord(n);
        FRawData->SetChannelSettings(n, vmax, record.FLow, record.FHigh);
        WriteProgIniString(kChannels, QStringLiteral("Voltage") + QString::number(n), FloatToText2(vmax));
        FChannelGains[size_t(n - 1)] = GainOfRange(vmax);
        highest = std::max(highest, index);
    }
    // Back to the table's count from 1: list items 1 and 3 give 4. With no enabled row, highest is
    // still -1 and the result is 0.
    FMaxRangeIndex = highest + 1;
    UpdateScopeScale();
    ProgramAmplifier();
}

// Stores the value of the chosen table entry for this one channel and passes its range and high
// cut-off on unchanged. A sender outside the rows is ignored.
void TfmMeasure::cbLFChange(QObject *Sender)
{
    if (FChannelGuard) return;
    const int n = ChannelRowOf(Sender);
    if (n < 1 || n > int(FChannelRows.size())) return;
    const float value = FAmplCtrl->GetHighPassValue(n, FChannelRows.at(n - 1).LowCut->currentIndex() + 1);
    const TAmplChanRec &record = FRawData->GetChannelRecord(n);
    FRawData->SetChannelSettings(n, record.VMax, value, record.FHigh);
    WriteProgIniString(kChannels, QStringLiteral("LowCut") + QString::number(n), FloatToText2(value));
    ProgramAmplifier();
}

// Counterpart of cbLFChange for the upper cut-off: here the range and the low cut-off are passed
// on unchanged.
void TfmMeasure::cbHFChange(QObject *Sender)
{
    if (FChannelGuard) return;
    const int n = ChannelRowOf(Sender);
    if (n < 1 || n > int(FChannelRows.size())) return;
    const float value = FAmplCtrl->GetFHigh(n, FChannelRows.at(n - 1).HighCut->currentIndex() + 1);
    const TAmplChanRec &record = FRawData->GetChannelRecord(n);
    FRawData->SetChannelSettings(n, record.VMax, record.FLow, value);
    WriteProgIniString(kChannels, QStringLiteral("HighCut") + QString::number(n), FloatToText2(value));
    ProgramAmplifier();
}

// Runs when the name field is left, not at each key, so a half-typed name reaches neither the
// record nor the ini file.
void TfmMeasure::ChannelNameExit(QObject *Sender)
{
    if (FChannelGuard) return;
    const int n = ChannelRowOf(Sender);
    if (n < 1 || n > int(FChannelRows.size())) return;
    const QString name = FChannelRows.at(n - 1).Name->text().left(kNameLength);
    // Only passing through the field must not discard the cycles already collected.
    if (name == FRawData->GetChannelRecord(n).Name) return;
    FChannelRowNames[n - 1] = name;
    FRawData->SetChannelName(n, name);
    WriteProgIniString(FAmplSection, QStringLiteral("ChannelName") + QString::number(n), name);
    ScopeLabels.at(n - 1)->setText(QString::number(n) + QLatin1Char(':') + name);
    ShowImpedanceChannelName(n, name);
    // The eye selection depends on the names of channels 1 and 2, so the page is shown anew. This
    // also runs ChangeChannels and with it CriticalSettingChanged, which is why an unchanged name
    // returns early above.
    ShowChannelSettings();
}

// Sends the settings of all rows to the amplifier, taking them from the channel records and not
// from the controls. A handler must therefore update the record before it calls this.
void TfmMeasure::ProgramAmplifier()
{
    // No acquisition tick may read a half-programmed amplifier.
    const bool running = AdcClock->isActive();
    AdcClock->stop();
    for (int n = 1; n <= int(FChannelRows.size()); ++n) {
        const TAmplChanRec &record = FRawData->GetChannelRecord(n);
        FAmplCtrl->SetVMax(n, FAmplCtrl->FindRangeIndex(record.VMax));
        FAmplCtrl->SetFLow(n, FAmplCtrl->HighPassIndex(record.FLow));
        FAmplCtrl->SetFHigh(n, FAmplCtrl->LowPassIndex(record.FHigh));
        // The artifact-only channel 1 is recorded, so its input stays on.
        FAmplCtrl->SetChannelFlag(n, (FChannelMask >> (n - 1)) & 1u);
    }
    // Called once, after every channel has its range, cut-offs and input flag.
    FAmplCtrl->Program();
    // Restarted only if it ran before, so programming the amplifier while no acquisition runs does
    // not start the clock.
    if (running) AdcClock->start();
}

void TfmMeasure::btnAmplSetClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    ProgramAmplifier();
}

// Copies the list selections of channel 1 to all other rows; names and ticks stay as they are.
void TfmMeasure::btnCopyChansClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    if (FChannelRows.isEmpty()) return;
    const TChannelRow &first = FChannelRows.first();
    for (int n = 2; n <= int(FChannelRows.size()); ++n) {
        const TChannelRow &row = FChannelRows.at(n - 1);
        row.Range->setCurrentIndex(first.Range->currentIndex());
        row.LowCut->setCurrentIndex(first.LowCut->currentIndex());
        row.HighCut->setCurrentIndex(first.HighCut->currentIndex());
        // Setting the index from code does not call the handlers, so they are called here. Each
        // call programs the amplifier, while the ranges are stored together after the loop: 8 rows
        // make 7 x 2 + 1 = 15 programmings.
        cbLFChange(row.LowCut);
        cbHFChange(row.HighCut);
    }
    ChannelRangeChange(nullptr);
}

// The box has already changed when this runs, so a refused click has to be undone by hand. An
// accepted one is stored, and ChangeChannels works out the effective mask anew from the unchanged
// ticks.
void TfmMeasure::cbArtifact1ChClick(QObject *Sender)
{
    // Channel 1 alone cannot be taken for artifacts only: nothing would be recorded.
    if (Sender && Artifact1Ch() && EffectiveChannelMask(FChannelMask, true) == 0) {
        ShowTranslatedMessage(QStringLiteral("You must select at least one Channel!"));
        const QSignalBlocker blocker(cbArtifact1Ch);
        cbArtifact1Ch->setChecked(false);
        return;
    }
    WriteProgIniString(FAmplSection, QStringLiteral("Artifact1Ch"),
                       Artifact1Ch() ? QStringLiteral("1") : QStringLiteral("0"));
    ChangeChannels(nullptr);
}

// Applies an eye selection as a whole: channel names, mask and, where asked for, the settings of
// channel 1 for channel 2. The rows are not touched directly but refilled from the raw data.
void TfmMeasure::cbEyeChange(QObject *Sender)
{
    Q_UNUSED(Sender);
    const std::optional<TEyeAssignment> assignment = EyeAssignment(cbEye->currentIndex());
    // An item without an assignment changes nothing.
    if (!assignment) return;
    // A system with one channel has no channel 2 to record.
    const uint32_t existing = (1u << FChannelRows.size()) - 1;
    // One row gives existing = 1, so an assignment with mask 3 leaves only 1 and is refused; two
    // rows give 3 and it passes. After a refusal ShowChannelSettings sets the list back to the
    // item that matches the current channels.
    if ((assignment->Mask & existing) != assignment->Mask) {
        ShowChannelSettings();
        return;
    }
    if (assignment->Name1) FRawData->SetChannelName(1, *assignment->Name1);
    if (assignment->Name2) FRawData->SetChannelName(2, *assignment->Name2);
    if (assignment->CopyChannel1) {
        const TAmplChanRec first = FRawData->GetChannelRecord(1);
        FRawData->SetChannelSettings(2, first.VMax, first.FLow, first.FHigh);
    }
    // The raw data and FChannelMask must both be set before the rows are shown, because
    // ShownActive uses both.
    FRawData->SetChannelMask(assignment->Mask);
    FChannelMask = assignment->Mask;
    ShowChannelSettings();
    // Only the names are written here; ChangeChannels, run by ShowChannelSettings, has stored the
    // on/off states already.
    WriteProgIniString(FAmplSection, QStringLiteral("ChannelName1"), FRawData->GetChannelRecord(1).Name);
    WriteProgIniString(FAmplSection, QStringLiteral("ChannelName2"), FRawData->GetChannelRecord(2).Name);
}

// The gain last stored by ChannelRangeChange, or 0 for a channel number outside 1 to
// kChannelBuffers.
float TfmMeasure::ChannelGain(int Channel) const
{
    if (Channel < 1 || Channel > kChannelBuffers) return 0;
    return FChannelGains[size_t(Channel - 1)];
}

// Points into the session's own display buffer: the caller must not free it, nor keep it past the
// release of the buffers. Null for a channel the session does not have.
const std::vector<float> *TfmMeasure::LiveSamples(int Channel) const
{
    if (Channel < 1 || Channel > FSession->ChannelCount()) return nullptr;
    return &FSession->DisplayBuffer(Channel);
}

} // namespace mfwindows
