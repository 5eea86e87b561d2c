/*
 * Edits the minimum and maximum normals that a file keeps per stimulator, resolution and age
 * range. Execute sets the selection, then LoadAll reads the file into the shared FNormal and shows
 * it in display units. The save methods take the cells back through the same factors, so a factor
 * has to change on both sides at once. A new selection reads the file again, which replaces cells
 * that were typed but not saved. The analysis options go straight to the program's ini file
 * instead and are read again with each LoadAll.
 */
#include "mfcommon/windows/normals/normals_form.h"

#include "common/config/general_data.h"
#include "common/controls/color_string_grid.h"
#include "common/controls/edge_layout.h"
#include "common/controls/named.h"
#include "common/controls/named_controls.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/dialogs/program_start.h"
#include "common/files/file_chooser.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "mfcommon/core/record/analysis_kinds.h"
#include "mfcommon/core/record/kind_scale.h"
#include "mfcommon/windows/normals/internal_normal.h"
#include "platform/clock/clock.h"
#include "platform/delphi/datetime.h"
#include "platform/delphi/exceptions.h"
#include "platform/delphi/format.h"
#include "platform/ui/message_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace mfwindows {

namespace {

const QString kAnalyse = QStringLiteral("Analyse");
const QString kDefaultFile = QStringLiteral("mfnormals.xml");
// In the order of the entries that Execute puts into cbStimulator; the index is the link between
// the two.
const char *const kStimKeys[] = {"MON_HX", "MON_DART", "SLO_HX", "SLO_DART"};
// Indexed by FRes, which is also the id of the resolution button.
const char *const kResNames[kResolutions] = {"1 Seg",   "7 Segs",   "19 Segs", "37 Segs",
                                             "61 Segs", "103 Segs", "241 Segs"};
constexpr int kNormalRows = 20; // header and kinds 0..18
constexpr int kValueColumn = 72;
constexpr int kRingColumns = 7;
// These factors lead from volts to the nV and uV on display, and a save divides by them again.
constexpr double kNano = 1e9;
constexpr double kMicro = 1e6;
constexpr double kMaxDistortion = 1e6;

// The cells hold just this one decimal, and a save reads the cells: 12.34 is shown as 12.3 and
// then also saved as 12.3.
QString OneDecimal(double Value)
{
    return FloatToStrF(Value, TFloatFormat::ffFixed, 15, 1);
}

double CellNumber(const TColorStringGrid &Grid, int Col, int Row, double Default)
{
    return ReadNormalNumber(Grid.Cells(Col, Row), Default);
}

// The loop can start at 1, because 0 is the answer both for the first key and for a key that is
// not in the list.
int StimIndex(const QString &Key)
{
    for (int i = 1; i < 4; ++i)
        if (Key == QLatin1String(kStimKeys[i])) return i;
    return 0;
}

void MakeEditable(TColorStringGrid &Grid)
{
    Grid.setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    Grid.setSelectionMode(QAbstractItemView::SingleSelection);
}

// Rows as high as a line of text and a small frame.
void SetRowHeight(TColorStringGrid &Grid)
{
    // The minimum goes down first, since the header's own minimum could otherwise hold the rows
    // above the wanted height.
    Grid.verticalHeader()->setMinimumSectionSize(1);
    Grid.verticalHeader()->setDefaultSectionSize(Grid.fontMetrics().height() + 4);
}

// The pointer can be null; the callers test it and then neither read nor write the options.
TExtInifile *ProgIni()
{
    return GeneralData().ProgIni;
}

} // namespace

