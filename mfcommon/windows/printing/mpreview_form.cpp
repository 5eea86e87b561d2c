#include "mfcommon/windows/printing/mpreview_form.h"

#include "common/controls/named_controls.h"
#include "common/dialogs/modal_runner.h"
#include "common/translate/translate.h"
#include "platform/ui/message_dialogs.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace mfwindows {

namespace {
constexpr int kClientWidth = 400;
constexpr int kClientHeight = 71;
} // namespace

TfmMPreview::TfmMPreview(QWidget *Parent) : QDialog(Parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("fmMPreview"));
    setWindowTitle(QStringLiteral("Data successfully processed - Accept, Preview or Discard?"));
    btnAccept = NamedButton(this, "btnAccept", QStringLiteral("A&ccept"));
    btnPreview = NamedButton(this, "btnPreview", QStringLiteral("&Preview"));
    btnDiscard = NamedButton(this, "btnDiscard", QStringLiteral("Discard"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    AddWidgets(row, {btnAccept, btnPreview, btnDiscard});
    btnAccept->setDefault(true);
    connect(btnAccept, &QPushButton::clicked, this, &TfmMPreview::btnAcceptClick);
    connect(btnPreview, &QPushButton::clicked, this, &TfmMPreview::btnPreviewClick);
    connect(btnDiscard, &QPushButton::clicked, this, &TfmMPreview::btnDiscardClick);
    FormCreate();
}

TfmMPreview::~TfmMPreview()
{
    UnregisterForm(this);
}

void TfmMPreview::FormCreate()
{
    InitForm(this);
    setFixedSize(kClientWidth, kClientHeight);
}

int TfmMPreview::Execute()
{
    return RunModal(*this);
}

void TfmMPreview::reject()
{
    done(mrCancel);
}

void TfmMPreview::btnAcceptClick()
{
    done(mrOk);
}

void TfmMPreview::btnPreviewClick()
{
    done(mrRetry);
}

void TfmMPreview::btnDiscardClick()
{
    done(mrCancel);
}

} // namespace mfwindows
