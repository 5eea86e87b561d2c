/*
 * Puts together the texts of the operator's boxes and shows them through MessageDlg, whose result
 * tells callers of the question boxes what was pressed. Fixed pieces are translated before control
 * contents, numbers or folder names are joined on, and a finished text goes to ShowMessageText,
 * which does not translate it again. The full-screen window stands apart: it is a bare widget that
 * the caller owns.
 */
#include "common/dialogs/message_routines.h"

#include "common/dialogs/control_text.h"
#include "common/dialogs/waits.h"
#include "common/files/path_names.h"
#include "common/translate/translate.h"
#include "platform/delphi/format.h"
#include "platform/ui/message_dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace {
// The line break inside a box text.
const QString kLineBreak = QStringLiteral("\n");

void ShowPlainMessage(const QString &text)
{
    MessageDlg(text, TMsgDlgType::mtCustom, mbOK);
}
} // namespace

int ConfirmOkCancel(const QString &Text)
{
    return MessageDlg(TranslateText(Text), TMsgDlgType::mtConfirmation, mbOK | mbCancel);
}

int ConfirmYesNo(const QString &Text)
{
    return MessageDlg(TranslateText(Text), TMsgDlgType::mtConfirmation, mbYes | mbNo);
}

void ShowTranslatedMessage(const QString &Text)
{
    ShowMessageText(TranslateText(Text));
}

void ShowMessageText(const QString &Text)
{
    // It tells, it asks nothing: the information icon, not the question mark.
    MessageDlg(Text, TMsgDlgType::mtInformation, mbOK);
}

// Detail is translated here as well, so callers pass it as it is.
void ShowErrorMessage(const QString &Text, const QString &Detail)
{
    ShowPlainMessage(TranslateText(Text) + kLineBreak + TranslateText(QStringLiteral("Error message")) +
                     QStringLiteral(": ") + TranslateText(Detail));
}

// The box quotes what the control holds at this moment, so call it before the control is reset to
// a valid value.
void ShowInvalidInputMessage(const QString &Title, const QWidget *Control, int Min, int Max)
{
    ShowPlainMessage(TranslateText(Title) + QStringLiteral(": \"") + ControlText(Control) + QStringLiteral("\" ") +
                     TranslateText(QStringLiteral("is illegal or invalid input - Enter new value!")) + kLineBreak +
                     TranslateText(QStringLiteral("Valid Range:")) + QStringLiteral(": ") + IntToStr(Min) +
                     QStringLiteral(" - ") + IntToStr(Max));
}

int EnsureDirExists(const QString &folder)
{
    const QString path = NormalizeSlashes(folder);
    // An empty path never counts as present: the question still comes, and Yes then ends in the
    // error box.
    if (!path.isEmpty() && QFileInfo(path).isDir()) return kDirExists;
    const QString question = TranslateText(QStringLiteral("Directory not found - try to create")) +
                             QStringLiteral(" \"") + folder + QStringLiteral(" ?");
    if (MessageDlg(question, TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes) return kDirMissing;
    // mkpath creates missing parents too; the second isDir() checks that a folder really stands
    // there before success is reported.
    if (!path.isEmpty() && QDir().mkpath(path) && QFileInfo(path).isDir()) return kDirExists;
    MessageDlg(TranslateText(QStringLiteral("Creation of directory failed")) + QStringLiteral(": ") + folder,
               TMsgDlgType::mtError, mbOK);
    return kDirMissing;
}

void ShowInstallationCorrupted(const QString &Detail)
{
    ShowErrorMessage(QStringLiteral("Installation corrupted! Please contact distributor."), Detail);
}

void ShowRuntimeError(const QString &Detail)
{
    ShowErrorMessage(QStringLiteral("Runtime Error occured!"), Detail);
}

// The window has no parent, so the returned pointer alone keeps it alive: a caller that drops the
// result closes it right after the wait.
std::unique_ptr<QWidget> ShowFullScreenMessage(const QString &Text, TColor Color, int DurationMs)
{
    auto form = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    form->setObjectName(QStringLiteral("fmFullScreenMessage"));
    QFont font = form->font();
    font.setFamily(QStringLiteral("Tahoma"));
    form->setFont(font);
    if (!Text.isEmpty()) {
        // Created after the window's font is set, the label takes over Tahoma and changes only the
        // size; as a child it is freed with the window.
        auto *label = new QLabel(TranslateText(Text), form.get());
        label->setObjectName(QStringLiteral("lbText"));
        QFont labelFont = label->font();
        labelFont.setPointSize(12);
        label->setFont(labelFont);
        QPalette labelPalette = label->palette();
        labelPalette.setColor(QPalette::WindowText, TColorToQColor(Color));
        label->setPalette(labelPalette);
        label->move(50, 50);
        label->adjustSize();
    }
    QPalette palette = form->palette();
    palette.setColor(QPalette::Window, Qt::black);
    form->setPalette(palette);
    form->setAutoFillBackground(true);
    form->showMaximized();
    // Without a pass through the event loop the window might not be painted before the caller goes
    // on; a negative duration is handled like 0.
    if (DurationMs > 0)
        WaitMsProcessingMessages(DurationMs);
    else
        QCoreApplication::processEvents();
    return form;
}
