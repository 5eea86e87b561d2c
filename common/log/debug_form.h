#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

// "Logging Trace": the log window. It shows the lines of the log as they come and offers the
// save, the includes and the level dialog. There is one at a time; it registers itself with
// the log at creation and, when it goes, saves the log and stops logging for the rest of the run.
class TfmDebug : public QWidget
{
    Q_OBJECT

public:
    explicit TfmDebug(QWidget *parent = nullptr);
    ~TfmDebug() override;

    // Lines in the memo; an empty memo has none.
    int MemoLineCount() const;
    bool Destroying() const { return m_destroying; }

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
