/*
 * Builds the text editing dialog and carries out its New, Exit and Edit commands, mostly by
 * passing them to wEdit. The constructor sets up the menus and connects those commands; the open,
 * save and last commands get no handler here, and as the constructor is protected, a derived class
 * has to build the form. Text and SetText translate between the LF line ends of the widget and the
 * CR LF of callers, so code that reads wEdit directly sees LF.
 */
#include "mfcommon/windows/acquisition/text_edit_form.h"

#include "common/controls/named.h"
#include "common/controls/named_controls.h"
#include "common/dialogs/modal_runner.h"
#include "common/files/file_chooser.h"
#include "common/translate/translate.h"

#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace mfwindows {

namespace {
// Each filter pairs descriptions with patterns; ToQtFileFilter turns it into Qt's form before a
// dialog gets it.
const QString kOpenFilter = QStringLiteral("Text file (*.txt)|*.txt|Any file|*.*");
const QString kSaveFilter = QStringLiteral("Text file|*.txt");
const QString kCrLf = QStringLiteral("\r\n");
} // namespace

TTextEditForm::TTextEditForm(const QString &Name, const QString &LastCommand, bool ShortCuts, QWidget *Parent)
    : QDialog(Parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Edit Fixations-Text"));
    mMain = Named(new QMenuBar(this), "mMain");
    mFile = Named(mMain->addMenu(QStringLiteral("&File")), "mFile");
    mNew = NamedAction(mFile, "mNew", QStringLiteral("&New"));
    mOpenFile = NamedAction(mFile, "mOpenFile", QStringLiteral("&Open File"));
    mSaveAsFile = NamedAction(mFile, "mSaveAsFile", QStringLiteral("&Save As File"));
    mFile->addSeparator();
    mExit = NamedAction(mFile, "mExit", QStringLiteral("&Exit"));
    mEdit = Named(mMain->addMenu(QStringLiteral("&Edit")), "mEdit");
    mCut = NamedAction(mEdit, "mCut", QStringLiteral("Cu&t"));
    mCopy = NamedAction(mEdit, "mCopy", QStringLiteral("&Copy"));
    mPaste = NamedAction(mEdit, "mPaste", QStringLiteral("&Paste"));
    mDelete = NamedAction(mEdit, "mDelete", QStringLiteral("&Delete"));
    mEdit->addSeparator();
    mSelectAll = NamedAction(mEdit, "mSelectAll", QStringLiteral("Se&lect All"));
    // Added to the menu bar itself, so LastCommand is triggered directly and opens no menu.
    mSaveToStimulator = Named(mMain->addAction(LastCommand), "mSaveToStimulator");
    if (ShortCuts) {
        mCut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
        mCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
        mPaste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
        mDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    }

    wEdit = Named(new QPlainTextEdit(this), "wEdit");
    wEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setMenuBar(mMain);
    layout->addWidget(wEdit);
    resize(520, 380);

    connect(mNew, &QAction::triggered, this, &TTextEditForm::mNewClick);
    connect(mExit, &QAction::triggered, this, &TTextEditForm::mExitClick);
    connect(mCut, &QAction::triggered, this, &TTextEditForm::mCutClick);
    connect(mCopy, &QAction::triggered, this, &TTextEditForm::mCopyClick);
    connect(mPaste, &QAction::triggered, this, &TTextEditForm::mPasteClick);
    connect(mDelete, &QAction::triggered, this, &TTextEditForm::mDeleteClick);
    connect(mSelectAll, &QAction::triggered, this, &TTextEditForm::mSelectAllClick);
    InitForm(this);
}

TTextEditForm::~TTextEditForm()
{
    // Counterpart of InitForm in the constructor; it runs while the child controls still exist.
    UnregisterForm(this);
}

int TTextEditForm::Execute()
{
    return RunModal(*this);
}

QString TTextEditForm::Text() const
{
    QString text = wEdit->toPlainText();
    // No line end is added after the last line: the lines a and b give a, CR LF, b.
    text.replace(QLatin1Char('\n'), kCrLf);
    return text;
}

void TTextEditForm::SetText(const QString &Text)
{
    QString text = Text;
    // Each CR LF pair becomes one LF, so it counts as one line break in the widget. Setting the
    // text also drops the undo history.
    text.replace(kCrLf, QStringLiteral("\n"));
    wEdit->setPlainText(text);
}

QString TTextEditForm::ChooseOpenFile()
{
    return FileChooser().SelectOpenFile(QString(), ToQtFileFilter(kOpenFilter));
}

QString TTextEditForm::ChooseSaveFile()
{
    QString name = FileChooser().SelectSaveFile(QString(), ToQtFileFilter(kSaveFilter));
    // A new name such as notes becomes notes.txt, while an existing file called notes keeps its
    // name and a cancelled choice stays empty.
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty() && !QFileInfo::exists(name))
        name += QStringLiteral(".txt");
    return name;
}

void TTextEditForm::mNewClick()
{
    wEdit->clear();
}

void TTextEditForm::mExitClick()
{
    close();
}

void TTextEditForm::mCutClick()
{
    wEdit->cut();
}

void TTextEditForm::mCopyClick()
{
    wEdit->copy();
}

void TTextEditForm::mPasteClick()
{
    wEdit->paste();
}

void TTextEditForm::mDeleteClick()
{
    // textCursor returns a copy, but removing through it edits the shared document; without a
    // selection nothing changes.
    wEdit->textCursor().removeSelectedText();
}

void TTextEditForm::mSelectAllClick()
{
    wEdit->selectAll();
}

} // namespace mfwindows
