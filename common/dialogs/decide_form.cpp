/*
 * Asks a question with up to three answers and returns the chosen one as a modal result. The
 * constructor builds the form with default captions, then DecideDialog replaces the texts, drops
 * Retry if it has no text and evens out the widths before the modal run. Each button ends the
 * dialog with its own result code.
 */
#include "common/dialogs/decide_form.h"

#include "common/dialogs/form_placement.h"
#include "common/dialogs/modal_runner.h"
#include "common/translate/translate.h"
#include "platform/ui/message_dialogs.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {
// This row stays empty as a gap; the buttons stand in the row below it.
constexpr int kButtonRow = 2;
constexpr int kMinButtonWidth = 90;
} // namespace

TfmDecide::TfmDecide(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("fmDecide"));
    setWindowTitle(QStringLiteral("Please decide"));

    lbTxt1 = new QLabel(this);
    lbTxt1->setObjectName(QStringLiteral("lbTxt1"));
    lbTxt2 = new QLabel(this);
    lbTxt2->setObjectName(QStringLiteral("lbTxt2"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnRetry = new QPushButton(QStringLiteral("Retry"), this);
    btnRetry->setObjectName(QStringLiteral("btnRetry"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    m_grid = new QGridLayout(this);
    m_grid->addWidget(lbTxt1, 0, 0, 1, 3);
    m_grid->addWidget(lbTxt2, 1, 0, 1, 3);
    m_grid->setRowMinimumHeight(kButtonRow, 12);
    m_grid->addWidget(btnOK, kButtonRow + 1, 0);
    m_grid->addWidget(btnRetry, kButtonRow + 1, 1);
    m_grid->addWidget(btnCancel, kButtonRow + 1, 2);
    for (int column = 0; column < 3; ++column)
        m_grid->setColumnStretch(column, 1);
    // The window follows the size its layout asks for, so it grows when longer texts are set after
    // construction.
    m_grid->setSizeConstraint(QLayout::SetFixedSize);
    // Needs both the buttons and the grid, so it comes after they are set up.
    ArrangeButtons();

    connect(btnOK, &QPushButton::clicked, this, &TfmDecide::btnOKClick);
    connect(btnRetry, &QPushButton::clicked, this, &TfmDecide::btnRetryClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfmDecide::btnCancelClick);

    InitForm(this);
}

TfmDecide::~TfmDecide()
{
    UnregisterForm(this);
}

void TfmDecide::HideRetry()
{
    btnRetry->hide();
    // Taken out of the left column first, so that the layout holds OK only once when it goes to
    // the middle.
    m_grid->removeWidget(btnOK);
    m_grid->addWidget(btnOK, kButtonRow + 1, 1);
}

void TfmDecide::ArrangeButtons()
{
    int width = kMinButtonWidth;
    for (QPushButton *button : {btnOK, btnRetry, btnCancel}) {
        // Lifts the fixed width set by an earlier call; the constructor has already made one by
        // the time DecideDialog calls again.
        button->setMinimumWidth(0);
        button->setMaximumWidth(QWIDGETSIZE_MAX);
        // Hints of 70, 80 and 130 make all three buttons 130 wide, while hints all below 90 give
        // the minimum of 90.
        width = std::max(width, button->sizeHint().width());
    }
    for (QPushButton *button : {btnOK, btnRetry, btnCancel})
        button->setFixedWidth(width);
    // Columns keep their width when one of them is left empty.
    for (int column = 0; column < 3; ++column)
        m_grid->setColumnMinimumWidth(column, width);
}

void TfmDecide::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    CenterOnScreen(this);
}

void TfmDecide::reject()
{
    // The base class would end with result 0, which callers could not match with any of the three
    // answers.
    done(mrCancel);
}

void TfmDecide::btnOKClick()
{
    done(mrOk);
}

void TfmDecide::btnRetryClick()
{
    done(mrRetry);
}

void TfmDecide::btnCancelClick()
{
    done(mrCancel);
}

int DecideDialog(const QString &Caption, const QString &Line1, const QString &Line2, const QString &OkText,
                 const QString &RetryText, const QString &CancelText)
{
    TfmDecide form(QApplication::activeWindow());
    if (!Caption.isEmpty()) form.setWindowTitle(TranslateText(Caption));
    form.lbTxt1->setText(TranslateText(Line1));
    form.lbTxt2->setText(TranslateText(Line2));
    form.btnOK->setText(TranslateText(OkText));
    form.btnRetry->setText(TranslateText(RetryText));
    form.btnCancel->setText(TranslateText(CancelText));
    // Tests the text as passed in, before translation.
    if (RetryText.isEmpty()) form.HideRetry();
    // Has to follow the new captions, since the widths are measured from them.
    form.ArrangeButtons();
    // The form lives on the stack, so it is destroyed and unregistered as soon as the answer is
    // known.
    return RunModal(form);
}
