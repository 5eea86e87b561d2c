/*
 * Runs a modal dialog that lays the segment map of a recording over a stored picture of the same
 * patient, lets the operator move, scale and restyle it, and writes the combined image to a file.
 * Construction builds the controls and applies the [OVL] settings; Prepare then binds the record,
 * lists the patient's pictures, sets up the map and loads the current row's picture before Setup
 * enters the modal loop. Loading a row also keeps its description and eye for a later save, and
 * puts the file path in CurrentPatientPicture, which lives outside the dialog. The map's place is
 * held in FOverlay and changed through SetOverlayBounds. Only the close button writes the place
 * and the check boxes back to the ini.
 */
#include "mfcommon/windows/analysis/fundus_form.h"

#include "common/config/general_data.h"
#include "common/dialogs/color_chooser.h"
#include "common/dialogs/form_placement.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/dialogs/wait_cursor.h"
#include "common/files/file_chooser.h"
#include "common/files/path_names.h"
#include "common/images/graph_ops.h"
#include "common/images/image_view.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "mfcommon/windows/analysis/core/image_rules.h"
#include "platform/clock/clock.h"
#include "platform/db/data_source.h"
#include "platform/db/dataset_model.h"
#include "platform/db/locate.h"
#include "platform/db/table.h"
#include "platform/delphi/datetime.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/exceptions.h"
#include "records/db/current_patient_picture.h"
#include "records/db/dm1.h"
#include "records/dialogs/controls/db_grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace mfwindows {

namespace {

// Every setting of the dialog is read and written under this one section, so a new name here would
// leave the stored settings unread.
const QString kSection = QStringLiteral("OVL");
// The overlay's place in the form, its bounds until [OVL] holds others.
constexpr int kOverlayLeft = 160, kOverlayTop = 40, kOverlayWidth = 465, kOverlayHeight = 441;
// With these the picture spans 120 to 632 in the panel; scanning-laser mode replaces the left edge
// by a centred one.
constexpr int kPictureLeft = 120, kPictureSize = 512;

QString T(const char *Text)
{
    return TranslateText(QString::fromUtf8(Text));
}

// ProgIni is dereferenced without a test, so it must exist before the dialog is constructed:
// FormCreate already reads from it.
TExtInifile &Ini()
{
    return *GeneralData().ProgIni;
}

QCheckBox *Check(QWidget *Parent, const char *Name, const char *Caption)
{
    auto *box = new QCheckBox(T(Caption), Parent);
    box->setObjectName(QLatin1String(Name));
    return box;
}

// Takes a finished caption, unlike Check, because the move and scale buttons show plain signs that
// are not translated.
QPushButton *Button(QWidget *Parent, const char *Name, const QString &Caption)
{
    auto *button = new QPushButton(Caption, Parent);
    button->setObjectName(QLatin1String(Name));
    return button;
}

// A missing field gives the same empty string as an empty value, so callers need no test of their
// own for either.
QString FieldText(TTable &Table, const char *Name)
{
    const TField *field = Table.FieldByName(QLatin1String(Name));
    return field ? field->AsString() : QString();
}

} // namespace

// FPicts is declared before FPictsSource, so the table exists when the source takes its pointer,
// and it is destroyed after the source. CreateControls has to come before FormCreate, which reads
// and sets the boxes.
TfmFundus::TfmFundus(TfmAnalysis &Analysis, TDM1 *DM1, QWidget *Parent)
    : QDialog(Parent), FAnalysis(Analysis), FDM1(DM1), FPicts(std::make_unique<TTable>()),
      FPictsSource(std::make_unique<TDataSource>(FPicts.get()))
{
    setObjectName(QStringLiteral("fmFundus"));
    CreateControls();
    FormCreate();
}

TfmFundus::~TfmFundus()
{
    // The grid is a child widget and is deleted by the base class only after FPictsSource has
    // gone, so it must let go of the source here.
    DBGrid1->SetDataSource(nullptr);
    FormDestroy();
}

