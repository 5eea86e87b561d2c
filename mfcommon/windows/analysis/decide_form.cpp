/*
 * Shows a maximised start dialog with three buttons, each of which ends it with its own result
 * code. The constructor builds a fixed-size panel, and FormResize centres it again on every
 * resize. The dialog is registered as a form for as long as it exists.
 */
#include "mfcommon/windows/analysis/decide_form.h"

#include "common/controls/named_controls.h"
#include "common/translate/translate.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>

namespace mfwindows {

namespace {

QPushButton *ChoiceButton(QWidget *Parent, QAnyStringView Name, const char *Caption)
{
    QPushButton *button = NamedButton(Parent, Name, TranslateText(QString::fromUtf8(Caption)));
    button->setFixedSize(177, 41);
    return button;
}

} // namespace

TfmDecide::TfmDecide(QWidget *Parent) : QDialog(Parent)
{
    setObjectName("fmDecide");
    setWindowTitle(TranslateText(QStringLiteral("Start selector")));
    setWindowFlags(Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowStaysOnTopHint);
    setMinimumSize(685, 171);
    // The dialog is still hidden, so Qt holds the resize event back until showing; FormResize
    // therefore cannot run before Panel1 exists.
    resize(685, 171);

    // The panel keeps its own size and is centred by hand, so the dialog may take any size.
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedSize(641, 105);
    auto *row = new QHBoxLayout(Panel1);
    // The height of 105 less two margins of 32 leaves 41, exactly a button's height.
    row->setContentsMargins(20, 32, 20, 32);
    row->setSpacing(15);
    btnMeasure = ChoiceButton(Panel1, "btnMeasure", "Measure");
    btnLoad = ChoiceButton(Panel1, "btnLoad", "Load Examination");
    btnTerminate = ChoiceButton(Panel1, "btnTerminate", "Return to Main Menu");
    AddWidgets(row, {btnMeasure, btnLoad, btnTerminate});
    // The codes must differ from 0, which QDialog returns when the dialog is dismissed with
    // Escape.
    connect(btnMeasure, &QPushButton::clicked, this, [this] { done(1); });
    connect(btnLoad, &QPushButton::clicked, this, [this] { done(6); });
    connect(btnTerminate, &QPushButton::clicked, this, [this] { done(7); });
    RegisterForm(this);
    FormResize();
}

TfmDecide::~TfmDecide()
{
    UnregisterForm(this);
}

void TfmDecide::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // Adding the bit keeps the other window states.
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TfmDecide::resizeEvent(QResizeEvent *Event)
{
    QDialog::resizeEvent(Event);
    FormResize();
}

void TfmDecide::FormResize()
{
    // At 685 by 171 the panel lands at (685 - 641) / 2 = 22 and (171 - 105) / 2 = 33.
    Panel1->move((width() - Panel1->width()) / 2, (height() - Panel1->height()) / 2);
}

} // namespace mfwindows
