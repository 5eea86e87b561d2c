// The "Images" tab of the Analysis page: the examination's pictures as thumbnails of the
// selected stimulus variant, the selected one large, and the settings of its fundus overlay.

#include "common/config/general_data.h"
#include "common/controls/named.h"
#include "common/dialogs/color_chooser.h"
#include "common/dialogs/message_routines.h"
#include "common/images/image_view.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/fundus_overlay.h"
#include "fullfield/recording/core/program_switches.h"
#include "fullfield/recording/port/port_form.h"
#include "imaging/controls/shot_thumbnail.h"
#include "imaging/takeover/image_files.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/display/controls/range_legend.h"
#include "platform/ui/message_dialogs.h"

#include "common/log/log_levels.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>

namespace {
constexpr int kSnapshotColumnsWidth = kThumbnailsPerRow * kThumbnailPitch + 2;
const QString kOverlaySection = QStringLiteral("OVL");
const QString kSloSection = QStringLiteral("ZQSLO");
const QString kShowGridKey = QStringLiteral("AnalyseShowGrid");

// Runs a handler after every resize of the watched widget.
class TResizeHook : public QObject
{
public:
    // The watched widget becomes the hook's parent, so Qt deletes the hook together with it and
    // the bare new in CreateImagesTab needs no matching delete.
    TResizeHook(QWidget *Watched, std::function<void()> Handler) : QObject(Watched), m_handler(std::move(Handler))
    {
        Watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() == QEvent::Resize) m_handler();
        // False passes the event on, so the widget still handles its own resize.
        return false;
    }

private:
    std::function<void()> m_handler;
};

// Callers treat the result as possibly null and then neither read nor store a setting.
TExtInifile *ProgIni()
{
    return GeneralData().ProgIni;
}

QCheckBox *CheckBox(QWidget *Parent, const char *Name, const QString &Caption)
{
    return Named(new QCheckBox(Caption, Parent), Name);
}
} // namespace

