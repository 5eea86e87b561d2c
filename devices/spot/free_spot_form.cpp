/*
 * Builds a panel with the spot view on the left and the size, send and angle controls on the
 * right. The view holds the only copy of the spot: a mouse press writes the position into it, the
 * plus and minus buttons step its radius, and Send reads the current values back and passes them
 * to OnSend. Moving or resizing the spot therefore transmits nothing by itself.
 */
#include "devices/spot/free_spot_form.h"

#include "devices/spot/controls/spot_view.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kFrameWidth = 657;
constexpr int kFrameHeight = 240;
constexpr int kViewWidth = 451;
constexpr double kRadiusStep = 0.025;
constexpr double kRadiusGrowLimit = 0.5;
constexpr double kRadiusShrinkLimit = 0.025;
} // namespace

TfrFreeSpot::TfrFreeSpot(QWidget *Parent) : QFrame(Parent)
{
    setObjectName(QStringLiteral("frFreeSpot"));
    resize(kFrameWidth, kFrameHeight);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    svStimulus = new TSpotView(this);
    svStimulus->setObjectName(QStringLiteral("svStimulus"));
    svStimulus->setFixedSize(kViewWidth, kFrameHeight);
    // Replaces the view's default set. ssfTransparent stops the background fill, and ssfAngle is
    // left out to match the check box, which starts unchecked.
    svStimulus->SetShowFlags({ssfColored, ssfTransparent, ssfOutline});
    layout->addWidget(svStimulus);

    gbProgramDot = new QGroupBox(QStringLiteral("Program Dot"), this);
    gbProgramDot->setObjectName(QStringLiteral("gbProgramDot"));
    auto *group = new QVBoxLayout(gbProgramDot);
    btnPlus = new QPushButton(QStringLiteral("+"), gbProgramDot);
    btnPlus->setObjectName(QStringLiteral("btnPlus"));
    btnMinus = new QPushButton(QStringLiteral("-"), gbProgramDot);
    btnMinus->setObjectName(QStringLiteral("btnMinus"));
    btnSend = new QPushButton(QStringLiteral("Send"), gbProgramDot);
    btnSend->setObjectName(QStringLiteral("btnSend"));
    cbShowAngle = new QCheckBox(QStringLiteral("Show Angle"), gbProgramDot);
    cbShowAngle->setObjectName(QStringLiteral("cbShowAngle"));
    group->addWidget(btnPlus);
    group->addWidget(btnMinus);
    group->addWidget(btnSend);
    group->addWidget(cbShowAngle);
    group->addStretch();
    layout->addWidget(gbProgramDot);

    connect(svStimulus, &TSpotView::MouseDown, this, &TfrFreeSpot::svStimulusMouseDown);
    connect(btnPlus, &QPushButton::clicked, this, &TfrFreeSpot::btnPlusClick);
    connect(btnMinus, &QPushButton::clicked, this, &TfrFreeSpot::btnMinusClick);
    connect(btnSend, &QPushButton::clicked, this, &TfrFreeSpot::btnSendClick);
    // clicked fires for the user's clicks but not for setChecked(), so code that sets the box must
    // update the view's flags itself.
    connect(cbShowAngle, &QCheckBox::clicked, this, &TfrFreeSpot::cbShowAngleClick);
}

void TfrFreeSpot::svStimulusMouseDown(Qt::MouseButton, int X, int Y)
{
    // Presses in the margins beside the drawn screen are ignored, so they cannot move the spot off
    // it.
    if (!svStimulus->PointInField(X, Y)) return;
    svStimulus->SetPosX(float(svStimulus->PixelToPosX(X)));
    svStimulus->SetPosY(float(svStimulus->PixelToPosY(Y)));
}

void TfrFreeSpot::btnPlusClick()
{
    const double r = svStimulus->Radius();
    // The limit is tested before the step: 0.05 becomes 0.075, while at 0.5 the button does
    // nothing. A radius of 0.5 already makes the ring half as wide as the screen's longer side.
    if (r < kRadiusGrowLimit) svStimulus->SetRadius(float(r + kRadiusStep));
}

void TfrFreeSpot::btnMinusClick()
{
    const double r = svStimulus->Radius();
    if (r > kRadiusShrinkLimit) svStimulus->SetRadius(float(r - kRadiusStep));
}

void TfrFreeSpot::btnSendClick()
{
    // Calling an empty std::function would throw, so without a handler the button does nothing.
    if (OnSend) OnSend(this, 0, svStimulus->PosX(), svStimulus->PosY(), svStimulus->Radius());
}

void TfrFreeSpot::cbShowAngleClick()
{
    // Works on a copy of the current set, so the other flags survive the change.
    TSpotShowFlags flags = svStimulus->ShowFlags();
    if (cbShowAngle->isChecked())
        flags.Include(ssfAngle);
    else
        flags.Exclude(ssfAngle);
    svStimulus->SetShowFlags(flags);
}
