/*
 * Runs the print preview: a page widget painted through call-backs, inside a scroll area with
 * zoom. The owner sets OnPaintPage and OnNextPage on Painter, and Aspect if needed, before the
 * dialog is shown. Each showing sizes the window and records the viewport as the page size at zoom
 * 1. The zoom buttons and the wheel all end in btZoomClick, while OK, Enter and a click on the
 * page end in BitBtn1Click.
 */
#include "records/print/preview_form.h"

#include "common/controls/named.h"
#include "common/translate/translate.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {
constexpr float kZoomStep = 1.5f;
constexpr double kScreenShare = 0.9;
constexpr int kFormPosition = 20;
} // namespace

TPainter::TPainter(QWidget *Owner) : QWidget(Owner)
{
    setObjectName(QStringLiteral("Painter"));
}

void TPainter::Paint(QPainter &Canvas)
{
    Canvas.fillRect(rect(), Qt::white);
    // The call-back gets the full page rectangle, not just the part to be repainted. Without a
    // call-back the page stays white.
    if (OnPaintPage) OnPaintPage(this, &Canvas, rect());
}

void TPainter::paintEvent(QPaintEvent *)
{
    QPainter canvas(this);
    Paint(canvas);
}

void TPainter::mousePressEvent(QMouseEvent *Event)
{
    if (OnClick) {
        OnClick();
        // An accepted click stops here. Otherwise it would travel up towards the dialog, whose own
        // mouse handler closes the preview.
        Event->accept();
        return;
    }
    QWidget::mousePressEvent(Event);
}

TfmPreview::TfmPreview(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmPreview"));
    setWindowTitle(QStringLiteral("Preview"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    PaFuncs = Named(new QWidget(this), "PaFuncs");
    BitBtn1 = Named(new QPushButton(QStringLiteral("OK"), PaFuncs), "BitBtn1");
    BitBtn1->setDefault(true);
    btnZoomIn = Named(new QPushButton(QStringLiteral("+"), PaFuncs), "btnZoomIn");
    btnZoomOut = Named(new QPushButton(QStringLiteral("-"), PaFuncs), "btnZoomOut");
    lbScale = Named(new QLabel(PaFuncs), "lbScale");
    sbPaint = Named(new QScrollArea(this), "sbPaint");
    // Created without a parent, because setWidget hands it to the scroll area, which then owns it.
    paPaint = Named(new QWidget, "paPaint");
    sbPaint->setWidget(paPaint);
    // The scroll area must not fit the page to itself: btZoomClick sets the size, and scroll bars
    // appear when it exceeds the viewport.
    sbPaint->setWidgetResizable(false);

    auto *tools = new QHBoxLayout(PaFuncs);
    tools->addWidget(BitBtn1);
    tools->addWidget(btnZoomIn);
    tools->addWidget(btnZoomOut);
    tools->addWidget(lbScale);
    tools->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PaFuncs);
    layout->addWidget(sbPaint, 1);

    connect(BitBtn1, &QPushButton::clicked, this, &TfmPreview::BitBtn1Click);
    connect(btnZoomIn, &QPushButton::clicked, this, [this] { btZoomClick(btnZoomIn); });
    connect(btnZoomOut, &QPushButton::clicked, this, [this] { btZoomClick(btnZoomOut); });
    sbPaint->viewport()->installEventFilter(this);
    // Comes last, as it puts the page widget into paPaint, which must exist by then.
    FormCreate();
}

TfmPreview::~TfmPreview()
{
    FormDestroy();
}

void TfmPreview::FormCreate()
{
    InitForm(this);
    Painter = new TPainter(paPaint);
    auto *fill = new QVBoxLayout(paPaint);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(Painter);
    Painter->OnClick = [this] { PainterClick(); };
    Aspect = 0.7f;
}

void TfmPreview::FormDestroy()
{
    UnregisterForm(this);
}

void TfmPreview::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    FormShow();
}

void TfmPreview::FormShow()
{
    setWindowTitle(TranslateText(QStringLiteral("Preview")));
    setWindowState(Qt::WindowNoState);
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int screenHeight = screen ? screen->geometry().height() : 1024;
    // The height leads and the width follows from Aspect, width over height. A screen height of
    // 1024 gives 922, and with 0.7 a width of 645.
    const int h = int(Round(kScreenShare * screenHeight));
    const int w = int(Round(h * double(Aspect)));
    setGeometry(kFormPosition, kFormPosition, w, h);
    Painter->Zoom = 1.0f;
    // Measured after setGeometry, since these values are the base for each later zoom step.
    const QSize client = sbPaint->viewport()->size();
    BaseHeight = client.height();
    BaseWidth = client.width();
    paPaint->resize(client);
    // Zooming out from 1 is held at 1, so this call just sets the label and page size for the
    // start.
    btZoomClick(btnZoomOut);
}

// Any sender other than btnZoomIn zooms out. Zoom does not go below 1 and has no upper limit here.
void TfmPreview::btZoomClick(QObject *Sender)
{
    if (Sender == btnZoomIn)
        Painter->Zoom *= kZoomStep;
    else
        Painter->Zoom /= kZoomStep;
    if (Painter->Zoom < 1) Painter->Zoom = 1;
    lbScale->setText(QStringLiteral("1 : ") + FormatFloat(QStringLiteral("0.0"), Painter->Zoom));
    paPaint->move(0, 0);
    // Computed from the base size, not the current one, so rounding does not add up over the
    // steps. A base width of 600 becomes 900 at zoom 1.5.
    paPaint->resize(int(Round(BaseWidth * double(Painter->Zoom))), int(Round(BaseHeight * double(Painter->Zoom))));
    Painter->update();
}

void TfmPreview::BitBtn1Click()
{
    if (Painter->OnNextPage) {
        // Preset to true, so the call-back must clear it when another page follows. The repaint
        // then asks OnPaintPage for that page, at the same zoom.
        bool done = true;
        Painter->OnNextPage(this, done);
        if (!done) {
            Painter->update();
            return;
        }
    }
    accept();
}

void TfmPreview::PainterClick()
{
    BitBtn1Click();
}

void TfmPreview::FormMouseDown()
{
    reject();
}

void TfmPreview::FormKeyDown()
{
    reject();
}

void TfmPreview::keyPressEvent(QKeyEvent *Event)
{
    // Enter is the default button (OK); every other key closes the preview.
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        BitBtn1Click();
        return;
    }
    // Escape ends up here as well. A key that a focused button handles itself, such as Space, does
    // not arrive.
    FormKeyDown();
}

void TfmPreview::mousePressEvent(QMouseEvent *)
{
    FormMouseDown();
}

void TfmPreview::sbPaintMouseWheelDown()
{
    btZoomClick(btnZoomOut);
}

void TfmPreview::sbPaintMouseWheelUp()
{
    btZoomClick(btnZoomIn);
}

bool TfmPreview::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == sbPaint->viewport() && Event->type() == QEvent::Wheel) {
        const auto *wheel = static_cast<QWheelEvent *>(Event);
        if (wheel->angleDelta().y() < 0)
            sbPaintMouseWheelDown();
        else if (wheel->angleDelta().y() > 0)
            sbPaintMouseWheelUp();
        // Wheel events are swallowed even without vertical movement, so the wheel zooms and never
        // scrolls the page.
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}
