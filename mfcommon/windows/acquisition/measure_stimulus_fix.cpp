// The Stimulus page: the fixation mark, the distortion centre, the stimulus colours and the
// intensity modes.
#include "mfcommon/windows/acquisition/measure_form.h"

#include "common/config/general_data.h"
#include "common/dialogs/modal_runner.h"
#include "common/dialogs/range_checks.h"
#include "common/dialogs/wait_cursor.h"
#include "common/files/path_names.h"
#include "common/geometry/siro_comb.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "devices/pattern/intens_dlg_form.h"
#include "devices/pattern/intensity_list.h"
#include "devices/pattern/stim_colors_form.h"
#include "mfcommon/core/record/scan_raw_data.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/windows/acquisition/edit_fix_text_form.h"
#include "platform/delphi/format.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QCursor>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QSignalBlocker>

#include <algorithm>

namespace mfwindows {

namespace {
// TColor keeps red in the lowest byte, then green, then blue. 0x0000FF therefore becomes
// QColor(255, 0, 0), which is red and not blue.
QColor Painted(TColor Color)
{
    return QColor(int(Color & 0xFF), int(Color >> 8 & 0xFF), int(Color >> 16 & 0xFF));
}

// The order must match FStimColors: light, dark, background, fixation. Loading and saving pair the
// keys and colours by index.
const char *const kColorKeys[] = {"ColorL", "ColorD", "ColorB", "ColorF"};
} // namespace

// Writes one value to the section of the current device. Before a device is selected StimIni gives
// null and the call does nothing.
void TfmMeasure::WriteStimKey(const QString &Key, const QString &Value)
{
    if (TExtInifile *ini = StimIni()) ini->WriteString(FStimSection, Key, Value);
}

TFixType TfmMeasure::SelectedFixType() const
{
    // A group without a checked button reports -1, which is raised to 0 so that the cast gives the
    // first type.
    return TFixType(std::max(FTypeButtons->checkedId(), 0));
}

// Loading.

void TfmMeasure::LoadFixationSettings(TExtInifile &Source)
{
    // A missing key counts as Cross, and a name that FixTypeOfName does not know selects button 0.
    // The button is checked before the size field is enabled because SelectedFixType reads it.
    bool found = false;
    const TFixType type =
        FixTypeOfName(Source.ReadString(FStimSection, QStringLiteral("FixType"), QStringLiteral("Cross")), &found);
    FTypeButtons->button(found ? int(type) : 0)->setChecked(true);
    edFixSize->setEnabled(FixSizeApplies(SelectedFixType(), FRawData->StimBlock.Device()));
    {
        const QSignalBlocker blocker(edFixSize);
        edFixSize->setText(
            FloatToStrF(Source.ReadFloat(FStimSection, QStringLiteral("FixSize"), 1.0), TFloatFormat::ffGeneral, 5, 0));
    }
    // The loaded size passes through the normal handler, which replaces an invalid one with 1 and
    // writes the result to the section.
    edFixSizeChange(nullptr);
}

// Restores the distortion centre, then the fixation, then the colours. The centre has to come
// first because StoredFixation is given FDistCentre.
void TfmMeasure::LoadFixationPosition(TExtInifile &Source)
{
    const int count = FRawData->GetSegmentCount();
    SetDistortionCentre(DistortionCentreOf(Source.ReadInteger(FStimSection, QStringLiteral("DCT"), 999), count));
    FFixation =
        StoredFixation(SelectedFixType(), Source.ReadInteger(FStimSection, QStringLiteral("FIXX"), kFixOnSegment),
                       Source.ReadInteger(FStimSection, QStringLiteral("FIXY"), 500), FDistCentre);
    ApplyFixation();

    const bool led = FRawData->StimBlock.Device() == 0x80;
    // Device 0x80 starts with grey for light and fixation; other devices start with white light
    // and a red fixation mark, red being the low byte. Dark and background start at 0 for both.
    const std::array<TColor, 4> defaults{led ? 0xB4B4B4u : 0xFFFFFFu, 0, 0, led ? 0xB4B4B4u : 0xFFu};
    for (size_t i = 0; i < FStimColors.size(); ++i)
        FStimColors[i] = TColor(Source.ReadInteger(FStimSection, QLatin1String(kColorKeys[i]), int(defaults[i])));
    ShowStimColor(lbColL, FStimColors[0]);
    ShowStimColor(lbColD, FStimColors[1]);
    ShowStimColor(lbColB, FStimColors[2]);
    ShowStimColor(lbFc, FStimColors[3]);
    // The colours are written back even when they came from defaults or another source, so the
    // section holds a full set afterwards.
    for (size_t i = 0; i < FStimColors.size(); ++i)
        WriteStimKey(QLatin1String(kColorKeys[i]), QString::number(int(FStimColors[i])));
}

// The fixation mark and the distortion centre.

void TfmMeasure::ApplyFixation()
{
    // Segment 0 moves the distortion centre to the central segment before the mark is handed to
    // the view.
    if (FFixation.Segment == 0) SetDistortionCentre(CentreSegment(FRawData->GetSegmentCount()));
    cvFixSel->SetFixation({FFixation.Segment, FFixation.X, FFixation.Y});
    CriticalSettingChanged();
}

// Keeps the distortion centre between 1 and the segment count. With 61 segments a request for 70
// or for 0 gives the central segment, and the corrected number is what gets stored and shown.
void TfmMeasure::SetDistortionCentre(int Segment)
{
    const int count = FRawData->GetSegmentCount();
    // A damaged stored value below the first segment is taken as the centre too.
    if (Segment > count || Segment < 1) Segment = CentreSegment(count);
    FDistCentre = Segment;
    // The view may currently hold fewer segments than the recording, so the focus is moved only
    // when the segment exists there.
    if (Segment <= cvFixSel->GetCombCount()) cvFixSel->SetFocusComb(Segment);
    WriteStimKey(QStringLiteral("DCT"), QString::number(Segment));
    lbDistCentre->setText(TranslateText(QStringLiteral("distortion centre at seg: ")) + QString::number(Segment));
}

// Puts the mark and the distortion centre on the clicked segment. A click on the segment that
// already has the mark moves nothing and only reports SettingChanged.
void TfmMeasure::cvFixSelCombClick(QObject *Sender, int Segment)
{
    if (Segment != FFixation.Segment) {
        FFixation = {SelectedFixType() == TFixType::Off ? kNoFixation : Segment, 0, 0};
        // FIXX gets a marker value, not the segment. The segment itself is saved as DCT by
        // SetDistortionCentre below, and the loader passes both to StoredFixation.
        WriteStimKey(QStringLiteral("FIXX"), QString::number(kFixClicked));
        cvFixSel->SetFixation({FFixation.Segment, 0, 0});
        // The pointer jumps to the segment only for a call with a Sender and a segment that the
        // view has.
        if (Sender && Segment >= 1 && Segment <= cvFixSel->GetCombCount()) {
            const TSinglePoint centre = cvFixSel->Comb().Point(Segment, 0);
            // Where the platform refuses to move the pointer nothing happens.
            QCursor::setPos(cvFixSel->mapToGlobal(QPoint(int(centre.X), int(centre.Y))));
        }
        SetDistortionCentre(Segment);
    }
    SettingChanged();
}

// Stores the type by name, using the enum value as index, so FixTypeNames must keep the order of
// the enum.
void TfmMeasure::rgFTypeClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    const TFixType type = SelectedFixType();
    WriteStimKey(QStringLiteral("FixType"), FixTypeNames().at(int(type)));
    edFixSize->setEnabled(FixSizeApplies(type, FRawData->StimBlock.Device()));
    if (type == TFixType::Off) {
        FFixation.Segment = kNoFixation;
    } else {
        // The segment is taken from the view and not from FFixation, whose segment is overwritten
        // when the type is Off.
        const TCombFixation shown = cvFixSel->GetFixation();
        // Coming back from "Off" the mark returns to the distortion centre.
        FFixation.Segment = shown.Comb >= 0 && shown.Comb != kNoFixation ? shown.Comb : FDistCentre;
    }
    cvFixSel->SetFixation({FFixation.Segment, FFixation.X, FFixation.Y});
    SettingChanged();
}

