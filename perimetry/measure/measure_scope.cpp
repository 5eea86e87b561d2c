// The live display of the Record page: the scope's set-up, its scale and marker lines, its
// popup menu (zoom, grid, "Run DSP") and the channel labels above it.

#include "perimetry/measure/measure_form.h"

#include "common/convert/si_text.h"
#include "common/dsp/dsp_proz_form.h"
#include "common/translate/translate.h"
#include "mfcommon/windows/acquisition/core/scope_rules.h"
#include "perimetry/controls/scope.h"
#include "perimetry/measure/core/channel_colours.h"
#include "platform/delphi/format.h"

#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>
#include <span>

namespace perimetry {

namespace {
// This is a marker kind for SetMarkerKind, while the four constants below are marker numbers.
// ShowScopeMarkers passes kind 0 instead while no artifact level is set.
constexpr int kMarkerLine = 3;
constexpr int kMarkerFullUp = 1;
constexpr int kMarkerFullDown = 2;
constexpr int kMarkerArtUp = 3;
constexpr int kMarkerArtDown = 4;
// CreateScopeControls stores the channel number under this property name and TLabelPress reads it
// back, so both must use the same name.
const char *const kLabelChannel = "ScopeChannel";

// TColor holds red in its lowest byte and blue in its third: 0x0000FF gives QColor(255, 0, 0).
QColor QtColor(TColor Color)
{
    return QColor(int(Color & 0xFF), int((Color >> 8) & 0xFF), int((Color >> 16) & 0xFF));
}

// Passes presses on a channel label to the window.
class TLabelPress : public QObject
{
public:
    // The parent owns the filter, so it is deleted together with the window that the callback
    // refers to.
    TLabelPress(QObject *Parent, std::function<void(int, Qt::MouseButton, Qt::KeyboardModifiers)> Press)
        : QObject(Parent), m_press(std::move(Press))
    {
    }

protected:
    // Qt delivers the second press of a quick pair as a double-click, so both event types count as
    // a press and two fast clicks act twice. Returning true keeps the press from the line edit.
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::MouseButtonDblClick) {
            auto *mouse = static_cast<QMouseEvent *>(Event);
            // The channel comes from the watched label itself, which lets one filter serve all
            // labels.
            m_press(Watched->property(kLabelChannel).toInt(), mouse->button(), mouse->modifiers());
            return true;
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    std::function<void(int, Qt::MouseButton, Qt::KeyboardModifiers)> m_press;
};
} // namespace

// Needs tsRecord and MScope to exist already, since the labels are placed on the one and the menu
// is attached to the other.
void TfmMeasure::CreateScopeControls()
{
    // The channel labels, above the display.
    auto *row = new QHBoxLayout;
    auto *press = new TLabelPress(this, [this](int Channel, Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers) {
        MLabelClick(Channel, Button, Modifiers);
    });
    for (int c = 1; c <= kChannelCount; ++c) {
        auto *label = new QLineEdit(tsRecord);
        label->setObjectName(QStringLiteral("MLabel%1").arg(c));
        label->setReadOnly(true);
        label->setFocusPolicy(Qt::NoFocus);
        label->setText(TranslateText(QStringLiteral("Chan")) + QString::number(c));
        label->setProperty(kLabelChannel, c);
        label->setToolTip(TranslateText(
            QStringLiteral("Click: Show/Hide, SHIFT+Click: Move up, CTRL+Click: Move down, ALT+Click: Reset")));
        label->setStatusTip(label->toolTip());
        QPalette palette = label->palette();
        palette.setColor(QPalette::Base, Qt::black);
        palette.setColor(QPalette::Text, QtColor(LiveChannelColour(c)));
        label->setPalette(palette);
        label->installEventFilter(press);
        row->addWidget(label);
        // Channels count from 1, the array from 0: channel 1 is stored in MLabels[0].
        MLabels[size_t(c - 1)] = label;
    }
    // The row goes in as the second item of the page, and only if the page has a box layout.
    if (auto *page = qobject_cast<QBoxLayout *>(tsRecord->layout())) page->insertLayout(1, row);

    ScopePopup = new QMenu(this);
    ScopePopup->setObjectName(QStringLiteral("ScopePopup"));
    auto *zooms = new QActionGroup(ScopePopup);
    for (int tag : mfwindows::kScopeZoomTags) {
        QAction *item = ScopePopup->addAction(QString::number(tag) + QLatin1Char('%'));
        item->setObjectName(QStringLiteral("ScpZ%1").arg(tag));
        item->setCheckable(true);
        // 100% is also the factor UpdateScopeScale falls back to while no zoom is set.
        item->setChecked(tag == 100);
        zooms->addAction(item);
        ScpZoomItems << item;
        // triggered is not emitted by setChecked, so SetScopeZoom can set the check marks without
        // calling itself again.
        connect(item, &QAction::triggered, this, [this, tag] { SetScopeZoom(tag / 100.0); });
    }
    ScopePopup->addSeparator();
    auto *grids = new QActionGroup(ScopePopup);
    const char *const names[] = {"None", "Lines", "Dots"};
    // The index is the style number that SetScopeGrid takes: 0 none, 1 lines, 2 dots. ScgGridItems
    // must keep this order, as the check mark is set by position.
    for (int style = 0; style < 3; ++style) {
        QAction *item = ScopePopup->addAction(TranslateText(QString::fromLatin1(names[style])));
        item->setObjectName(QStringLiteral("Scg") + QString::fromLatin1(names[style]));
        item->setCheckable(true);
        item->setChecked(style == 1);
        grids->addAction(item);
        ScgGridItems << item;
        connect(item, &QAction::triggered, this, [this, style] { SetScopeGrid(style); });
    }
    ScopePopup->addSeparator();
    ScpDSP = ScopePopup->addAction(TranslateText(QStringLiteral("Run DSP")));
    ScpDSP->setObjectName(QStringLiteral("ScpDSP"));
    connect(ScpDSP, &QAction::triggered, this, &TfmMeasure::ScpDSPClick);
    // The state is looked up at each opening of the menu; ScpDSPClick tests it again, because it
    // may change while the menu is open.
    connect(ScopePopup, &QMenu::aboutToShow, this,
            [this] { ScpDSP->setEnabled(FSession->State() == mfwindows::TAcqState::asReady); });
    MScope->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives relative to the scope, but popup expects screen coordinates.
    connect(MScope, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &Pos) { ScopePopup->popup(MScope->mapToGlobal(Pos)); });
}

