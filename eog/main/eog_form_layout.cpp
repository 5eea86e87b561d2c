// The display modes and the resize layout of the EOG main window: the time base and the zoom of
// the traces, the free-running biosignal display, the red-light mode and the page layouts.

#include "eog/main/eog_form.h"

#include "common/config/general_data.h"
#include "common/controls/ostrel_logo.h"
#include "common/ini/ext_inifile.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "eog/core/clocked_timer.h"
#include "eog/core/form_layout_rules.h"
#include "eog/record/eog_data.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>

#include <algorithm>
#include <climits>
#include <functional>

namespace {
constexpr TColor kPlotBackground = 0x400000; // dark blue
constexpr TColor kPhaseGrey = 0x808080;
constexpr TColor kPhaseDarkGrey = 0x404040;

// Runs a handler when a control without a click signal is clicked.
class TClickWatch : public QObject
{
public:
    TClickWatch(QWidget *Control, std::function<void()> OnClick) : QObject(Control), m_onClick(std::move(OnClick))
    {
        Control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::MouseButtonRelease) m_onClick();
        return QObject::eventFilter(Watched, Event);
    }

private:
    std::function<void()> m_onClick;
};

// The pages' size, read from the tab widget's page stack: a hidden page keeps the size it had
// when it was last shown.
QSize PageSize(const QTabWidget *Pages)
{
    const QWidget *page = Pages->currentWidget();
    return page && page->parentWidget() ? page->parentWidget()->size() : QSize();
}
} // namespace

void TfmEOG::SetupFormLayout()
{
    new TClickWatch(logo, [this] { logoClick(); });
}

// --- Time base and zoom ---------------------------------------------------------------------

void TfmEOG::cbXResChange()
{
    const TEOGData &record = *Record();
    const int index = cbXRes->currentIndex();
    const TEOGTimeBase base =
        EOGTimeBase(index, index >= 0 ? cbXRes->itemText(index) : QString(), record.SamplesPerTick, record.SaccadeTime);
    if (base.SelectFirst && cbXRes->count() > 0) {
        const QSignalBlocker block(cbXRes);
        cbXRes->setCurrentIndex(0);
    }
    const int count = int(std::clamp<int64_t>(base.SampleCount, 2, INT_MAX));
    const TColor colour = m_session->RedLightOn ? clRed : clWhite;
    for (TGraph2D *plot : {BioR, BioL}) {
        plot->SetSampleCount(count);
        plot->SetGridSizeX(float(base.GridSize));
        plot->SetCaption(
            5, QString::number(base.SecondsPerDiv) + TranslateText(QStringLiteral("s/Div")) + QLatin1Char(' '), colour,
            10);
    }
}

void TfmEOG::btnEnlargeClick(QPushButton *Sender)
{
    const int tag = Sender->property("Tag").toInt();
    float &zoom = Sender->parentWidget() == paBioZoom ? m_session->SignalZoom : m_session->ResultZoom;
    zoom = EOGZoomStep(tag, zoom);
    RescaleTraces();
}

// --- Biosignal display ------------------------------------------------------------------------

void TfmEOG::btnBioSigClick()
{
    if (m_session->RunState == esIdle) {
        BioR->ZeroAll();
        BioL->ZeroAll();
        ProgramAmplifiers(false);
        m_session->RunState = esBiosignal;
        btnBioSig->setText(TranslateText(QStringLiteral("Stop")));
        SetStatusText(0, TranslateText(QStringLiteral("Measure Biosignal")));
        SampleClk->start();
    } else if (m_session->RunState == esBiosignal) {
        SampleClk->stop();
        if (TDevCtrl *dev = m_session->DevCtrl()) dev->StopADU();
        m_session->RunState = esIdle;
        btnBioSig->setText(TranslateText(QStringLiteral("Biosi&gnal")));
        SetStatusText(0, QStringLiteral("idle"));
    }
}

// --- Red-light mode ---------------------------------------------------------------------------

void TfmEOG::btnSetRLClick()
{
    SetRedLight(!m_session->RedLightOn);
}

void TfmEOG::cbAutoRedClick()
{
    if (TExtInifile *ini = GeneralData().ProgIni)
        ini->WriteBool(QStringLiteral("Controls"), QStringLiteral("AutoRed"), cbAutoRed->isChecked());
}