TfmNormals::TfmNormals(QWidget *Parent) : QDialog(Parent), FNormal(std::make_unique<TInternalNormal>())
{
    setObjectName(QStringLiteral("fmNormals"));
    setWindowTitle(QStringLiteral("Internal Reference Normals per Stimulator and Resolution"));

    lbStimulator = Named(new QLabel(QStringLiteral("Stimulator"), this), "lbStimulator");
    cbStimulator = NamedCombo(this, "cbStimulator");
    rgResolution = Named(new QGroupBox(QStringLiteral("Resolution"), this), "rgResolution");
    FResButtons = new QButtonGroup(this);
    for (int i = 0; i < kResolutions; ++i) {
        rbRes[i] =
            Named(new QRadioButton(QString::fromLatin1(kResNames[i]), rgResolution), QStringLiteral("rbRes%1").arg(i));
        // With the resolution index as id, idClicked hands rgResolutionClick a value that fits
        // FRes directly.
        FResButtons->addButton(rbRes[i], i);
    }

    pcNormals = Named(new QTabWidget(this), "pcNormals");
    tsNormals = NamedPage(pcNormals, "tsNormals", QStringLiteral("2D/3D Normals"));
    gbNormRel = Named(new QGroupBox(QStringLiteral("Area-normalised values"), tsNormals), "gbNormRel");
    sgNormRel = Named(new TColorStringGrid(gbNormRel), "sgNormRel");
    gbNormAbs = Named(new QGroupBox(QStringLiteral("Absolute values"), tsNormals), "gbNormAbs");
    sgNormAbs = Named(new TColorStringGrid(gbNormAbs), "sgNormAbs");
    lbPlotScale = Named(new QLabel(QStringLiteral("Scale for Plots [uV]"), tsNormals), "lbPlotScale");
    edPlotScale = NamedEdit(tsNormals, "edPlotScale");
    btnSaveNormals = NamedButton(tsNormals, "btnSaveNormals", QStringLiteral("Save (61 Segs)"));

    tsRingNormals = NamedPage(pcNormals, "tsRingNormals", QStringLiteral("Ring Normals"));
    lbDistortion = Named(new QLabel(QStringLiteral("Distortion factor"), tsRingNormals), "lbDistortion");
    cbDistortion = NamedCombo(tsRingNormals, "cbDistortion");
    cbDistortion->setEditable(true);
    cbDistortion->setMinimumContentsLength(6);
    sgRingNormals = Named(new TColorStringGrid(tsRingNormals), "sgRingNormals");
    btnSaveRingNormals = NamedButton(tsRingNormals, "btnSaveRingNormals", QStringLiteral("Save ring normals"));

    gbAge = Named(new QGroupBox(QStringLiteral("Age ranges"), this), "gbAge");
    cbAgeRelated = NamedCheck(gbAge, "cbAgeRelated", QStringLiteral("Enable age-related normal data"));
    cbAgeRange = NamedCombo(gbAge, "cbAgeRange");
    // Visible while no range is selected, that is at index -1.
    cbAgeRange->setPlaceholderText(QStringLiteral("(off)"));
    pnAge = Named(new QWidget(gbAge), "pnAge");
    lbAgeRanges = Named(new QLabel(QStringLiteral("No. of age ranges"), pnAge), "lbAgeRanges");
    edAgeRanges = NamedEdit(pnAge, "edAgeRanges", QStringLiteral("2"));
    sgAgeTable = Named(new TColorStringGrid(pnAge), "sgAgeTable");
    btnSaveAgeSetup = NamedButton(pnAge, "btnSaveAgeSetup", QStringLiteral("Save age range setup"));

    gbOptions = Named(new QGroupBox(QStringLiteral("Analysis options"), this), "gbOptions");
    cbIgnoreNormDB = NamedCheck(gbOptions, "cbIgnoreNormDB", QStringLiteral("Ignore Normal DB"));
    cbIgnoreNormDBMax = NamedCheck(gbOptions, "cbIgnoreNormDBMax", QStringLiteral("Autoscale (ignore Max value)"));
    lbRingNormalMode = Named(new QLabel(QStringLiteral("Ring Normal Mode"), gbOptions), "lbRingNormalMode");
    // The position in this list is the number stored as RingNormalsMode: 0 for off, 1 for the
    // database, 2 for the table values.
    cbRingNormalMode = NamedCombo(gbOptions, "cbRingNormalMode",
                                  {QStringLiteral("Off - No Ring Normals"), QStringLiteral("Calc. From Norm DB"),
                                   QStringLiteral("Use Table Values")});

    btnLoadDefaults = NamedButton(this, "btnLoadDefaults", QStringLiteral("Load Defaults"));
    btnLoadUserFile = NamedButton(this, "btnLoadUserFile", QStringLiteral("Load user file"));
    btnSaveUserFile = NamedButton(this, "btnSaveUserFile", QStringLiteral("Save as user file"));
    btnClose = NamedButton(this, "btnClose", QStringLiteral("Close"));
    btnLoadUserFile->hide();
    btnSaveUserFile->hide();
    // Return confirms a grid cell or an edit; it must not press a button of the dialog.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);

    BuildLayout();

    // activated, clicked and idClicked report actions of the user and not changes made by code.
    // LoadAll can therefore set the controls without being called again through these handlers,
    // and a new handler should keep to such signals.
    connect(cbStimulator, &QComboBox::activated, this, &TfmNormals::cbStimulatorChange);
    connect(FResButtons, &QButtonGroup::idClicked, this, &TfmNormals::rgResolutionClick);
    connect(btnSaveNormals, &QPushButton::clicked, this, &TfmNormals::btnSaveNormalsClick);
    connect(btnSaveRingNormals, &QPushButton::clicked, this, &TfmNormals::btnSaveRingNormalsClick);
    connect(cbDistortion, &QComboBox::activated, this, &TfmNormals::cbDistortionChange);
    // A typed factor counts on Return or when the edit loses the focus; a factor picked from the
    // list comes through activated.
    connect(cbDistortion->lineEdit(), &QLineEdit::editingFinished, this, &TfmNormals::cbDistortionChange);
    connect(cbAgeRange, &QComboBox::activated, this, &TfmNormals::cbAgeRangeChange);
    connect(cbAgeRelated, &QCheckBox::clicked, this, &TfmNormals::cbAgeRelatedClick);
    connect(edAgeRanges, &QLineEdit::editingFinished, this, &TfmNormals::edAgeRangesExit);
    connect(btnSaveAgeSetup, &QPushButton::clicked, this, &TfmNormals::btnSaveAgeSetupClick);
    connect(cbIgnoreNormDB, &QCheckBox::clicked, this, &TfmNormals::cbIgnoreNormDBClick);
    connect(cbIgnoreNormDBMax, &QCheckBox::clicked, this, &TfmNormals::cbIgnoreNormDBMaxClick);
    connect(cbRingNormalMode, &QComboBox::activated, this, &TfmNormals::cbRingNormalModeChange);
    connect(btnLoadDefaults, &QPushButton::clicked, this, &TfmNormals::btnLoadDefaultsClick);
    connect(btnLoadUserFile, &QPushButton::clicked, this, &TfmNormals::btnLoadUserFileClick);
    connect(btnSaveUserFile, &QPushButton::clicked, this, &TfmNormals::btnSaveUserFileClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // Comes last, because it fills the grids created above.
    FormCreate();
}

TfmNormals::~TfmNormals()
{
    // The edits lose the focus while the base class destroys them: their exit handlers must
    // not run on a dialog that is half gone.
    disconnect(cbDistortion->lineEdit(), nullptr, this, nullptr);
    disconnect(edAgeRanges, nullptr, this, nullptr);
    UnregisterForm(this);
}

void TfmNormals::BuildLayout()
{
    auto *resLayout = new QHBoxLayout(rgResolution);
    for (QRadioButton *b : rbRes)
        resLayout->addWidget(b);

    auto *top = new QHBoxLayout;
    top->addWidget(lbStimulator);
    top->addWidget(cbStimulator);
    top->addSpacing(12);
    top->addWidget(rgResolution, 1);

    // The viewports are watched because the name column depends on their width, which changes with
    // the dialog and with a vertical scroll bar.
    for (auto [box, grid] : {std::pair{gbNormRel, sgNormRel}, std::pair{gbNormAbs, sgNormAbs}}) {
        auto *l = new QVBoxLayout(box);
        l->addWidget(grid);
        grid->viewport()->installEventFilter(this);
    }
    auto *normals = new QVBoxLayout(tsNormals);
    auto *grids = new QHBoxLayout;
    grids->addWidget(gbNormRel, 1);
    grids->addWidget(gbNormAbs, 1);
    normals->addLayout(grids, 1);
    auto *scale = new QHBoxLayout;
    scale->addWidget(lbPlotScale);
    scale->addWidget(edPlotScale);
    scale->addStretch(1);
    scale->addWidget(btnSaveNormals);
    normals->addLayout(scale);

    auto *ring = new QVBoxLayout(tsRingNormals);
    auto *factor = new QHBoxLayout;
    factor->addWidget(lbDistortion);
    factor->addWidget(cbDistortion);
    factor->addStretch(1);
    ring->addLayout(factor);
    ring->addWidget(sgRingNormals);
    auto *ringButtons = new QHBoxLayout;
    ringButtons->addStretch(1);
    ringButtons->addWidget(btnSaveRingNormals);
    ring->addLayout(ringButtons);
    ring->addStretch(1);

    auto *ageRows = new QGridLayout(pnAge);
    ageRows->setContentsMargins(0, 0, 0, 0);
    ageRows->addWidget(lbAgeRanges, 0, 0);
    ageRows->addWidget(edAgeRanges, 0, 1);
    ageRows->addWidget(sgAgeTable, 1, 0, 1, 2);
    ageRows->addWidget(btnSaveAgeSetup, 2, 0, 1, 2);
    auto *age = new QVBoxLayout(gbAge);
    age->addWidget(cbAgeRelated);
    age->addWidget(cbAgeRange);
    age->addWidget(pnAge, 1);
    age->addStretch(0);

    auto *options = new QVBoxLayout(gbOptions);
    options->addWidget(cbIgnoreNormDB);
    options->addWidget(cbIgnoreNormDBMax);
    options->addWidget(lbRingNormalMode);
    options->addWidget(cbRingNormalMode);

    auto *right = new QVBoxLayout;
    right->addWidget(gbAge, 1);
    right->addWidget(gbOptions);

    auto *buttons = new QHBoxLayout;
    AddWidgets(buttons, {btnLoadDefaults, btnLoadUserFile, btnSaveUserFile});
    buttons->addStretch(1);
    buttons->addWidget(btnClose);

    auto *layout = new TEdgeLayout(this, 8, 6);
    layout->AddLayout(top, TEdge::Top);
    layout->AddLayout(buttons, TEdge::Bottom);
    layout->AddLayout(right, TEdge::Right, 300);
    layout->AddWidget(pcNormals, TEdge::Client);
}

// Sets up what does not depend on a file: editing, row heights, headings and ring names. The
// values come later with LoadAll.
void TfmNormals::FormCreate()
{
    InitForm(this);
    for (TColorStringGrid *g : {sgNormRel, sgNormAbs, sgRingNormals, sgAgeTable}) {
        MakeEditable(*g);
        SetRowHeight(*g);
    }
    // Row 0 holds the headings, so ring r stands in row r.
    sgRingNormals->SetColCount(kRingColumns);
    sgRingNormals->SetRowCount(kRings + 1);
    const QString unit = QStringLiteral(" [") + QString::fromUtf8("nV/deg²") + QStringLiteral("]");
    const QStringList headers{
        TranslateText(QStringLiteral("Ring")) + unit,    TranslateText(QStringLiteral("Min.")) + unit,
        TranslateText(QStringLiteral("Max.")) + unit,    TranslateText(QStringLiteral("T Min [ms]")),
        TranslateText(QStringLiteral("T Max [ms]")),     TranslateText(QStringLiteral("Ratio R1/Rx Min")),
        TranslateText(QStringLiteral("Ratio R1/Rx Max"))};
    for (int c = 0; c < kRingColumns; ++c)
        sgRingNormals->SetCells(c, 0, headers[c]);
    for (int r = 1; r <= kRings; ++r)
        sgRingNormals->SetCells(0, r, QStringLiteral("R") + QString::number(r));
    // The ratio of ring 1 to itself is 1, for the lower and the upper limit.
    sgRingNormals->SetCells(5, 1, QStringLiteral("1"));
    sgRingNormals->SetCells(6, 1, QStringLiteral("1"));
    sgRingNormals->resizeColumnsToContents();
    // Room for the heading and kRings rows, plus the frame above and below.
    sgRingNormals->setFixedHeight(sgRingNormals->verticalHeader()->defaultSectionSize() * (kRings + 1) +
                                  2 * sgRingNormals->frameWidth() + 4);

    sgAgeTable->SetColCount(3);
    sgAgeTable->SetFixedCols(0);
    sgAgeTable->SetRowCount(3);
    sgAgeTable->SetCells(0, 0, TranslateText(QStringLiteral("ID")));
    sgAgeTable->SetCells(1, 0, TranslateText(QStringLiteral("From")));
    sgAgeTable->SetCells(2, 0, TranslateText(QStringLiteral("To (Auto)")));
    sgAgeTable->horizontalHeader()->setDefaultSectionSize(80);
    FAgeIndex = -1;
}

// Sets the selection, loads it and runs the dialog until it is closed; the result is that of
// RunModal. Res is clamped because it indexes the buttons, the names and PlotMax.
int TfmNormals::Execute(const QString &StimKey, int Res, const QString &FileName)
{
    FStimKey = StimKey;
    FRes = std::clamp(Res, 0, kResolutions - 1);
    FFileName = FileName;
    {
        const QSignalBlocker block(cbStimulator);
        cbStimulator->clear();
        for (const char *text : {"Monitor Hexagon", "Monitor Dartboard", "SLO Hexagon", "SLO Dartboard"})
            cbStimulator->addItem(TranslateText(QString::fromLatin1(text)));
        cbStimulator->setCurrentIndex(StimIndex(StimKey));
    }
    {
        const QSignalBlocker block(FResButtons);
        rbRes[FRes]->setChecked(true);
    }
    SetSaveCaption();
    // Each call starts at the default factor. It has to be set before LoadAll, which already loads
    // the ring values for it.
    FDistortion = kDefaultDistortion;
    {
        const QSignalBlocker block(cbDistortion);
        cbDistortion->setEditText(FactorText(FDistortion));
    }
    LoadAll(true);
    ShowRingNormals();
    return RunModal(*this);
}

// The title shows FFileName, so this has to run again whenever that changes.
void TfmNormals::SetCaption()
{
    QString caption = TranslateText(QStringLiteral("Internal Reference Normals per Stimulator and Resolution"));
    if (UsesDefaultFile())
        caption += QStringLiteral(" (") + TranslateText(QStringLiteral("default normal file")) + QStringLiteral(": ") +
                   kDefaultFile + QStringLiteral(")");
    else
        caption += QStringLiteral(" (") + TranslateText(QStringLiteral("file")) + QStringLiteral(": ") + FFileName +
                   QStringLiteral(")");
    setWindowTitle(caption);
}

// The caption names the resolution that a save writes, so it has to follow each change of FRes.
void TfmNormals::SetSaveCaption()
{
    btnSaveNormals->setText(TranslateText(QStringLiteral("Save (")) +
                            TranslateText(QString::fromLatin1(kResNames[FRes])) + QStringLiteral(")"));
}

// An empty name and the default name mean the same file. btnLoadDefaultsClick depends on this to
// leave user files alone.
bool TfmNormals::UsesDefaultFile() const
{
    return FFileName.isEmpty() || FFileName == kDefaultFile;
}

// Turns the selected position into the lower age of its range, which is how the loaders are told
// the range. With ranges starting at 0 and 40, position 1 gives 40. Position 0 gives 0 without
// looking at the list, and a negative position or one past the list gives Fallback.
int TfmNormals::SelectedAge(int Fallback) const
{
    if (FAgeIndex > 0 && FAgeIndex < FNormal->AgeRanges.size()) return FNormal->AgeRanges[FAgeIndex].AgeFrom;
    if (FAgeIndex == 0) return 0;
    return Fallback;
}

// Reads the options, the normals and, if asked, the age table, and fills the dialog from them.
// ReloadAges is for a change of file or age setup and drops the selected range. Without it the
// range stays, as a change of stimulator or resolution needs.
void TfmNormals::LoadAll(bool ReloadAges)
{
    if (TExtInifile *ini = ProgIni()) {
        const QSignalBlocker b1(cbIgnoreNormDB), b2(cbIgnoreNormDBMax), b3(cbRingNormalMode);
        cbIgnoreNormDB->setChecked(ini->ReadBool(kAnalyse, QStringLiteral("IgnoreNormDB"), false));
        cbIgnoreNormDBMax->setChecked(ini->ReadBool(kAnalyse, QStringLiteral("IgnoreNormDBMax"), false));
        int mode = ini->ReadInteger(kAnalyse, QStringLiteral("RingNormalsMode"), 0);
        // A number outside the three modes counts as 0, which is off.
        if (mode < 0 || mode > 2) mode = 0;
        cbRingNormalMode->setCurrentIndex(mode);
    }
    SetCaption();

    // -2 is no position in the list, so SelectedAge hands it back and LoadNormal gets -2 as the
    // age. Without a reload, a range that is not selected gives -1 instead.
    if (ReloadAges) FAgeIndex = -2;
    const int age = SelectedAge(FAgeIndex);
    if (ReloadAges) LoadAgeTable(*FNormal, FFileName);
    LoadNormal(FStimKey, FRes, age, FFileName, *FNormal);

    {
        const QSignalBlocker b1(cbAgeRelated), b2(cbAgeRange), b3(edAgeRanges);
        if (ReloadAges) {
            cbAgeRelated->setChecked(FNormal->AgeRelated);
            cbAgeRange->clear();
            cbAgeRange->setCurrentIndex(-1);
            FAgeIndex = -1;
            const int n = int(FNormal->AgeRanges.size());
            // Without ranges the combo box stays empty, while the table and the count keep what
            // they showed before.
            if (n > 0) {
                sgAgeTable->SetRowCount(n + 1);
                edAgeRanges->setText(QString::number(n));
                for (int i = 0; i < n; ++i) {
                    const TNormAgeRange &r = FNormal->AgeRanges[i];
                    // A range with the ID A from 20 to 40 reads "A: 20-40".
                    cbAgeRange->addItem(Format(QStringLiteral("%s: %d-%d"), {r.ID, r.AgeFrom, r.AgeTo}));
                    sgAgeTable->SetCells(0, i + 1, r.ID);
                    sgAgeTable->SetCells(1, i + 1, QString::number(r.AgeFrom));
                    sgAgeTable->SetCells(2, i + 1, QString::number(r.AgeTo));
                }
                cbAgeRange->setCurrentIndex(-1);
            }
        }
        const bool related = cbAgeRelated->isChecked();
        pnAge->setVisible(related);
        cbAgeRange->setEnabled(related);
        // With the age relation off no range may stay selected, or later loads and saves would
        // still be meant for it.
        if (!related) {
            cbAgeRange->setCurrentIndex(-1);
            FAgeIndex = -1;
        } else if (cbAgeRange->currentIndex() < 0 && cbAgeRange->count() > 0) {
            // With the relation on and nothing selected, the first range is taken. Box and
            // FAgeIndex are set together, because code changing the box does not call
            // cbAgeRangeChange.
            cbAgeRange->setCurrentIndex(0);
            FAgeIndex = 0;
        }
    }

    FillNormalGrid(*sgNormRel, true);
    FillNormalGrid(*sgNormAbs, false);
    // PlotMax holds volts, one value per resolution: 0.000002 appears as 2.0.
    edPlotScale->setText(OneDecimal(double(FNormal->PlotMax[size_t(FRes)]) * kMicro));
    ShowRingNormals();
}

// Kind k stands in row k + 1, below the heading. The factor from stored to shown values is asked
// for each kind, and separately for the normalised and the absolute table.
void TfmNormals::FillNormalGrid(TColorStringGrid &Grid, bool Normalised)
{
    Grid.SetColCount(3);
    Grid.SetRowCount(kNormalRows);
    Grid.SetCells(0, 0, TranslateText(QStringLiteral("Value")));
    Grid.SetCells(1, 0, TranslateText(QStringLiteral("Min")));
    Grid.SetCells(2, 0, TranslateText(QStringLiteral("Max")));
    const auto &mins = Normalised ? FNormal->RelMin : FNormal->AbsMin;
    const auto &maxs = Normalised ? FNormal->RelMax : FNormal->AbsMax;
    for (int k = 0; k < kStoredKinds; ++k) {
        const double factor = KindScale(k, Normalised);
        Grid.SetCells(0, k + 1,
                      TranslateText(AnalysisKindName(k)) + QStringLiteral(" [") + AnalysisKindUnit(k, Normalised) +
                          QStringLiteral("]"));
        Grid.SetCells(1, k + 1, OneDecimal(double(mins[size_t(k)]) * factor));
        Grid.SetCells(2, k + 1, OneDecimal(double(maxs[size_t(k)]) * factor));
    }
    FitNameColumn(Grid);
}

// The name column takes what the two value columns leave, and never less than its longest
// name: "Amplitude P1" and "Amplitude N1" must not both read "Amplitude I...". A table too
// narrow for its names scrolls.
void TfmNormals::FitNameColumn(TColorStringGrid &Grid)
{
    const QFontMetrics metrics(Grid.font());
    // The width of the longest text in a column, heading included, plus 12 pixels, but not below
    // Least.
    const auto widest = [&](int Col, int Least) {
        int width = Least;
        for (int row = 0; row < Grid.RowCount(); ++row)
            width = std::max(width, metrics.horizontalAdvance(Grid.Cells(Col, row)) + 12);
        return width;
    };
    const int values = widest(1, kValueColumn);
    Grid.setColumnWidth(1, values);
    Grid.setColumnWidth(2, std::max(values, widest(2, kValueColumn)));
    // With a viewport of 400 and value columns of 72, the names get 400 - 2 * 72 = 256, or more if
    // the longest name needs it.
    Grid.setColumnWidth(0, std::max(widest(0, kValueColumn), Grid.viewport()->width() - 2 * values));
    Grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// The event is only looked at and then passed on, so the grid still handles its own resize.
bool TfmNormals::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::Resize) {
        if (Watched == sgNormRel->viewport()) FitNameColumn(*sgNormRel);
        if (Watched == sgNormAbs->viewport()) FitNameColumn(*sgNormAbs);
    }
    return QDialog::eventFilter(Watched, Event);
}