void TfmFundus::CreateControls()
{
    setWindowTitle(T("Image Superposition"));
    setFixedSize(764, 661);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(4);

    paFundus = new QWidget(this);
    paFundus->setObjectName(QStringLiteral("paFundus"));
    paFundus->setFixedHeight(kPictureSize);
    layout->addWidget(paFundus);
    imFundus = new TImage(paFundus);
    imFundus->setObjectName(QStringLiteral("imFundus"));
    // Stretch, proportion and centring together fit the picture into the square control and leave
    // margins when it is not square. Button1Click has to subtract the same margins when it saves.
    imFundus->SetStretch(true);
    imFundus->SetProportional(true);
    imFundus->SetCenter(true);
    imFundus->setGeometry(kPictureLeft, 0, kPictureSize, kPictureSize);
    // The map lies on the picture; its bounds are kept in the panel's coordinates.
    cvFundus = new TCombView(imFundus);
    cvFundus->setObjectName(QStringLiteral("cvFundus"));
    cvFundus->SetCombType(ct2D);
    // Needs imFundus placed and cvFundus created. Left 160 in the panel becomes 160 - 120 = 40
    // inside the picture control.
    SetOverlayBounds(QRect(kOverlayLeft, kOverlayTop, kOverlayWidth, kOverlayHeight));

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(4, 0, 4, 0);
    layout->addLayout(bottom, 1);

    gbOptions = new QGroupBox(T("Options"), this);
    gbOptions->setObjectName(QStringLiteral("gbOptions"));
    auto *options = new QGridLayout(gbOptions);
    options->setContentsMargins(4, 2, 4, 2);
    options->setVerticalSpacing(0);
    cbPlots = Check(gbOptions, "cbPlots", "Plots");
    cbPlots->setChecked(true);
    cbOutlines = Check(gbOptions, "cbOutlines", "Outlines");
    cbValues = Check(gbOptions, "cbValues", "Values");
    cbNumbers = Check(gbOptions, "cbNumbers", "Numbers");
    cbAngle = Check(gbOptions, "cbAngle", "Angle");
    cbAngle->setChecked(true);
    Button2 = Button(gbOptions, "Button2", T("Select grid/plot color"));
    options->addWidget(cbPlots, 0, 0);
    options->addWidget(cbOutlines, 1, 0);
    options->addWidget(cbAngle, 2, 0);
    options->addWidget(cbValues, 0, 1);
    options->addWidget(cbNumbers, 1, 1);
    options->addWidget(Button2, 3, 0, 1, 2);
    bottom->addWidget(gbOptions);

    gbPictures = new QGroupBox(T("Pictures"), this);
    gbPictures->setObjectName(QStringLiteral("gbPictures"));
    auto *pictures = new QVBoxLayout(gbPictures);
    pictures->setContentsMargins(2, 2, 2, 2);
    DBGrid1 = new TDBGrid(gbPictures);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->SetReadOnly(true);
    DBGrid1->SetRowSelect(true);
    DBGrid1->verticalHeader()->setDefaultSectionSize(18);
    pictures->addWidget(DBGrid1);
    bottom->addWidget(gbPictures, 1);

    auto *right = new QVBoxLayout;
    gbFormat = new QGroupBox(T("Exp. format"), this);
    gbFormat->setObjectName(QStringLiteral("gbFormat"));
    auto *format = new QGridLayout(gbFormat);
    format->setContentsMargins(4, 2, 4, 2);
    format->setVerticalSpacing(2);
    cbFormat = new QComboBox(gbFormat);
    cbFormat->setObjectName(QStringLiteral("cbFormat"));
    // The order counts: Button1Click picks the dialog's filter by index. The texts count too, as
    // they are stored in the ini and, in lower case, serve as the default extension.
    cbFormat->addItems({QStringLiteral(".BMP"), QStringLiteral(".GIF"), QStringLiteral(".JPG")});
    Button1 = Button(gbFormat, "Button1", T("Save to file"));
    btnSaveAdd = Button(gbFormat, "btnSaveAdd", T("Save && add to DB"));
    format->addWidget(cbFormat, 0, 0);
    format->addWidget(Button1, 1, 0);
    format->addWidget(btnSaveAdd, 2, 0);
    right->addWidget(gbFormat);
    BitBtn1 = Button(this, "BitBtn1", T("&Close window"));
    right->addWidget(BitBtn1);
    right->addStretch(1);
    bottom->addLayout(right);

    paMvSz = new QWidget(this);
    paMvSz->setObjectName(QStringLiteral("paMvSz"));
    auto *move = new QGridLayout(paMvSz);
    move->setContentsMargins(0, 0, 0, 0);
    move->setSpacing(1);
    btnMoveLeft = Button(paMvSz, "btnMoveLeft", QStringLiteral("<"));
    btnMoveUp = Button(paMvSz, "btnMoveUp", QStringLiteral("^"));
    btnMoveDown = Button(paMvSz, "btnMoveDown", QStringLiteral("v"));
    btnMoveRight = Button(paMvSz, "btnMoveRight", QStringLiteral(">"));
    btnScaleP = Button(paMvSz, "btnScaleP", QStringLiteral("+"));
    btnScaleM = Button(paMvSz, "btnScaleM", QStringLiteral("-"));
    for (QPushButton *b : {btnMoveLeft, btnMoveUp, btnMoveDown, btnMoveRight, btnScaleP, btnScaleM})
        b->setFixedSize(26, 24);
    auto *lbMove = new QLabel(T("Move"), paMvSz);
    lbMove->setObjectName(QStringLiteral("lbMove"));
    auto *lbScale = new QLabel(T("Scale"), paMvSz);
    lbScale->setObjectName(QStringLiteral("lbScale"));
    auto *lbDelta = new QLabel(T("Delta per click [pixels]"), paMvSz);
    lbDelta->setObjectName(QStringLiteral("lbDelta"));
    udDelta = new QSpinBox(paMvSz);
    udDelta->setObjectName(QStringLiteral("udDelta"));
    // The step is at least 1, so a click always changes something; the direction comes from the
    // button, not from the sign of this value.
    udDelta->setRange(1, 20);
    udDelta->setValue(2);
    // The value changes by its arrows only, as an edit tied to an up-down control.
    udDelta->findChild<QLineEdit *>()->setReadOnly(true);
    move->addWidget(lbMove, 0, 0, 1, 3);
    move->addWidget(btnMoveUp, 1, 1);
    move->addWidget(btnMoveLeft, 2, 0);
    move->addWidget(btnMoveRight, 2, 2);
    move->addWidget(btnMoveDown, 3, 1);
    move->addWidget(lbScale, 0, 3, 1, 2);
    move->addWidget(btnScaleP, 1, 3);
    move->addWidget(btnScaleM, 1, 4);
    move->addWidget(lbDelta, 2, 3, 1, 3);
    move->addWidget(udDelta, 3, 3, 1, 2);
    bottom->addWidget(paMvSz);

    // Qt emits clicked and activated for user action, not for setChecked or setCurrentIndex. Code
    // that sets a box and wants its effect on the map must call FlagClick itself, as FormCreate
    // does.
    connect(cbPlots, &QCheckBox::clicked, this, [this] { cbPlotsClick(cbPlots); });
    connect(cbOutlines, &QCheckBox::clicked, this, [this] { cbOutlinesClick(cbOutlines); });
    connect(cbAngle, &QCheckBox::clicked, this, [this] { cbAngleClick(cbAngle); });
    connect(cbValues, &QCheckBox::clicked, this, [this] { cbValuesClick(cbValues); });
    connect(cbNumbers, &QCheckBox::clicked, this, [this] { cbNumbersClick(cbNumbers); });
    // The button is captured by value and passed on as Sender, since the shared handlers tell the
    // buttons apart by comparing pointers.
    for (QPushButton *b : {btnMoveLeft, btnMoveUp, btnMoveDown, btnMoveRight})
        connect(b, &QPushButton::clicked, this, [this, b] { btnMoveYpClick(b); });
    for (QPushButton *b : {btnScaleP, btnScaleM})
        connect(b, &QPushButton::clicked, this, [this, b] { btnScalePClick(b); });
    connect(DBGrid1, &QTableView::clicked, this, [this] { DBGrid1CellClick(); });
    for (QPushButton *b : {Button1, btnSaveAdd})
        connect(b, &QPushButton::clicked, this, [this, b] { Button1Click(b); });
    connect(cbFormat, &QComboBox::activated, this, [this] { cbFormatChange(cbFormat); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(Button2); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(BitBtn1); });
}

