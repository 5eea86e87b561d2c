/*
 * Keeps a number and its text in step in a line edit. The setters store the value and write it out
 * as text; a change of the text by the user is parsed back into m_value and m_valueInt. m_ownText
 * marks the edit's own writes so that they are not parsed, and with efAlpha neither FormatText nor
 * TextChanged does anything. Enter, Escape, pasting and the disabled colours are handled here as
 * well.
 */
#include "common/controls/enhanced_edit.h"

#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"
#include "platform/delphi/format_settings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>

#include <climits>
#include <cmath>
#include <memory>

namespace {

// Saturates instead of overflowing, as converting a double outside the range to int32_t is
// undefined: 3e9 gives INT32_MAX, -2.7 gives -2, and NaN or an infinity gives 0.
int32_t IntegerPart(double Value)
{
    if (!std::isfinite(Value)) return 0;
    if (Value >= double(INT32_MAX)) return INT32_MAX;
    if (Value <= double(INT32_MIN)) return INT32_MIN;
    return int32_t(Trunc(Value));
}

// The number format writes thousand separators ("1.234,50"), so a text in exactly that form is
// still its number. Only whole groups of three count: dropping a separator anywhere else would
// read "0.25" under a decimal comma as 25.
bool TryGroupedNumber(const QString &Text, const TFormatSettings &Settings, double &Value)
{
    const QChar thousands = Settings.ThousandSeparator;
    const QChar decimal = Settings.DecimalSeparator;
    // With one character for both roles a group could not be told from decimals.
    if (thousands == decimal) return false;
    const QString t = Text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+'))) ++i;
    const auto digitsFrom = [&t](qsizetype at) {
        qsizetype end = at;
        while (end < t.size() && t.at(end) >= QLatin1Char('0') && t.at(end) <= QLatin1Char('9'))
            ++end;
        return end - at;
    };
    const qsizetype lead = digitsFrom(i);
    // The number format never writes a leading zero before a group.
    if (lead < 1 || lead > 3 || t.at(i) == QLatin1Char('0')) return false;
    i += lead;
    int groups = 0;
    // "1.234,50" with "." for thousands: the group moves i from 1 to 5, the comma to 6 and the
    // decimals to 8, the end of the text. "1.2345" fails, having four digits after the separator.
    while (i < t.size() && t.at(i) == thousands) {
        if (digitsFrom(i + 1) != 3) return false;
        i += 4;
        ++groups;
    }
    // A text without groups is a plain number, which the caller has already tried.
    if (groups == 0) return false;
    if (i < t.size()) {
        if (t.at(i) != decimal) return false;
        ++i;
        i += digitsFrom(i);
        if (i != t.size()) return false;
    }
    QString plain = t;
    plain.remove(thousands);
    return TryStrToFloat(plain, Value);
}

} // namespace

TEnhancedEdit::TEnhancedEdit(QWidget *Owner) : QLineEdit(Owner), m_decSeparator(FormatSettings().DecimalSeparator)
{
    connect(this, &QLineEdit::textChanged, this, &TEnhancedEdit::TextChanged);
}

void TEnhancedEdit::SetAlignment(TAlignment Value)
{
    m_alignment = Value;
    const Qt::Alignment horizontal = Value == taRightJustify ? Qt::AlignRight
                                     : Value == taCenter     ? Qt::AlignHCenter
                                                             : Qt::AlignLeft;
    setAlignment(horizontal | Qt::AlignVCenter);
}

void TEnhancedEdit::SetDigits(uint8_t Value)
{
    // Formats from m_value and not from the text, so decimals hidden by a small setting come back
    // with a larger one.
    m_digits = Value;
    FormatText();
}

void TEnhancedEdit::SetFormat(TEnhEditFormat Value)
{
    m_format = Value;
    // The text is emptied but m_value stays, so a return to a number format shows the value again.
    if (m_format == efAlpha)
        SetOwnText(QString());
    else
        FormatText();
}

void TEnhancedEdit::SetPrecision(uint8_t Value)
{
    m_precision = Value;
    FormatText();
}

void TEnhancedEdit::SetValue(double Value)
{
    // An equal value leaves the text as the user typed it.
    if (Value == m_value) return;
    m_value = Value;
    m_valueInt = IntegerPart(Value);
    FormatText();
}

void TEnhancedEdit::SetValueInt(int32_t Value)
{
    if (Value == m_valueInt) return;
    m_valueInt = Value;
    m_value = Value;
    // The precision pads with leading zeros: 42 with m_digits at 4 becomes "0042".
    SetOwnText(::Format(QStringLiteral("%.*d"), {int(m_digits), Value}));
}