// Loads as well as shows: the ring values for the current factor are read from the file again,
// along with the factors known for this selection. The current factor joins the list even if the
// file does not have it, so that the box can select it.
void TfmNormals::ShowRingNormals()
{
    {
        const QSignalBlocker block(cbDistortion);
        QStringList factors;
        LoadRingNormals(FStimKey, FRes, SelectedAge(-1), FFileName, &factors, *FNormal, FDistortion);
        const QString text = FactorText(FDistortion);
        if (!factors.contains(text)) factors << text;
        factors.sort();
        cbDistortion->clear();
        cbDistortion->addItems(factors);
        // Looked up only now, because sorting has moved the entries.
        cbDistortion->setCurrentIndex(int(factors.indexOf(text)));
        cbDistortion->setEditText(text);
    }
    const TInternalNormal &n = *FNormal;
    // Ring r is at index r, and index 0 is not used here. Amplitudes are shown in nV, so 2.5e-8
    // becomes 25.0; times and ratios appear as stored.
    for (int r = 1; r <= kRings; ++r) {
        const size_t i = size_t(r);
        sgRingNormals->SetCells(1, r, OneDecimal(double(n.RingRelMin[i]) * kNano));
        sgRingNormals->SetCells(2, r, OneDecimal(double(n.RingRelMax[i]) * kNano));
        sgRingNormals->SetCells(3, r, OneDecimal(double(n.RingRTMin[i])));
        sgRingNormals->SetCells(4, r, OneDecimal(double(n.RingRTMax[i])));
        // Ring 1 shows a fixed 1, whatever FNormal holds for it.
        if (r == 1) {
            sgRingNormals->SetCells(5, r, QStringLiteral("1"));
            sgRingNormals->SetCells(6, r, QStringLiteral("1"));
        } else {
            sgRingNormals->SetCells(5, r, OneDecimal(double(n.RingRatioMin[i])));
            sgRingNormals->SetCells(6, r, OneDecimal(double(n.RingRatioMax[i])));
        }
    }
}

