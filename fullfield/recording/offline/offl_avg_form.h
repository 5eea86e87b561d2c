#pragma once

#include "common/plot/graph2d_types.h"
#include "platform/delphi/tcolor.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <vector>

class QButtonGroup;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QShowEvent;
class QSpinBox;
class QVBoxLayout;
class QWidget;
class TGraph2D;
class TPortData;
class TTestSet;

// The Analysis page's curve selector as "Export All" walks it: each entry is selected and the
// page follows, as if the operator had clicked it.
class TOfflAvgCurveSelector
{
public:
    virtual ~TOfflAvgCurveSelector() = default;
    virtual int Count() const = 0;
    // The selected entry (0-based), -1 for none.
    virtual int ItemIndex() const = 0;
    // Selects entry Index (0-based) and runs the page's click handler.
    virtual void Select(int Index) = 0;
};

// The selector over a list widget and the page's click handler (rgSelChan, rgSelChanClick).
class TListCurveSelector : public TOfflAvgCurveSelector
{
public:
    TListCurveSelector(QListWidget *List, std::function<void()> Click);
    int Count() const override;
    int ItemIndex() const override;
    void Select(int Index) override;

private:
    QListWidget *m_list;
    std::function<void()> m_click;
};

// What the opener hands over: the curve (one channel of one step of the record) and the look
// of its analysis plot.
struct TOfflAvgCurve
{
    TPortData *Record = nullptr;
    TTestSet *Step = nullptr;
    int Channel = 1;
    float XGridStep = 10; // of spEval, in samples
    TGridStyle GridStyle = gsLines;
    TColor GridColor = clSilver;
    // The page's curve selector for "Export All"; without one "Export All" exports nothing.
    TOfflAvgCurveSelector *Selector = nullptr;
};

// "Offline Averager": the slot curves of one channel of a step (single responses of an OFFL
// step, repeat-group averages of REPT and ALTE steps) eight at a time, the choice of the slots
// that form the channel's average with a preview of it, and the exports of the slot curves as
// CSV or XML files. The window works on the caller's record in place; only "Accept" changes it.
class TfmOfflAvg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kMaxSlots = 200;
    static constexpr int kBlockRows = 8;

    explicit TfmOfflAvg(QWidget *Parent = nullptr);
    ~TfmOfflAvg() override;

    // The whole call of "Offline Averaging": creates the window, hands it the curve, shows it
    // modally (RunModal) and frees it; true when the operator accepted a new average, so the
    // caller refreshes its page.
    static bool Execute(QWidget *Parent, const TOfflAvgCurve &Curve);

    // The opener's settings, before the window is shown.
    void SetCurve(const TOfflAvgCurve &Curve);
    // Set by "Accept", cleared by "Cancel".
    bool Accepted() const { return m_accepted; }

    // Counts the used slots, includes them all and shows block 1.
    void InitAveraging();
    void SetTimeAxis(TGraph2D *Plot);
    [[nodiscard]] bool IsCsvMode() const;
    QString GetExportDir() const;
    // The export file of the shown curve; the folder is created when missing. Empty when the
    // record's short name cannot make a file name inside the folder (after the error message).
    QString GetExportFileName();
    // False after the error message when the file could not be written.
    [[nodiscard]] bool WriteXmlExport(const QString &Path);
    [[nodiscard]] bool WriteCsvExport(const QString &Path);

    // State read by the tests and the opener.
    TTestSet *Step() const { return m_step; }
    int ChannelNo() const { return m_channel; }
    int UsedSlots() const { return m_usedSlots; }
    int BlockCount() const { return m_blockCount; }
    bool IsIncluded(int Slot) const;
    int ExportCount() const { return m_exportCount; }
    const QString &ExportList() const { return m_exportList; }

    QWidget *Panel3;
    TGraph2D *spOfflAvg;
    TGraph2D *spOfflRes;
    QWidget *Panel2;
    QLabel *Label1;
    QListWidget *clbExcludes;
    QPushButton *Button1;
    QLabel *lbBlock;
    QSpinBox *udBlock;
    QLabel *Label2;
    QLabel *lbAvgCnt;
    QPushButton *btnExp;
    QPushButton *btnExpAll;
    QPushButton *btnExportSetup;
    QPushButton *btnAcceptOffl;
    QPushButton *btnCancelOffl;
    QWidget *paExpSettings;
    QLabel *Label3;
    QLineEdit *edExpDir;
    QGroupBox *rgExpMode;
    QButtonGroup *rgExpModeButtons;
    QPushButton *Button2;

protected:
    void showEvent(QShowEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private slots:
    // Sender: the operator moved the block; without sender the window shows the block itself.
    void udBlockClick(bool Sender = false);
    // Sender: the operator changed a check, which goes into the flags; without sender the
    // checks are set from the flags. Both recompute the preview.
    void clbExcludesClickCheck(bool Sender = false);
    void Button1Click();
    void btnAcceptOfflClick(bool Accept);
    // Sender: the button, which reports the file; without sender ("Export All") the file goes
    // into the export list.
    void btnExpClick(bool Sender = false);
    void btnExpAllClick();
    void btnExportSetupClick();
    void rgExpModeClick();
    void edExpDirExit();
    void Button2Click();

private:
    void BuildForm();
    void BuildSidePanel();
    void BuildExportSettings();
    void FormCreate();
    void FormShow();
    void FormDestroy();
    bool FormKeyDown(QKeyEvent *Event);
    void ShowBlockRows(int Block, int Rows, float Range);
    void PaintRowStates();
    void ShowPreview();
    // The block shown (0-based) and its rows.
    int ShownBlock() const;
    // Takes step and channel of curve N of the record's current group; false without one.
    bool TakeGroupCurve(int N);

    TPortData *m_record = nullptr;
    TTestSet *m_step = nullptr;
    int m_channel = 1;
    float m_xGridStep = 10;
    TGridStyle m_gridStyle = gsLines;
    TColor m_gridColor = clSilver;
    TOfflAvgCurveSelector *m_selector = nullptr;
    QVBoxLayout *m_plotLayout = nullptr;
    float m_scale = 1.0f;
    int m_usedSlots = 0;
    int m_blockCount = 1;
    std::vector<bool> m_flags;
    bool m_accepted = false;
    QString m_exportList;
    int m_exportCount = 0;
    bool m_overwriteAll = false;
};
