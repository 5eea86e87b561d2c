/*
 * Copies a chosen picture from an exchange folder into the picture folder and registers it for the
 * patient. ShowTakeover stores the patient, folders and eye, then fills the list through FindFiles
 * and runs the dialog. A click in the list loads the preview and, only if that works, sets
 * m_selection, which both the takeover and the full view depend on. Row i of the list box and
 * entry i of m_files are the same file, so the two are always cleared and filled together.
 */
#include "imaging/takeover/img_take_form.h"

#include "common/controls/edge_layout.h"
#include "common/controls/named_controls.h"
#include "common/dialogs/form_placement.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/help/context_help.h"
#include "common/images/full_image_form.h"
#include "common/images/graph_ops.h"
#include "common/images/image_view.h"
#include "common/translate/translate.h"
#include "imaging/fundus/fundus_settings.h"
#include "platform/clock/clock.h"
#include "platform/delphi/datetime.h"
#include "records/db/current_patient_picture.h"
#include "records/db/dm1.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Empty means that the file could not be opened or read; an empty file still has a hash of 32
// bytes.
QByteArray FileHash(const QString &Path)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) return QByteArray();
    return hash.result();
}

bool SameContent(const QString &A, const QString &B)
{
    // Different sizes settle the question without reading either file.
    if (QFileInfo(A).size() != QFileInfo(B).size()) return false;
    const QByteArray a = FileHash(A);
    // Two unreadable files both give an empty hash, so the first must not be empty, or they would
    // count as equal.
    return !a.isEmpty() && a == FileHash(B);
}

// Name + "_" + date-time + extension, beside the taken name, not yet there.
QString UniqueTarget(const QString &Target)
{
    const QFileInfo info(Target);
    // completeBaseName cuts at the last dot only: "eye.left.jpg" gives the stem "eye.left" and
    // keeps "jpg" for the extension.
    const QString stem = info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('_') +
                         FormatDateTime(QStringLiteral("yyyymmdd-hhnnss-zzz"), Clock().Now());
    const QString ext = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString candidate = stem + ext;
    // Needed only if the name with the time stamp is taken too; the first further try ends in
    // "-2".
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = stem + QLatin1Char('-') + QString::number(n) + ext;
    return candidate;
}
} // namespace

TfmImgTake::TfmImgTake(TDM1 &Module, QWidget *Parent) : QDialog(Parent), m_module(Module)
{
    setObjectName(QStringLiteral("fmImgTake"));
    setWindowTitle(QStringLiteral("Image Takeover"));
    lbImages = Named(new QListWidget(this), "lbImages");
    auto *pnImage = Named(new QWidget(this), "pnImage");
    imPatPict = Named(new TImage(pnImage), "imPatPict");
    imPatPict->SetProportional(true);
    imPatPict->SetCenter(true);
    // Lets eventFilter open the full view on a click on the picture.
    imPatPict->installEventFilter(this);
    // The notice is written over the picture's whole area.
    lbNoImage = NamedLabel(imPatPict, "lbNoImage", QStringLiteral("No Image."));
    lbNoImage->setAlignment(Qt::AlignCenter);
    (new TEdgeLayout(imPatPict))->AddWidget(lbNoImage, TEdge::Client);
    auto *image = new QVBoxLayout(pnImage);
    image->setContentsMargins(0, 0, 0, 0);
    image->addWidget(imPatPict);
    pnImage->setMinimumSize(320, 240);

    rgEye = Named(new QGroupBox(QStringLiteral("Eye"), this), "rgEye");
    rbEyeR = Named(new QRadioButton(QStringLiteral("R"), rgEye), "rbEyeR");
    rbEyeL = Named(new QRadioButton(QStringLiteral("L"), rgEye), "rbEyeL");
    auto *eyes = new QHBoxLayout(rgEye);
    eyes->addWidget(rbEyeR);
    eyes->addWidget(rbEyeL);

    btnFindFiles = NamedButton(this, "btnFindFiles", QStringLiteral("Find Image files"));
    btnClearExDir = NamedButton(this, "btnClearExDir", QStringLiteral("Clear exchange directory"));
    btnMoveToDB = NamedButton(this, "btnMoveToDB", QStringLiteral("Takeover selected image"));
    BitBtn2 = NamedButton(this, "BitBtn2", QStringLiteral("Full View/Print"));
    BitBtn1 = NamedButton(this, "BitBtn1", QStringLiteral("&Close"));

    auto *left = new QVBoxLayout;
    left->addWidget(NamedLabel(this, "lbFiles", QStringLiteral("Files")));
    left->addWidget(lbImages, 1);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(rgEye);
    AddWidgets(buttons, {btnFindFiles, btnClearExDir, btnMoveToDB, BitBtn2});
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addWidget(pnImage, 2);
    layout->addLayout(buttons);
    setFixedSize(820, 420);

    connect(btnFindFiles, &QPushButton::clicked, this, &TfmImgTake::btnFindFilesClick);
    connect(btnClearExDir, &QPushButton::clicked, this, &TfmImgTake::btnClearExDirClick);
    connect(btnMoveToDB, &QPushButton::clicked, this, &TfmImgTake::btnMoveToDBClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TfmImgTake::BitBtn2Click);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(lbImages, &QListWidget::itemClicked, this, &TfmImgTake::lbImagesClick);
    // clicked comes from the user and not from setChecked, so ShowTakeover can preset a button
    // without rgEyeClick overwriting m_eye.
    connect(rbEyeR, &QRadioButton::clicked, this, &TfmImgTake::rgEyeClick);
    connect(rbEyeL, &QRadioButton::clicked, this, &TfmImgTake::rgEyeClick);
    InitForm(this);
    m_sourceDir = FundusExchangeDir();
}

