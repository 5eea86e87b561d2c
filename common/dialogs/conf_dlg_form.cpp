#include "common/dialogs/conf_dlg_form.h"

#include "common/dialogs/form_placement.h"
#include "common/dialogs/modal_runner.h"
#include "common/translate/translate.h"

#include <QCoreApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kInfoWindowHeight = 80;
} // namespace

TfmConfDlg::TfmConfDlg(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("fmConfDlg"));
    setWindowTitle(QStringLiteral("Information"));

    lbInfoTxt = new QLabel(this);
    lbInfoTxt->setObjectName(QStringLiteral("lbInfoTxt"));
    lbInfoTxt->setMinimumWidth(280);
    lbInfoTxt->setWordWrap(true);
    edText = new QLineEdit(this);
    edText->setObjectName(QStringLiteral("edText"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbInfoTxt);
    layout->addWidget(edText);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    InitForm(this);
}

TfmConfDlg::~TfmConfDlg()
{
    // Hidden here, while the form is still whole, so the pointer comes back when it is freed open.
    if (isVisible()) hide();
    UnregisterForm(this);
}

bool TfmConfDlg::event(QEvent *event)
{
    const bool result = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate) FormActivate();
    return result;
}

void TfmConfDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Place();
}

void TfmConfDlg::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    FormHide();
}

void TfmConfDlg::keyPressEvent(QKeyEvent *event)
{
    // Pause acts as Enter: it presses the default button.
    if (event->key() == Qt::Key_Pause) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, event->modifiers());
        QDialog::keyPressEvent(&enter);
        event->setAccepted(enter.isAccepted());
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfmConfDlg::FormActivate()
{
    MousePos = QCursor::pos();
    // A requested place holds at every activation; a centred window stays where the user put it.
    if (PosX >= 0) move(PosX, PosY);
    QCoreApplication::processEvents();
    // Only the information window takes the pointer: with the edit shown the user types.
    if (edText->isHidden() && btnOK->isVisible() && CanMoveMousePointer()) {
        QCursor::setPos(btnOK->mapToGlobal(btnOK->rect().center()));
        m_pointerMoved = true;
    }
}

void TfmConfDlg::FormHide()
{
    // A pointer that the window never took stays where the user left it.
    if (m_pointerMoved && MousePos.x() > 0) QCursor::setPos(MousePos);
    m_pointerMoved = false;
}

void TfmConfDlg::Place()
{
    if (PosX >= 0)
        move(PosX, PosY);
    else
        CenterOnScreen(this);
}

std::unique_ptr<TfmConfDlg> ShowInfoDialog(const QString &Text, int X, int Y, bool Modal)
{
    auto form = std::make_unique<TfmConfDlg>();
    form->lbInfoTxt->setText(TranslateText(Text));
    form->edText->hide();
    form->PosX = X;
    form->PosY = Y;
    if (Modal) {
        RunModal(*form);
    } else {
        // Without its button the window is only the text; it stays until the caller frees it.
        form->btnOK->hide();
        form->resize(form->sizeHint().width(), kInfoWindowHeight);
        form->show();
    }
    return form;
}

std::unique_ptr<TfmConfDlg> ShowInfoWindow(const QString &Text, int X, int Y)
{
    return ShowInfoDialog(Text, X, Y, false);
}

void ShowInfoDialogModal(const QString &Text, int X, int Y)
{
    ShowInfoDialog(Text, X, Y, true);
}