void TfmMeasure::SetupScopes()
{
    // Colours are set for eight display channels, whatever kChannelCount is.
    for (int c = 1; c <= 8; ++c)
        MScope->SetChanColor(c, LiveChannelColour(c));
    for (int c = 1; c <= kChannelCount; ++c) {
        MScope->SetChanEnabled(c, true);
        MScope->SetChanVisible(c, true);
    }
    MScope->SetGridOffsX(1);
    MScope->SetRollOver(true);
    MScope->SetLineWidth(1);
    MScope->SetGridEnabled(true);
    MScope->SetGridStyle(gsLines);
    MScope->SetMarkerKind(kMarkerFullUp, kMarkerLine);
    MScope->SetMarkerValue(kMarkerFullUp, float(mfwindows::kScopeFullScale));
    MScope->SetMarkerColor(kMarkerFullUp, clWhite);
    MScope->SetMarkerKind(kMarkerFullDown, kMarkerLine);
    MScope->SetMarkerValue(kMarkerFullDown, -float(mfwindows::kScopeFullScale));
    MScope->SetMarkerColor(kMarkerFullDown, clWhite);
    // The artifact markers get only their colour here; ShowScopeMarkers gives them value and kind.
    MScope->SetMarkerColor(kMarkerArtUp, clRed);
    MScope->SetMarkerColor(kMarkerArtDown, clRed);
    UpdateScopeScale();
    ShowScopeMarkers();
}

void TfmMeasure::UpdateScopeScale()
{
    // The largest VMax among the channels in the mask sets one common scale for the whole display.
    double range = 0;
    // Channel c is bit c - 1 of the mask, so channel 3 is tested with the value 4.
    const uint32_t mask = AcquisitionMask();
    for (int c = 1; c <= kChannelCount; ++c)
        if (mask & (1u << (c - 1))) range = std::max(range, double(FRawData->GetChannelRecord(c).VMax));
    // With no channel in the mask, channel 1 supplies the range.
    if (range <= 0) range = double(FRawData->GetChannelRecord(1).VMax);
    const double zoom = FZoom[0] > 0 ? FZoom[0] : 1.0;
    const mfwindows::TScopeScale scale = mfwindows::ScopeScale(range, zoom);
    MScope->SetSampleMax(scale.SampleMax);
    // The scale is symmetrical, so zero stays in the middle.
    MScope->SetSampleMin(-scale.SampleMax);
    if (scale.GridY > 0) MScope->SetGridSizeY(scale.GridY);
    QString caption = FormatVolts(2, scale.Step) + QStringLiteral("/Div");
    // The zoom is added to the caption only when it differs from 1: a factor of 1.5 appends 150%.
    if (zoom != 1.0) caption += QStringLiteral("  ") + FormatFloat(QStringLiteral("0"), zoom * 100) + QLatin1Char('%');
    lbYAxis->setText(caption);
}

