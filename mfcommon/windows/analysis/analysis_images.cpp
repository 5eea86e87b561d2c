// The page "Images": the examination's pictures as thumbnails, the selected one large with the
// segment field of the recording laid over it, and the settings of that overlay.

#include "common/config/general_data.h"
#include "common/convert/si_text.h"
#include "common/dialogs/color_chooser.h"
#include "common/dialogs/message_routines.h"
#include "common/images/image_view.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "imaging/controls/shot_thumbnail.h"
#include "imaging/takeover/image_files.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/display/controls/range_legend.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "mfcommon/windows/analysis/core/image_rules.h"
#include "mfcommon/windows/analysis/fundus_form.h"
#include "platform/ui/message_dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace mfwindows {

namespace {

// Holds the two overlay colours. The curve and grid switches are written to the other section, so
// both sections together describe the overlay.
const QString kOverlaySection = QStringLiteral("OVL");
const QString kImagesSection = QStringLiteral("Images");

// Dereferences ProgIni without a test, so the program ini has to exist before any handler of this
// page runs.
TExtInifile &Ini()
{
    return *GeneralData().ProgIni;
}

} // namespace

// Rebuilds the page from the record: it lists the files, reuses or creates one thumbnail per file,
// deletes the surplus, fits the panel and selects the first picture. It also runs after a
// deletion, so it must cope with a list that has become shorter or empty.
void TfmAnalysis::LoadImageList()
{
    TScanData &d = *FData;
    // The record's pictures, stored or in the scanning-laser folder.
    SnapshotFiles = RecordImageFiles(d.Stored, d.Pictures, d.RawData().SloImageFolder);
    // Without pictures the overlay shows nothing.
    const int count = int(SnapshotFiles.size());
    if (count == 0) {
        // -1 is the state without a selection; imShotClick and miDelShotClick both reject it. The
        // thumbnails left over from a previous list are deleted by the loop further down.
        SelectedSnapshot = -1;
        ShotFrame = QRect();
        pnShots->update();
    } else {
        // The indices have to rise from 0 without gaps: GetThumbnail creates a thumbnail only for
        // the index directly after the last one and returns null beyond it, and the result is used
        // here without a test.
        for (int i = 0; i < count; ++i) {
            TShotThumbnail *thumbnail = GetThumbnail(i);
            // A record may have been stored since its thumbnails were made.
            thumbnail->SetPopupMenu(d.Stored ? nullptr : pmShots);
            // A picture that cannot be loaded is only logged. Its thumbnail stays, so that
            // thumbnail i and SnapshotFiles[i] keep meaning the same picture.
            if (!thumbnail->LoadPicture(SnapshotFiles[i]))
                WriteDebugLine(kLogWorkflow, QStringLiteral("image not loaded: ") + SnapshotFiles[i]);
            thumbnail->show();
        }
    }
    // One thumbnail per picture.
    while (int(Thumbnails.size()) > count) {
        // Removing from the back leaves the tags of the remaining thumbnails equal to their
        // positions. The widget is deleted before its pointer is dropped from the list.
        delete Thumbnails.back();
        Thumbnails.pop_back();
    }
    // The row count is rounded up and is at least one, so an empty list still leaves a panel one
    // row high. With four thumbnails in a row, five pictures would give (5 + 3) / 4 = 2 rows.
    pnShots->resize(kThumbnailsPerRow * kThumbnailPitch + 2,
                    std::max(1, (count + kThumbnailsPerRow - 1) / kThumbnailsPerRow) * kThumbnailPitch + 2);
    if (count > 0) {
        // Each reload goes back to the first picture. imShotClick reads SelectedSnapshot and not
        // its sender, so the selection must be set first and null will do as the sender.
        SelectedSnapshot = 0;
        imShotClick(nullptr);
    }
}

