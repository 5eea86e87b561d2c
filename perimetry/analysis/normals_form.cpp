/*
 * Edits whole-number limits per analysis kind for one stimulation mode, with one set of edits
 * shared by the three types minimum, maximum and threshold. Execute sets the mode, loads the first
 * type and runs the dialog; a click on a type stores the edits under the type loaded before and
 * then reloads them. FType and FMode decide which ini sections the texts go to, so SaveValues has
 * to run before FType changes. Rows are positions on the screen, while the value arrays are
 * indexed by kind, with kRowKinds translating between them.
 */
#include "perimetry/analysis/normals_form.h"

#include "common/config/general_data.h"
#include "common/controls/named_controls.h"
#include "common/dialogs/modal_runner.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "perimetry/analysis/analysis_form.h"
#include "perimetry/analysis/core/result_rules.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace perimetry {

namespace {

QString T(const char *Text)
{
    return TranslateText(QString::fromUtf8(Text));
}

// Same order as kRowKinds; the edits of the absolute column take these names with an "A" appended.
constexpr std::array<const char *, TfmNormals::kRows> kEditNames{
    "edAmplab", "edAmpla", "edAmplbc", "edLata", "edLatb", "edLatc", "edEffVal", "edFourier", "edFFT60"};

// toInt accepts only a complete whole number in int range: " 20 " gives 20 and "-3" gives -3,
// while an empty text, "12.5" and "7 uV" all give 1.
int WholeOrOne(const QString &Text)
{
    bool ok = false;
    const int value = Text.trimmed().toInt(&ok);
    return ok ? value : 1;
}

} // namespace

// The absolute section for type MIN and mode "a=b" is "Norm_A_MIN_a_b"; blanks in the mode name
// stay.
QString NormSectionName(bool Absolute, const QString &Type, const QString &Mode)
{
    return (Absolute ? QStringLiteral("Norm_A_") : QStringLiteral("Norm_R_")) + Type + QLatin1Char('_') +
           SafeIniName(Mode, false);
}

QString PlotNormalKey(const QString &Type, const QString &Mode)
{
    return Type + QLatin1Char('_') + SafeIniName(Mode, false);
}

