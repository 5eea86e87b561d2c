#pragma once

#include <QString>

class QLineEdit;
class QWidget;

// Range checks of numbers typed into controls. None of them raises for text that is no
// number: the Read and Validate routines return false, the Check routines also show their
// plain message and give the control the focus.

// The control's text read with the process-wide decimal separator; true, with Value set,
// when Min <= value <= Max (compared as stored, in single precision).
[[nodiscard]] bool ReadFloatFromControl(const QWidget *Control, float &Value, float Min, float Max);
// The control's text as an integer (decimal or "$" hexadecimal); true, with Value set, when
// Min <= value <= Max.
[[nodiscard]] bool ReadIntFromControl(const QWidget *Control, int Min, int Max, int &Value);
// ReadIntFromControl; the control gets the focus when it fails.
bool ValidateIntControl(QWidget *Control, int Min, int Max);

// "Illegal input: %s. Enter %s between %s and %s!" with the limits as "0.#"; What is "a value"
// when empty.
[[nodiscard]] bool CheckFloatInput(QWidget *Control, const QString &What, float &Value, float Min, float Max);
// "Illegal input: %s. Enter %s between %d and %d!"; What is "a value" when empty.
[[nodiscard]] bool CheckIntInput(QWidget *Control, int Min, int Max, int &Value, const QString &What = QString());
// Title (default "Illegal input"), ": " and "\"%s\" is invalid (Range: %d-%d)".
bool CheckIntEditRange(QLineEdit *Edit, int Min, int Max, const QString &Title = QString());

// The multifocal programs' float check: Title, ": " and the older wording
// "%s is illegal or invalid input - Enter new Value!".
[[nodiscard]] bool CheckFloatInputTitled(QWidget *Control, const QString &Title, float &Value, float Min, float Max);
// The same check on an edit whose value the caller reads itself (the exit check of a field).
bool CheckFloatEdit(QLineEdit *Edit, float Min, float Max, const QString &Title);

// The EOG program's checks of values already read: outside Min..Max the value is set back to
// Default and a plain message names it, the range and the default. True when it was reset.
bool ResetIntOutOfRange(int &Value, int Min, int Max, int Default, const QString &Name);
bool ResetFloatOutOfRange(float &Value, float Min, float Max, float Default, const QString &Name);