// Builds the tab once, inside pcTabs, which must exist by then. The Qt parents own the controls.
// The signals are connected last because the handlers read several controls at once, as
// RefreshImages does.
void TfmPort::CreateImagesTab()
{
    tsImages = Named(new QWidget(pcTabs), "tsImages");
    pcTabs->addTab(tsImages, QStringLiteral("Images"));
    // Stays hidden until ShowImagesTab finds something to show.
    pcTabs->setTabVisible(pcTabs->indexOf(tsImages), false);
    auto *layout = new QHBoxLayout(tsImages);

    imFundus = Named(new TImage(tsImages), "imFundus");
    imFundus->SetStretch(true);
    imFundus->SetProportional(true);
    imFundus->SetCenter(true);
    // Only the picture joins the layout. The map and the legend below stay out of it, so the
    // layout never moves them.
    layout->addWidget(imFundus, 1);
    cvFundus = Named(new TCombView(tsImages), "cvFundus");
    cvFundus->hide();
    rlFundus = Named(new TRangeLegend(tsImages), "rlFundus");
    rlFundus->SetOrientation(loVertical);
    rlFundus->hide();

    auto *side = Named(new QWidget(tsImages), "paImageCtrls");
    side->setFixedWidth(kSnapshotColumnsWidth + 24);
    layout->addWidget(side);
    auto *column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    auto *overlays = new QHBoxLayout;
    overlays->addWidget(Named(new QLabel(QStringLiteral("Overlays:"), side), "lbOverlays"));
    cbOverlayCurves = CheckBox(side, "cbOverlayCurves", QStringLiteral("Curve"));
    cbOverlayCurves->hide();
    cbOvlGrid = CheckBox(side, "cbOvlGrid", QStringLiteral("Grid"));
    cbOvlNumbers = CheckBox(side, "cbOvlNumbers", QStringLiteral("Numbers"));
    btnOvlColor = Named(new QPushButton(QStringLiteral("Set curve color"), side), "btnOvlColor");
    btnOvlGridColor = Named(new QPushButton(QStringLiteral("Set grid color"), side), "btnOvlGridColor");
    for (QWidget *w : {static_cast<QWidget *>(cbOverlayCurves), static_cast<QWidget *>(cbOvlGrid),
                       static_cast<QWidget *>(cbOvlNumbers), static_cast<QWidget *>(btnOvlColor),
                       static_cast<QWidget *>(btnOvlGridColor)})
        overlays->addWidget(w);
    overlays->addStretch();
    column->addLayout(overlays);

    sbSnapshots = Named(new QScrollArea(side), "sbSnapshots");
    auto *shots = Named(new QWidget, "sbSnapshotsBox");
    shots->resize(kSnapshotColumnsWidth, kThumbnailPitch + 2);
    // The scroll area now owns the box. It is not told to resize its widget, so the box keeps the
    // size given here until RefreshImages sets one that fits the thumbnails.
    sbSnapshots->setWidget(shots);
    sbSnapshots->setMinimumHeight(2 * kThumbnailPitch + 8);
    shFrame = Named(new QFrame(shots), "shFrame");
    shFrame->setFrameShape(QFrame::Box);
    shFrame->setLineWidth(2);
    // Four pixels larger than a thumbnail: placed two pixels up and left of it, the frame's line
    // of width 2 shows on all four sides.
    shFrame->resize(kThumbnailSize + 4, kThumbnailSize + 4);
    shFrame->hide();
    column->addWidget(sbSnapshots, 2);

    auto *variants = Named(new QGroupBox(QStringLiteral("Stimulus and fixation variants"), side), "gbFixGrps");
    auto *variantsLayout = new QVBoxLayout(variants);
    rgFixGrps = Named(new QListWidget(variants), "rgFixGrps");
    variantsLayout->addWidget(rgFixGrps);
    column->addWidget(variants, 1);
    column->addWidget(Named(new QLabel(QStringLiteral("Matching Channels:"), side), "lbImgChans"));
    clbImgChans = Named(new QListWidget(side), "clbImgChans");
    column->addWidget(clbImgChans, 1);

    pmShots = Named(new QMenu(this), "pmShots");
    miDelShot = Named(pmShots->addAction(QStringLiteral("Delete")), "miDelShot");

    connect(miDelShot, &QAction::triggered, this, [this] { miDelShotClick(); });
    // This signal also comes when code changes the current row, so RefreshImages can run without a
    // click.
    connect(rgFixGrps, &QListWidget::currentRowChanged, this, [this] { rgFixGrpsClick(); });
    connect(clbImgChans, &QListWidget::itemChanged, this, [this] { clbImgChansClickCheck(); });
    for (QCheckBox *box : {cbOverlayCurves, cbOvlNumbers})
        connect(box, &QCheckBox::clicked, this, [this] { cbOverlayCurvesClick(); });
    // The grid has its own handler because its state is also written to the settings.
    connect(cbOvlGrid, &QCheckBox::clicked, this, [this] { cbOvlGridClick(); });
    // The button is captured so that the shared handler can tell the curve colour from the grid
    // colour.
    for (QPushButton *button : {btnOvlColor, btnOvlGridColor})
        connect(button, &QPushButton::clicked, this, [this, button] { btnOvlColorClick(button); });
    connect(pcTabs, &QTabWidget::currentChanged, this, [this] {
        if (pcTabs->currentWidget() == tsImages) LayoutFundusOverlay();
    });
    // The map follows the picture when the tab changes its size.
    new TResizeHook(imFundus, [this] { LayoutFundusOverlay(); });
}

// A loaded examination gets the tab when it has pictures. One that is not loaded gets it only with
// the ZQSLO switch on and an image folder set, which CloseImagingFrame does when the
// scanning-laser frame is closed.
void TfmPort::ShowImagesTab()
{
    const TPortData *record = Record();
    const bool visible = record && (record->Loaded ? !record->Pictures.isEmpty()
                                                   : ProgramSwitches().ZQSLO && !record->ImageFolder.isEmpty());
    pcTabs->setTabVisible(pcTabs->indexOf(tsImages), visible);
    if (!visible) return;
    if (const TExtInifile *ini = ProgIni()) {
        const QSignalBlocker block(cbOvlGrid);
        cbOvlGrid->setChecked(ini->ReadBool(kSloSection, kShowGridKey, false));
    }
    PrepareFixationVariants();
}

