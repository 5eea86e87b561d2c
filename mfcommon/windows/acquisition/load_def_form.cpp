/*
 * Asks one question and returns the answer as the dialog's result code. Each button ends the
 * dialog through done() with its own constant, and reject() is redirected to the cancel code, so
 * the caller has just three results to tell apart.
 */
#include "mfcommon/windows/acquisition/load_def_form.h"

#include "common/translate/translate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace mfwindows {

TfmLoadDef::TfmLoadDef(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmLoadDef"));
    setWindowTitle(TranslateText(QStringLiteral("Load Default Values")));
    auto *layout = new QVBoxLayout(this);
    lbQuestion = new QLabel(TranslateText(QStringLiteral("Do you want restore all default values for:")), this);
    lbQuestion->setObjectName(QStringLiteral("lbQuestion"));
    layout->addWidget(lbQuestion);
    auto *buttons = new QHBoxLayout;
    btnPage = new QPushButton(this);
    btnPage->setObjectName(QStringLiteral("btnPage"));
    btnAll = new QPushButton(TranslateText(QStringLiteral("All Register-Pages?")), this);
    btnAll->setObjectName(QStringLiteral("btnAll"));
    btnCancel = new QPushButton(TranslateText(QStringLiteral("&Cancel")), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton *button : {btnPage, btnAll, btnCancel}) {
        // Push buttons in a dialog are auto-default and would take Enter when focused. With this
        // off, Enter goes to the default button, which is Cancel.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    btnCancel->setDefault(true);
    layout->addLayout(buttons);
    connect(btnPage, &QPushButton::clicked, this, [this] { done(kPage); });
    connect(btnAll, &QPushButton::clicked, this, [this] { done(kAll); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(kCancel); });
    InitForm(this);
}

TfmLoadDef::~TfmLoadDef()
{
    UnregisterForm(this);
}

void TfmLoadDef::SetPageCaption(const QString &Caption)
{
    // The page button is created without text, so this has to be called before the dialog is
    // shown.
    btnPage->setText(QStringLiteral("Only \"") + Caption + QStringLiteral("\" Page?"));
}

void TfmLoadDef::reject()
{
    // Escape and the window's close button end up here. The inherited version would return 0,
    // which is none of the three codes.
    done(kCancel);
}

} // namespace mfwindows