QRect TfmFundus::OverlayBounds() const
{
    return FOverlay;
}

// The bounds are stored before the size test, so a map shrunk to nothing is hidden but not lost.
// At 4 x 4 with a delta of 2, one click on "-" gives 0 x 0 and hides it, and one on "+" brings
// back 4 x 4 at the same place.
void TfmFundus::SetOverlayBounds(const QRect &Bounds)
{
    FOverlay = Bounds;
    // The scale buttons have no lower bound; a map without area is not painted.
    if (Bounds.width() <= 0 || Bounds.height() <= 0) {
        cvFundus->hide();
        return;
    }
    // The map is a child of the picture control while FOverlay counts from the panel, so the
    // control's own position is taken off.
    const QRect inPicture = Bounds.translated(-imFundus->pos());
    cvFundus->SetBounds(inPicture.x(), inPicture.y(), inPicture.width(), inPicture.height());
    cvFundus->show();
}

const QImage &TfmFundus::Picture() const
{
    return imFundus->Picture();
}

void TfmFundus::FormCreate()
{
    InitForm(this);
    // A box set to a new state runs its click handler, as the boxes of the form did.
    TExtInifile &ini = Ini();
    // The match ignores case, so ".jpg" finds ".JPG". An unknown text gives -1, which the max
    // below turns into the first entry.
    const int format = cbFormat->findText(ini.ReadString(kSection, QStringLiteral("Fmt"), QStringLiteral(".BMP")),
                                          Qt::MatchFixedString);
    cbFormat->setCurrentIndex(std::max(format, 0));
    // A box already in the stored state returns early and leaves the map alone. Outlines, for
    // instance, is built unticked: without a key nothing happens, while a stored true ticks it,
    // adds csfOutlines and applies the stored colour through RefreshOverlay.
    const auto take = [this, &ini](QCheckBox *Box, const char *Key, bool Default) {
        const bool value = ini.ReadBool(kSection, QLatin1String(Key), Default);
        if (Box->isChecked() == value) return;
        Box->setChecked(value);
        FlagClick(Box);
    };
    take(cbPlots, "Plots", true);
    take(cbOutlines, "Outlines", false);
    take(cbValues, "Values", false);
    take(cbNumbers, "Numbers", false);
    // The overlay's place from the ini.
    SetOverlayBounds(QRect(ini.ReadInteger(kSection, QStringLiteral("Left"), kOverlayLeft),
                           ini.ReadInteger(kSection, QStringLiteral("Top"), kOverlayTop),
                           ini.ReadInteger(kSection, QStringLiteral("Width"), kOverlayWidth),
                           ini.ReadInteger(kSection, QStringLiteral("Height"), kOverlayHeight)));
    take(cbAngle, "Angle", false);
}

