/*
 * Offers "off" and the numbered favourites as radio buttons whose ids equal the item index, so the
 * choice passes through SetItemIndex and ItemIndex without conversion.
 */
#include "fullfield/model/dialogs/sel_fav_form.h"

#include "common/controls/named.h"
#include "common/translate/translate.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
constexpr int kColumns = 5;
}

TfmSelFav::TfmSelFav(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmSelFav"));
    setWindowTitle(QStringLiteral("Program selector"));
    rgFav = Named(new QGroupBox(QStringLiteral("Select Favorite"), this), "rgFav");
    rgFavButtons = new QButtonGroup(this);
    auto *grid = new QGridLayout(rgFav);
    // Items run down the columns, as a radio group with columns lays them out.
    const int items = kFavourites + 1;
    // Rounds up: 31 items in 5 columns need (31 + 4) / 5 = 7 rows.
    const int rows = (items + kColumns - 1) / kColumns;
    for (int i = 0; i < items; ++i) {
        auto *button = new QRadioButton(i == 0 ? QStringLiteral("off") : QString::number(i), rgFav);
        button->setObjectName(QStringLiteral("rgFav_%1").arg(i));
        rgFavButtons->addButton(button, i);
        // Item 8 lands in row 8 % 7 = 1 and column 8 / 7 = 1; the last, 30, in row 2 of column 4.
        grid->addWidget(button, i % rows, i / rows);
    }
    btnOK = Named(new QPushButton(QStringLiteral("OK"), this), "btnOK");
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(rgFav);
    layout->addWidget(btnOK, 0, Qt::AlignRight);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    InitForm(this);
}

TfmSelFav::~TfmSelFav()
{
    UnregisterForm(this);
}

int TfmSelFav::ItemIndex() const
{
    return rgFavButtons->checkedId();
}

void TfmSelFav::SetItemIndex(int Index)
{
    // An index without a button, -1 included, leaves the present selection as it is.
    if (QAbstractButton *button = rgFavButtons->button(Index)) button->setChecked(true);
}