// File ends up in the message as the place that could not be written. The save handlers pass on
// the text they got back from the store functions.
void TfmNormals::ShowSaveError(const QString &File)
{
    ShowErrorMessage(TranslateText(QStringLiteral("The normals could not be saved to the file")) + QStringLiteral(" ") +
                         File,
                     QStringLiteral("The file or its folder cannot be written."));
}

// Takes the cells into FNormal in stored units and writes them for the current selection. FNormal
// changes before the file does, so it holds the new values even when writing fails.
void TfmNormals::SaveNormalXml()
{
    // Only the three amplitude rows keep absolute values of their own.
    for (int row = 4; row < sgNormRel->RowCount(); ++row)
        for (int col = 1; col <= 2; ++col)
            sgNormAbs->SetCells(col, row, sgNormRel->Cells(col, row));
    TInternalNormal &n = *FNormal;
    for (int k = 0; k < kStoredKinds; ++k) {
        const size_t i = size_t(k);
        // The reverse of FillNormalGrid: a cell is divided by the factor it was multiplied with,
        // so KindScale must not give 0 for a stored kind.
        const double rel = KindScale(k, true), abs = KindScale(k, false);
        // The defaults are in display units, 0 for a minimum and 1 for a maximum, and are divided
        // like a typed number.
        n.RelMin[i] = float(CellNumber(*sgNormRel, 1, k + 1, 0) / rel);
        n.RelMax[i] = float(CellNumber(*sgNormRel, 2, k + 1, 1) / rel);
        n.AbsMin[i] = float(CellNumber(*sgNormAbs, 1, k + 1, 0) / abs);
        n.AbsMax[i] = float(CellNumber(*sgNormAbs, 2, k + 1, 1) / abs);
    }
    // Back from uV to volts: 2.0 is stored as 0.000002.
    n.PlotMax[size_t(FRes)] = float(ReadNormalNumber(edPlotScale->text(), 1) / kMicro);
    QString error;
    // The range goes in by its position, with -1 for none, whereas LoadNormal is given an age.
    if (!SaveNormal(FStimKey, FRes, FAgeIndex, FFileName, n, error)) ShowSaveError(error);
}