void TfmFundus::FormDestroy()
{
    UnregisterForm(this);
}

// Keeps a pointer to the record, which must therefore outlive the use of the dialog: saving reads
// its raw data and patient name again. A result of false leaves the dialog only partly prepared,
// and Setup then does not show it.
bool TfmFundus::Prepare(TScanData &Record)
{
    // Nothing to show without a patient.
    FRecord = &Record;
    FPatNo = Record.GetPatNo();
    if (FPatNo == 0) return false;
    FSloMode = GeneralData().SLOEnabled;
    // A cursor of the dialog's own, so no other user of the pictures table sees the filter.
    if (FDM1) {
        // A failure in here is logged and not passed on. The dialog still opens with the map, and
        // LoadSelectedPicture clears the picture if the table is not active.
        try {
            // Closed first so that Prepare can run again for another record; the filter is in
            // place before Open, so the first row is already one of this patient.
            FPicts->Close();
            FPicts->SetDatabaseName(FDM1->tbPicts.DatabaseName());
            FPicts->SetTableName(FDM1->tbPicts.TableName());
            FPicts->SetFilter({TFilterTerm{QStringLiteral("PatNo"), FPatNo}});
            FPicts->SetFiltered(true);
            FPicts->Open();
            // Each pair is a field name and its column label. The order of the pairs is also the
            // order of the columns from left to right, and fields not named here are hidden.
            static const char *const shown[][2] = {
                {"Eye", "Eye"}, {"Date", "Date"}, {"Desc", "Descr."}, {"Path", "Path"}};
            for (int i = 0; i < FPicts->FieldCount(); ++i) {
                TField *field = FPicts->Fields(i);
                bool visible = false;
                for (const auto &entry : shown)
                    if (field->FieldName().compare(QLatin1String(entry[0]), Qt::CaseInsensitive) == 0) {
                        visible = true;
                        field->SetDisplayLabel(T(entry[1]));
                    }
                field->SetVisible(visible);
            }
            DBGrid1->SetDataSource(FPictsSource.get());
            QHeaderView *header = DBGrid1->horizontalHeader();
            // Columns are placed from the left, so a later move does not disturb one already
            // placed. From Path, Eye, Date, Desc the steps give Eye, Path, Date, Desc, then Eye,
            // Date, Path, Desc, then Eye, Date, Desc, Path. The bound 4 must equal the number of
            // pairs in shown.
            for (int target = 0; target < 4; ++target)
                for (int column = 0; column < DBGrid1->Model()->columnCount(); ++column) {
                    const TField *field = DBGrid1->Model()->ColumnField(column);
                    // The model's column number stays fixed while sections move, so the current
                    // place has to be asked from the header each time.
                    if (field && field->FieldName().compare(QLatin1String(shown[target][0]), Qt::CaseInsensitive) == 0)
                        header->moveSection(header->visualIndex(column), target);
                }
        } catch (const Exception &e) {
            WriteDebugLine(kLogDatabase, QStringLiteral("Image superposition: pictures not listed: ") + e.Message());
        }
    }
    // The field map as the plots page shows it.
    FAnalysis.SetupCombView(*cvFundus);
    // Comes before SetShowFlags below, so the flags chosen for this dialog replace those the
    // analysis window may have set on the map.
    FAnalysis.ShowPlotsPage(*cvFundus);
    // Exactly these, whatever the boxes show.
    TCombShowFlags flags{csfTransparent, csfPlots, csf2dTransp};
    if (!FSloMode) flags = flags.With(csfGrid);
    cvFundus->SetShowFlags(flags);
    const TScanRawData &raw = Record.RawData();
    cvFundus->SetDistortion(raw.StimBlock.Distortion());
    // The recording keeps the fixation's segment; a mark on a segment sits at its centre.
    const int fixation = raw.Fixation.FixPos;
    // Segments count from 1 here; with 0 or a number beyond the last segment no mark is set.
    if (fixation >= 1 && fixation <= cvFundus->GetCombCount()) cvFundus->SetFixationAt(fixation, 0, 0);
    // The scanning-laser mode has no angle or size controls.
    if (FSloMode) {
        // This does not run the click handler, and need not: the grid flag was already left out
        // above for this mode.
        cbAngle->setChecked(false);
        cbAngle->hide();
        paMvSz->hide();
        // Hiding paMvSz only requests a new layout. Applying it at once makes the panel width used
        // for centring current.
        layout()->activate();
        imFundus->setGeometry((paFundus->width() - kPictureSize) / 2, 0, kPictureSize, imFundus->height());
        const QRect picture = imFundus->geometry();
        // Both the picture's geometry and FOverlay count from paFundus, so the grid's rectangle
        // can be stored without conversion.
        SetOverlayBounds(SloGridRect(SloGridPlaceOf(raw, GeneralData().SysIni), picture.left(), picture.top(),
                                     picture.left() + picture.width(), picture.top() + picture.height()));
    }
    // The grid opens on its first row: its picture is shown, not an empty one.
    LoadSelectedPicture();
    return true;
}

