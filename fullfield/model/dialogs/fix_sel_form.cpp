/*
 * Lets the user pick a fixation mark with two buttons that step through the symbols and sizes on
 * each click. SetFixationMark presets the state, the click slots advance m_type or m_size, and
 * each change ends in ShowMark, which brings the buttons in line with those fields. After the
 * dialog closes the caller reads the choice through FixType, FixSize and the check boxes.
 */
#include "fullfield/model/dialogs/fix_sel_form.h"

#include "common/controls/named.h"
#include "common/translate/translate.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {
// The index is the mark's type number, so the order must agree with the kType constants below and
// the length with kTypeCount.
const char *const kSymbols[] = {"-", "o", "x", "*", "+", "P", "T"};
constexpr int kTypeCount = 7;
constexpr int kTypeCross = 2;
constexpr int kTypePlus = 4;
constexpr int kTypeP = 5;
constexpr int kSizes[] = {1, 2, 3, 5, 10, 15, 20};
constexpr int kPAsCrossSize = 5;
} // namespace

TfmFixSel::TfmFixSel(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmFixSel"));
    setWindowTitle(QStringLiteral("Fixation "));
    btnFixType = Named(new QPushButton(this), "btnFixType");
    btnFixSz = Named(new QPushButton(this), "btnFixSz");
    cbBold = Named(new QCheckBox(QStringLiteral("Extra Bold"), this), "cbBold");
    cbBlink = Named(new QCheckBox(QStringLiteral("Blink"), this), "cbBlink");
    // Hidden from the user, yet it still holds the Blink value given to SetFixationMark.
    cbBlink->hide();
    lbNote = Named(new QLabel(QStringLiteral("(Will be changed, when test stopped)"), this), "lbNote");
    btnOK = Named(new QPushButton(QStringLiteral("OK"), this), "btnOK");
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");

    auto *grid = new QGridLayout(this);
    grid->addWidget(btnFixType, 0, 0);
    grid->addWidget(btnFixSz, 0, 1);
    grid->addWidget(cbBold, 1, 0);
    grid->addWidget(cbBlink, 1, 1);
    grid->addWidget(lbNote, 2, 0, 1, 2);
    grid->addWidget(btnOK, 3, 0);
    grid->addWidget(btnCancel, 3, 1);

    connect(btnFixType, &QPushButton::clicked, this, &TfmFixSel::btnFixTypeClick);
    connect(btnFixSz, &QPushButton::clicked, this, &TfmFixSel::btnFixSzClick);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    InitForm(this);
}

TfmFixSel::~TfmFixSel()
{
    UnregisterForm(this);
}

// A type outside 0 to 6 becomes 0, which keeps the symbol lookup in range. The size is taken as
// given, even if it is not in kSizes.
void TfmFixSel::SetFixationMark(int Type, int Size, bool Bold, bool Blink, bool AllowPT)
{
    m_allowPT = AllowPT;
    m_type = Type >= 0 && Type < kTypeCount ? Type : 0;
    m_size = Size;
    // Covers both "P" and "T", types 5 and 6: without AllowPT either one turns into "x" of size 5,
    // whatever size was passed.
    if (!AllowPT && m_type >= kTypeP) {
        m_type = kTypeCross;
        m_size = kPAsCrossSize;
    }
    cbBold->setChecked(Bold);
    cbBlink->setChecked(Blink);
    ShowMark();
}

void TfmFixSel::ShowMark()
{
    btnFixType->setText(QString::fromLatin1(kSymbols[m_type]));
    btnFixSz->setText(QString::number(m_size));
    // Only "x" and "+" offer the bold option. Hiding the box does not uncheck it, so its state
    // returns with the next such mark.
    cbBold->setVisible(m_type == kTypeCross || m_type == kTypePlus);
}

// Without P and T the cycle runs 0 to 4, so the step from "+" (4) to 5 wraps to 0; with them it
// wraps after 6.
void TfmFixSel::btnFixTypeClick()
{
    m_type = m_type + 1;
    if (m_type >= kTypeCount || (m_type == kTypeP && !m_allowPT)) m_type = 0;
    ShowMark();
}

void TfmFixSel::btnFixSzClick()
{
    // The first size is the fallback: 3 goes to 5, while 20 and a size not in the list, such as 7,
    // go to 1. The loop ends one entry early so that i + 1 stays inside the array.
    int next = kSizes[0];
    for (size_t i = 0; i + 1 < std::size(kSizes); ++i)
        if (kSizes[i] == m_size) next = kSizes[i + 1];
    m_size = next;
    ShowMark();
}
