#pragma once

#include "platform/delphi/tcolor.h"

#include <QString>
#include <memory>

class QWidget;

// The boxes through which every part of the system talks to the operator. Each text is
// translated before it is shown; every box goes through MessageDlg.

// Question box with OK and Cancel: mrOk (1) or mrCancel (2).
[[nodiscard]] int ConfirmOkCancel(const QString &Text);
// Question box with Yes and No: mrYes (6) or mrNo (7).
[[nodiscard]] int ConfirmYesNo(const QString &Text);
// Information box with OK only.
void ShowTranslatedMessage(const QString &Text);
// The same box for a text that is translated already (one made of translated pieces).
void ShowMessageText(const QString &Text);
// Plain box: Text, a line break, "Error message: " and Detail.
void ShowErrorMessage(const QString &Text, const QString &Detail);
// Plain box: 'Title: "<text>" is illegal or invalid input - Enter new value!', a line break
// and "Valid Range:: Min - Max".
void ShowInvalidInputMessage(const QString &Title, const QWidget *Control, int Min, int Max);

// Results of EnsureDirExists.
constexpr int kDirExists = 0;  // there, or created after the user agreed
constexpr int kDirMissing = 1; // refused, or it could not be created

[[nodiscard]] int EnsureDirExists(const QString &folder);

// The two fixed error boxes of the multifocal program.
void ShowInstallationCorrupted(const QString &Detail);
void ShowRuntimeError(const QString &Detail);

// A maximised black window without border, on top of all others, with Text in Color at
// (50, 50) when Text is not empty. It waits DurationMs while processing messages (or processes
// them once for 0) and hands the window to the caller, who closes it by freeing it.
std::unique_ptr<QWidget> ShowFullScreenMessage(const QString &Text, TColor Color, int DurationMs);
