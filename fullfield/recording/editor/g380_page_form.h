#pragma once

#include "fullfield/recording/core/g380_words.h"

#include <QList>
#include <QWidget>

#include <array>
#include <functional>
#include <utility>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;
class QSpinBox;
class QTableWidget;
class TG380Ctrl;
class TPortData;
class TRadioGroup;
class TTestSet;

// Sets a flag for a scope and puts its former value back.
class TBusyFlag
{
public:
    explicit TBusyFlag(bool &Flag) : m_flag(Flag), m_old(Flag) { m_flag = true; }
    ~TBusyFlag() { m_flag = m_old; }
    TBusyFlag(const TBusyFlag &) = delete;
    TBusyFlag &operator=(const TBusyFlag &) = delete;

private:
    bool &m_flag;
    bool m_old;
};

// The program editor's page of the Ganzfeld G380: the mode, the flash panel whose controls
// make the step's control word, and the panels of flicker, full colour, multi-flash, low
// intensity long stimuli and multistep. What it offers follows the capabilities the record's
// Ganzfeld control holds, so it works without the device.
class TG380Page : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kChannels = 7;
    static constexpr int kFlickerChannels = 6;
    static constexpr int kMultiFlashRows = 10;

    explicit TG380Page(QWidget *Parent = nullptr);
    ~TG380Page() override;

    // The record edited in place; not owned.
    void SetRecord(TPortData *Record) { FRecord = Record; }
    std::function<void()> OnChanged;
    QList<std::pair<QWidget *, std::function<void()>>> ExitHandlers();
    // The slot of the multiple-flash group on the flash panel.
    QWidget *MultiFlashSlot() const { return paFlash; }

    // Fills the page from the step's control word and mode. The darkroom pass runs with the
    // darkroom word in FlashProgram and fills only then the darkroom label.
    void ShowG380Page(TTestSet &Step, bool DarkroomPass = false);
    void ShowG380ModePanel();
    void StoreG380ControlWord();
    // The cycle-time label of "Two Colors".
    void RefreshCycleTime();

    bool FG380Busy = false;
    bool FCoupleBusy = false;

    QLabel *lbG380Service;
    QLabel *lbG380Status;
    QComboBox *cbG380Mode;
    QCheckBox *cbIRLed;

    // Flash panel.
    QWidget *paFlash;
    QGroupBox *rgFlashColor;
    QButtonGroup *rgFlashColorButtons;
    QGroupBox *rgFlashInt;
    QButtonGroup *rgFlashIntButtons;
    QGroupBox *gbLEDBackground;
    QLabel *lbBGColor;
    QComboBox *cbBGColor;
    QComboBox *cbBGInt;
    QGroupBox *gbHalogen;
    QComboBox *cbHFilter;
    QComboBox *cbHInt;
    QGroupBox *gbLEDTest;
    QScrollBar *sbLEDTest;
    QLabel *lbLEDTestCd;
    QLabel *lbLEDTestV;
    QPushButton *btnSendZQN;
    QPushButton *btnDarkroom;
    QLabel *lbDarkroom;
    QCheckBox *cbFixLED;
    QGroupBox *gbOnTime;
    QLineEdit *edOnTime;
    QTableWidget *sgMultiFlash;

    // Flicker panel.
    QWidget *paFlicker;
    QLineEdit *edFlickerFreq;
    QComboBox *cbFlickerBG;
    std::array<QScrollBar *, kFlickerChannels> sbPhase;
    std::array<QLineEdit *, kFlickerChannels> edPhase;
    std::array<QScrollBar *, kFlickerChannels> sbContrast;
    std::array<QLineEdit *, kFlickerChannels> edContrast;
    std::array<QComboBox *, kFlickerChannels> cbWave;

    // The brightness group: average luminance of the flicker, background of the full colour.
    QGroupBox *gbBright;
    std::array<QWidget *, kChannels> paBrightRow;
    std::array<QScrollBar *, kChannels> sbBright;
    std::array<QLineEdit *, kChannels> edBright;

    // Full-colour panel.
    QWidget *paFullCol;
    QComboBox *cbFCType;
    QGroupBox *gbFCFlash;
    std::array<QWidget *, kChannels> paFCRow;
    std::array<QScrollBar *, kChannels> sbFCFlash;
    std::array<QLineEdit *, kChannels> edFCFlash;
    std::array<QLabel *, kChannels> lbFCFlash;
    QGroupBox *gbPulse;
    QLineEdit *edPulse;
    QLabel *lbPulseUnit;
    TRadioGroup *rgCycle;
    QLabel *lbCycleTime;

    // Low intensity, long stimulus.
    QWidget *paLILS;
    QComboBox *cbLILSColor;
    QLineEdit *edLILSDur;
    QLineEdit *edLILSLum;
    QLabel *lbLILSRange;
    QCheckBox *cbLILSFix;
    QLabel *lbLILSDecode;

    // Multistep.
    QWidget *paMStep;
    QSpinBox *spMStepCount;
    QListWidget *lbMSteps;
    QComboBox *cbMSColor;
    QSpinBox *spMSDur;
    QComboBox *cbMSAtt;
    QSpinBox *spMSLum;

