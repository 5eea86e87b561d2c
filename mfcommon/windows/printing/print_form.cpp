#include "mfcommon/windows/printing/print_form.h"

#include "common/controls/named_controls.h"
#include "common/translate/translate.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace mfwindows {

TfmPrint::TfmPrint(QWidget *Parent) : QDialog(Parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("fmPrint"));
    setWindowTitle(TranslateText(QStringLiteral("Print menu")));
    cbColored = NamedCheck(this, "cbColored", TranslateText(QStringLiteral("&Colored")));
    cbColored->setChecked(true);
    gbPages = Named(new QGroupBox(TranslateText(QStringLiteral("Full Size Pages")), this), "gbPages");
    cbPlots = NamedCheck(gbPages, "cbPlots", TranslateText(QStringLiteral("P&lots")));
    cbImage = NamedCheck(gbPages, "cbImage", TranslateText(QStringLiteral("Fundus Img")));
    cbImage->setVisible(false);
    cbRawPlots = NamedCheck(gbPages, "cbRawPlots", TranslateText(QStringLiteral("Raw")));
    cb2D = NamedCheck(gbPages, "cb2D", TranslateText(QStringLiteral("&2D")));
    cb3D = NamedCheck(gbPages, "cb3D", TranslateText(QStringLiteral("&3D")));
    cbSegs = NamedCheck(gbPages, "cbSegs", TranslateText(QStringLiteral("S&egments")));
    cbRings = NamedCheck(gbPages, "cbRings", TranslateText(QStringLiteral("&Rings (ERG only)")));
    cbQuads = NamedCheck(gbPages, "cbQuads", TranslateText(QStringLiteral("&Quadrants")));
    cbUsers = NamedCheck(gbPages, "cbUsers", TranslateText(QStringLiteral("&User Groups")));
    cbWaves = NamedCheck(gbPages, "cbWaves", TranslateText(QStringLiteral("Amplit./PeT.Table")));
    auto *pages = new QGridLayout(gbPages);
    const QList<QCheckBox *> boxes{cbPlots, cbImage, cbRawPlots, cb2D,    cb3D,
                                   cbSegs,  cbRings, cbQuads,    cbUsers, cbWaves};
    for (int i = 0; i < boxes.size(); ++i)
        pages->addWidget(boxes[i], i / 2, i % 2, Qt::AlignLeft);
    btnCancel = NamedButton(this, "btnCancel", TranslateText(QStringLiteral("Cancel")));
    auto *column = new QVBoxLayout(this);
    // The boxes keep their own width: a click beside a box's text does not reach it.
    column->addWidget(cbColored, 0, Qt::AlignLeft);
    column->addWidget(gbPages);
    column->addWidget(btnCancel, 0, Qt::AlignRight);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    InitForm(this);
}

TfmPrint::~TfmPrint()
{
    UnregisterForm(this);
}

void TfmPrint::SetPerimetryMode()
{
    cb3D->setText(TranslateText(QStringLiteral("Good/Bad")));
    cbRings->setChecked(false);
    cbRings->setVisible(false);
}

QCheckBox *TfmPrint::PageBox(int Kind) const
{
    // Kinds 1 (the fundus image alone) and 2 (plots with the image) share their boxes.
    switch (Kind) {
    case 0: return cbPlots;
    case 1: return cbImage;
    case 2: return cbImage;
    case 3: return cbRawPlots;
    case 4: return cb2D;
    case 5: return cb3D;
    case 6: return cbSegs;
    case 7: return cbRings;
    case 8: return cbQuads;
    case 9: return cbUsers;
    case 10: return cbWaves;
    default: return nullptr;
    }
}

uint32_t TfmPrint::SelectedPages() const
{
    uint32_t pages = 0;
    if (cbPlots->isChecked()) pages |= cbImage->isChecked() ? 1u << 2 : 1u;
    if (!cbPlots->isChecked() && cbImage->isChecked()) pages |= 1u << 1;
    for (int kind = 3; kind <= 10; ++kind)
        if (PageBox(kind)->isChecked()) pages |= 1u << kind;
    return pages;
}

} // namespace mfwindows
