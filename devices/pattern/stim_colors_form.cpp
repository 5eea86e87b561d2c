/*
 * Lets the user choose four colours in two stages, so that nothing counts until it is applied. A
 * click on a grid panel or an own RGB value sets m_selected; a "Set" button copies that into the
 * target's m_pending, and "Apply" moves differing pending colours into m_current and sets their
 * bits in m_changed. The caller sets the colours, shows the dialog, then asks ColorsChanged before
 * using the getters, since each getter clears its bit. Showing the dialog clears old bits, and its
 * first activation puts the current colours back as pending.
 */
#include "devices/pattern/stim_colors_form.h"

#include "common/controls/named_controls.h"
#include "common/dialogs/color_chooser.h"
#include "common/translate/translate.h"
#include "devices/pattern/intensity_list.h"
#include "platform/delphi/format.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>

namespace {
constexpr int kPanelSize = 18;
constexpr int kPanelSpacing = 20;
constexpr int kGridOrigin = 10;
constexpr int kSwatchSize = 30;
constexpr int kUnreadableComponent = 128;
constexpr int kComponentCount = 256;

constexpr TColor kDefaultLight = 0xFFFFFF;
constexpr TColor kDefaultDark = 0x000000;
constexpr TColor kDefaultBackground = 0x808080;
constexpr TColor kDefaultFixation = 0x0000FF;

// In TTarget order, as the constructor uses the index both for the name and as the target number;
// the names also become part of the object names.
const char *const kTargetNames[TfmStimColors::TargetCount] = {"Light", "Dark", "Background", "Fixation"};

void FillFrame(QFrame *Frame, TColor Color)
{
    QPalette pal = Frame->palette();
    pal.setColor(QPalette::Window, TColorToQColor(Color));
    Frame->setPalette(pal);
}

QFrame *NewPanel(QWidget *Parent, const QString &Name, QFrame::Shadow Shadow)
{
    auto *panel = Named(new QFrame(Parent), Name);
    panel->setFrameStyle(QFrame::Panel | Shadow);
    panel->setLineWidth(1);
    // Needed for the colour to show: FillFrame only changes the palette's Window colour, which a
    // child widget does not paint by itself.
    panel->setAutoFillBackground(true);
    return panel;
}

// An unreadable text counts as 128; any number wraps into 0..255.
int ReadComponent(QLineEdit *Edit)
{
    int v = 0;
    if (!TryStrToInt(Edit->text(), v)) v = kUnreadableComponent;
    // The remainder keeps the sign of the number, hence the correction below: 300 gives 44, while
    // -300 gives -44 and then 212. The result is written back, so the edit shows the value really
    // used.
    v %= kComponentCount;
    if (v < 0) v += kComponentCount;
    Edit->setText(QString::number(v));
    return v;
}
} // namespace

