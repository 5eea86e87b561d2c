// The shots of the scanning-laser frame: the picture with its text overlay and the grid, saved
// into the shot folder, and their thumbnails.
#include "imaging/slo/zqslo_form.h"

#include "common/convert/sex_code.h"
#include "common/dialogs/handler_guard.h"
#include "common/files/dir_delete.h"
#include "common/images/graph_ops.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "imaging/slo/controls/paint_box.h"
#include "imaging/slo/zivizud.h"
#include "mfcommon/display/controls/comb_view.h"
#include "platform/clock/clock.h"
#include "platform/delphi/datetime.h"
#include "platform/delphi/delphi_math.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>

namespace {
// Both sides of the square shot in pixels; pictures of another size are stretched to it.
constexpr int kShotSize = 512;
constexpr int kThumbSize = 128;
// Used only through its difference to kThumbSize: 129 - 128 leaves a gap of one pixel between
// thumbnails.
constexpr int kThumbPitch = 129;
constexpr int kThumbsPerRow = 4;
constexpr uint8_t kShotQuality = 100;
} // namespace

// With both counters at 0 the timer finds nothing to do, and the button accepts the next request.
void TfrZQSLO::ResetShots()
{
    m_shotsWanted = 0;
    m_shotsTaken = 0;
    btnShot->setEnabled(true);
}

// Only requests a shot: the next tick of tiShotTimer takes it, and the button stays disabled until
// ResetShots.
void TfrZQSLO::btnShotClick()
{
    m_shotsWanted = 1;
    m_shotsTaken = 0;
    btnShot->setEnabled(false);
}

// The timer may keep running while idle, since 0 taken of 0 wanted returns at once; after a click,
// 0 of 1 lets TakeShot run.
void TfrZQSLO::tiShotTimer()
{
    if (m_shotsTaken >= m_shotsWanted) return;
    RunGuarded(kLogVideo, QStringLiteral("tiShotTimer"), [this] { TakeShot(); });
}