// A size that is not a number, is NaN, is too small or exceeds the current view angle is replaced
// by 1. The replacement is made with signals blocked, so it does not bring control back here.
void TfmMeasure::edFixSizeChange(QObject *Sender)
{
    Q_UNUSED(Sender);
    double size = 0;
    const float angle = FRawData->StimBlock.ViewAngle();
    if (!TryStrToFloat(edFixSize->text().trimmed(), size) || !(size >= kMinFixSize && size <= angle)) {
        const QSignalBlocker blocker(edFixSize);
        edFixSize->setText(QStringLiteral("1"));
        size = 1;
    }
    if (TExtInifile *ini = StimIni())
        ini->WriteFloatF(FStimSection, QStringLiteral("FixSize"), size, TFloatFormat::ffFixed, 15, 3);
    MarkFieldEdit();
}

// The upper limit is the view angle at the moment of leaving, so it can differ from the one that
// applied when the size was typed.
void TfmMeasure::edFixSizeExit(QObject *Sender)
{
    Q_UNUSED(Sender);
    if (CheckFloatEdit(edFixSize, kMinFixSize, FRawData->StimBlock.ViewAngle(), QStringLiteral("View Angle")) &&
        FFieldEditPending)
        SettingChanged();
}

void TfmMeasure::btnEditFixTextClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    // The dialog sends text through this callback and knows nothing of the form. Latin-1 turns
    // each byte into exactly one character, so no byte is lost in the conversion.
    TfmEditFixText dialog([this](const QByteArray &Text) { return SendFixText(QString::fromLatin1(Text)); }, this);
    dialog.Execute();
}