TfmStimColors::TfmStimColors(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmStimColors"));
    setWindowTitle(QStringLiteral("Stimulation Colors"));
    auto *top = new QGridLayout(this);

    auto *gridBox = new QWidget(this);
    gridBox->setObjectName(QStringLiteral("paColorGrid"));
    // The last panel has no gap after it, so one gap is taken off: 2 * 10 + 8 * 20 - 2 = 178
    // pixels each way.
    gridBox->setFixedSize(2 * kGridOrigin + GridSize * kPanelSpacing - (kPanelSpacing - kPanelSize),
                          2 * kGridOrigin + GridSize * kPanelSpacing - (kPanelSpacing - kPanelSize));
    BuildGrid(gridBox);
    top->addWidget(gridBox, 0, 0);

    auto *own = new QGroupBox(QStringLiteral("Own color"), this);
    own->setObjectName(QStringLiteral("gbOwnColor"));
    auto *ownLayout = new QGridLayout(own);
    edRed = NamedEdit(own, "edRed", QStringLiteral("0"));
    edGreen = NamedEdit(own, "edGreen", QStringLiteral("0"));
    edBlue = NamedEdit(own, "edBlue", QStringLiteral("0"));
    QLabel *labels[] = {new QLabel(QStringLiteral("Red"), own), new QLabel(QStringLiteral("Green"), own),
                        new QLabel(QStringLiteral("Blue"), own)};
    QLineEdit *edits[] = {edRed, edGreen, edBlue};
    for (int i = 0; i < 3; ++i) {
        ownLayout->addWidget(labels[i], i, 0);
        ownLayout->addWidget(edits[i], i, 1);
        // Only a typed value makes the own colour the selected one: leaving an untouched edit
        // (focus moving to "Set") must not replace a colour picked from the grid.
        QLineEdit *edit = edits[i];
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
            if (!edit->isModified()) return;
            // Cleared so that leaving the edit again without typing does not select the own colour
            // once more.
            edit->setModified(false);
            EvalOwnColor();
        });
    }
    shOwnColor = NewPanel(own, QStringLiteral("shOwnColor"), QFrame::Sunken);
    shOwnColor->setFixedSize(kSwatchSize, kSwatchSize);
    ownLayout->addWidget(shOwnColor, 3, 0);
    btnDefine = new QPushButton(QStringLiteral("Define..."), own);
    btnDefine->setObjectName(QStringLiteral("btnDefine"));
    ownLayout->addWidget(btnDefine, 3, 1);
    connect(btnDefine, &QPushButton::clicked, this, &TfmStimColors::btnDefineClick);
    top->addWidget(own, 0, 1);

    auto *targets = new QWidget(this);
    auto *targetLayout = new QHBoxLayout(targets);
    targetLayout->setContentsMargins(0, 0, 0, 0);
    for (int t = 0; t < TargetCount; ++t) {
        const QString name = QLatin1String(kTargetNames[t]);
        auto *box = new QGroupBox(name, targets);
        box->setObjectName(QStringLiteral("gb") + name);
        auto *boxLayout = new QGridLayout(box);
        shTarget[size_t(t)] = NewPanel(box, QStringLiteral("sh") + name, QFrame::Sunken);
        shTarget[size_t(t)]->setFixedSize(kSwatchSize, kSwatchSize);
        boxLayout->addWidget(shTarget[size_t(t)], 0, 0, 3, 1);
        lbRed[size_t(t)] = new QLabel(box);
        lbGreen[size_t(t)] = new QLabel(box);
        lbBlue[size_t(t)] = new QLabel(box);
        lbRed[size_t(t)]->setObjectName(QStringLiteral("lb") + name + QStringLiteral("Red"));
        lbGreen[size_t(t)]->setObjectName(QStringLiteral("lb") + name + QStringLiteral("Green"));
        lbBlue[size_t(t)]->setObjectName(QStringLiteral("lb") + name + QStringLiteral("Blue"));
        boxLayout->addWidget(lbRed[size_t(t)], 0, 1);
        boxLayout->addWidget(lbGreen[size_t(t)], 1, 1);
        boxLayout->addWidget(lbBlue[size_t(t)], 2, 1);
        btnSet[size_t(t)] = new QPushButton(QStringLiteral("Set"), box);
        btnSet[size_t(t)]->setObjectName(QStringLiteral("btnSet") + name);
        boxLayout->addWidget(btnSet[size_t(t)], 3, 0, 1, 2);
        // The target number is captured by value, so each button keeps its own after the loop has
        // moved on.
        connect(btnSet[size_t(t)], &QPushButton::clicked, this, [this, t] { btnSetClick(t); });
        targetLayout->addWidget(box);
    }
    top->addWidget(targets, 1, 0, 1, 2);

    mmNote = new QPlainTextEdit(this);
    mmNote->setObjectName(QStringLiteral("mmNote"));
    mmNote->setReadOnly(true);
    mmNote->setPlainText(QStringList{QStringLiteral("NOTE: "),
                                     QStringLiteral("To set a color click the desired field of the color "),
                                     QStringLiteral("grid or define an own color with RGB values "),
                                     QStringLiteral("(Range 0..255)  Then push the Set button of the "),
                                     QStringLiteral("target you want to change.")}
                             .join(QLatin1Char('\n')));
    top->addWidget(mmNote, 2, 0, 1, 2);

    auto *buttons = new QHBoxLayout();
    btnDefaults = new QPushButton(QStringLiteral("Defaults"), this);
    btnDefaults->setObjectName(QStringLiteral("btnDefaults"));
    btnApply = new QPushButton(QStringLiteral("Apply"), this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnDefaults);
    buttons->addStretch();
    buttons->addWidget(btnApply);
    buttons->addWidget(btnCancel);
    top->addLayout(buttons, 3, 0, 1, 2);
    connect(btnDefaults, &QPushButton::clicked, this, &TfmStimColors::btnDefaultsClick);
    connect(btnApply, &QPushButton::clicked, this, &TfmStimColors::btnApplyClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    InitForm(this);
    // These make current and pending equal without setting a changed bit, so "Apply" on the
    // untouched dialog reports nothing.
    SetLightColor(kDefaultLight);
    SetDarkColor(kDefaultDark);
    SetBackgroundColor(kDefaultBackground);
    SetFixationColor(kDefaultFixation);
    EvalOwnColor();
}