// The counterpart of ShowRingNormals, column by column, stored under the current FDistortion. Only
// the amplitudes are scaled back; times and ratios are taken as they stand in the cells.
void TfmNormals::SaveRingNormalXml()
{
    TInternalNormal &n = *FNormal;
    for (int r = 1; r <= kRings; ++r) {
        const size_t i = size_t(r);
        n.RingRelMin[i] = float(CellNumber(*sgRingNormals, 1, r, 0) / kNano);
        n.RingRelMax[i] = float(CellNumber(*sgRingNormals, 2, r, 1) / kNano);
        n.RingRTMin[i] = float(CellNumber(*sgRingNormals, 3, r, 0));
        // The upper time defaults to 100, while the other upper limits default to 1.
        n.RingRTMax[i] = float(CellNumber(*sgRingNormals, 4, r, 100));
        n.RingRatioMin[i] = float(CellNumber(*sgRingNormals, 5, r, 1));
        n.RingRatioMax[i] = float(CellNumber(*sgRingNormals, 6, r, 1));
    }
    QString error;
    if (!SaveRingNormals(FStimKey, FRes, FAgeIndex, FFileName, FDistortion, n, error)) ShowSaveError(error);
}

void TfmNormals::btnSaveNormalsClick()
{
    SaveNormalXml();
}