void TfmEOG::SetRedLight(bool On)
{
    btnSetRL->setText(TranslateText(On ? QStringLiteral("Disable Redlight") : QStringLiteral("Enable Redlight")));
    m_session->RedLightOn = On;
    const std::array<TGraph2D *, 6> plots{fscpR, fscpL, sscpR, sscpL, BioR, BioL};
    for (TGraph2D *plot : plots)
        plot->SetGridStyle(On ? gsAxis : gsLines);
    for (TGraph2D *plot : {sscpR, sscpL})
        plot->SetChanColor(2, On ? kPhaseDarkGrey : kPhaseGrey);
    sbStatus->setVisible(!On);
    // Only the roles set here leave the platform's palette.
    QPalette form;
    QPalette buttons;
    if (On) {
        form.setColor(QPalette::Window, Qt::black);
        form.setColor(QPalette::WindowText, Qt::red);
        form.setColor(QPalette::ButtonText, Qt::red);
        buttons.setColor(QPalette::Button, Qt::black);
        buttons.setColor(QPalette::Window, Qt::black);
    }
    setPalette(form);
    tsTest->setPalette(buttons);
    // The page is drawn on the tab widget's pane unless it fills itself.
    tsTest->setAutoFillBackground(On);
    for (TGraph2D *plot : plots)
        plot->SetColor(On ? clBlack : kPlotBackground);
    QPalette labels;
    if (On) labels.setColor(QPalette::WindowText, Qt::red);
    for (QLabel *label : {lbRTime, lbRestTm, lbXDiv, lbSettings})
        label->setPalette(labels);
    lbXAxis->setVisible(!On);
    cbXRes->setVisible(!On);
    const TColor caption = On ? clRed : clWhite;
    for (TGraph2D *plot : {fscpR, fscpL, sscpR, sscpL})
        plot->SetCaptionColor(0, caption);
    for (TGraph2D *plot : {BioR, BioL}) {
        plot->SetCaptionColor(0, caption);
        plot->SetCaptionColor(5, caption);
    }
    // Changing the border hides the window; it comes back maximised either way.
    const bool shown = isVisible();
    setWindowFlag(Qt::FramelessWindowHint, On);
    if (shown)
        showMaximized();
    else
        setWindowState(windowState() | Qt::WindowMaximized);
    pcEOG->tabBar()->setVisible(!On);
    // Entering the analysis page puts the red light out; that page stays.
    if (pcEOG->currentWidget() != tsResult) pcEOG->setCurrentWidget(tsTest);
    sbStatus->repaint();
    FormResize();
    QCoreApplication::processEvents();
}

// --- Layout -----------------------------------------------------------------------------------

void TfmEOG::FormResize()
{
    if (width() < m_smallest.width() || height() < m_smallest.height())
        resize(std::max(width(), m_smallest.width()), std::max(height(), m_smallest.height()));
    // The programs and controls pages centre their groups, the recording and analysis pages
    // share their heights by the stretches of their layouts; only the camera panel follows
    // the page size.
    LayoutRecordingPage();
    LayoutResultPanels();
}

void TfmEOG::LayoutRecordingPage()
{
    if (!paIRCam->isHidden()) {
        const QSize camera = EOGCameraPanelSize(PageSize(pcEOG).height());
        paIRCam->setFixedSize(camera);
        paTestBtns->setFixedWidth(std::max(kButtonPanelWidth, camera.width()));
    } else {
        paTestBtns->setFixedWidth(kButtonPanelWidth);
    }
}

void TfmEOG::LayoutResultPanels()
{
    // The result panels stand on the recording page while it shows, else on the analysis page.
    const bool recording = pcEOG->currentWidget() == tsTest;
    QVBoxLayout *host = recording ? m_testResLayout : m_evalResLayout;
    auto *row = qobject_cast<QHBoxLayout *>(host->itemAt(0) ? host->itemAt(0)->layout() : nullptr);
    if (!row) {
        row = new QHBoxLayout;
        host->addLayout(row);
    }
    // Each panel is half the host's width minus 3 pixels on the recording page, else minus 2.
    row->setSpacing(recording ? 6 : 4);
    if (paResR->parentWidget() != host->parentWidget()) {
        row->addWidget(paResR, 1);
        row->addWidget(paResL, 1);
        paResR->show();
        paResL->show();
    }
}
