#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TColorStringGrid;

namespace mfwindows {

class TInternalNormal;

// "Internal Reference Normals per Stimulator and Resolution": shows and edits the internal
// normals of mfnormals.xml per stimulator, resolution and age range, the ring normals per
// distortion factor, and the normal options of the analysis in the program ini.
class TfmNormals : public QDialog
{
    Q_OBJECT

public:
    explicit TfmNormals(QWidget *Parent = nullptr);
    ~TfmNormals() override;

    // Fills the dialog for the stimulator key ("MON_HX", "MON_DART", "SLO_HX", "SLO_DART"),
    // the resolution index and the file name (empty: the default file) and shows it modally.
    int Execute(const QString &StimKey, int Res, const QString &FileName);
    // Reads the options and normals into the controls; with ReloadAges also the age table.
    void LoadAll(bool ReloadAges);
    void ShowRingNormals();

    const TInternalNormal &Normal() const { return *FNormal; }
    const QString &FileName() const { return FFileName; }
    const QString &StimKey() const { return FStimKey; }
    int Res() const { return FRes; }
    float Distortion() const { return FDistortion; }
    int AgeIndex() const { return FAgeIndex; }

    QLabel *lbStimulator;
    QComboBox *cbStimulator;
    QGroupBox *rgResolution;
    QRadioButton *rbRes[7];
    QTabWidget *pcNormals;
    QWidget *tsNormals;
    QGroupBox *gbNormRel;
    TColorStringGrid *sgNormRel;
    QGroupBox *gbNormAbs;
    TColorStringGrid *sgNormAbs;
    QLabel *lbPlotScale;
    QLineEdit *edPlotScale;
    QPushButton *btnSaveNormals;
    QWidget *tsRingNormals;
    QLabel *lbDistortion;
    QComboBox *cbDistortion;
    TColorStringGrid *sgRingNormals;
    QPushButton *btnSaveRingNormals;
    QGroupBox *gbAge;
    QCheckBox *cbAgeRelated;
    QComboBox *cbAgeRange;
    QWidget *pnAge;
    QLabel *lbAgeRanges;
    QLineEdit *edAgeRanges;
    TColorStringGrid *sgAgeTable;
    QPushButton *btnSaveAgeSetup;
    QGroupBox *gbOptions;
    QCheckBox *cbIgnoreNormDB;
    QCheckBox *cbIgnoreNormDBMax;
    QLabel *lbRingNormalMode;
    QComboBox *cbRingNormalMode;
    QPushButton *btnLoadDefaults;
    QPushButton *btnLoadUserFile;
    QPushButton *btnSaveUserFile;
    QPushButton *btnClose;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private slots:
    void cbStimulatorChange(int Index);
    void rgResolutionClick(int Index);
    void btnSaveNormalsClick();
    void btnSaveRingNormalsClick();
    void cbDistortionChange();
    void cbAgeRangeChange(int Index);
    void cbAgeRelatedClick(bool Checked);
    void edAgeRangesExit();
    void btnSaveAgeSetupClick();
    void cbIgnoreNormDBClick(bool Checked);
    void cbIgnoreNormDBMaxClick(bool Checked);
    void cbRingNormalModeChange(int Index);
    void btnLoadDefaultsClick();
    void btnLoadUserFileClick();
    void btnSaveUserFileClick();

private:
    void FormCreate();
    void BuildLayout();
    void SetCaption();
    void SetSaveCaption();
    void FillNormalGrid(TColorStringGrid &Grid, bool Normalised);
    void FitNameColumn(TColorStringGrid &Grid);
    void SaveNormalXml();
    void SaveRingNormalXml();
    // The age the loaders get: the selected range's start, 0 for the first, else Fallback.
    int SelectedAge(int Fallback) const;
    bool UsesDefaultFile() const;
    void ShowSaveError(const QString &File);

    std::unique_ptr<TInternalNormal> FNormal;
    QButtonGroup *FResButtons = nullptr;
    QString FFileName;
    QString FStimKey = QStringLiteral("MON_HX");
    int FRes = 4;
    float FDistortion = 4.0f;
    int FAgeIndex = -1;
};

} // namespace mfwindows