void TfmMeasure::ShowScopeMarkers()
{
    // The red lines only while an artifact level is set.
    const bool levels = FRawData->ArtifactLvl != 0;
    MScope->SetMarkerValue(kMarkerArtUp, float(FArtLimits.Upper));
    MScope->SetMarkerValue(kMarkerArtDown, float(FArtLimits.Lower));
    MScope->SetMarkerKind(kMarkerArtUp, levels ? kMarkerLine : 0);
    MScope->SetMarkerKind(kMarkerArtDown, levels ? kMarkerLine : 0);
}

void TfmMeasure::SetScopeZoom(double Zoom)
{
    // Written as a negation so that NaN is refused along with zero and negative factors.
    if (!(Zoom > 0)) return;
    FZoom[0] = Zoom;
    // Adding 0.5 before the cut to int rounds the percentage, so 56.9999 finds the item for 57 and
    // not 56.
    for (QAction *item : ScpZoomItems)
        item->setChecked(item->objectName() == QStringLiteral("ScpZ%1").arg(int(Zoom * 100 + 0.5)));
    UpdateScopeScale();
}

void TfmMeasure::SetScopeGrid(int Style)
{
    // Style 0 only switches the grid off; the line or dot style set before is kept.
    MScope->SetGridEnabled(Style != 0);
    if (Style == 1) MScope->SetGridStyle(gsLines);
    if (Style == 2) MScope->SetGridStyle(gsDots);
    for (int i = 0; i < ScgGridItems.size(); ++i)
        ScgGridItems.at(i)->setChecked(i == Style);
}

void TfmMeasure::ScpDSPClick()
{
    if (FSession->State() != mfwindows::TAcqState::asReady) return;
    TfmDspProz form(this);
    // One less than the session's position, kept within the recording: position 501 gives 500
    // values, position 1 gives none and the loop below does not run.
    const int recorded = std::clamp(FSession->Position() - 1, 0, FRawData->GetBioLength());
    const uint32_t mask = AcquisitionMask();
    for (int c = 1; c <= kChannelCount && recorded > 0; ++c) {
        // A curve needs its channel both in the acquisition mask and selected.
        if (!(mask & (1u << (c - 1))) || !FRawData->IsChannelSelected(c)) continue;
        std::vector<float> &bio = FRawData->GetBioBuffer(c);
        if (int(bio.size()) >= recorded)
            form.AddCurve(bio.data(), recorded, QStringLiteral("Chan ") + QString::number(c));
    }
    const float period = FRawData->GetSamplePeriod();
    // The rate is the reciprocal of the period, 0.001 s giving 1000 Hz; 0 stands for an unknown
    // period.
    form.SampleRate = period > 0 ? 1.0 / double(period) : 0;
    if (form.CurveCount > 0) form.ShowModal();
    form.ClearCurves();
}

void TfmMeasure::MLabelClick(int Channel, Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers)
{
    if (Channel < 1 || Channel > kChannelCount || Button != Qt::LeftButton) return;
    QLineEdit *label = MLabels[size_t(Channel - 1)];
    // A tenth of the current upper limit, so the step follows range and zoom: a limit of 50 moves
    // the trace by 5.
    const float step = MScope->SampleMax() / 10;
    // The modifiers are tested in order: Shift wins over Ctrl, and Ctrl over Alt.
    if (Modifiers & Qt::ShiftModifier) {
        MScope->SetChanOffset(Channel, MScope->GetChanOffset(Channel) + step);
    } else if (Modifiers & Qt::ControlModifier) {
        MScope->SetChanOffset(Channel, MScope->GetChanOffset(Channel) - step);
    } else if (Modifiers & Qt::AltModifier) {
        MScope->SetChanOffset(Channel, 0);
    } else {
        // A plain click toggles the trace, and the underline marks a visible channel.
        const bool visible = !MScope->GetChanVisible(Channel);
        MScope->SetChanVisible(Channel, visible);
        QFont font = label->font();
        font.setUnderline(visible);
        label->setFont(font);
        btnStop->setFocus();
    }
    MScope->update();
}

void TfmMeasure::AppendToScope(int Rows, uint32_t Mask)
{
    if (Rows <= 0 || MScope->SampleCount() <= 0) return;
    // Channels outside the mask keep a null pointer, so each position in the array still stands
    // for its channel.
    std::array<const float *, kChannelCount> values{};
    for (int c = 1; c <= kChannelCount; ++c)
        if (Mask & (1u << (c - 1))) values[size_t(c - 1)] = FSession->DisplayBuffer(c).data();
    MScope->AppendAllChanValues(Rows, std::span<const float *const>(values.data(), values.size()));
}

} // namespace perimetry
