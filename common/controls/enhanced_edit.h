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

    TAlignment Alignment() const { return m_Alignment; }
    void SetAlignment(TAlignment Value);
    QChar DecSeparator() const { return m_DecSeparator; }
    void SetDecSeparator(QChar Value) { m_DecSeparator = Value; }
    uint8_t Digits() const { return m_Digits; }
    void SetDigits(uint8_t Value);
    bool ExitOnEnterKey() const { return m_ExitOnEnterKey; }
    void SetExitOnEnterKey(bool Value) { m_ExitOnEnterKey = Value; }
    TEnhEditFormat Format() const { return m_Format; }
    void SetFormat(TEnhEditFormat Value);
    bool GrayDisabled() const { return m_GrayDisabled; }
    // False keeps the control's own colour when it is disabled; the text turns grey.
    void SetGrayDisabled(bool Value);
    uint8_t Precision() const { return m_Precision; }
    void SetPrecision(uint8_t Value);
    double Value() const { return m_Value; }
    void SetValue(double Value);
    int32_t ValueInt() const { return m_ValueInt; }
    // Shows the integer with at least Digits characters, zeros in front.
    void SetValueInt(int32_t Value);
    bool AutoSelect() const { return m_AutoSelect; }
    void SetAutoSelect(bool Value) { m_AutoSelect = Value; }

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

    TAlignment m_Alignment = taLeftJustify;
    QChar m_DecSeparator;
    uint8_t m_Digits = 2;
    bool m_ExitOnEnterKey = true;
    TEnhEditFormat m_Format = efNumber;
    bool m_GrayDisabled = true;
    uint8_t m_Precision = 8;
    double m_Value = 0;
    int32_t m_ValueInt = 0;
    bool m_AutoSelect = true;
    QString m_FocusText;
    bool m_OwnText = false;
    bool m_ApplyingLook = false;
};