// Colours.

void TfmMeasure::ShowStimColor(QLabel *Label, TColor Color)
{
    QPalette palette = Label->palette();
    const QColor colour = Painted(Color);
    palette.setColor(QPalette::Window, colour);
    // The label text is black on light colours and white on dark ones. Grey 0xB4B4B4 has lightness
    // 180 and gets black text; colour 0 gets white.
    palette.setColor(QPalette::WindowText, colour.lightness() > 128 ? Qt::black : Qt::white);
    Label->setPalette(palette);
}

// The common way in for the colour dialog and the intensity list: it updates the fields, the four
// labels and the section, then reports one critical change.
void TfmMeasure::SetStimColors(TColor Light, TColor Dark, TColor Background, TColor Fixation)
{
    FStimColors = {Light, Dark, Background, Fixation};
    ShowStimColor(lbColL, Light);
    ShowStimColor(lbColD, Dark);
    ShowStimColor(lbColB, Background);
    ShowStimColor(lbFc, Fixation);
    for (size_t i = 0; i < FStimColors.size(); ++i)
        WriteStimKey(QLatin1String(kColorKeys[i]), QString::number(int(FStimColors[i])));
    CriticalSettingChanged();
}

void TfmMeasure::btnColorDlgClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    const TWaitCursor wait;
    TfmStimColors dialog(this);
    dialog.SetLightColor(FStimColors[0]);
    dialog.SetDarkColor(FStimColors[1]);
    dialog.SetBackgroundColor(FStimColors[2]);
    dialog.SetFixationColor(FStimColors[3]);
    // Cancelling, or accepting without a change, leaves the colours and the section untouched.
    if (RunModal(dialog) != QDialog::Accepted || !dialog.ColorsChanged()) return;
    const TColor light = dialog.GetLightColor();
    const TColor dark = dialog.GetDarkColor();
    const TColor background = dialog.GetBackgroundColor();
    const TColor fixation = dialog.GetFixationColor();
    SetStimColors(light, dark, background, fixation);
}

void TfmMeasure::cbIntensChange(QObject *Sender)
{
    Q_UNUSED(Sender);
    const int item = cbIntens->currentIndex();
    // Row 0 is the manual entry and has no colours, so rows are shifted by one against
    // FIntensityColors: row 3 uses element 2. Choosing the manual entry keeps the current colours.
    if (item < 1 || item > int(FIntensityColors.size())) return;
    const std::array<TColor, 4> &entry = FIntensityColors[size_t(item - 1)];
    SetStimColors(entry[0], entry[1], entry[2], entry[3]);
}

QString TfmMeasure::IntensityFileName() const
{
    return GeneralData().SLOEnabled ? QStringLiteral("contrast_slo.xml") : QStringLiteral("contrast.xml");
}

// Rebuilds the intensity list and its colours together. Without a base path or any entries only
// the manual row remains.
void TfmMeasure::LoadIntensityTable()
{
    FIntensityColors.clear();
    const QString base = GeneralData().BasePath;
    TIntensityList list;
    if (!base.isEmpty()) {
        // Neither file gives no entries: the contrast file is converted only when it exists.
        const QString xml = ExistingNameIn(base, IntensityFileName());
        const QString ini = ExistingNameIn(base, ChangeFileExt(IntensityFileName(), QStringLiteral(".ini")));
        if (QFileInfo(xml).isFile()) list = LoadIntensityList(xml);
        // The ini file is read only when the xml file is absent or gave no entries. Its converted
        // content is saved under the xml name, so the next load can use that; if saving fails the
        // entries still serve for this run.
        if (list.IsEmpty() && QFileInfo(ini).isFile()) {
            ConvertContrastFile(list, ini);
            if (!list.IsEmpty()) (void)SaveIntensityList(xml, list);
        }
    }
    const QSignalBlocker blocker(cbIntens);
    cbIntens->clear();
    for (const TColorEntry &entry : list) {
        cbIntens->addItem(entry.Id);
        FIntensityColors.push_back({entry.OnColor, entry.OffColor, entry.BgColor, entry.FixColor});
    }
    // The manual row goes in front after the entries are added, which creates the offset of one
    // that cbIntensChange subtracts.
    cbIntens->insertItem(0, TranslateText(QStringLiteral("Manual sel.")));
    cbIntens->setCurrentIndex(0);
}

void TfmMeasure::btnSetupMonIntensClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    ShowIntensityDialog(IntensityFileName());
    // The table is read again after the dialog closes, so the list matches the file; this also
    // returns the selection to the manual row.
    LoadIntensityTable();
}

} // namespace mfwindows
