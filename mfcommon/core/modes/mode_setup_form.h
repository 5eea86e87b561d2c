#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Mode-Setup": the frame pattern, repeat count and stimulation kind of the current mode, or a
// new user mode, with a live summary of what the settings give. Closes with OK to keep the
// change and with 12 to delete the user mode.
class TfmModeSetup : public QDialog
{
    Q_OBJECT

public:
    explicit TfmModeSetup(QWidget *parent = nullptr);
    ~TfmModeSetup() override;

    float FrameRate() const { return m_frameRate; }
    void SetFrameRate(float Value) { m_frameRate = Value; }
    bool NewMode() const { return m_newMode; }
    bool UserMode() const { return m_userMode; }
    void SetUserMode(bool Value) { m_userMode = Value; }

    QLabel *lbName;
    QLineEdit *EName;
    QLabel *lbMGrad;
    QComboBox *cbMGrad;
    QLabel *lbFrame;
    QLineEdit *EFrame;
    QLabel *lbRepeat;
    QLineEdit *ERepeat;
    QCheckBox *cbFlicker;
    QCheckBox *cbPattern;
    QLabel *lbFFreq;
    QLineEdit *edFFreq;
    QLabel *lbCurrSFreq;
    QLabel *lbPlotLen;
    QLineEdit *edPlotLen;
    QLabel *lbInfo;
    QPlainTextEdit *mmInfo;
    QPushButton *btnSave;
    QPushButton *btnNew;
    QPushButton *btnDelete;
    QPushButton *btnCancel;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void btnNewClick();
    void btnDeleteClick();
    void cbFlickerClick();
    // Shared by every control the summary depends on.
    void ParamsChange();

private:
    void FormShow();
    void ERepeatExit();

    float m_frameRate = 0;
    bool m_newMode = false;
    bool m_userMode = false;
};
