#pragma once

#include <QLineEdit>
#include <QString>

#include <cstdint>

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TEnhEditFormat { efGeneral, efExponent, efFixed, efNumber, efCurrency, efAlpha };

// The numeric edit of the forms: it keeps the number of its text as Value and ValueInt, accepts
// a decimal sign of its own, writes a set value with its number format, restores the text it
// had on entry with Escape and pastes only the first line of the clipboard.
class TEnhancedEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TEnhancedEdit(QWidget *Owner = nullptr);

    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment Value);
    QChar DecSeparator() const { return m_decSeparator; }
    void SetDecSeparator(QChar Value) { m_decSeparator = Value; }
    uint8_t Digits() const { return m_digits; }
    void SetDigits(uint8_t Value);
    bool ExitOnEnterKey() const { return m_exitOnEnterKey; }
    void SetExitOnEnterKey(bool Value) { m_exitOnEnterKey = Value; }
    TEnhEditFormat Format() const { return m_format; }
    void SetFormat(TEnhEditFormat Value);
    bool GrayDisabled() const { return m_grayDisabled; }
    // False keeps the control's own colour when it is disabled; the text turns grey.
    void SetGrayDisabled(bool Value);
    uint8_t Precision() const { return m_precision; }
    void SetPrecision(uint8_t Value);
    double Value() const { return m_value; }
    void SetValue(double Value);
    int32_t ValueInt() const { return m_valueInt; }
    // Shows the integer with at least Digits characters, zeros in front.
    void SetValueInt(int32_t Value);
    bool AutoSelect() const { return m_autoSelect; }
    void SetAutoSelect(bool Value) { m_autoSelect = Value; }

    // Inserts the clipboard text up to its first control character at the selection.
    void PasteFirstLine();

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void focusInEvent(QFocusEvent *Event) override;
    void contextMenuEvent(QContextMenuEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private slots:
    void TextChanged(const QString &Text);

private:
    void FormatText();
    void SetOwnText(const QString &Text);
    void ApplyDisabledLook();

    TAlignment m_alignment = taLeftJustify;
    QChar m_decSeparator;
    uint8_t m_digits = 2;
    bool m_exitOnEnterKey = true;
    TEnhEditFormat m_format = efNumber;
    bool m_grayDisabled = true;
    uint8_t m_precision = 8;
    double m_value = 0;
    int32_t m_valueInt = 0;
    bool m_autoSelect = true;
    QString m_focusText;
    bool m_ownText = false;
    bool m_applyingLook = false;
};
