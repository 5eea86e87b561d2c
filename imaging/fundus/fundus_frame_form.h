#pragma once

#include "imaging/fundus/fundus_grid.h"
#include "mfcommon/display/fieldmap/comb_types.h"

#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QPushButton;
class TCombView;
class TDM1;
class TImage;

// What the fundus frames share: the live picture with the stimulus field grid over it, the
// patient they show, the buttons that place the grid, the clicks on the grid and the handlers
// of their owner.
class TFundusFrame : public QWidget
{
    Q_OBJECT

public:
    using TFrameEvent = std::function<void(QWidget *Frame)>;
    using TSegmentEvent = std::function<void(QWidget *Frame, int Segment)>;
    using TFixationEvent = std::function<void(QWidget *Frame, const TCombFixation &Fixation)>;

    // The grid's placement lives in the section GridSection of the system configuration.
    TFundusFrame(TDM1 &Module, QWidget *Owner, const QString &GridSection, TGridGrowth Growth);

    void ShowFieldGrid(bool Show, TRes Resolution, float Distortion, int FocusComb, const TCombFixation &Fixation);
    void SetOnCombClick(TSegmentEvent Event) { m_onCombClick = std::move(Event); }
    void SetOnFundusClick(TFixationEvent Event) { m_onFundusClick = std::move(Event); }
    void SetOnResize(TFrameEvent Event) { m_onResize = std::move(Event); }

    const TGridPlacement &Grid() const { return m_grid; }
    int PatNo() const { return m_patNo; }
    const QString &PatText() const { return m_patText; }
    const QString &Eye() const { return m_eye; }
    bool SingleFieldMode() const { return m_singleField; }

    TImage *imGrab = nullptr;
    TCombView *cvFundus = nullptr;
    TImage *imFundus = nullptr;
    QCheckBox *cbEnbl = nullptr;
    QGroupBox *gbGridPos = nullptr;
    QPushButton *btnMoveXm = nullptr;
    QPushButton *btnMoveXp = nullptr;
    QPushButton *btnMoveYm = nullptr;
    QPushButton *btnMoveYp = nullptr;
    QPushButton *btnScaleP = nullptr;
    QPushButton *btnScaleM = nullptr;

public slots:
    void btnMoveXmClick();
    void btnMoveXpClick();
    void btnMoveYmClick();
    void btnMoveYpClick();
    void btnScalePClick();
    void btnScaleMClick();
    void cbEnblClick();

protected:
    // Builds the grid over imGrab; the frames lay both out.
    void MakeGrid(bool MirroredVertical);
    // gbGridPos with the move buttons round a centre and the scale buttons at the right, in
    // rows 0 to 2 of the returned layout; the frames add their own rows below.
    QGridLayout *MakeGridButtons(QWidget *Parent, const QString &Title);
    void SetPatient(int PatNo, const QString &PatText, const QString &Eye, bool SingleField);
    // Places the grid from m_grid over imGrab.
    void ApplyGrid();
    void LoadGrid();
    void StoreGrid();
    // Opens the image takeover for the patient and the folder.
    void OpenTakeover(const QString &SourceDir, const QString &Description);
    // The current patient picture, when it names an existing file.
    static QString ExistingPatientPicture();
    void RaiseResize();
    bool eventFilter(QObject *Watched, QEvent *Event) override;

    TDM1 &m_module;
    TGridPlacement m_grid;
    int m_patNo = 0;
    QString m_patText;
    QString m_eye;
    bool m_singleField = false;
    TSegmentEvent m_onCombClick;
    TFixationEvent m_onFundusClick;
    TFrameEvent m_onResize;
    const QString m_gridSection;
    const TGridGrowth m_gridGrowth;

private:
    void MoveGrid(TGridMove Move);
    void CombClicked(Qt::MouseButton Button, int Segment);
    void GridRightClick(int X, int Y);
};
