#pragma once

#include "common/log/debug_log_state.h"

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

// "Logging Trace": the log window. It shows the lines of the log as they come and offers the
// save, the includes and the level dialog. There is one at a time; it registers itself with
// the log at creation and, when it goes, saves the log and stops logging for the rest of the run.
class TfmDebug : public QWidget, public TDebugLogWindow
{
    Q_OBJECT

public:
    explicit TfmDebug(QWidget *parent = nullptr);
    ~TfmDebug() override;

    int MemoLineCount() const override;
    bool Destroying() const override { return m_destroying; }
    void SetMemoText(const QString &Text) override;
    void AppendMemoLine(const QString &Line) override;
    void ClearMemo() override;
    void ShowIfHidden() override;

    QPlainTextEdit *mmDebug;
    QWidget *pnlBottom;
    QPushButton *btnClear;
    QPushButton *btnSaveDeb;
    QPushButton *btnInclCfg;
    QPushButton *btnEditor;
    QPushButton *btnSysInfo;
    QPushButton *Button1;
    QPushButton *Button2;

private slots:
    void btnClearClick();
    void btnSaveDebClick();
    void btnInclCfgClick();
    void btnSysInfoClick();
    void btnEditorClick();
    void Button1Click();
    void Button2Click();

private:
    void FormCreate();
    void FormDestroy();

    bool m_destroying = false;
};

// The log's hook: makes the log window and shows it with its system-info button.
void OpenDebugWindow();
// The single log window, or nullptr.
TfmDebug *LogWindow();
