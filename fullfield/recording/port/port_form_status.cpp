#include "fullfield/recording/port/port_form.h"
#include "fullfield/recording/port/status_panel.h"

#include <QPainter>

void TfmPort::SetStatusText(int Panel, const QString &Text)
{
    if (Panel >= 0 && Panel < kStatusPanelCount) sbStatusPanels[std::size_t(Panel)]->SetText(Text);
}

QString TfmPort::StatusText(int Panel) const
{
    return Panel >= 0 && Panel < kStatusPanelCount ? sbStatusPanels[std::size_t(Panel)]->Text() : QString();
}

void TfmPort::UpdateCaption() {}
void TfmPort::ShowStimulusInfo() {}
void TfmPort::sbStatusDrawPanel(QPainter &, int, const QRect &) {}
void TfmPort::sbStatusResize() {}
void TfmPort::sbStatusDblClick() {}
void TfmPort::ClockEvent() {}