void TfmNormals::btnSaveRingNormalsClick()
{
    SaveRingNormalXml();
}

// Settles the factor that was typed or picked and then loads its ring values. Empty text gives the
// default factor. editingFinished also comes when the focus leaves the edit, so this can run
// although the text has not changed.
void TfmNormals::cbDistortionChange()
{
    const QString text = cbDistortion->currentText().trimmed();
    const double factor = text.isEmpty() ? kDefaultDistortion : ReadNormalNumber(text, kDefaultDistortion);
    // Factors name elements by their hundredths; one beyond any stimulus would not fit them.
    FDistortion = std::abs(factor) <= kMaxDistortion ? float(factor) : kDefaultDistortion;
    {
        // The box gets the accepted factor in its usual form, so a refused number is replaced by
        // the default one.
        const QSignalBlocker block(cbDistortion);
        cbDistortion->setEditText(FactorText(FDistortion));
    }
    ShowRingNormals();
}

// The reload has to keep the ages, because LoadAll(true) would drop the position just set.
void TfmNormals::cbAgeRangeChange(int Index)
{
    FAgeIndex = Index;
    LoadAll(false);
}

// The flag is saved before the reload, because LoadAll(true) reads the age setup again and sets
// the check box from it.
void TfmNormals::cbAgeRelatedClick(bool Checked)
{
    FNormal->AgeRelated = Checked;
    QString error;
    if (!SaveAgeRelated(FFileName, Checked, error)) ShowSaveError(error);
    LoadAll(true);
}