TfmImgTake::~TfmImgTake()
{
    UnregisterForm(this);
}

// Stores everything the handlers need before the folder is checked, so the values are set even
// when the dialog is not shown.
void TfmImgTake::ShowTakeover(int PatNo, const QString &PatText, const QString &SourceDir, const QString &Description,
                              const QString &Eye)
{
    m_patNo = PatNo;
    m_patText = PatText;
    m_description = Description;
    m_sourceDir = SourceDir.isEmpty() ? FundusExchangeDir() : SourceDir;
    m_pictDir = FundusPictureDir(m_module.ImageDir);
    m_fileExt = FundusFileExt(QStringLiteral("jpg"));
    m_eye = Eye;
    // Spaces and case do not matter: " od " becomes "OD", checks R, stores the button's letter in
    // m_eye and locks the choice.
    const QString eye = Eye.trimmed().toUpper();
    // The picture table keeps one letter of the eye: "OD" and "OS" are stored as the choice's.
    if (eye == QLatin1String("L") || eye == QLatin1String("OS")) {
        rbEyeL->setChecked(true);
        rgEye->setEnabled(false);
        m_eye = rbEyeL->text();
    } else if (eye == QLatin1String("R") || eye == QLatin1String("OD")) {
        rbEyeR->setChecked(true);
        rgEye->setEnabled(false);
        m_eye = rbEyeR->text();
    } else {
        // An eye not recognised leaves the choice to the user; until a button is clicked, m_eye
        // keeps the text passed in.
        rgEye->setEnabled(true);
    }
    if (m_sourceDir.isEmpty() || !QFileInfo(m_sourceDir).isDir()) {
        ShowTranslatedMessage(QStringLiteral("Exchange directory not found or not set in configuration menu"));
        return;
    }
    UpdateCaption();
    FindFiles();
    CenterOnScreen(this);
    RunModal(*this);
}

void TfmImgTake::UpdateCaption()
{
    setWindowTitle(TranslateText(QStringLiteral("Image Takeover for ")) + m_patText + QStringLiteral(", Eye:") + m_eye);
}

// Selection and preview are reset together, so no file can be taken over or enlarged while the
// notice is shown.
void TfmImgTake::ClearPreview()
{
    m_selection = -1;
    imPatPict->SetPicture(QImage());
    lbNoImage->show();
}

// Reads the folder anew and drops the selection, because row numbers from the earlier list may now
// mean other files.
void TfmImgTake::FindFiles()
{
    lbImages->clear();
    m_files.clear();
    const QDir dir(m_sourceDir);
    if (!m_sourceDir.isEmpty() && dir.exists()) {
        // Name filters of QDir ignore case by default, so "*.jpg" finds "A.JPG" as well;
        // subfolders are not searched.
        for (const QString &name :
             dir.entryList({QStringLiteral("*.") + m_fileExt}, QDir::Files | QDir::Hidden, QDir::Name)) {
            lbImages->addItem(name);
            m_files << dir.filePath(name);
        }
    } else {
        ShowMessageText(QStringLiteral("Directory does not exist: ") + m_sourceDir);
    }
    // Depends on there being files, not on a selection, which is why btnMoveToDBClick checks the
    // selection itself.
    btnMoveToDB->setEnabled(!m_files.isEmpty());
    ClearPreview();
}