// Draws the picture, the text and the grid into m_shotBitmap, saves it and then brings the
// thumbnails up to date. An exception before the count goes up leaves the request open, so a later
// tick tries again.
void TfrZQSLO::TakeShot()
{
    // Read once, so the time in the file name and the time written into the picture agree.
    const TDateTime now = Clock().Now();
    // Year first and milliseconds last, so the names of one system sort by time; in this format
    // "nn" stands for minutes.
    m_lastShot = m_shotFolder + QLatin1Char('/') + m_systemName + QLatin1Char('_') +
                 FormatDateTime(QStringLiteral("yyyymmdd-hhnnss-zzz"), now) + QStringLiteral(".jpg");

    QImage source = imGrab->Picture().convertToFormat(QImage::Format_RGB888);
    // A null picture has no size, so it enters here too and stays null. Others are stretched
    // without keeping their proportions: 640 x 480 becomes 512 x 512.
    if (source.size() != QSize(kShotSize, kShotSize))
        source = source.isNull() ? QImage() : source.scaled(kShotSize, kShotSize);
    if (m_shotBitmap.isNull()) m_shotBitmap = QImage(kShotSize, kShotSize, QImage::Format_RGB888);
    if (source.isNull())
        m_shotBitmap.fill(Qt::black);
    else
        m_shotBitmap = source.copy();

    QPainter canvas(&m_shotBitmap);
    canvas.setPen(Qt::black);
    canvas.setBrush(Qt::NoBrush);
    // A one-pixel pen draws one pixel beyond the given width and height, so 511 puts the frame on
    // the outermost pixels, 0 and 511.
    canvas.drawRect(0, 0, kShotSize - 1, kShotSize - 1);
    QFont font;
    font.setFamilies({QStringLiteral("Courier"), QStringLiteral("Liberation Mono")});
    font.setPointSize(12);
    canvas.setFont(font);
    canvas.setPen(Qt::white);
    // Measured for the bitmap, whose resolution can differ from the screen's.
    const QFontMetrics metrics(font, &m_shotBitmap);
    // "Xq" has a capital and a descender, so the height covers both. With a height of 16 the lower
    // line starts at 512 - 2 - 16 = 494.
    const int textHeight = metrics.boundingRect(QStringLiteral("Xq")).height();
    // Without a patient the upper line is left out; the system line below is always written.
    if (m_patient.PatNo > 0) {
        const QString line = m_patient.Name + QStringLiteral(", ") + m_patient.CName + QStringLiteral(", ") +
                             FormatDateTime(QStringLiteral("yyyy-mm-dd"), m_patient.BDate) + QStringLiteral(", ") +
                             SexCodeToText(m_patient.Sex) + QStringLiteral(", ") + m_overlayText;
        TextOutAt(canvas, 2, 2, 0, 0, line);
    }
    const QString system = QStringLiteral("System: ") + m_systemName + QLatin1Char(' ') +
                           FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), now) + QStringLiteral(", ") +
                           QStringLiteral(" IR 30°");
    TextOutAt(canvas, 2, kShotSize - 2 - textHeight, 0, 0, system);

    const QRect picture = imGrab->contentsRect();
    // isHidden asks whether the grid itself was hidden, not whether its window is on screen. The
    // size tests keep the divisions below from dividing by zero.
    if (!cvFundus->isHidden() && picture.width() > 0 && picture.height() > 0) {
        // The grid view is changed for the drawing, so its flags and active comb are kept and put
        // back on both ways out.
        const TCombShowFlags flags = cvFundus->ShowFlags();
        const int active = cvFundus->ActiveComb();
        cvFundus->SetShowFlags(flags.Without(csfOutlines).Without(csfNumbers).Without(csfPlots));
        cvFundus->SetActiveComb(0);
        // Scale from the displayed picture to the shot: for a picture 256 pixels wide fx is 2, so
        // a grid 10 pixels from its left edge lands at 20.
        const double fx = double(kShotSize) / picture.width();
        const double fy = double(kShotSize) / picture.height();
        const QRect grid = cvFundus->geometry().translated(-picture.topLeft());
        const QRect target(int(Round(grid.x() * fx)), int(Round(grid.y() * fy)), int(Round(grid.width() * fx)),
                           int(Round(grid.height() * fy)));
        // Without this the live view would keep the reduced flags and comb 0 after a failed
        // drawing.
        try {
            cvFundus->PaintToCanvas(canvas, target, true);
        } catch (...) {
            cvFundus->SetShowFlags(flags);
            cvFundus->SetActiveComb(active);
            throw;
        }
        cvFundus->SetShowFlags(flags);
        cvFundus->SetActiveComb(active);
    }
    // The painter must let go of the bitmap before it is saved.
    canvas.end();

    if (!SaveBitmapToFile(m_shotBitmap, m_lastShot, kShotQuality))
        WriteDebugLine(kLogVideo, QStringLiteral("ZQmap: cannot write the shot ") + m_lastShot);
    // A shot that could not be written counts as well, so the timer does not repeat it endlessly.
    ++m_shotsTaken;
    if (m_shotsTaken >= m_shotsWanted) ResetShots();
    // Runs after the counters are settled, so a timer tick handled in here does not start the same
    // shot again.
    QCoreApplication::processEvents();
    if (OnShot) OnShot(this, m_lastShot, false);
    RefreshShots();
}

