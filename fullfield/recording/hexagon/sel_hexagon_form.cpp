/*
 * Runs a non-modal window in which clicks on a hexagon field go straight into the current step of
 * a record. ShowForExam has to come first: it stores the record and copies the step's state to the
 * field, and without a record clicks do nothing. A click goes the other way, from field to step,
 * then to the owner's callback and the labels. The record is only pointed to, so it must outlive
 * its use here.
 */
#include "fullfield/recording/hexagon/sel_hexagon_form.h"

#include "common/controls/named.h"
#include "common/translate/translate.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "mfcommon/display/controls/comb_view.h"

#include <QGridLayout>
#include <QLabel>

#include <algorithm>

TfmSelHexagon::TfmSelHexagon(QWidget *Parent) : QDialog(Parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("fmSelHexagon"));
    setWindowTitle(QStringLiteral("Select Target Hexagon"));
    setModal(false);
    auto *layout = new QGridLayout(this);
    cvHexa = Named(new TCombView(this), "cvHexa");
    cvHexa->setMinimumSize(300, 300);
    lbFixCaption = Named(new QLabel(QStringLiteral("Left mouse button: Fixation pos."), this), "lbFixCaption");
    lbFix = Named(new QLabel(this), "lbFix");
    lbSpotCaption = Named(new QLabel(QStringLiteral("Right Mouse Button: flashing segment"), this), "lbSpotCaption");
    lbSpot = Named(new QLabel(this), "lbSpot");
    layout->addWidget(cvHexa, 0, 0, 1, 2);
    layout->addWidget(lbFixCaption, 1, 0);
    layout->addWidget(lbFix, 1, 1);
    layout->addWidget(lbSpotCaption, 2, 0);
    layout->addWidget(lbSpot, 2, 1);
    cvHexa->SetCombType(ct2D);
    cvHexa->SetShowFlags({csfTransparent, csfOutlines, csfColumns, csfNumbers});
    cvHexa->OnCombClick = [this](QObject *, Qt::MouseButton Button, TComb Comb, int, int) {
        cvHexaCombClick(Button, int(Comb));
    };
    FormCreate();
}

TfmSelHexagon::~TfmSelHexagon()
{
    FormDestroy();
}

void TfmSelHexagon::FormCreate()
{
    InitForm(this);
}

void TfmSelHexagon::FormDestroy()
{
    UnregisterForm(this);
}

TTestSet *TfmSelHexagon::Step() const
{
    return m_record ? m_record->GetCurrentStep() : nullptr;
}

void TfmSelHexagon::ShowForExam(TPortData &Record)
{
    m_record = &Record;
    TTestSet *step = Step();
    if (!step) return;
    // Clamped so that a stored value outside the enum picks the nearest layout. This has to
    // precede the checks below, which compare with the comb count of the layout just set.
    cvHexa->SetResolution(TRes(std::clamp(int(step->SpotRes), int(Res1), int(Res241))));
    // A spot the layout does not have (a file edited by hand) is not marked.
    if (step->Spot >= 1 && step->Spot <= cvHexa->GetCombCount()) cvHexa->SetActiveComb(step->Spot);
    TFixationPos fixation;
    step->GetFixation(fixation);
    if (fixation.Comb <= cvHexa->GetCombCount())
        cvHexa->SetFixation(TCombFixation{fixation.Comb, fixation.X, fixation.Y});
    UpdateLabels();
    if (isHidden()) show();
}

void TfmSelHexagon::cvHexaCombClick(Qt::MouseButton Button, int Comb)
{
    TTestSet *step = Step();
    // Comb 0 passes this test because it means free fixation; for the flashing segment it is
    // refused below.
    if (!step || Comb < 0 || Comb > cvHexa->GetCombCount()) return;
    if (Button == Qt::RightButton) {
        if (Comb < 1) return;
        cvHexa->SetActiveComb(Comb);
        step->Spot = Comb;
        // Called after the step is written, so the owner already reads the new spot.
        if (OnSpotChanged) OnSpotChanged();
    } else {
        TFixationPos fixation;
        step->GetFixation(fixation);
        // Only the comb changes; the X and Y of the present fixation are carried over.
        cvHexa->SetFixation(TCombFixation{Comb, fixation.X, fixation.Y});
        step->FixComb = Comb;
        if (OnFixationChanged) OnFixationChanged();
    }
    UpdateLabels();
}

void TfmSelHexagon::UpdateLabels()
{
    const TTestSet *step = Step();
    if (!step) return;
    lbFix->setText(step->FixComb < 1 ? TranslateText(QStringLiteral("Free Fixation")) : QString::number(step->FixComb));
    lbSpot->setText(QString::number(step->Spot));
}