void TfmImgTake::btnFindFilesClick()
{
    FindFiles();
}

// Deletes the files of the last listing only. One that arrived since then is kept, and the new
// listing shows it together with those that could not be removed.
void TfmImgTake::btnClearExDirClick()
{
    for (const QString &file : std::as_const(m_files))
        QFile::remove(file);
    FindFiles();
}

void TfmImgTake::lbImagesClick()
{
    // Done first, so a file that is gone or cannot be loaded does not leave the previous one
    // selected.
    ClearPreview();
    const int row = lbImages->currentRow();
    // The device or another program may have removed the file since it was listed.
    if (row < 0 || row >= m_files.size() || !QFileInfo(m_files[row]).isFile()) return;
    QImage picture;
    if (LoadPictureFile(picture, m_files[row])) {
        imPatPict->SetPicture(picture);
        lbNoImage->hide();
        m_selection = row;
    } else {
        ShowTranslatedMessage(QStringLiteral("unsupported file format, cannot load"));
    }
}

// Decides the name in the picture folder and copies the file there; the source stays in the
// exchange folder. If the name is taken by the same content, the filed picture is returned without
// a second copy; if by other content, the copy gets a name with a time stamp.
QString TfmImgTake::TakeOver(const QString &Source)
{
    QString target = m_pictDir + QLatin1Char('/') + QFileInfo(Source).fileName();
    if (QFileInfo::exists(target)) {
        // A device reuses its file names: only the very same picture is the one filed before.
        if (SameContent(Source, target)) return target;
        target = UniqueTarget(target);
    }
    // QFile::copy does not overwrite, so a target that appears after the check makes the copy fail
    // instead of being replaced.
    return QFile::copy(Source, target) ? target : QString();
}

void TfmImgTake::btnMoveToDBClick()
{
    // Checked before the selection, since without the picture folder no file could be taken over.
    if (m_pictDir.isEmpty() || !QFileInfo(m_pictDir).isDir()) {
        ShowMessageText(TranslateText(QStringLiteral("SIRO image directory does not exist: ")) + m_pictDir);
        return;
    }
    if (m_selection < 0 || m_selection >= m_files.size()) {
        ShowTranslatedMessage(QStringLiteral("Select image file first!"));
        return;
    }
    const QString target = TakeOver(m_files[m_selection]);
    // Set before the failure check: after a failed copy the target is empty, and so is the current
    // patient picture.
    CurrentPatientPicture() = target;
    if (target.isEmpty()) {
        ShowTranslatedMessage(QStringLiteral("Copy File to SIRO system failed (check directories/access rights)!"));
        return;
    }
    // The database module reports its own failures.
    (void)m_module.AddPatientPicture(m_patNo, m_description, target, m_eye);
}

void TfmImgTake::rgEyeClick()
{
    // The buttons exclude each other, so when L is not checked the click was on R.
    m_eye = rbEyeL->isChecked() ? QStringLiteral("L") : QStringLiteral("R");
    UpdateCaption();
}

void TfmImgTake::BitBtn2Click()
{
    // Also reached by a click on the picture area, where nothing may be selected yet.
    if (m_selection < 0 || m_selection >= m_files.size()) return;
    TfmFullImage view(this);
    view.ShowImage(m_patText, m_files[m_selection], m_eye, m_description);
}

bool TfmImgTake::eventFilter(QObject *Watched, QEvent *Event)
{
    // The event is passed on afterwards, so the picture still handles its own mouse release.
    if (Watched == imPatPict && Event->type() == QEvent::MouseButtonRelease) BitBtn2Click();
    return QDialog::eventFilter(Watched, Event);
}

void TfmImgTake::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_F1) {
        ShowContextHelp(this);
        return;
    }
    // Keeps the usual dialog keys, such as Escape to close.
    QDialog::keyPressEvent(Event);
}