// Rebuilds the channel list and the thumbnails for the variant selected in rgFixGrps, then selects
// the first thumbnail. Thumbnails are reused in place and only the surplus is deleted. Without a
// record both lists end up empty.
void TfmPort::RefreshImages()
{
    TPortData *record = Record();
    // The record's pictures.
    FImageFiles = record ? RecordImageFiles(record->Stored, record->Pictures, record->ImageFolder) : QStringList();
    // The chosen stimulus and fixation variant.
    const int variantIndex = rgFixGrps->currentRow();
    // With no row selected the text is empty and matches only steps whose own variant text is
    // empty.
    const QString variant = variantIndex >= 0 ? rgFixGrps->item(variantIndex)->text() : QString();
    WriteDebugLine(kLogWorkflow,
                   QStringLiteral("RefreshImg fix ") + QString::number(variantIndex) + QStringLiteral(": ") + variant);
    // The channels recorded with that variant.
    {
        // Keeps the list's signals from laying out the overlay while the list is half built.
        const QSignalBlocker block(clbImgChans);
        clbImgChans->clear();
        // Curve numbers start at 1. Without a record the loop ends before its first pass.
        for (int n = 1; record && n <= record->GetGroupCurveCount(); ++n) {
            int channel = 0;
            TTestSet *step = nullptr;
            if (!record->GetCurve(n, channel, step) || !step || step->IsCalculated) continue;
            // A channel without a single average has no curve to offer and is left out.
            if (FixationVariantText(step) != variant || step->GetAverageCount(channel) < 1) continue;
            WriteDebugLine(kLogWorkflow, QStringLiteral("RefreshImg match step/chan ") + QString::number(step->StepNo) +
                                             QLatin1Char('/') + QString::number(channel));
            auto *item = new QListWidgetItem(QLatin1Char('S') + QString::number(step->StepNo) + QLatin1Char('C') +
                                             QString::number(channel) + QStringLiteral(": ") +
                                             step->AmplChannel[size_t(channel - 1)].Name + QLatin1Char(' ') +
                                             step->DescModifier);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // Each rebuild starts with every box off, so earlier check marks are lost on a
            // refresh.
            item->setCheckState(Qt::Unchecked);
            // The row cannot stand for the curve, since curves are skipped: if curve 1 does not
            // match, row 0 holds curve 2. The item therefore carries the curve number itself.
            item->setData(Qt::UserRole, n);
            clbImgChans->addItem(item);
        }
    }
    // The thumbnails of the variant's pictures.
    int k = 0;
    // The file list is empty without a record, so record is not null inside this loop.
    for (const QString &file : std::as_const(FImageFiles)) {
        const QString name = QFileInfo(file).fileName();
        const TTestSet *step = record->GetStepByFileName(name);
        // A picture belongs to the variant of the step found through its file name. A file that
        // leads to no step is not shown.
        if (!step || step->IsCalculated || FixationVariantText(step) != variant) continue;
        WriteDebugLine(kLogWorkflow, QStringLiteral("RefreshImg match step/img ") + QString::number(step->StepNo) +
                                         QLatin1Char('/') + name);
        // k grows by one per picture, so it names either an existing thumbnail or the next new
        // one, and the result is never null here.
        TShotThumbnail *thumbnail = GetThumbnail(k);
        // A stored examination may have become one since the thumbnail was made.
        thumbnail->SetPopupMenu(record->Stored ? nullptr : pmShots);
        // A picture that cannot be loaded is only logged. Its thumbnail still counts and takes its
        // place in the grid.
        if (!thumbnail->LoadPicture(file))
            WriteDebugLine(kLogWorkflow, QStringLiteral("RefreshImg cannot load ") + file);
        thumbnail->show();
        ++k;
    }
    // 5, before the selection, so that it never falls on a thumbnail about to go.
    while (int(FThumbnails.size()) > k) {
        delete FThumbnails.back();
        FThumbnails.pop_back();
    }
    // Rounds up to whole rows: with three thumbnails per row, four of them would give (4 + 2) / 3
    // = 2 rows.
    sbSnapshots->widget()->resize(kSnapshotColumnsWidth,
                                  ((k + kThumbnailsPerRow - 1) / kThumbnailsPerRow) * kThumbnailPitch + 2);
    // This looks at all files of the record, not at the thumbnails of the variant. With files but
    // no match the selection is 0 and no thumbnail exists; the range check in imShotClick then
    // clears the large picture.
    FSelectedImage = FImageFiles.isEmpty() ? -1 : 0;
    imShotClick();
}

// Creates a thumbnail only when K is exactly the next free index, so the list has no gaps. With
// two thumbnails, K = 2 adds the third, while K = 5 adds nothing and returns null.
TShotThumbnail *TfmPort::GetThumbnail(int K)
{
    if (K == int(FThumbnails.size())) {
        auto *thumbnail = new TShotThumbnail(sbSnapshots->widget());
        thumbnail->setObjectName(QStringLiteral("imShot%1").arg(K));
        thumbnail->resize(kThumbnailSize, kThumbnailSize);
        const TPortData *record = Record();
        thumbnail->SetPopupMenu(record && record->Stored ? nullptr : pmShots);
        // The click handler does not use its sender: it shows whatever the mouse-down handler has
        // selected before it.
        thumbnail->OnClick = [this](TShotThumbnail *) { imShotClick(); };
        thumbnail->OnMouseDown = [this](TShotThumbnail *Sender, Qt::MouseButton Button) {
            imShotMouseDown(Sender, Button);
        };
        // The tag is the index in FThumbnails. It stays right because RefreshImages removes
        // thumbnails only from the end.
        thumbnail->SetTag(K);
        thumbnail->move(ThumbnailPlace(K));
        FThumbnails.push_back(thumbnail);
    }
    return K >= 0 && K < int(FThumbnails.size()) ? FThumbnails[size_t(K)] : nullptr;
}

