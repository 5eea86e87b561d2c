/*
 * Switches the window between normal and dark-room display, by hand through the button or
 * automatically to suit the current step. Both ways end in SetRedlightMode, which changes window
 * frame, palette, tabs and plot frames in one go and then has the colours and panels worked out
 * again. FDarkRoom is the resulting state, which the plot code reads for its colours; two further
 * flags mark the switch while it runs.
 */
#include "common/dialogs/conf_dlg_form.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/port/port_form.h"
#include "imaging/camera/camera_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>

namespace {
constexpr int kPretriggerTag = 384;

QPalette DarkRoomPalette()
{
    const QColor red(255, 0, 0);
    const QColor darkRed(128, 0, 0);
    QPalette p;
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText})
        p.setColor(role, red);
    for (auto role : {QPalette::Window, QPalette::Button, QPalette::Light, QPalette::Mid, QPalette::Dark})
        p.setColor(role, darkRed);
    p.setColor(QPalette::Base, Qt::black);
    p.setColor(QPalette::AlternateBase, Qt::black);
    p.setColor(QPalette::Highlight, darkRed);
    p.setColor(QPalette::HighlightedText, red);
    return p;
}
} // namespace

void TfmPort::ApplyRedlight()
{
    // The manual setting wins over the step's wish. The automatic switch also needs the Recording
    // page in front and an examination that is not stored yet.
    if (cbManualRedlight->isChecked()) return;
    if (pcPort->currentWidget() != tsTest || !Record() || Record()->Stored) return;
    const TTestSet *step = Record()->GetCurrentStep();
    if (!step) return;
    // If the mode already fits, only the colours are renewed, which spares the window the hide and
    // show of a full switch.
    if (step->Redlight == FDarkRoom)
        ApplyColourScheme();
    else
        SetRedlightMode(step->Redlight);
}

void TfmPort::btnRLClick()
{
    SetRedlightMode(!FDarkRoom);
}

void TfmPort::SetRedlightMode(bool On)
{
    // Changing tabs and window state below can set off handlers that ask for a switch again; they
    // must not enter a half-finished one.
    if (m_inRedlightSwitch) return;
    m_inRedlightSwitch = true;
    FDarkRoomSwitching = true;
    setUpdatesEnabled(false);
    const std::unique_ptr<TfmConfDlg> wait = ShowInfoWindow(TranslateText(QStringLiteral("Please wait ...")), -1, -1);
    FDarkRoom = On;
    const bool wasVisible = isVisible();
    // Changing the border flags hides a shown window; it comes back below.
    setWindowFlag(Qt::FramelessWindowHint, On);
    if (On) {
        setWindowState(windowState() | Qt::WindowMaximized);
        pcPort->tabBar()->setVisible(false);
        sbStatus->setVisible(false);
        setPalette(DarkRoomPalette());
        btnRL->setText(TranslateText(QStringLiteral("Redlight Off")));
    } else {
        setPalette(QApplication::palette());
        pcPort->tabBar()->setVisible(true);
        pcPort->setTabVisible(pcPort->indexOf(tsMainMenu), true);
        // The Recording tab comes back only for an unstored record with at least one step.
        pcPort->setTabVisible(pcPort->indexOf(tsTest), Record() && !Record()->Stored && Record()->GetStepCount() > 0);
        pcPort->setTabVisible(pcPort->indexOf(tsEval), true);
        pcPort->setTabVisible(pcPort->indexOf(tsCtrls), true);
        sbStatus->setVisible(true);
        btnRL->setText(TranslateText(QStringLiteral("Redlight On")));
    }
    // Plot frames lose their bevels in the dark room.
    for (QWidget *panel : {paRecRes, paRecBio})
        if (auto *frame = qobject_cast<QFrame *>(panel))
            frame->setFrameStyle(On ? QFrame::NoFrame : QFrame::Panel | QFrame::Sunken);
    paZoomRes->setVisible(!cbAutoRange->isChecked() && spAvg1->isVisibleTo(tsTest));
    for (TGraph2D *plot : {spAvg1, spAvg2})
        plot->SetTagColor(kPretriggerTag, SchemeTextColor());
    // Both directions end on the Recording page, wherever the switch was asked for.
    pcPort->setCurrentWidget(tsTest);
    // A window that was not on screen before stays off screen, so the mode can be set ahead of the
    // first show.
    if (wasVisible) show();
    ApplyColourScheme();
    ArrangeRecordingPanels();
    setUpdatesEnabled(true);
    if (m_camera) m_camera->update();
    FDarkRoomSwitching = false;
    m_inRedlightSwitch = false;
}
