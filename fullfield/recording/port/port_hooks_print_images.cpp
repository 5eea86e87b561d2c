#include "fullfield/recording/port/port_form.h"

// The printout's picture and fundus overlay, until the Images tab is built here.

QString TfmPort::SelectedPictureFile() const
{
    return {};
}

bool TfmPort::FundusOverlayVisible() const
{
    return false;
}

QRect TfmPort::GetOverlayRect(const QRect &) const
{
    return {};
}

void TfmPort::OverlayFundusMap(TCombView &, TRangeLegend &) {}

TRangeLegend *TfmPort::FundusLegend()
{
    return nullptr;
}
