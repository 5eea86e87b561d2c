#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

// Chooses the fixation mark of a pattern stimulus: symbol, size and weight, by cycling buttons.
class TfmFixSel : public QDialog
{
    Q_OBJECT

public:
    explicit TfmFixSel(QWidget *Parent = nullptr);
    ~TfmFixSel() override;

    // Presets the dialog; without P and T the "P" mark (type 5) shows as "x" of size 5.
    void SetFixationMark(int Type, int Size, bool Bold, bool Blink, bool AllowPT);

    int FixType() const { return m_type; }
    int FixSize() const { return m_size; }

    QPushButton *btnFixType;
    QPushButton *btnFixSz;
    QCheckBox *cbBold;
    QCheckBox *cbBlink;
    QLabel *lbNote;
    QPushButton *btnOK;
    QPushButton *btnCancel;

private slots:
    void btnFixTypeClick();
    void btnFixSzClick();

private:
    void ShowMark();
    int m_type = 0;
    int m_size = 1;
    bool m_allowPT = false;
};