// At least two ranges are kept: "1" and text that is no number both become 2. An entry of 5 gives
// six table rows, the heading included.
void TfmNormals::edAgeRangesExit()
{
    int n = StrToIntDef(edAgeRanges->text().trimmed(), 2);
    n = std::max(n, 2);
    edAgeRanges->setText(QString::number(n));
    sgAgeTable->SetRowCount(n + 1);
}

// Rebuilds the ranges from the table, taking ID and lower age; a lower age that is no number
// counts as 0. The upper age is not read from its column, and the reload afterwards shows the ages
// as loaded. With the age relation off, the ranges are saved as they are in FNormal.
void TfmNormals::btnSaveAgeSetupClick()
{
    if (cbAgeRelated->isChecked()) {
        FNormal->AgeRanges.clear();
        for (int row = 1; row < sgAgeTable->RowCount(); ++row) {
            TNormAgeRange r;
            r.ID = sgAgeTable->Cells(0, row);
            r.AgeFrom = StrToIntDef(sgAgeTable->Cells(1, row).trimmed(), 0);
            FNormal->AgeRanges << r;
        }
    }
    QString error;
    if (!SaveAgeTable(FFileName, *FNormal, error)) ShowSaveError(error);
    LoadAll(true);
}

void TfmNormals::cbStimulatorChange(int Index)
{
    // Clamped because the value indexes kStimKeys.
    FStimKey = QString::fromLatin1(kStimKeys[std::clamp(Index, 0, 3)]);
    LoadAll(false);
}

