#pragma once

#include "platform/delphi/tcolor.h"

#include <QDialog>

#include <array>
#include <cstdint>

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Stimulation Colors": picks the light (pattern on), dark (pattern off), background and
// fixation-mark colours of a pattern stimulator from a colour grid or from own RGB values.
// "Set" puts the selected colour into a target as pending; "Apply" makes the pending colours
// current and marks those that changed until the caller reads them back.
class TfmStimColors : public QDialog
{
    Q_OBJECT

public:
    enum TTarget { ctLight, ctDark, ctBackground, ctFixation };
    static constexpr int TargetCount = 4;
    static constexpr int GridSize = 8;

    explicit TfmStimColors(QWidget *Parent = nullptr);
    ~TfmStimColors() override;

    // Each sets the current and the pending colour and shows it.
    void SetLightColor(TColor Color);
    void SetDarkColor(TColor Color);
    void SetBackgroundColor(TColor Color);
    void SetFixationColor(TColor Color);
    // Each returns the current colour and clears its changed bit.
    TColor GetLightColor();
    TColor GetDarkColor();
    TColor GetBackgroundColor();
    TColor GetFixationColor();
    // True while a colour changed by "Apply" has not been read back.
    bool ColorsChanged() const { return m_changed != 0; }

    // The colour of grid panel (Row, Col), with the palette flag.
    static TColor GridColor(int Row, int Col);
    TColor SelectedColor() const { return m_selected; }
    TColor PendingColor(TTarget Target) const { return m_pending[size_t(Target)]; }

    // Row-major: panel (i, j) at i * GridSize + j.
    std::array<QFrame *, GridSize * GridSize> paGrid{};
    QLineEdit *edRed;
    QLineEdit *edGreen;
    QLineEdit *edBlue;
    QPushButton *btnDefine;
    QFrame *shOwnColor;
    // Per target, in TTarget order.
    std::array<QPushButton *, TargetCount> btnSet{};
    std::array<QFrame *, TargetCount> shTarget{};
    std::array<QLabel *, TargetCount> lbRed{};
    std::array<QLabel *, TargetCount> lbGreen{};
    std::array<QLabel *, TargetCount> lbBlue{};
    QPushButton *btnDefaults;
    QPushButton *btnApply;
    QPushButton *btnCancel;
    QPlainTextEdit *mmNote;

public slots:
    // Activating re-shows the current colours as pending, once per showing: coming back from
    // the colour dialog of "Define..." keeps what "Set" put there.
    void FormActivate();
    void FormShow();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    bool event(QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private slots:
    void GridPanelClick(int Index);
    void EvalOwnColor();
    void btnDefineClick();
    void btnSetClick(int Target);
    void btnDefaultsClick();
    void btnApplyClick();

private:
    void BuildGrid(QWidget *Parent);
    void SetColor(TTarget Target, TColor Color);
    TColor GetColor(TTarget Target);
    void ShowPending(TTarget Target, TColor Color);

    std::array<TColor, TargetCount> m_current{};
    std::array<TColor, TargetCount> m_pending{};
    TColor m_selected = 0;
    int m_selectedPanel = -1;
    uint8_t m_changed = 0;
    bool m_activatePending = false;
};