// Matches the thumbnails to the files in the folder: existing ones are loaded anew, missing ones
// are created and surplus ones deleted. Afterwards entry i of m_thumbnails shows entry i of
// m_shotFiles.
void TfrZQSLO::RefreshShots()
{
    QStringList files;
    const QDir folder(m_shotFolder);
    if (folder.exists()) {
        for (const QString &name : folder.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
            files << folder.filePath(name);
    }
    files.sort();
    m_shotFiles = files;
    for (int i = 0; i < m_shotFiles.size(); ++i) {
        // GetThumbnail appends to m_thumbnails, so i is exactly the next free index whenever it is
        // called.
        TPressImage *thumb = i < int(m_thumbnails.size()) ? m_thumbnails[size_t(i)] : GetThumbnail(i);
        if (!LoadPictureToImage(*thumb, m_shotFiles.at(i)))
            WriteDebugLine(kLogVideo, QStringLiteral("ZQmap: cannot read the shot ") + m_shotFiles.at(i));
    }
    // Removed from the end, so the remaining indexes stay valid: with six thumbnails and four
    // files, 5 and then 4 go.
    while (int(m_thumbnails.size()) > m_shotFiles.size()) {
        delete m_thumbnails.back();
        m_thumbnails.pop_back();
    }
    // The host takes the size of its rows, so the scroll box scrolls through them.
    if (QLayout *rows = m_thumbHost->layout()) rows->activate();
    // Selects the last name in the sorted list; an empty folder gives -1, no selection.
    m_selectedShot = int(m_shotFiles.size()) - 1;
}

// Creates a new thumbnail on every call; Index must equal the present number of thumbnails,
// because the widget is appended.
TPressImage *TfrZQSLO::GetThumbnail(int Index)
{
    auto *rows = qobject_cast<QGridLayout *>(m_thumbHost->layout());
    if (!rows) {
        rows = new QGridLayout(m_thumbHost);
        rows->setContentsMargins(1, 1, 1, 1);
        rows->setSpacing(kThumbPitch - kThumbSize);
        // The host always takes the size its rows ask for.
        rows->setSizeConstraint(QLayout::SetFixedSize);
        rows->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    auto *thumb = new TPressImage(m_thumbHost);
    thumb->setObjectName(QStringLiteral("imShot%1").arg(Index));
    thumb->setFixedSize(kThumbSize, kThumbSize);
    // Index 5 goes to row 1, column 1.
    rows->addWidget(thumb, Index / kThumbsPerRow, Index % kThumbsPerRow);
    thumb->SetStretch(true);
    thumb->SetProportional(true);
    thumb->OnMouseDown = [this, thumb](Qt::MouseButton Button, QPoint Global) {
        // The position is looked up at the click instead of being captured. The selection is set
        // before the menu opens, so its delete command acts on the picture clicked.
        const auto it = std::find(m_thumbnails.begin(), m_thumbnails.end(), thumb);
        if (it != m_thumbnails.end()) m_selectedShot = int(it - m_thumbnails.begin());
        if (Button == Qt::RightButton) pmShots->popup(Global);
    };
    thumb->show();
    m_thumbnails.push_back(thumb);
    return thumb;
}

void TfrZQSLO::DeleteAllShots()
{
    if (QDir(m_shotFolder).exists()) {
        const int left = DeleteDirFiles(m_shotFolder);
        if (left > 0)
            WriteDebugLine(kLogVideo, QStringLiteral("ZQmap: %1 files left in %2").arg(left).arg(m_shotFolder));
    }
    // An empty name with the delete flag set stands for all shots; a single deletion passes its
    // file name.
    if (OnShot) OnShot(this, QString(), true);
    RefreshShots();
}

void TfrZQSLO::miDelShotClick()
{
    RunGuarded(kLogVideo, QStringLiteral("miDelShotClick"), [this] {
        if (m_selectedShot < 0 || m_selectedShot >= m_shotFiles.size()) return;
        // A copy, since RefreshShots replaces the list the name comes from.
        const QString file = m_shotFiles.at(m_selectedShot);
        // The handler is told while the file still exists.
        if (OnShot) OnShot(this, file, true);
        QFile::remove(file);
        RefreshShots();
        // RefreshShots has just selected the last shot; clearing that keeps a repeated delete from
        // removing a picture nobody chose.
        m_selectedShot = -1;
    });
}

void TfrZQSLO::miDeleteAllShotsClick()
{
    RunGuarded(kLogVideo, QStringLiteral("miDeleteAllShotsClick"), [this] { DeleteAllShots(); });
}
