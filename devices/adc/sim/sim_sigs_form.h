#pragma once

#include "devices/adc/sim/sim_sigs_controller.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QButtonGroup;
class QGroupBox;

// "Signal simulation (Test, Demo)": the simulated signal of each channel and the forced
// simulation.
class TfmSimSigs : public QDialog
{
    Q_OBJECT
public:
    explicit TfmSimSigs(QWidget *parent = nullptr);
    ~TfmSimSigs() override;

    // Shows the dialog modally (through RunModal) for the controller; the modal result.
    int Execute(TSimSigsController &Controller);

    QCheckBox *cbForceSim;
    QGroupBox *rgChan;
    QButtonGroup *rgChanButtons;
    QLineEdit *edFreq;
    QLineEdit *edOnTime;
    QLineEdit *edAmpl;
    QLineEdit *edNoise;
    QLineEdit *edPhase;
    QGroupBox *rgWave;
    QButtonGroup *rgWaveButtons;
    QCheckBox *cbAllChans;
    QPushButton *btnSetSim;
    QPushButton *btnExit;

    int SelectedChannel() const;

private slots:
    void rgChanClick();
    void btnSetSimClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ApplyInput();
    void ShowChannel(int Channel);
    void ApplyChannel(int Channel);

    TSimSigsController *m_controller = nullptr;
    int m_channels = 1;
};