TfmStimColors::~TfmStimColors()
{
    UnregisterForm(this);
}

TColor TfmStimColors::GridColor(int Row, int Col)
{
    // Two rows form one ramp of 16 steps from 0 to 255: the even row runs 0..119, the odd one
    // 136..255. Rows 0 and 1 are greys; each later pair inverts one component, red, green, then
    // blue. Row 3, column 2: a = 136 + 34 = 170, b = 85, so red is 85 and green and blue are 170.
    const int a = 136 * (Row % 2) + 17 * Col;
    const int b = 255 - a;
    int r = a, g = a, bl = a;
    switch (Row / 2) {
    case 1: r = b; break;
    case 2: g = b; break;
    case 3: bl = b; break;
    default: break;
    }
    return TColor(r) | TColor(g) << 8 | TColor(bl) << 16 | PaletteColorFlag;
}

void TfmStimColors::BuildGrid(QWidget *Parent)
{
    auto *grid = new QGridLayout(Parent);
    grid->setContentsMargins(kGridOrigin, kGridOrigin, kGridOrigin, kGridOrigin);
    grid->setSpacing(kPanelSpacing - kPanelSize);
    for (int i = 0; i < GridSize; ++i)
        for (int j = 0; j < GridSize; ++j) {
            QFrame *panel = NewPanel(Parent, QStringLiteral("paGrid%1%2").arg(i).arg(j), QFrame::Raised);
            panel->setFixedSize(kPanelSize, kPanelSize);
            grid->addWidget(panel, i, j);
            FillFrame(panel, GridColor(i, j));
            // Plain frames have no click signal, so the dialog watches their mouse presses in
            // eventFilter.
            panel->installEventFilter(this);
            paGrid[size_t(i * GridSize + j)] = panel;
        }
}

bool TfmStimColors::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::MouseButtonPress) {
        for (size_t i = 0; i < paGrid.size(); ++i)
            if (paGrid[i] == Watched) {
                GridPanelClick(int(i));
                // The press is used up here; events that match no panel go on to the base class.
                return true;
            }
    }
    return QDialog::eventFilter(Watched, Event);
}

void TfmStimColors::GridPanelClick(int Index)
{
    if (Index < 0 || Index >= int(paGrid.size())) return;
    // Raised before the new one is sunk, so that clicking the selected panel again leaves it
    // sunken. The index is -1 until the first click.
    if (m_selectedPanel >= 0) paGrid[size_t(m_selectedPanel)]->setFrameShadow(QFrame::Raised);
    paGrid[size_t(Index)]->setFrameShadow(QFrame::Sunken);
    m_selectedPanel = Index;
    // Undoes the row-major index: 26 is row 3, column 2. The colour is computed again rather than
    // read from the frame, which keeps the palette flag.
    m_selected = GridColor(Index / GridSize, Index % GridSize);
}

void TfmStimColors::EvalOwnColor()
{
    const int r = ReadComponent(edRed);
    const int g = ReadComponent(edGreen);
    const int b = ReadComponent(edBlue);
    // Red is the lowest byte: 255, 128, 0 gives 0x0080FF. Unlike a grid colour, an own colour
    // carries no palette flag.
    m_selected = TColor(r) | TColor(g) << 8 | TColor(b) << 16;
    FillFrame(shOwnColor, m_selected);
}

