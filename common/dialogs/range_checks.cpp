/*
 * Parses numbers from controls, compares them with an inclusive range and reports what does not
 * fit. The Read functions do the parsing and comparing; the Validate and Check functions call them
 * first and act on the screen only after a failure, with the message, if there is one, before the
 * focus. An output value is written only when both parsing and range check succeed, so the
 * caller's old value survives bad input. The Reset functions start from a number already read and
 * replace it themselves.
 */
#include "common/dialogs/range_checks.h"

#include "common/dialogs/control_text.h"
#include "common/translate/translate.h"
#include "platform/delphi/exceptions.h"
#include "platform/delphi/format.h"
#include "platform/ui/message_dialogs.h"

#include <QLineEdit>
#include <QWidget>

#include <charconv>

namespace {
void ShowPlainMessage(const QString &text)
{
    MessageDlg(text, TMsgDlgType::mtCustom, mbOK);
}

// A translated format that does not fit its arguments falls back to the English one.
QString TranslatedFormat(const QString &format, std::initializer_list<TVarRec> args)
{
    try {
        return Format(TranslateFormat(format), args);
    } catch (const EConvertError &) {
        // This call stands outside the try block, so an English format that does not fit its
        // arguments raises to the caller.
        return Format(format, args);
    }
}

QString WhatOrDefault(const QString &What)
{
    return What.isEmpty() ? TranslateText(QStringLiteral("a value")) : What;
}

void Refocus(QWidget *Control)
{
    if (Control) Control->setFocus();
}

// Ten significant digits, as the EOG program shows its limits and defaults; taken from the
// shortest decimal of the single value, so that 0.1f shows as 0.1, not 0.1000000015.
QString GeneralText(float value)
{
    char digits[32];
    // to_chars writes no terminating zero; the returned end pointer is what bounds the text read
    // back below.
    const char *end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    double shortest = double(value);
    std::from_chars(digits, end, shortest);
    return FloatToStrF(shortest, TFloatFormat::ffGeneral, 10, 0);
}
} // namespace

bool ReadFloatFromControl(const QWidget *Control, float &Value, float Min, float Max)
{
    double parsed = 0;
    if (!TryStrToFloat(ControlText(Control), parsed)) return false;
    // Stored first, so that a limit typed exactly ("0.1" against 0.1f) is inside the range.
    const float value = float(parsed);
    // The negated form also rejects NaN, for which both comparisons are false; "value < Min ||
    // value > Max" would let it through.
    if (!(value >= Min && value <= Max)) return false;
    Value = value;
    return true;
}

bool ReadIntFromControl(const QWidget *Control, int Min, int Max, int &Value)
{
    int value = 0;
    if (!TryStrToInt(ControlText(Control), value)) return false;
    // Both limits belong to the range: with 1 to 10, 10 is accepted, while 11 returns false and
    // leaves Value as it was.
    if (value < Min || value > Max) return false;
    Value = value;
    return true;
}

// Fails silently: the parsed number is dropped, and the caller learns of bad input only from the
// result and the moved focus.
bool ValidateIntControl(QWidget *Control, int Min, int Max)
{
    int value = 0;
    if (ReadIntFromControl(Control, Min, Max, value)) return true;
    Refocus(Control);
    return false;
}

bool CheckFloatInput(QWidget *Control, const QString &What, float &Value, float Min, float Max)
{
    if (ReadFloatFromControl(Control, Value, Min, Max)) return true;
    // One decimal at most also hides the widening to double: 0.1f becomes 0.10000000149 and is
    // shown as 0.1. The comparison has already been made with the unrounded limits.
    const QString limitFormat = QStringLiteral("0.#");
    ShowPlainMessage(TranslatedFormat(QStringLiteral("Illegal input: %s. Enter %s between %s and %s!"),
                                      {ControlText(Control), WhatOrDefault(What), FormatFloat(limitFormat, double(Min)),
                                       FormatFloat(limitFormat, double(Max))}));
    // Set after the message, so that the control has the focus when the user comes back to type
    // again.
    Refocus(Control);
    return false;
}

bool CheckIntInput(QWidget *Control, int Min, int Max, int &Value, const QString &What)
{
    if (ReadIntFromControl(Control, Min, Max, Value)) return true;
    ShowPlainMessage(TranslatedFormat(QStringLiteral("Illegal input: %s. Enter %s between %d and %d!"),
                                      {ControlText(Control), WhatOrDefault(What), Min, Max}));
    Refocus(Control);
    return false;
}

bool CheckIntEditRange(QLineEdit *Edit, int Min, int Max, const QString &Title)
{
    int value = 0;
    if (ReadIntFromControl(Edit, Min, Max, value)) return true;
    // Title and message body are translated separately, so Title has to be a text the translation
    // knows by itself, not one already joined with other words.
    ShowPlainMessage(
        TranslateText(Title.isEmpty() ? QStringLiteral("Illegal input") : Title) + QStringLiteral(": ") +
        TranslatedFormat(QStringLiteral("\"%s\" is invalid (Range: %d-%d)"), {ControlText(Edit), Min, Max}));
    Refocus(Edit);
    return false;
}

bool CheckFloatInputTitled(QWidget *Control, const QString &Title, float &Value, float Min, float Max)
{
    if (ReadFloatFromControl(Control, Value, Min, Max)) return true;
    ShowPlainMessage(
        TranslateText(Title) + QStringLiteral(": ") +
        TranslatedFormat(QStringLiteral("%s is illegal or invalid input - Enter new Value!"), {ControlText(Control)}));
    Refocus(Control);
    return false;
}

bool CheckFloatEdit(QLineEdit *Edit, float Min, float Max, const QString &Title)
{
    // Receives the parsed number only to satisfy the shared check; it is discarded.
    float value = 0;
    return CheckFloatInputTitled(Edit, Title, value, Min, Max);
}

bool ResetIntOutOfRange(int &Value, int Min, int Max, int Default, const QString &Name)
{
    if (Value >= Min && Value <= Max) return false;
    // Replaced before the message appears, so code running while it is open already sees the
    // default. With range 1 to 10 and default 5, a 12 becomes 5 and the text ends in "1-10)
    // changed back to: 5".
    Value = Default;
    ShowPlainMessage(Name + TranslateText(QStringLiteral(": invalid input (allowed: ")) + IntToStr(Min) +
                     QStringLiteral("-") + IntToStr(Max) + TranslateText(QStringLiteral(") changed back to: ")) +
                     IntToStr(Default));
    return true;
}

bool ResetFloatOutOfRange(float &Value, float Min, float Max, float Default, const QString &Name)
{
    // A value that is no number is outside every range.
    if (Value >= Min && Value <= Max) return false;
    // Default is taken as given, without a check against Min and Max.
    Value = Default;
    ShowPlainMessage(Name + TranslateText(QStringLiteral(": invalid input (allowed: ")) + GeneralText(Min) +
                     QStringLiteral("-") + GeneralText(Max) + TranslateText(QStringLiteral(") changed back to: ")) +
                     GeneralText(Default));
    return true;
}
