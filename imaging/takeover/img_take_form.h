#pragma once

#include <QDialog>
#include <QStringList>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class TDM1;
class TImage;

// "Image Takeover": takes a picture file that an imaging device left in a folder into the
// picture folder and registers it as a picture of the patient; the picture taken over last
// becomes the current patient picture.
class TfmImgTake : public QDialog
{
    Q_OBJECT

public:
    explicit TfmImgTake(TDM1 &Module, QWidget *Parent = nullptr);
    ~TfmImgTake() override;

    // An empty source folder means the configured exchange folder. Shows the dialog modally
    // when the folder exists, else says so.
    void ShowTakeover(int PatNo, const QString &PatText, const QString &SourceDir, const QString &Description,
                      const QString &Eye);
    void FindFiles();

    const QStringList &Files() const { return m_files; }
    int Selection() const { return m_selection; }
    const QString &PictureDir() const { return m_pictDir; }
    const QString &Eye() const { return m_eye; }

    QListWidget *lbImages;
    QLabel *lbNoImage;
    TImage *imPatPict;
    QGroupBox *rgEye;
    QRadioButton *rbEyeR;
    QRadioButton *rbEyeL;
    QPushButton *btnFindFiles;
    QPushButton *btnClearExDir;
    QPushButton *btnMoveToDB;
    QPushButton *BitBtn2;
    QPushButton *BitBtn1;

public slots:
    void btnFindFilesClick();
    void btnClearExDirClick();
    void btnMoveToDBClick();
    void BitBtn2Click();
    void lbImagesClick();
    void rgEyeClick();

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void ClearPreview();
    void UpdateCaption();
    // The target in the picture folder for the file; empty when the copy failed.
    QString TakeOver(const QString &Source);

    TDM1 &m_module;
    int m_patNo = 0;
    QString m_patText;
    QString m_description;
    QString m_sourceDir;
    QString m_pictDir;
    QString m_fileExt;
    QString m_eye;
    QStringList m_files;
    int m_selection = -1;
};