void TEnhancedEdit::SetGrayDisabled(bool Value)
{
    m_grayDisabled = Value;
    ApplyDisabledLook();
}

void TEnhancedEdit::FormatText()
{
    if (m_format == efAlpha) return;
    QString text;
    try {
        text = FloatToStrF(m_value, TFloatFormat(m_format), m_precision, m_digits);
    } catch (const Exception &) {
        // A value that can't be formatted shows as an empty text while m_value is kept.
        text.clear();
    }
    SetOwnText(text);
}

// The value was set exactly: reading it back from its own rounded text would change it.
void TEnhancedEdit::SetOwnText(const QString &Text)
{
    // setText emits textChanged before it returns, so the flag covers exactly this change.
    m_ownText = true;
    setText(Text);
    m_ownText = false;
}

void TEnhancedEdit::TextChanged(const QString &Text)
{
    if (m_format == efAlpha || m_ownText) return;
    const TFormatSettings &settings = FormatSettings();
    QString text = Text;
    const qsizetype separator = text.indexOf(m_decSeparator);
    // m_decSeparator was taken at construction, while the settings are read now: if it is "," and
    // the current one is ".", "1,5" is read as "1.5". TryGroupedNumber gets the unchanged Text,
    // since the replacement could turn a thousand separator into a decimal one.
    if (separator >= 0) text[separator] = settings.DecimalSeparator;
    double value = 0;
    // A text that is no number, such as a lone "-" while typing, counts as 0.
    if (!TryStrToFloat(text, value) && !TryGroupedNumber(Text, settings, value)) value = 0;
    m_value = value;
    m_valueInt = IntegerPart(value);
}

void TEnhancedEdit::keyPressEvent(QKeyEvent *Event)
{
    const int key = Event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || Event->text() == QStringLiteral("\n")) {
        Event->accept();
        // Emitted here because QLineEdit does not see the key; it would ask a validator or input
        // mask first.
        emit returnPressed();
        if (m_exitOnEnterKey) focusNextChild();
        return;
    }
    if (key == Qt::Key_Escape) {
        // Counts as a user's change, so the value is read again from the restored text, with the
        // rounding that text has.
        setText(m_focusText);
        QLineEdit::keyPressEvent(Event);
        return;
    }
    if (Event->matches(QKeySequence::Paste)) {
        Event->accept();
        if (!isReadOnly()) PasteFirstLine();
        return;
    }
    QLineEdit::keyPressEvent(Event);
}

void TEnhancedEdit::focusInEvent(QFocusEvent *Event)
{
    // Taken at each gain of focus, so Escape goes back to that moment and no further.
    m_focusText = text();
    QLineEdit::focusInEvent(Event);
    // After a click the selection is left to the mouse handling.
    if (Event->reason() != Qt::MouseFocusReason) {
        if (m_autoSelect)
            selectAll();
        else
            deselect();
    }
}

void TEnhancedEdit::PasteFirstLine()
{
    QString text = QApplication::clipboard()->text();
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i).unicode() < 32) {
            text.truncate(i);
            break;
        }
    insert(text);
}

void TEnhancedEdit::contextMenuEvent(QContextMenuEvent *Event)
{
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    if (QAction *paste = menu->findChild<QAction *>(QStringLiteral("edit-paste"))) {
        // The standard paste must be cut off first, or one click would insert the text twice.
        disconnect(paste, &QAction::triggered, nullptr, nullptr);
        connect(paste, &QAction::triggered, this, &TEnhancedEdit::PasteFirstLine);
    }
    menu->exec(Event->globalPos());
}

void TEnhancedEdit::changeEvent(QEvent *Event)
{
    QLineEdit::changeEvent(Event);
    // ApplyDisabledLook sets the palette and so causes this event itself; the flag stops the
    // recursion.
    if (Event->type() == QEvent::PaletteChange && !m_applyingLook) ApplyDisabledLook();
}

void TEnhancedEdit::ApplyDisabledLook()
{
    m_applyingLook = true;
    QPalette p = palette();
    const QPalette &standard = QApplication::palette();
    if (m_grayDisabled) {
        p.setColor(QPalette::Disabled, QPalette::Base, standard.color(QPalette::Disabled, QPalette::Base));
    } else {
        // Without graying, the disabled edit keeps the background of the enabled one, and just its
        // text takes the application's disabled colour.
        p.setColor(QPalette::Disabled, QPalette::Base, p.color(QPalette::Active, QPalette::Base));
        p.setColor(QPalette::Disabled, QPalette::Text, standard.color(QPalette::Disabled, QPalette::Text));
    }
    setPalette(p);
    m_applyingLook = false;
}
