#pragma once

#include "devices/stimulus/control_frame_form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class TZQStimSEP;

// The settings frame of an electrical stimulator, placed on a tab sheet of the program editor.
// Leaving an edit keeps its value within the limits of the selected range.
class TfrStimDlgSEP : public TZQControlFrame
{
    Q_OBJECT

public:
    explicit TfrStimDlgSEP(QWidget *Parent = nullptr);

    // Adapts texts and lists to the model of Settings; run once, when the frame is made.
    void Setup(const TZQStimSEP &Settings);

    QLabel *lbDevice;
    QLabel *lbTrigger;
    QLabel *lbMaxCurrent;
    QLineEdit *edCurrent;
    QLineEdit *edStepWidth;
    QLineEdit *edPulses;
    QLineEdit *edPulseDist;
    QComboBox *cbPulseLen;
    QComboBox *cbChan;
    QComboBox *cbRange;

private slots:
    void edCurrentExit();
    void edPulsesExit();
    void edPulseDistExit();
    void cbRangeClick();

private:
    // Limits the pulse count and enables the distance only for a train.
    void CheckPulses();
    int SelectedRangeMax() const;

    const TZQStimSEP *m_settings = nullptr;
};