TfmNormals::TfmNormals(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmNormals"));
    setWindowTitle(T("Threshold and Plot Range"));
    auto *column = new QVBoxLayout(this);
    rgType = Named(new QGroupBox(T("Type"), this), "rgType");
    auto *types = new QHBoxLayout(rgType);
    rgTypeButtons = new QButtonGroup(this);
    const char *typeNames[3] = {"Minimum", "Maximum", "Threshold (good/bad)"};
    for (int i = 0; i < 3; ++i) {
        rbType[size_t(i)] = Named(new QRadioButton(T(typeNames[i]), rgType), QStringLiteral("rbType%1").arg(i));
        // rgTypeClick turns the ids 0, 1 and 2 into MIN, MAX and THR, so typeNames must keep this
        // order.
        rgTypeButtons->addButton(rbType[size_t(i)], i);
        types->addWidget(rbType[size_t(i)]);
    }
    column->addWidget(rgType);
    gbData = Named(new QGroupBox(T("Normal Minima"), this), "gbData");
    auto *grid = new QGridLayout(gbData);
    grid->addWidget(CaptionLabel(gbData, T("Area-Normalized")), 0, 1, 1, 2);
    grid->addWidget(CaptionLabel(gbData, T("Absolute")), 0, 3, 1, 2);
    for (int r = 0; r < kRows; ++r) {
        // Row and kind differ at the end: row 8 stands for kind 10, so the kind tables cannot be
        // indexed with r.
        const int kind = kRowKinds[size_t(r)];
        const TKindInfo &info = kKinds[size_t(kind)];
        const QString name = QString::fromLatin1(kEditNames[size_t(r)]);
        lbKind[size_t(r)] =
            NamedLabel(gbData, QStringLiteral("lbKind%1").arg(kind), TranslateText(QString::fromUtf8(info.Name)));
        edNormalised[size_t(r)] = NamedEdit(gbData, name);
        edAbsolute[size_t(r)] = NamedEdit(gbData, name + QLatin1Char('A'));
        lbUnitNormalised[size_t(r)] =
            NamedLabel(gbData, QStringLiteral("lbUnitR%1").arg(kind), QString::fromUtf8(info.UnitNormalised));
        // The SNR has no unit in the absolute column.
        lbUnitAbsolute[size_t(r)] = NamedLabel(gbData, QStringLiteral("lbUnitA%1").arg(kind),
                                               kind == 6 ? QString() : QString::fromUtf8(info.UnitAbsolute));
        for (QLineEdit *edit : {edNormalised[size_t(r)], edAbsolute[size_t(r)]})
            edit->setMaximumWidth(90);
        // Grid row 0 holds the column captions.
        const int row = r + 1;
        grid->addWidget(lbKind[size_t(r)], row, 0);
        grid->addWidget(edNormalised[size_t(r)], row, 1);
        grid->addWidget(lbUnitNormalised[size_t(r)], row, 2);
        grid->addWidget(edAbsolute[size_t(r)], row, 3);
        grid->addWidget(lbUnitAbsolute[size_t(r)], row, 4);
        // The N2 (c) rows are kept and stored but not shown.
        const bool shown = kind != 2 && kind != 5;
        for (QWidget *w :
             std::initializer_list<QWidget *>{lbKind[size_t(r)], edNormalised[size_t(r)], edAbsolute[size_t(r)],
                                              lbUnitNormalised[size_t(r)], lbUnitAbsolute[size_t(r)]})
            w->setVisible(shown);
    }
    column->addWidget(gbData);
    // The named members are filled through their addresses, so both lists must follow the row
    // order of kEditNames; a swapped entry would make a name point to another row's edit.
    QLineEdit **normalised[kRows] = {&edAmplab, &edAmpla,  &edAmplbc,  &edLata, &edLatb,
                                     &edLatc,   &edEffVal, &edFourier, &edFFT60};
    QLineEdit **absolute[kRows] = {&edAmplabA, &edAmplaA,  &edAmplbcA,  &edLataA, &edLatbA,
                                   &edLatcA,   &edEffValA, &edFourierA, &edFFT60A};
    for (int r = 0; r < kRows; ++r) {
        *normalised[r] = edNormalised[size_t(r)];
        *absolute[r] = edAbsolute[size_t(r)];
    }
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(CaptionLabel(this, T("Plot scale [uV]")));
    edAmpl61 = NamedEdit(this, "edAmpl61");
    edAmpl61->setMaximumWidth(90);
    bottom->addWidget(edAmpl61);
    bottom->addStretch();
    btnOk = NamedButton(this, "btnOk", T("OK"));
    btnOk->setDefault(true);
    bottom->addWidget(btnOk);
    column->addLayout(bottom);
    connect(rgTypeButtons, &QButtonGroup::idClicked, this, [this] { rgTypeClick(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    FormCreate();
}

TfmNormals::~TfmNormals()
{
    UnregisterForm(this);
}

void TfmNormals::FormCreate()
{
    InitForm(this);
}

int TfmNormals::Execute(const QString &ModeName)
{
    FMode = ModeName;
    setWindowTitle(T("Threshold and Plot range for") + QStringLiteral(" ") + ModeName);
    // The first type selected.
    rbType[0]->setChecked(true);
    // setChecked does not emit idClicked, so the values have to be loaded by a direct call.
    rgTypeClick();
    // The values are saved however the dialog ends.
    const int result = RunModal(*this);
    SaveValues();
    return result;
}

void TfmNormals::rgTypeClick()
{
    // The button group already reports the new type here, but FType still names the one whose
    // values the edits hold. It is empty on the first call after construction, when nothing has
    // been loaded that could be stored.
    if (!FType.isEmpty()) SaveValues();
    const int index = rgTypeButtons->checkedId();
    FType = index == 0 ? QStringLiteral("MIN") : index == 1 ? QStringLiteral("MAX") : QStringLiteral("THR");
    gbData->setTitle(index == 0   ? T("Normal Minima")
                     : index == 1 ? T("Normal Maxima")
                                  : T("Good/Bad threshold values"));
    int plotScale = 1;
    TfmAnalysis::ReadNormSet(FType, FNormalised, plotScale, false, FMode);
    TfmAnalysis::ReadNormSet(FType, FAbsolute, plotScale, true, FMode);
    for (int r = 0; r < kRows; ++r) {
        const size_t kind = size_t(kRowKinds[size_t(r)]);
        edNormalised[size_t(r)]->setText(QString::number(FNormalised[kind]));
        edAbsolute[size_t(r)]->setText(QString::number(FAbsolute[kind]));
    }
    edAmpl61->setText(QString::number(plotScale));
}

void TfmNormals::btnOkClick()
{
    // Execute saves once more after the dialog has ended, which writes the same texts again.
    SaveValues();
    accept();
}

void TfmNormals::SaveValues()
{
    // Before a type is loaded the edits are empty, and storing them would write 1 for every row.
    if (FType.isEmpty() || !GeneralData().ProgIni) return;
    TExtInifile &ini = *GeneralData().ProgIni;
    const QString absolute = NormSectionName(true, FType, FMode);
    const QString normalised = NormSectionName(false, FType, FMode);
    for (int r = 0; r < kRows; ++r) {
        // The key is the untranslated kind name, unlike the label, so stored limits do not depend
        // on the program's language. The hidden rows are written too.
        const QString key = QString::fromUtf8(kKinds[size_t(kRowKinds[size_t(r)])].Name);
        ini.WriteInteger(absolute, key, WholeOrOne(edAbsolute[size_t(r)]->text()));
        ini.WriteInteger(normalised, key, WholeOrOne(edNormalised[size_t(r)]->text()));
    }
    // The key has no part for absolute or normalised output, so both columns share one plot scale
    // per type and mode.
    ini.WriteInteger(QString::fromLatin1(kPlotNormalSection), PlotNormalKey(FType, FMode),
                     WholeOrOne(edAmpl61->text()));
}

} // namespace perimetry
