/*
 * Shows one short text in a small frameless window that stays on top, can be dragged and is kept
 * inside the primary screen. One shared instance is held by Instance(): ShowFrontNotify creates it
 * on first use and updates it afterwards, and HideFrontNotify destroys it. The position comes from
 * the settings file when the window is created and is written back by the destructor, while the
 * font size is looked up for each text.
 */
#include "fullfield/model/dialogs/front_notify_form.h"

#include "common/controls/named.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {
const QString kSection = QStringLiteral("FrontNotifier");
constexpr int kExtraWidth = 20;
constexpr int kExtraHeight = 4;

// The window outlives no application: a form still shown when the program ends is left to the
// process exit, since destroying a widget after the application object crashes.
struct TFormHolder
{
    std::unique_ptr<TfmFrontNotify> Form;
    ~TFormHolder()
    {
        if (!QApplication::instance()) (void)Form.release();
    }
};

std::unique_ptr<TfmFrontNotify> &Instance()
{
    // Built on the first call and destroyed at process exit, when the application object may
    // already be gone; the holder's destructor handles that case.
    static TFormHolder holder;
    return holder.Form;
}
} // namespace

TfmFrontNotify::TfmFrontNotify(QWidget *Parent)
    : QWidget(Parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fmFrontNotify"));
    // The notice appears without taking the keyboard focus from the window in use.
    setAttribute(Qt::WA_ShowWithoutActivating);
    lbText = Named(new QLabel(this), "lbText");
    lbText->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lbText);
    InitForm(this);
}

// Saves the position only if LoadPosition has supplied a file path.
TfmFrontNotify::~TfmFrontNotify()
{
    if (!m_iniPath.isEmpty()) {
        // An exception leaving a destructor would end the program, so a failed write is swallowed
        // here.
        try {
            TExtInifile ini(m_iniPath);
            ini.WriteInteger(kSection, QStringLiteral("Left"), x());
            ini.WriteInteger(kSection, QStringLiteral("Top"), y());
        } catch (const std::exception &) {
            // A read-only settings file keeps the old position; the warning itself is gone.
        }
    }
    UnregisterForm(this);
}

// Moves the position just far enough for the window to fit. QRect::right() is the last pixel
// inside, hence the + 1: on an area 0 to 1919 wide, a window of width 200 gets a left edge of at
// most 1720. The lower bound is applied last, so a window larger than the area keeps its top left
// corner visible.
QPoint TfmFrontNotify::InsideScreen(QPoint TopLeft) const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) return TopLeft;
    const QRect area = screen->availableGeometry();
    const int left = std::max(area.left(), std::min(TopLeft.x(), area.right() + 1 - width()));
    const int top = std::max(area.top(), std::min(TopLeft.y(), area.bottom() + 1 - height()));
    return {left, top};
}

void TfmFrontNotify::LoadPosition(TExtInifile &Ini)
{
    // Only the path is kept and the destructor opens the file anew, so Ini need not outlive the
    // window.
    m_iniPath = Ini.FileName();
    const QPoint pos(Ini.ReadInteger(kSection, QStringLiteral("Left"), kDefaultPos),
                     Ini.ReadInteger(kSection, QStringLiteral("Top"), kDefaultPos));
    // Kept until the first text gives the window its size, so the whole window fits.
    m_requestedPos = pos;
    move(InsideScreen(pos));
}

// The order matters: the font decides the size, and the size decides which positions fit, so the
// move comes after setFixedSize. An empty caption keeps the previous title.
void TfmFrontNotify::ShowNotify(const QString &Caption, const QString &Text, TExtInifile *Ini, TColor Color)
{
    if (!Caption.isEmpty()) setWindowTitle(Caption);
    lbText->setText(Text);
    QPalette palette = lbText->palette();
    // The color has red in its lowest byte: 0x0000FF is red and 0xFF0000 is blue.
    palette.setColor(QPalette::WindowText, QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF));
    lbText->setPalette(palette);
    QFont font = lbText->font();
    font.setPixelSize(Ini ? Ini->ReadOrAddInteger(kSection, QStringLiteral("Size"), kDefaultSize) : kDefaultSize);
    lbText->setFont(font);
    const QFontMetrics metrics(font);
    // The width follows the text. The height is measured on a fixed sample with an umlaut and a
    // descender, so it does not change from one text to the next.
    setFixedSize(metrics.horizontalAdvance(Text) + kExtraWidth,
                 metrics.boundingRect(QString::fromUtf8("Ög")).height() + kExtraHeight);
    // The loaded position is used for the first text only; later texts stay where the window is,
    // including where the user dragged it.
    move(InsideScreen(m_requestedPos.value_or(pos())));
    m_requestedPos.reset();
    show();
    raise();
}

void TfmFrontNotify::mousePressEvent(QMouseEvent *Event)
{
    // The distance from the window's corner to the pointer; subtracting it during the drag keeps
    // the window from jumping to the pointer.
    m_dragOffset = Event->globalPosition().toPoint() - pos();
}

void TfmFrontNotify::mouseMoveEvent(QMouseEvent *Event)
{
    if (Event->buttons() & Qt::LeftButton) move(InsideScreen(Event->globalPosition().toPoint() - m_dragOffset));
}

// Catches moves that did not go through InsideScreen. The corrected move triggers this event
// again, but a position already inside is returned unchanged, so it ends there.
void TfmFrontNotify::moveEvent(QMoveEvent *Event)
{
    QWidget::moveEvent(Event);
    const QPoint inside = InsideScreen(pos());
    if (inside != pos()) move(inside);
}

// Ini supplies the position only when the window is created; on later calls it serves just for the
// font size.
void ShowFrontNotify(const QString &Caption, const QString &Text, TExtInifile *Ini, TColor Color)
{
    std::unique_ptr<TfmFrontNotify> &form = Instance();
    if (!form) {
        // After HideFrontNotify the next call comes through here again and adds another post
        // routine; resetting an empty pointer does nothing, so the repeats do no harm.
        form = std::make_unique<TfmFrontNotify>();
        // A widget must go before the application object, not at the exit of the process.
        qAddPostRoutine([] { Instance().reset(); });
        if (Ini) form->LoadPosition(*Ini);
    }
    form->ShowNotify(Caption, Text, Ini, Color);
}

// Destroys the window rather than just hiding it, which saves its position; the next
// ShowFrontNotify then builds a new one. Without a window it does nothing.
void HideFrontNotify()
{
    std::unique_ptr<TfmFrontNotify> &form = Instance();
    if (form) form->hide();
    form.reset();
}

// Null while no window exists. The pointer is borrowed and dangles after HideFrontNotify, so it
// should not be stored.
TfmFrontNotify *FrontNotify()
{
    return Instance().get();
}