// Returns the thumbnail at Index and creates it when Index is exactly the current count. A
// negative index or one further beyond the end gives null.
TShotThumbnail *TfmAnalysis::GetThumbnail(int Index)
{
    if (Index == int(Thumbnails.size())) {
        auto *thumbnail = new TShotThumbnail(pnShots);
        thumbnail->setObjectName(QStringLiteral("imShot%1").arg(Index));
        thumbnail->resize(kThumbnailSize, kThumbnailSize);
        thumbnail->SetPopupMenu(FData->Stored ? nullptr : pmShots);
        thumbnail->OnClick = [this](TShotThumbnail *Sender) { imShotClick(Sender); };
        thumbnail->OnMouseDown = [this](TShotThumbnail *Sender, Qt::MouseButton Button) {
            imShotMouseDown(Sender, Button);
        };
        // The tag is the position in Thumbnails and in SnapshotFiles; imShotMouseDown turns it
        // back into the selection.
        thumbnail->SetTag(Index);
        thumbnail->move(ThumbnailPlace(Index));
        Thumbnails.push_back(thumbnail);
    }
    return Index >= 0 && Index < int(Thumbnails.size()) ? Thumbnails[size_t(Index)] : nullptr;
}

// The press makes the selection, whichever button it was, and imShotClick then only displays it. A
// right press therefore also selects the picture that the Delete item of the menu works on.
void TfmAnalysis::imShotMouseDown(TShotThumbnail *Sender, Qt::MouseButton)
{
    if (Sender) SelectedSnapshot = Sender->Tag();
}

// Shows the selected thumbnail's picture large and moves the red frame to it. An index outside the
// list removes the frame but leaves the large picture as it is.
void TfmAnalysis::imShotClick(QObject *)
{
    if (SelectedSnapshot >= 0 && SelectedSnapshot < int(Thumbnails.size())) {
        const TShotThumbnail *thumbnail = Thumbnails[size_t(SelectedSnapshot)];
        // The frame reaches 2 pixels beyond the thumbnail on each side, hence the 4 added to its
        // size. Its coordinates are those of pnShots, the thumbnail's parent, on which
        // PaintShotFrame draws.
        ShotFrame = QRect(thumbnail->x() - 2, thumbnail->y() - 2, kThumbnailSize + 4, kThumbnailSize + 4);
        imLarge->SetPicture(thumbnail->Picture());
    } else
        ShotFrame = QRect();
    pnShots->update();
}

// Draws on pnShots itself, so it has to be called while that panel handles its paint event; Qt
// allows painting on a widget only then. A null frame means no selection and draws nothing.
void TfmAnalysis::PaintShotFrame()
{
    if (ShotFrame.isNull()) return;
    QPainter painter(pnShots);
    painter.setPen(QPen(Qt::red, 2));
    painter.setBrush(Qt::NoBrush);
    // A pen 2 pixels wide extends 1 pixel to either side of its line. Moving the rectangle in by 1
    // keeps the whole stroke within ShotFrame.
    painter.drawRect(QRectF(ShotFrame).adjusted(1, 1, -1, -1));
}

void TfmAnalysis::miDelShotClick(QObject *)
{
    // Without pictures the selection is -1, and the menu item then does nothing.
    if (SelectedSnapshot < 0 || SelectedSnapshot >= SnapshotFiles.size()) return;
    TScanData &d = *FData;
    if (d.Stored) {
        if (ConfirmYesNo(TranslateText(QStringLiteral("Do you really want to delete this image from database?"))) ==
            mrYes)
            ShowMessageText(TranslateText(QStringLiteral("Delete image from db")));
        return;
    }
    if (ConfirmYesNo(TranslateText(QStringLiteral("Do you really want to delete this image file?"))) != mrYes) return;
    const QString file = SnapshotFiles[SelectedSnapshot];
    const QString folder = d.RawData().SloImageFolder;
    // Only a picture of the recording's own image folder is ever deleted.
    if (!DeletableImageFile(file, folder)) {
        WriteDebugLine(kLogWorkflow, QStringLiteral("Delete image refused, not in the image folder ") + folder +
                                         QStringLiteral(": ") + file);
        return;
    }
    // On failure the list and the selection stay as they were, and the operator is told which file
    // it was.
    if (!QFile::remove(file)) {
        WriteDebugLine(kLogWorkflow, QStringLiteral("Delete image failed: ") + file);
        ShowMessageText(QStringLiteral("The image file could not be deleted: ") + file +
                        QStringLiteral("\nCheck that its folder may be written."));
        return;
    }
    // Reads the list afresh instead of removing one entry. The selection moves to the first
    // picture, or to none if the last one has gone.
    LoadImageList();
}