void TfmFundus::Setup(TScanData &Record)
{
    if (!Prepare(Record)) return;
    CenterOnScreen(this);
    RunModal(*this);
}

// Changes the one flag that belongs to the box and keeps the others, such as csfTransparent, which
// has no box. Plots is the starting value, so a new box needs its own branch or it would switch
// the plots.
void TfmFundus::FlagClick(QCheckBox *Box)
{
    TCombShowFlag flag = csfPlots;
    if (Box == cbOutlines)
        flag = csfOutlines;
    else if (Box == cbAngle)
        flag = csfGrid;
    else if (Box == cbValues)
        flag = csfValues;
    else if (Box == cbNumbers)
        flag = csfNumbers;
    const TCombShowFlags flags = cvFundus->ShowFlags();
    cvFundus->SetShowFlags(Box->isChecked() ? flags.With(flag) : flags.Without(flag));
    RefreshOverlay();
}

// The five box handlers ignore their argument and name their own box, so they may be called with
// null.
void TfmFundus::cbPlotsClick(QObject *)
{
    FlagClick(cbPlots);
}

void TfmFundus::cbOutlinesClick(QObject *)
{
    FlagClick(cbOutlines);
}

void TfmFundus::cbAngleClick(QObject *)
{
    FlagClick(cbAngle);
}

void TfmFundus::cbValuesClick(QObject *)
{
    FlagClick(cbValues);
}

void TfmFundus::cbNumbersClick(QObject *)
{
    FlagClick(cbNumbers);
}

void TfmFundus::RefreshOverlay()
{
    // Null means "apply the stored colour without asking", so a map with changed flags takes the
    // operator's colour again before it is repainted.
    Button2Click(nullptr);
    imFundus->update();
    cvFundus->update();
}

// Works in two ways: with a sender it offers the stored colour for change and keeps the choice in
// the ini; without one it only applies what is stored. Cancelling leaves both ini and map as they
// were. The grid and all segments share the one colour.
void TfmFundus::Button2Click(QObject *Sender)
{
    TColor color = TColor(Ini().ReadInteger(kSection, QStringLiteral("Color"), 0));
    if (Sender) {
        if (!ColorChooser().SelectColor(color)) return;
        Ini().WriteInteger(kSection, QStringLiteral("Color"), int(color));
    }
    cvFundus->SetGridColor(color);
    cvFundus->SetPlotColorOfSet(cvFundus->GetAllCombs(), color);
}

// Shifts by the delta in panel pixels, not picture pixels; an unknown sender leaves the place
// unchanged.
void TfmFundus::btnMoveYpClick(QObject *Sender)
{
    const int d = udDelta->value();
    QRect r = OverlayBounds();
    if (Sender == btnMoveUp)
        r.translate(0, -d);
    else if (Sender == btnMoveDown)
        r.translate(0, d);
    else if (Sender == btnMoveLeft)
        r.translate(-d, 0);
    else if (Sender == btnMoveRight)
        r.translate(d, 0);
    SetOverlayBounds(r);
}

