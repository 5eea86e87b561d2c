#pragma once

#include "devices/amplifier/ampl_ctrl.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

// "Amplifier Setup": edits the channel table of an amplifier model in place (name, range, low
// cut, high cut, active). Programming the amplifier afterwards is left to the caller. With the
// lock flag all channels follow channel 1, so only row 1 can be edited.
class TfmAmplSetup : public QDialog
{
    Q_OBJECT
public:
    TfmAmplSetup(TAmplCtrl &Ampl, bool Lock, QWidget *parent = nullptr);
    ~TfmAmplSetup() override;

    using TRow = std::array<QComboBox *, AmplMaxChannels>;

    QWidget *paControls;
    QWidget *paButtons;
    QPushButton *btnDone;
    QPushButton *btnCopyChans;
    // Row controls of channel n at index n - 1; null beyond the model's channel count.
    std::array<QLabel *, AmplMaxChannels> lblNo{};
    TRow cbName{};
    TRow cbRange{};
    TRow cbLowCut{};
    TRow cbHighCut{};
    std::array<QCheckBox *, AmplMaxChannels> cbActive{};

private slots:
    void btnCopyChansClick();

private:
    void BuildRows();
    void NameChange(int Channel, const QString &Text);
    void RangeChange(int Channel);
    void LowCutChange(int Channel);
    void HighCutChange(int Channel);
    void ActiveClick(int Channel);
    void CopyChannel1();
    int RowCount() const;

    TAmplCtrl *m_ampl;
    bool m_lock;
};

// Opens the set-up dialog modally for Ampl; all changes are in the model when it returns.
void ShowAmplifierSetup(TAmplCtrl &Ampl, bool Lock);