public slots:
    void cbG380ModeChange();
    void rgFlashColorClick();
    void rgFlashIntClick();
    void cbHFilterChange();
    void cbBGColorChange();
    void G380ControlChange();
    void edOnTimeExit();
    void sbLEDTestChange();
    void btnSendZQNClick();
    void btnDarkroomClick();
    void paFlickerExit();
    void edFlickerFreqExit();
    void paFullColExit();
    void cbFCTypeChange();
    void edPulseExit();
    void rgCycleClick();
    void paLILSExit();
    void cbLILSColorClick();
    void edLILSLumExit();
    void spMStepCountChange();
    void lbMStepsClick();
    void MStepEdit();
    void MultiFlashModeChange(int Row);
    void MultiFlashColourChange(int Row);
    void MultiFlashDistanceExit(int Row);

private:
    void BuildFlashPanel();
    void BuildFlickerPanel();
    void BuildBrightGroup();
    void BuildFullColourPanel();
    void BuildLILSPanel();
    void BuildMultistepPanel();
    void BuildMultiFlashTable();
    void ConnectHandlers();

    TTestSet *Step() const;
    TG380Ctrl *Ctrl() const;
    TG380WordCaps WordCaps() const;
    bool OldModel() const;
    int Mode() const;
    void MarkRecord();
    void MarkChanged();

    void ShowStatus();
    void FillModeList(const TTestSet &Step);
    void ShowHalogen(const TG380WordEntries &Entries);
    void FillHalogenIntensities();
    void ShowLedBackground(const TG380WordEntries &Entries);
    void FillBackgroundIntensities();
    void ShowDarkroomLabel();
    std::vector<int> LedCodes() const;
    int FlashColourEntry() const;
    void ShowFlashColours(const TTestSet &Step);
    void ShowFlashIntensities();
    QStringList FlashIntensityNames(bool Xenon, const QString &ColourText, int Filter) const;
    void ShowOnTime();
    TG380WordEntries ControlEntries() const;

    void ShowFlicker(TTestSet &Step);
    void ShowFullColour(TTestSet &Step);
    void SetFullColourMaxima();
    int FlashMaximum(int Colour) const;
    int BackgroundMaximum(int Colour) const;
    bool FlashRange() const;
    void ShowCycleBars(int Cycle);
    void StoreCycleBars(int Cycle);
    void FullColourBarChange(int Colour, bool Background);
    void FullColourEditExit(int Colour, bool Background);
    void ShowFullColourRow(int Colour);
    double PulseSeconds() const;
    void CoupleBars(int Colour, bool Background);
    void ShowLILS(TTestSet &Step);
    int LILSColourCode() const;
    void ShowMultistep(TTestSet &Step);
    void FillMultistepList();
    QString MultistepLine(int N) const;
    void ShowMultiFlashTable(TTestSet &Step);
    void SetUpMultiFlashRow(int Row, int32_t Word);
    void StoreMultiFlashRow(int Row);
    QComboBox *RowCombo(int Row, int Column) const;

    TPortData *FRecord = nullptr;
    int m_shownCycle = 0;
};