// Grows or shrinks by the delta on each side, so the centre stays. With a delta of 2, "+" turns
// (160, 40) 465 x 441 into (158, 38) 469 x 445. Both sides change by the same number of pixels, so
// the aspect ratio shifts slightly.
void TfmFundus::btnScalePClick(QObject *Sender)
{
    const int d = Sender == btnScaleP ? udDelta->value() : -udDelta->value();
    const QRect r = OverlayBounds();
    SetOverlayBounds(QRect(r.left() - d, r.top() - d, r.width() + 2 * d, r.height() + 2 * d));
}

void TfmFundus::DBGrid1CellClick()
{
    LoadSelectedPicture();
}

// Turns the path stored in a row into an existing file, or an empty string if the database module
// is absent, the path is refused or no file is found. The exact spelling is tried first, and the
// search by parts runs only when that fails.
QString TfmFundus::PictureFileOf(const QString &Stored) const
{
    if (!FDM1) return {};
    const QString full = FDM1->ConfinedPicturePath(Stored);
    if (full.isEmpty()) {
        WriteDebugLine(kLogDatabase, QStringLiteral("Image superposition: picture path refused, outside the "
                                                    "picture folder: ") +
                                         Stored);
        return {};
    }
    if (QFileInfo(full).isFile()) return full;
    // Rows written on a file system that ignores case: each part found whatever its case.
    const QString root = QDir::cleanPath(QDir(NormalizeSlashes(FDM1->ImageDir)).absolutePath());
    QString found = root;
    // With root "/data/img" and "/data/img/Ab/x.jpg" the rest is "/Ab/x.jpg", giving the parts
    // "Ab" and "x.jpg"; the empty part before the first slash is skipped.
    for (const QString &part : full.mid(root.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts))
        found = ExistingNameIn(found, part);
    // The path was put together anew from names on disk, so it must pass the same folder test as
    // the stored one.
    const QString confined = FDM1->ConfinedPicturePath(found);
    return !confined.isEmpty() && QFileInfo(confined).isFile() ? confined : QString();
}

void TfmFundus::LoadSelectedPicture()
{
    // The picture of the current row and its description and eye.
    const bool row = FPicts->Active() && FPicts->HasCurrentRow();
    const QString stored = row ? FieldText(*FPicts, "Path") : QString();
    // Taken from the row even if its picture cannot be loaded; an empty table gives empty texts,
    // so nothing of an earlier row remains.
    FDescription = row ? FieldText(*FPicts, "Desc") : QString();
    FEye = row ? FieldText(*FPicts, "Eye") : QString();
    const QString file = stored.trimmed().isEmpty() ? QString() : PictureFileOf(stored.trimmed());
    // The picture shown, else cleared.
    QImage bitmap;
    if (!file.isEmpty() && LoadPictureFile(bitmap, file)) {
        // QPainter cannot draw on images with a colour table, and saving paints on a copy of this
        // picture, so it is brought to a true-colour format here.
        imFundus->SetPicture(bitmap.convertToFormat(QImage::Format_RGB888));
        // Keeps the real case of the path, which Button1Click needs to find the file again;
        // FPictureName and FPictureExt are made from a lower-case copy.
        CurrentPatientPicture() = file;
        SplitPictureExtension(file.toLower(), FPictureName, FPictureExt);
        // The date in the title is when the file was last changed, not the Date field of the row.
        setWindowTitle(T("Image Superposition") + QStringLiteral(", ") + T("Img") + QStringLiteral(": ") +
                       QFileInfo(FPictureName).fileName() + FPictureExt + QStringLiteral(", ") + T("Date") +
                       QStringLiteral(": ") + DateTimeToStr(QDateTimeToDateTime(QFileInfo(file).lastModified())));
        return;
    }
    ClearPicture();
}

// Clearing the shared path as well makes Button1Click refuse to save until a picture is loaded
// again.
void TfmFundus::ClearPicture()
{
    setWindowTitle(T("Image Superposition"));
    FPictureName.clear();
    FPictureExt.clear();
    // The empty picture shows nothing; the map on it stays where the operator put it.
    imFundus->SetPicture(QImage());
    CurrentPatientPicture().clear();
}

