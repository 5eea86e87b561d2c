#pragma once

#include "mfcommon/display/fieldmap/comb_types.h"

#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QGroupBox;
class TCombView;
class TDM1;
class TImage;

// Grid position and size in percent of the picture.
struct TGridPlacement
{
    int Top = 0;
    int Left = 0;
    int Size = 100;
};

// The grid's rectangle over a picture of Width x Height pixels, each edge rounded.
QRect GridRectOf(const TGridPlacement &Grid, int Width, int Height);

// What the fundus frames share: the live picture with the stimulus field grid over it, the
// patient they show, the clicks on the grid and the handlers of their owner.
class TFundusFrame : public QWidget
{
    Q_OBJECT

public:
    using TFrameEvent = std::function<void(QWidget *Frame)>;
    using TSegmentEvent = std::function<void(QWidget *Frame, int Segment)>;
    using TFixationEvent = std::function<void(QWidget *Frame, const TCombFixation &Fixation)>;

    TFundusFrame(TDM1 &Module, QWidget *Owner);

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

protected:
    // Builds the grid over imGrab; the frames lay both out.
    void MakeGrid(bool MirroredVertical);
    void SetPatient(int PatNo, const QString &PatText, const QString &Eye, bool SingleField);
    // Places the grid from m_grid over imGrab.
    void ApplyGrid();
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

private:
    void CombClicked(Qt::MouseButton Button, int Segment);
    void GridRightClick(int X, int Y);
};