void TfmStimColors::btnDefineClick()
{
    TColor colour = QColorToTColor(shOwnColor->palette().color(QPalette::Window));
    if (!ColorChooser().SelectColor(colour)) return;
    // Setting the text from code does not emit editingFinished, so EvalOwnColor has to be called
    // afterwards to select the colour and fill the swatch.
    edRed->setText(QString::number(colour & 0xFF));
    edGreen->setText(QString::number((colour >> 8) & 0xFF));
    edBlue->setText(QString::number((colour >> 16) & 0xFF));
    EvalOwnColor();
}

void TfmStimColors::ShowPending(TTarget Target, TColor Color)
{
    const size_t t = size_t(Target);
    // The whole value is kept, including a palette flag; the labels mask out single bytes and so
    // never show it.
    m_pending[t] = Color;
    FillFrame(shTarget[t], Color);
    lbRed[t]->setText(QString::number(Color & 0xFF));
    lbGreen[t]->setText(QString::number((Color >> 8) & 0xFF));
    lbBlue[t]->setText(QString::number((Color >> 16) & 0xFF));
}

void TfmStimColors::btnSetClick(int Target)
{
    if (Target >= 0 && Target < TargetCount) ShowPending(TTarget(Target), m_selected);
}

void TfmStimColors::btnDefaultsClick()
{
    // Only the pending colours change here: "Cancel" still leaves the current ones as they were.
    ShowPending(ctLight, kDefaultLight);
    ShowPending(ctDark, kDefaultDark);
    ShowPending(ctBackground, kDefaultBackground);
    ShowPending(ctFixation, kDefaultFixation);
}

void TfmStimColors::btnApplyClick()
{
    for (int t = 0; t < TargetCount; ++t) {
        // Compares the whole value, flag included: white from the grid (0x02FFFFFF) replacing the
        // default white (0x00FFFFFF) counts as a change.
        if (m_pending[size_t(t)] == m_current[size_t(t)]) continue;
        m_current[size_t(t)] = m_pending[size_t(t)];
        // Bit t belongs to target t, so a new background (2) sets 0x04. Bits are added to those
        // still unread.
        m_changed = uint8_t(m_changed | (1u << t));
    }
    accept();
}

void TfmStimColors::SetColor(TTarget Target, TColor Color)
{
    // With pending made equal as well, a colour set by the caller is not taken for a change at the
    // next "Apply".
    m_current[size_t(Target)] = Color;
    ShowPending(Target, Color);
}

TColor TfmStimColors::GetColor(TTarget Target)
{
    // Reading has a side effect: once the changed colours have been read, ColorsChanged turns
    // false, so it must be asked first.
    m_changed = uint8_t(m_changed & ~(1u << Target));
    return m_current[size_t(Target)];
}

void TfmStimColors::SetLightColor(TColor Color)
{
    SetColor(ctLight, Color);
}

void TfmStimColors::SetDarkColor(TColor Color)
{
    SetColor(ctDark, Color);
}

void TfmStimColors::SetBackgroundColor(TColor Color)
{
    SetColor(ctBackground, Color);
}

void TfmStimColors::SetFixationColor(TColor Color)
{
    SetColor(ctFixation, Color);
}

TColor TfmStimColors::GetLightColor()
{
    return GetColor(ctLight);
}

TColor TfmStimColors::GetDarkColor()
{
    return GetColor(ctDark);
}

TColor TfmStimColors::GetBackgroundColor()
{
    return GetColor(ctBackground);
}

TColor TfmStimColors::GetFixationColor()
{
    return GetColor(ctFixation);
}

void TfmStimColors::FormShow()
{
    // Changes of an earlier showing that were not read back are forgotten here; the colours
    // themselves stay in m_current.
    m_changed = 0;
    m_activatePending = true;
}

void TfmStimColors::FormActivate()
{
    if (!m_activatePending) return;
    m_activatePending = false;
    // Setting each colour to its own current value resets the pending one, which drops anything
    // "Set" but then cancelled in an earlier showing.
    SetFixationColor(m_current[ctFixation]);
    SetBackgroundColor(m_current[ctBackground]);
    SetDarkColor(m_current[ctDark]);
    SetLightColor(m_current[ctLight]);
}

void TfmStimColors::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    FormShow();
}

bool TfmStimColors::event(QEvent *Event)
{
    if (Event->type() == QEvent::WindowActivate) FormActivate();
    return QDialog::event(Event);
}