// Serves both save buttons: draws the map on a copy of the picture, writes the copy under the
// chosen name and, for btnSaveAdd, enters it in the table. Cancelling the file dialog ends it with
// nothing changed.
void TfmFundus::Button1Click(QObject *Sender)
{
    // A picture must be loaded.
    const QString current = CurrentPatientPicture();
    // The file is looked for again because it may have gone since it was loaded, and its folder
    // and date are needed below.
    if (current.isEmpty() || !QFileInfo(current).isFile()) {
        ShowTranslatedMessage(QStringLiteral("Image not loaded"));
        return;
    }
    if (imFundus->Picture().width() == 0) return;
    // The picture's real folder, which its lower-case name may not spell.
    const int index = cbFormat->currentIndex();
    const QString filter = index == 0   ? QStringLiteral("Windows Bitmaps|*.bmp")
                           : index == 1 ? QStringLiteral("GIF-Files|*.gif")
                                        : QStringLiteral("JPEG-Files|*.jpg");
    const QString chosen = FileChooser().SelectSaveFile(QFileInfo(current).path(), ToQtFileFilter(filter));
    if (chosen.isEmpty()) return;
    bool saved = false;
    if (FSloMode) {
        // A scanning-laser picture gets the field map drawn into its grid.
        QImage copy = imFundus->Picture().copy();
        // The grid is worked out anew in the bitmap's own pixels, from 0 to the last column and
        // row, so the size on screen plays no part.
        const QRect grid = SloGridRect(SloGridPlaceOf(FRecord->RawData(), GeneralData().SysIni), 0, 0, copy.width() - 1,
                                       copy.height() - 1);
        {
            // The block ends the painter before the image is passed on for saving.
            QPainter painter(&copy);
            cvFundus->PaintToCanvas(painter, grid, true);
        }
        saved = SaveOverlay(copy, chosen);
    } else {
        // Any other gets the overlay where it is shown on the picture.
        QImage bitmap = imFundus->Picture().copy();
        const QRect shown = FitRectToAspect(imFundus->rect(), bitmap.width(), bitmap.height());
        // Picture pixels per screen pixel. A 1024 x 768 picture fitted into 512 x 512 is shown as
        // 512 x 384, so k is 2.
        const double k = double(bitmap.width()) / shown.width();
        // The overlay's place on the picture as drawn: proportional centring leaves a margin
        // inside the picture control, which the bitmap does not have.
        const QRect overlay = OverlayBounds();
        // In that example the picture starts 64 pixels down. An overlay at (160, 40) of 465 x 441
        // gets left (160 - 120 - 0) * 2 = 80, top (40 - 0 - 64) * 2 = -48, right 80 + 930 = 1010
        // and bottom -48 + 882 = 834. A negative edge is fine, as the painter clips at the image.
        const int left = int(Round((overlay.left() - imFundus->x() - shown.left()) * k));
        const int top = int(Round((overlay.top() - imFundus->y() - shown.top()) * k));
        const int right = left + int(Round(overlay.width() * k));
        const int bottom = top + int(Round(overlay.height() * k));
        {
            QPainter painter(&bitmap);
            painter.setPen(Qt::white);
            painter.setBrush(Qt::NoBrush);
            // The outline drawn by drawRect reaches one pixel beyond the given size, so one is
            // taken off to keep the right and bottom lines inside the image.
            painter.drawRect(0, 0, bitmap.width() - 1, bitmap.height() - 1);
            QFont font(QStringLiteral("Courier"));
            font.setPointSize(14);
            painter.setFont(font);
            QString stamp = QStringLiteral(" ") + FRecord->GetPatientName(false);
            if (!FEye.isEmpty()) stamp += QStringLiteral(", ") + T("Eye") + QStringLiteral(": ") + FEye;
            stamp += QStringLiteral(", ") + DateTimeToStr(QDateTimeToDateTime(QFileInfo(current).lastModified())) +
                     QStringLiteral(" ");
            // Measured for the bitmap and not for the screen, because a font size in points gives
            // different pixel sizes at different resolutions.
            const QFontMetrics metrics(font, &bitmap);
            const QRect box(2, 2, metrics.horizontalAdvance(stamp), metrics.height());
            painter.fillRect(box, Qt::white);
            painter.setPen(Qt::black);
            painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, stamp);
            // A map scaled down to nothing is left out of the file too. It is painted after the
            // stamp, so it lies on top where the two meet.
            if (right > left && bottom > top)
                cvFundus->PaintToCanvas(painter, QRect(left, top, right - left, bottom - top), false);
        }
        saved = SaveOverlay(bitmap, chosen);
        QImage again;
        // The drawing was done on a copy, so this changes the view only if the file itself has
        // changed, as when the operator saved over the shown picture. If it cannot be read, the
        // present picture stays.
        if (LoadPictureFile(again, current)) imFundus->SetPicture(again.convertToFormat(QImage::Format_RGB888));
    }
    // A row only for a picture that was written.
    if (Sender == btnSaveAdd && saved) AddPictureRow();
}

