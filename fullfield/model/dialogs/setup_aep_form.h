#pragma once

#include <QWidget>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
struct TAEPSettings;

// The settings of the acoustic stimulus in the program editor: side, noise and pulse
// amplitudes (0..4095) and the speaker-ear distance with its travel-time correction.
class TfrmSetupAEP : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxAmplitude = 4095;

    explicit TfrmSetupAEP(QWidget *Parent = nullptr);
    ~TfrmSetupAEP() override;

    // The selectors from "aep.ini" in the base folder, sections Pulse_A and Noise_A.
    void LoadAmplitudeLists();
    void LoadSettings(const TAEPSettings &Settings);
    // The controls into Settings; true when the program word or the distance changed.
    [[nodiscard]] bool SaveSettings(TAEPSettings &Settings);
    // The caller's sample interval in seconds; 0 or less when unknown.
    void SetSampleInterval(float Seconds) { m_sampleInterval = Seconds; }

    QGroupBox *rgAEPSide;
    QButtonGroup *rgAEPSideButtons;
    QComboBox *cbAEPNAmpl;
    QLineEdit *edAEPNAmpl;
    QComboBox *cbAEPPAmpl;
    QLineEdit *edAEPPAmpl;
    QLineEdit *edAEPDist;
    QLabel *lbAEPCorr;

private slots:
    void cbAEPNAmplChange();
    void cbAEPPAmplChange();
    void edAEPNAmplExit();
    void edAEPPAmplExit();
    void edAEPDistExit();

private:
    int m_spare = 0;
    // The program word as loaded or last saved, and the side its controls showed.
    int m_shownProgram = 0;
    int m_shownSide = 0;
    float m_sampleInterval = 0;
};