// QRect's right and bottom are the last pixels inside, not the edges after them: a rectangle at 0
// with a width of 100 passes 0 and 99. SloGridRect thus receives inclusive bounds.
QRect TfmAnalysis::GetSloGridRect(TScanData &Data, const QRect &R)
{
    return SloGridRect(SloGridPlaceOf(Data.RawData(), GeneralData().SysIni), R.left(), R.top(), R.right(), R.bottom());
}

// Sets up the overlay's content first and then places it over the large picture. It reads the
// check boxes and the ini colours again each time, so the handlers of the page only store a change
// and call it.
void TfmAnalysis::UpdateImageOverlay()
{
    if (FData->Empty) return;
    SetupOverlayView(*cvFundus, rlOverlay, cbOverlayCurves->isChecked());
    // The pixels the picture covers in the large image, in its own coordinates since the
    // overlay lies on it: the picture is drawn centred and in proportion, not over the whole
    // control. Counted inclusively, so a full-size grid covers the picture and no more.
    const QRect bounds = imLarge->DestRect();
    QRect grid = GetSloGridRect(*FData, bounds);
    // A grid wider or taller than the control shrinks about its centre, in proportion, so that
    // the overlay stays on the page.
    const QRect room = imLarge->rect();
    // The tests for a positive size also protect the divisions below from an empty grid.
    if (!room.contains(grid) && grid.width() > 0 && grid.height() > 0) {
        // The smaller ratio is taken so that both sides fit. A grid of 800 x 400 in a room of 400
        // x 300 has the ratios 0.5 and 0.75 and becomes 400 x 200.
        const double scale = std::min(double(room.width()) / grid.width(), double(room.height()) / grid.height());
        const QPoint centre = grid.center();
        grid.setSize(QSize(int(grid.width() * scale), int(grid.height() * scale)));
        grid.moveCenter(centre);
        // right() + 1 - width is the last left edge at which the grid still ends inside the room:
        // 399 + 1 - 400 = 0 for a room of 400 pixels starting at 0. The inner max keeps the upper
        // limit from falling below the lower one, which std::clamp requires.
        grid.moveLeft(std::clamp(grid.left(), room.left(), std::max(room.left(), room.right() + 1 - grid.width())));
        grid.moveTop(std::clamp(grid.top(), room.top(), std::max(room.top(), room.bottom() + 1 - grid.height())));
    }
    cvFundus->SetBounds(grid.x(), grid.y(), grid.width(), grid.height());
    cvFundus->show();
    cvFundus->raise();
}

// Configures the view it is given rather than cvFundus directly; a null Legend skips the legend.
// Resolution and mirroring are copied from cvPlots, so that map has to be set up for the record
// beforehand.
void TfmAnalysis::SetupOverlayView(TCombView &View, TRangeLegend *Legend, bool Curves)
{
    TScanData &d = *FData;
    const TScanRawData &raw = d.RawData();
    const int c = d.CurrentChannel;
    // Colours, transparency, and the curves, grid and numbers asked for.
    TCombShowFlags flags{csfColored, csfTransparent, csf2dTransp};
    if (Curves) flags = flags.With(csfPlots);
    if (cbOverlayGrid->isChecked()) flags = flags.With(csfOutlines);
    if (cbOverlayNumbers->isChecked()) flags = flags.With(csfNumbers);
    View.SetShowFlags(flags);
    // The overlay as the plots map: resolution, mirroring, angles.
    View.SetCombType(ct2D);
    View.SetResolution(cvPlots->Resolution());
    View.SetMirroredHorizontal(cvPlots->MirroredHorizontal());
    View.SetMirroredVertical(cvPlots->MirroredVertical());
    View.SetDistortion(raw.StimBlock.Distortion());
    const int focus = raw.Fixation.FixPos;
    // A fixation position is used only from 1 to 254 and within the view's segment count; anything
    // else becomes 0. The count is asked for after the resolution has been set.
    View.SetFocusComb(focus >= 1 && focus < 255 && focus <= View.GetCombCount() ? focus : 0);
    // The colours of the program ini.
    const TColor color = TColor(Ini().ReadInteger(kOverlaySection, QStringLiteral("Color"), 255));
    const TColor grid = TColor(Ini().ReadInteger(kOverlaySection, QStringLiteral("GridColor"), 0x808080));
    View.SetGridColor(grid);
    View.Font().Color = color;
    View.SetPlotColorOfSet(View.GetAllCombs(), color);
    // The curves of the current channel.
    SetPlotRange(View);
    View.SetPlotCount(raw.GetPlotLen());
    // Only channels 1 to 6 that the recording has selected supply curves.
    if (c >= 1 && c <= 6 && raw.IsChannelSelected(c)) SetCurvesOf(View, 1, d, c);
    // The legend in the overlay's colour, scaled to it.
    if (Legend) {
        Legend->Font().Color = color;
        Legend->show();
        // The text states the range that FitScale returns, not the plot range itself, so that the
        // number belongs to the legend as it is drawn.
        const double range =
            Legend->FitScale(View.SegmentHeightFor(View.rect()), double(View.PlotMax()) - double(View.PlotMin()));
        Legend->SetText(FloatToSIText(3, range) + QStringLiteral("V"));
    }
    View.update();
}