void TfmNormals::rgResolutionClick(int Index)
{
    FRes = std::clamp(Index, 0, kResolutions - 1);
    SetSaveCaption();
    LoadAll(false);
}

// Takes effect in the ini file at once, without a save button; when there is no ini file, nothing
// is kept.
void TfmNormals::cbIgnoreNormDBClick(bool Checked)
{
    if (TExtInifile *ini = ProgIni()) ini->WriteBool(kAnalyse, QStringLiteral("IgnoreNormDB"), Checked);
}

void TfmNormals::cbIgnoreNormDBMaxClick(bool Checked)
{
    if (TExtInifile *ini = ProgIni()) ini->WriteBool(kAnalyse, QStringLiteral("IgnoreNormDBMax"), Checked);
}

void TfmNormals::cbRingNormalModeChange(int Index)
{
    if (TExtInifile *ini = ProgIni()) ini->WriteInteger(kAnalyse, QStringLiteral("RingNormalsMode"), Index);
}

// Puts the built-in normals in place of the default file, after setting the old file aside under a
// name with date and time. Nothing happens while a user file is in use.
void TfmNormals::btnLoadDefaultsClick()
{
    if (!UsesDefaultFile()) return;
    if (ConfirmYesNo(QStringLiteral("This will replace you current normal setup with built in data - Continue?")) !=
        mrYes)
        return;
    // Fetched and tested before the file is touched, so that the current setup stays when there is
    // no built-in text.
    const QByteArray text = DefaultNormalsText();
    if (text.isEmpty()) {
        ShowInstallationCorrupted(QStringLiteral("MFNORMALS"));
        return;
    }
    const QString file = GetAppDir() + kDefaultFile;
    if (QFile::exists(file)) {
        // In this format nn means minutes, since mm is the month. QFile::rename does not
        // overwrite, so an existing file of the same name makes it fail and the defaults are not
        // written.
        const QString kept = GetAppDir() + QStringLiteral("mfnormals") +
                             FormatDateTime(QStringLiteral("_yyyymmdd_hhnnss"), Clock().Now()) + QStringLiteral(".xml");
        // The current setup must not be lost: without its copy the defaults do not replace it.
        if (!QFile::rename(file, kept)) {
            ShowSaveError(kept);
            return;
        }
    }
    // QSaveFile writes to a temporary file and puts it in place with commit(), so a write that
    // breaks off leaves no half-written normals.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit()) ShowSaveError(file);
    FFileName.clear();
    LoadAll(true);
}

// The name is kept without its folder, the form in which UsesDefaultFile compares it. Cancelling
// or choosing the name already in use changes nothing.
void TfmNormals::btnLoadUserFileClick()
{
    const QString chosen =
        FileChooser().SelectOpenFile(GetAppDir(), ToQtFileFilter(QStringLiteral("Normal XML file|*.xml")));
    if (chosen.isEmpty()) return;
    const QString name = QFileInfo(chosen).fileName();
    if (name == FFileName) return;
    FFileName = name;
    LoadAll(true);
}

// Copies the current file as it is on disk and goes on with the copy, so later saves go there.
// Cells that have not been saved are not part of it.
void TfmNormals::btnSaveUserFileClick()
{
    const QString chosen =
        FileChooser().SelectSaveFile(GetAppDir(), ToQtFileFilter(QStringLiteral("Normal XML file|*.xml")));
    if (chosen.isEmpty()) return;
    const QString name = QFileInfo(chosen).fileName();
    if (name == FFileName) return;
    const QString target = GetAppDir() + name;
    QFile source(NormalFileName(FFileName));
    QSaveFile copy(target);
    if (!source.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly)) {
        ShowSaveError(target);
        return;
    }
    // Leaving without commit() discards the new content, so a target that existed before keeps its
    // own.
    const QByteArray bytes = source.readAll();
    if (copy.write(bytes) != bytes.size() || !copy.commit()) {
        ShowSaveError(target);
        return;
    }
    // Switched only after the copy is in place. The new file has the content of the old one, so
    // the title is refreshed and nothing is loaded.
    FFileName = name;
    SetCaption();
}

} // namespace mfwindows
