/*
 * Runs one modal dialog that either offers help entries as radio buttons or shows them as
 * read-only text. Execute fills one of two widgets that share a grid cell, hides the other and
 * waits for the dialog to close. A click on a radio button closes it at once with mrOk, while the
 * push button, Esc and the close box end it with mrCancel. Execute turns that result into an index
 * or -1.
 */
#include "common/help/select_help_form.h"

#include "common/dialogs/form_placement.h"
#include "common/dialogs/modal_runner.h"
#include "common/dialogs/quiet_selection.h"
#include "common/translate/translate.h"
#include "platform/ui/message_dialogs.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Counts only the characters kept after the key; the key itself is not part of the limit.
constexpr int kMaxItemLength = 100;
} // namespace

TfmSelectHelp::TfmSelectHelp(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("fmSelectHelp"));
    setWindowTitle(QStringLiteral("Helpfiles"));

    lbCaption = new QLabel(QStringLiteral("Choose one of the found help files for this context:"), this);
    lbCaption->setObjectName(QStringLiteral("lbCaption"));
    QFont bold = lbCaption->font();
    bold.setBold(true);
    lbCaption->setFont(bold);
    rgSelHelp = new QGroupBox(this);
    rgSelHelp->setObjectName(QStringLiteral("rgSelHelp"));
    new QVBoxLayout(rgSelHelp);
    rgSelHelpButtons = new QButtonGroup(this);
    rgSelHelpButtons->setObjectName(QStringLiteral("rgSelHelpButtons"));
    mmHelp = new QPlainTextEdit(this);
    mmHelp->setObjectName(QStringLiteral("mmHelp"));
    mmHelp->setReadOnly(true);
    mmHelp->setMinimumSize(420, 160);
    btnOK = new QPushButton(QStringLiteral("Cancel"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));

    auto *layout = new QGridLayout(this);
    layout->addWidget(lbCaption, 0, 0);
    // The memo takes the radio group's place; only one of them is shown.
    layout->addWidget(rgSelHelp, 1, 0);
    layout->addWidget(mmHelp, 1, 0);
    layout->addWidget(btnOK, 2, 0, Qt::AlignHCenter);
    // The dialog follows its size hint, so it resizes itself when Execute adds radio buttons or
    // swaps the two widgets.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnOK, &QPushButton::clicked, this, &TfmSelectHelp::btnOKClick);
    connect(rgSelHelpButtons, &QButtonGroup::buttonClicked, this, &TfmSelectHelp::rgSelHelpClick);

    InitForm(this);
}

TfmSelectHelp::~TfmSelectHelp()
{
    UnregisterForm(this);
}

int TfmSelectHelp::Execute(const QStringList &Entries, bool EditMode)
{
    this->EditMode = EditMode;
    if (EditMode) {
        btnOK->setText(TranslateText(QStringLiteral("ok")));
        lbCaption->setText(TranslateText(QStringLiteral("Component hierarchy and help names:")));
        mmHelp->setPlainText(Entries.join(QLatin1Char('\n')));
        rgSelHelp->hide();
        mmHelp->show();
    } else {
        for (const QString &entry : Entries) {
            // The search starts at the second character, so a leading underscore does not end the
            // key. "F1_Main_menu" is cut after "F1" and shown as "Main menu"; an entry without
            // such an underscore gets no button.
            const qsizetype underscore = entry.indexOf(QLatin1Char('_'), 1);
            if (underscore < 0) continue;
            // A file named after a key shows only the words after the key.
            QString item = entry.mid(underscore + 1, kMaxItemLength);
            item.replace(QLatin1Char('_'), QLatin1Char(' '));
            auto *button = new QRadioButton(item, rgSelHelp);
            button->setObjectName(QStringLiteral("rgSelHelpItem%1").arg(rgSelHelpButtons->buttons().size() + 1));
            rgSelHelp->layout()->addWidget(button);
            rgSelHelpButtons->addButton(button);
        }
        mmHelp->hide();
        rgSelHelp->show();
    }
    // With EditMode on there is no radio button to click, so the result is -1.
    if (RunModal(*this) == mrCancel) return -1;
    return GetRadioGroupIndex(rgSelHelpButtons);
}

void TfmSelectHelp::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    CenterOnScreen(this);
}

void TfmSelectHelp::reject()
{
    // The base class would finish with QDialog::Rejected, but Execute compares with mrCancel.
    done(mrCancel);
}

void TfmSelectHelp::btnOKClick()
{
    done(mrCancel);
}

void TfmSelectHelp::rgSelHelpClick()
{
    done(mrOk);
}