// Any button selects, so a right press moves the selection too. The frame and the large picture
// follow only in imShotClick.
void TfmPort::imShotMouseDown(TShotThumbnail *Sender, Qt::MouseButton)
{
    if (Sender) FSelectedImage = Sender->Tag();
}

// Brings the frame, the large picture and the overlay in line with FSelectedImage. An index
// outside the list, such as -1, counts as no selection.
void TfmPort::imShotClick()
{
    if (FSelectedImage >= 0 && FSelectedImage < int(FThumbnails.size())) {
        const TShotThumbnail *thumbnail = FThumbnails[size_t(FSelectedImage)];
        shFrame->move(thumbnail->pos() - QPoint(2, 2));
        shFrame->show();
        // Puts the frame behind the thumbnails, so that it covers neither them nor their mouse
        // events.
        shFrame->lower();
        imFundus->SetPicture(thumbnail->Picture());
    } else {
        shFrame->hide();
        // Without a thumbnail of the variant no picture of another one stays under the overlay.
        imFundus->SetPicture(QImage());
    }
    LayoutFundusOverlay();
}

// Gives an empty name when nothing valid is selected, which miDelShotClick takes as nothing to
// delete.
QString TfmPort::GetSelectedImageFile() const
{
    if (FSelectedImage < 0 || FSelectedImage >= int(FThumbnails.size())) return {};
    return FThumbnails[size_t(FSelectedImage)]->File();
}

void TfmPort::miDelShotClick()
{
    const TPortData *record = Record();
    // Pictures of a stored examination are never deleted; its thumbnails also get no menu. The
    // check here does not depend on the menu.
    if (!record || record->Stored) return;
    const QString file = GetSelectedImageFile();
    if (file.isEmpty()) return;
    if (ConfirmYesNo(QStringLiteral("Do you really want to delete this image file?")) != mrYes) return;
    // Only a picture of the examination's own image folder is ever deleted.
    if (!DeletableImageFile(file, record->ImageFolder)) {
        WriteDebugLine(kLogWorkflow, QStringLiteral("Delete image refused, not in the image folder ") +
                                         record->ImageFolder + QStringLiteral(": ") + file);
        return;
    }
    if (!QFile::remove(file)) {
        WriteDebugLine(kLogWorkflow, QStringLiteral("Delete image failed: ") + file);
        ShowMessageText(QStringLiteral("The image file could not be deleted: ") + file +
                        QStringLiteral("\nCheck that its folder may be written."));
        return;
    }
    // The refresh also puts the selection back on the first thumbnail.
    RefreshImages();
}

void TfmPort::rgFixGrpsClick()
{
    RefreshImages();
}

void TfmPort::clbImgChansClickCheck()
{
    LayoutFundusOverlay();
}

void TfmPort::cbOverlayCurvesClick()
{
    LayoutFundusOverlay();
}

void TfmPort::cbOvlGridClick()
{
    // ShowImagesTab reads the same key, so the choice carries over to the next examination.
    if (TExtInifile *ini = ProgIni()) ini->WriteBool(kSloSection, kShowGridKey, cbOvlGrid->isChecked());
    LayoutFundusOverlay();
}

// Serves both colour buttons; any sender but the grid button means the curve colour.
void TfmPort::btnOvlColorClick(QObject *Sender)
{
    const bool grid = Sender == btnOvlGridColor;
    const QString key = grid ? QStringLiteral("GridColor") : QStringLiteral("Color");
    TExtInifile *ini = ProgIni();
    // The chooser starts from the stored colour, or from the default when there is no entry or no
    // settings file.
    TColor color = TColor(ini ? ini->ReadInteger(kOverlaySection, key, grid ? kOverlayGridColor : kOverlayCurveColor)
                              : (grid ? kOverlayGridColor : kOverlayCurveColor));
    // Written only after the chooser was accepted, so a cancelled choice leaves the stored colour
    // as it was. Without a settings file the choice is not kept.
    if (ColorChooser().SelectColor(color) && ini) ini->WriteInteger(kOverlaySection, key, int(color));
    LayoutFundusOverlay();
}
