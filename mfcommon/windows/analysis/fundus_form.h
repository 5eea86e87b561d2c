#pragma once

#include <QDialog>
#include <QImage>
#include <QRect>
#include <QString>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QSpinBox;
class QWidget;
class TCombView;
class TDataSource;
class TDBGrid;
class TDM1;
class TImage;
class TScanData;
class TTable;

namespace mfwindows {

class TfmAnalysis;

// "Image Superposition": the segment field of the current recording laid over a fundus picture
// of the same patient from the pictures table, moved and scaled by hand (or placed on the
// scanning-laser grid), and saved as a picture file that may be added to the table.
class TfmFundus : public QDialog
{
    Q_OBJECT

public:
    // The analysis window prepares the overlay's map; the database module gives the pictures.
    TfmFundus(TfmAnalysis &Analysis, TDM1 *DM1, QWidget *Parent = nullptr);
    ~TfmFundus() override;

    // Sets the dialog up for the record and shows it modally; nothing without a patient number.
    void Setup(TScanData &Record);
    // The steps of Setup before the dialog is shown; false without a patient number.
    bool Prepare(TScanData &Record);

    // The overlay's bounds in the coordinates of paFundus.
    QRect OverlayBounds() const;
    void SetOverlayBounds(const QRect &Bounds);
    // The file the last save wrote, empty before one.
    const QString &SavedFileName() const { return FSavedFile; }
    const QString &PictureName() const { return FPictureName; }
    const QString &PictureExtension() const { return FPictureExt; }
    bool SloMode() const { return FSloMode; }
    const QImage &Picture() const;

    void FormCreate();
    void FormDestroy();
    void cbPlotsClick(QObject *Sender);
    void cbOutlinesClick(QObject *Sender);
    void cbAngleClick(QObject *Sender);
    void cbValuesClick(QObject *Sender);
    void cbNumbersClick(QObject *Sender);
    void btnMoveYpClick(QObject *Sender);
    void btnScalePClick(QObject *Sender);
    void DBGrid1CellClick();
    void Button1Click(QObject *Sender);
    void cbFormatChange(QObject *Sender);
    void Button2Click(QObject *Sender);
    void BitBtn1Click(QObject *Sender);

    QWidget *paFundus;
    TImage *imFundus;
    TCombView *cvFundus;
    QGroupBox *gbOptions;
    QCheckBox *cbPlots;
    QCheckBox *cbOutlines;
    QCheckBox *cbValues;
    QCheckBox *cbNumbers;
    QCheckBox *cbAngle;
    QPushButton *Button2; // "Select grid/plot color"
    QGroupBox *gbPictures;
    TDBGrid *DBGrid1;
    QGroupBox *gbFormat;
    QComboBox *cbFormat;
    QPushButton *Button1;    // "Save to file"
    QPushButton *btnSaveAdd; // "Save && add to DB"
    QPushButton *BitBtn1;    // "&Close window"
    QWidget *paMvSz;
    QPushButton *btnMoveLeft;
    QPushButton *btnMoveUp;
    QPushButton *btnMoveDown;
    QPushButton *btnMoveRight;
    QPushButton *btnScaleP;
    QPushButton *btnScaleM;
    QSpinBox *udDelta; // "Delta per click [pixels]"

private:
    void CreateControls();
    void FlagClick(QCheckBox *Box);
    void RefreshOverlay();
    void LoadSelectedPicture();
    void ClearPicture();
    bool SaveOverlay(const QImage &Bitmap, const QString &DialogName);
    void AddPictureRow();
    QString PictureFileOf(const QString &Stored) const;

    TfmAnalysis &FAnalysis;
    TDM1 *FDM1;
    std::unique_ptr<TTable> FPicts; // the dialog's own cursor on the pictures table
    std::unique_ptr<TDataSource> FPictsSource;
    TScanData *FRecord = nullptr;
    int FPatNo = 0;
    bool FSloMode = false;
    QString FPictureName;
    QString FPictureExt;
    QString FDescription;
    QString FEye;
    QString FSavedFile;
    QRect FOverlay; // in the coordinates of paFundus, also while too small to be shown
};

} // namespace mfwindows
