/*
 * Puts one question with three buttons into a small box of fixed size and returns the answer as a
 * modal result. Each button ends the dialog through done with its own code, which Execute passes
 * on from RunModal. The window title is the source of the question: whenever it changes, the label
 * and the height follow.
 */
#include "mfcommon/windows/printing/mpreview_form.h"

#include "common/controls/named_controls.h"
#include "common/dialogs/modal_runner.h"
#include "common/translate/translate.h"
#include "platform/ui/message_dialogs.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace mfwindows {

namespace {
constexpr int kClientWidth = 400;
constexpr int kClientHeight = 71;
} // namespace

TfmMPreview::TfmMPreview(QWidget *Parent) : QDialog(Parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("fmMPreview"));
    setWindowTitle(QStringLiteral("Data successfully processed - Accept, Preview or Discard?"));
    // The question in the box as well: a title bar may cut it, or a window manager not show it.
    lbQuestion = NamedLabel(this, "lbQuestion", windowTitle());
    lbQuestion->setWordWrap(true);
    btnAccept = NamedButton(this, "btnAccept", QStringLiteral("A&ccept"));
    btnPreview = NamedButton(this, "btnPreview", QStringLiteral("&Preview"));
    btnDiscard = NamedButton(this, "btnDiscard", QStringLiteral("Discard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 16, 16);
    column->setSpacing(10);
    column->addWidget(lbQuestion);
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    AddWidgets(row, {btnAccept, btnPreview, btnDiscard});
    column->addLayout(row);
    // The Enter key accepts.
    btnAccept->setDefault(true);
    connect(btnAccept, &QPushButton::clicked, this, &TfmMPreview::btnAcceptClick);
    connect(btnPreview, &QPushButton::clicked, this, &TfmMPreview::btnPreviewClick);
    connect(btnDiscard, &QPushButton::clicked, this, &TfmMPreview::btnDiscardClick);
    // This comes last, because FitQuestion needs both the label and the layout.
    FormCreate();
}

TfmMPreview::~TfmMPreview()
{
    UnregisterForm(this);
}

void TfmMPreview::FormCreate()
{
    InitForm(this);
    FitQuestion();
}

void TfmMPreview::FitQuestion()
{
    lbQuestion->setText(windowTitle());
    // The label wraps, so its height depends on the width. A question that needs 90 pixels makes
    // the box 400 x 90; one that needs 50 keeps the minimum of 71.
    setFixedSize(kClientWidth, std::max(kClientHeight, layout()->heightForWidth(kClientWidth)));
}

void TfmMPreview::changeEvent(QEvent *Event)
{
    QDialog::changeEvent(Event);
    // The constructor sets the title before the label exists, and the null test covers that event.
    if (Event->type() == QEvent::WindowTitleChange && lbQuestion) FitQuestion();
}

int TfmMPreview::Execute()
{
    return RunModal(*this);
}

void TfmMPreview::reject()
{
    // Escape and the close button of the title bar arrive here. QDialog's own reject would return
    // 0, which is none of the three answers.
    done(mrCancel);
}

void TfmMPreview::btnAcceptClick()
{
    done(mrOk);
}

void TfmMPreview::btnPreviewClick()
{
    // Nothing is previewed here; the caller has to act on the code.
    done(mrRetry);
}

void TfmMPreview::btnDiscardClick()
{
    done(mrCancel);
}

} // namespace mfwindows