// Keeps the final name in FSavedFile for AddPictureRow, which Button1Click calls only when this
// returns true.
bool TfmFundus::SaveOverlay(const QImage &Bitmap, const QString &DialogName)
{
    // A name typed without an extension gets the chosen format's.
    FSavedFile = DialogName;
    // With .JPG chosen "eye1" becomes "eye1.jpg". A file name that has a dot is kept as typed, and
    // dots in folder names do not count.
    if (!QFileInfo(FSavedFile).fileName().contains(QLatin1Char('.'))) FSavedFile += cbFormat->currentText().toLower();
    bool saved = false;
    {
        // Limited to this block so that the wait cursor is gone before the message appears.
        const TWaitCursor wait;
        saved = SaveBitmapToFile(Bitmap, FSavedFile, 90);
    }
    ShowTranslatedMessage(saved ? QStringLiteral("Overlay saved to file.")
                                : QStringLiteral("Overlay save to file failed!"));
    return saved;
}

// Enters the saved file in the order look up, copy, append. A row is therefore posted only after
// its file has been copied, and a picture already listed is neither copied nor entered again.
void TfmFundus::AddPictureRow()
{
    if (!FPicts->Active() || !FDM1) return;
    try {
        // The row leads to a copy in the patient's picture folder: the picture lookup refuses
        // a path outside that folder, and the dialog may have saved anywhere.
        QString stored = FDM1->GetImageRelPath(FPatNo, 0, FSavedFile);
        if (FPicts->Locate(QStringLiteral("PatNo;Path"), {FPatNo, stored},
                           TLocateOptions(TLocateOption::loCaseInsensitive))) {
            ShowTranslatedMessage(QStringLiteral("Record already exists"));
            return;
        }
        // Thrown into the handler below, so a failed copy is logged and shown in the same way as a
        // database error.
        if (!FDM1->CopyPictureFile(FPatNo, 0, stored, FSavedFile))
            throw Exception(QStringLiteral("the picture \"%1\" cannot be copied into the picture folder %2")
                                .arg(FSavedFile, FDM1->ImageDir));
        FPicts->Append();
        // Must be the number the table is filtered by, or the new row would not show in the grid.
        FPicts->FieldByName(QStringLiteral("PatNo"))->SetAsInteger(FPatNo);
        FPicts->FieldByName(QStringLiteral("Desc"))->SetAsString(FDescription);
        FPicts->FieldByName(QStringLiteral("Eye"))->SetAsString(FEye);
        FPicts->FieldByName(QStringLiteral("Path"))->SetAsString(stored);
        // The time of adding the row; the stamp in the picture carries the source file's date
        // instead.
        FPicts->FieldByName(QStringLiteral("Date"))->SetAsDateTime(Clock().Now());
        FPicts->Post();
    } catch (const Exception &e) {
        // Drops a row that was begun but not posted, so the cursor is not left in the middle of an
        // insert.
        FPicts->Cancel();
        WriteDebugLine(kLogDatabase, QStringLiteral("Image superposition: picture row not added: ") + e.Message());
        ShowErrorMessage(T("Save && add to DB"), e.Message());
    }
    DBGrid1->viewport()->update();
}

void TfmFundus::cbFormatChange(QObject *)
{
    // Stored at once, so the format is kept even if the dialog is not left by its close button.
    Ini().WriteString(kSection, QStringLiteral("Fmt"), cbFormat->currentText());
}

void TfmFundus::BitBtn1Click(QObject *)
{
    TExtInifile &ini = Ini();
    // In scanning-laser mode the place comes from the recording's grid and the angle box is forced
    // off. Writing them would overwrite the place and choice the operator made in the other mode.
    if (!FSloMode) {
        const QRect r = OverlayBounds();
        ini.WriteInteger(kSection, QStringLiteral("Top"), r.top());
        ini.WriteInteger(kSection, QStringLiteral("Left"), r.left());
        ini.WriteInteger(kSection, QStringLiteral("Width"), r.width());
        ini.WriteInteger(kSection, QStringLiteral("Height"), r.height());
        ini.WriteBool(kSection, QStringLiteral("Angle"), cbAngle->isChecked());
    }
    ini.WriteString(kSection, QStringLiteral("Fmt"), cbFormat->currentText());
    ini.WriteBool(kSection, QStringLiteral("Plots"), cbPlots->isChecked());
    ini.WriteBool(kSection, QStringLiteral("Outlines"), cbOutlines->isChecked());
    ini.WriteBool(kSection, QStringLiteral("Values"), cbValues->isChecked());
    ini.WriteBool(kSection, QStringLiteral("Numbers"), cbNumbers->isChecked());
    // Ends the modal loop after the settings are written; Setup does not use the result.
    done(1);
}

} // namespace mfwindows