// Serves all three overlay boxes. Each click writes the curve and grid switches together, and the
// redraw reads every box again.
void TfmAnalysis::cbOverlayCurvesClick(QObject *)
{
    Ini().WriteBool(kImagesSection, QStringLiteral("ShowCurves"), cbOverlayCurves->isChecked());
    Ini().WriteBool(kImagesSection, QStringLiteral("ShowGrid"), cbOverlayGrid->isChecked());
    UpdateImageOverlay();
}

// The sender decides which colour is meant: the grid button chooses the grid colour, any other
// sender the plot colour.
void TfmAnalysis::btnOvlColorClick(QObject *Sender)
{
    const bool grid = Sender == btnOvlGridColor;
    const QString key = grid ? QStringLiteral("GridColor") : QStringLiteral("Color");
    TColor color = TColor(Ini().ReadInteger(kOverlaySection, key, grid ? 0x808080 : 255));
    // SelectColor changes the variable, and only a confirmed choice is written. The new colour
    // reaches the overlay through the ini, which UpdateImageOverlay reads again.
    if (ColorChooser().SelectColor(color)) Ini().WriteInteger(kOverlaySection, key, int(color));
    UpdateImageOverlay();
}

// The field is cleared on switching on as well as off, so an old measurement never reappears.
void TfmAnalysis::cbMeasureClick(QObject *)
{
    gbMeasureResult->setVisible(cbMeasure->isChecked());
    edImageMeasure->clear();
}

void TfmAnalysis::btnFundusClick(QObject *)
{
    if (FData->Empty) return;
    TfmFundus dialog(*this, FForms.DM1, this);
    dialog.Setup(*FData);
}

// Has to run once, and before pictures are loaded: LoadImageList and GetThumbnail hand pmShots to
// the thumbnails, and a second call would connect every handler twice.
void TfmAnalysis::ConnectImagesPage()
{
    pmShots = new QMenu(this);
    pmShots->setObjectName(QStringLiteral("pmShots"));
    miDelShot = pmShots->addAction(TranslateText(QStringLiteral("Delete")));
    miDelShot->setObjectName(QStringLiteral("miDelShot"));
    connect(miDelShot, &QAction::triggered, this, [this] { miDelShotClick(miDelShot); });
    // The lambdas pass the box or button on as the sender; btnOvlColorClick depends on that to
    // tell its two buttons apart.
    for (QCheckBox *box : {cbOverlayCurves, cbOverlayGrid, cbOverlayNumbers})
        connect(box, &QCheckBox::clicked, this, [this, box] { cbOverlayCurvesClick(box); });
    for (QPushButton *button : {btnOvlPlotColor, btnOvlGridColor})
        connect(button, &QPushButton::clicked, this, [this, button] { btnOvlColorClick(button); });
    connect(cbMeasure, &QCheckBox::clicked, this, [this] { cbMeasureClick(cbMeasure); });
    connect(btnFundus, &QPushButton::clicked, this, [this] { btnFundusClick(btnFundus); });
    connect(miExportNormDB, &QAction::triggered, this, [this] { miExpNDBClick(miExportNormDB); });
}

} // namespace mfwindows
