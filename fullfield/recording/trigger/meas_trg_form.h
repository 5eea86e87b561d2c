#pragma once

#include "fullfield/recording/core/trigger_rates.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class TDevCtrl;
class TGraph2D;
class TTestSet;

// "Measure Trigger": measures the rate of an external trigger on the trigger-monitor channel of
// the recording hardware, one block a second, for the program editor to take over as the step's
// stimulus rate. It borrows the controller and gives its handlers back when it hides.
class TfmMeasTrg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kBlockSamples = 10000;
    static constexpr double kSamplePeriod = 0.0001;
    static constexpr int kTriggerChannelMask = 0x80;

    // Step: the step being edited, whose external trigger source may ask for the internal one.
    TfmMeasTrg(TDevCtrl &DevCtrl, const TTestSet *Step, QWidget *Parent = nullptr);
    ~TfmMeasTrg() override;

    // Set by the caller before showing.
    uint8_t TriggerSource = 1; // TIMER
    uint8_t TriggerOutput = 0;
    float InternalRate = 1.0f;

    // Results: the last mean rate (Hz) and whether "Copy to params" ended the window.
    double MeanRate() const { return m_meanRate; }
    bool CopyRate() const { return m_copyRate; }
    bool Running() const { return m_running; }

    TGraph2D *grTrg;
    QLabel *lbFreq;
    QLabel *lbMsg;
    QLabel *lbCnt;
    QPushButton *BitBtn1; // "Abort"
    QPushButton *btnCbck; // "Copy to params"

    // The controller's handlers while the window is shown.
    void MeasureBlock(QObject *Sender);
    void BlockDone(QObject *Sender);

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;

private slots:
    void BitBtn1Click();
    void btnCbckClick();

private:
    void FormCreate();
    void FormShow();
    void FormHide();
    void FormDestroy();
    void StopMeasurement();
    void MarkEdges(const std::vector<int> &Edges);

    using TNotifyEvent = std::function<void(QObject *)>;

    TDevCtrl &m_devCtrl;
    const TTestSet *m_step;
    std::vector<float> m_buffer;
    TTriggerIntervals m_intervals;
    TNotifyEvent m_savedDataAvail;
    TNotifyEvent m_savedTaskStart;
    TNotifyEvent m_savedTaskDone;
    bool m_handlersSaved = false;
    bool m_running = false;
    bool m_copyRate = false;
    double m_meanRate = 0;
    int m_markedEdges = 0;
};

// Opens the window modally for Step with the program's trigger source and the step's trigger
// output and rate; true with the measured rate in Rate when "Copy to params" ended it after a
// rate was measured.
[[nodiscard]] bool MeasureTriggerRate(TDevCtrl &DevCtrl, const TTestSet &Step, double &Rate, QWidget *Parent = nullptr);
