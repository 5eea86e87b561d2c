/*
 * Edits the colour points of the shared legend table in place, so whatever reads LegendColorTable
 * sees a change before the dialog is closed. FormShow keeps a copy in FSaved before anything is
 * edited; Reset and each way out through reject put that copy back, while Save just closes and
 * leaves the edits. Typed text reaches the table through ed1Exit, and FillFields carries the table
 * back to the fields after a reset or the defaults.
 */
#include "mfcommon/windows/analysis/col_range_form.h"

#include "common/controls/named_controls.h"
#include "common/dialogs/modal_runner.h"
#include "common/translate/translate.h"
#include "mfcommon/display/controls/color_legend.h"
#include "platform/delphi/delphi_math.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace mfwindows {

namespace {

QString T(const char *Text)
{
    return TranslateText(QString::fromUtf8(Text));
}

} // namespace

TfmColRange::TfmColRange(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmColRange"));
    setWindowTitle(T("Setup Color Range"));
    auto *outer = new QVBoxLayout(this);
    auto *rows = new QGridLayout;
    rows->addWidget(NamedLabel(this, "lbColorRange", T("Color Range")), 0, 0);
    rows->addWidget(NamedLabel(this, "lbFromCaption", T("From [%]")), 0, 1);
    rows->addWidget(NamedLabel(this, "lbToCaption", T("To [%]")), 0, 2);
    const char *const names[] = {"1 - Black", "2 - Dark Blue", "3 - Dark Green", "4 - Yellow", "5 - Red", "6 - White"};
    for (int r = 1; r <= 6; ++r) {
        const size_t i = size_t(r - 1);
        lbColor[i] = NamedLabel(this, QStringLiteral("lbColor%1").arg(r), T(names[i]));
        lbFrom[i] = NamedLabel(this, QStringLiteral("lbFrom%1").arg(r), QStringLiteral("0"));
        rows->addWidget(lbColor[i], r, 0);
        rows->addWidget(lbFrom[i], r, 1);
        // Row 6 has no field, since lbTo6 fixes its upper end at 100. Rows count from 1, the
        // arrays from 0.
        if (r <= 5) {
            edTo[i] = NamedEdit(this, QStringLiteral("ed%1").arg(r));
            edTo[i]->setMaxLength(6);
            edTo[i]->setFixedWidth(edTo[i]->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
            rows->addWidget(edTo[i], r, 2);
            connect(edTo[i], &QLineEdit::editingFinished, this, [this, r] { ed1Exit(r); });
        }
    }
    lbTo6 = NamedLabel(this, "lbTo6", QStringLiteral("100"));
    rows->addWidget(lbTo6, 6, 2);
    rows->setColumnStretch(0, 1);
    outer->addLayout(rows);

    ColorLegend1 = new TColorLegend(this);
    ColorLegend1->setObjectName(QStringLiteral("ColorLegend1"));
    ColorLegend1->setMinimumSize(240, 40);
    outer->addWidget(ColorLegend1, 1);

    auto *buttons = new QHBoxLayout;
    btnReset = NamedButton(this, "btnReset", T("&Reset"));
    BitBtn3 = NamedButton(this, "BitBtn3", T("&Defaults"));
    BitBtn1 = NamedButton(this, "BitBtn1", T("&Save"));
    BitBtn2 = NamedButton(this, "BitBtn2", T("Cancel"));
    for (QPushButton *button : {btnReset, BitBtn3, BitBtn1, BitBtn2}) {
        // Return in a field takes its value; it never closes the dialog.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    outer->addLayout(buttons);
    connect(btnReset, &QPushButton::clicked, this, [this] { btnResetClick(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    // done bypasses reject, so the edited table stays.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(1); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
}

int TfmColRange::Execute()
{
    FormShow();
    return RunModal(*this);
}

// The copy has to come first, because btnResetClick writes FSaved over the table.
void TfmColRange::FormShow()
{
    FSaved = LegendColorTable();
    btnResetClick();
}

void TfmColRange::btnResetClick()
{
    LegendColorTable() = FSaved;
    FillFields();
}

// FSaved is left alone, so Reset or Cancel can still undo the defaults.
void TfmColRange::BitBtn3Click()
{
    LegendColorTable() = DefaultLegendColors;
    FillFields();
}

// For row 2, 45 sets entry 2 to 0.45 and 150 sets it to 1.0; 12.5 is no whole number and gives 0.
// Entry 0 has no field and is not changed here.
void TfmColRange::ed1Exit(int Row)
{
    if (Row < 1 || Row > 5) return;
    bool whole = false;
    const int value = edTo[size_t(Row - 1)]->text().trimmed().toInt(&whole);
    // The field keeps what was typed; the point takes the clamped value (0 for no number).
    LegendColorTable()[size_t(Row)].Position = std::clamp(whole ? value : 0, 0, 100) / 100.0;
    UpdateLabels();
}

void TfmColRange::BitBtn2Click()
{
    reject();
}

// QDialog also routes Escape and closing the window through here, so the table is restored on
// those paths too.
void TfmColRange::reject()
{
    LegendColorTable() = FSaved;
    QDialog::reject();
}

// setText does not emit editingFinished, so filling writes nothing to the table: a position of
// 0.126 shows as 13 and stays 0.126.
void TfmColRange::FillFields()
{
    const TLegendColors &table = LegendColorTable();
    for (int r = 1; r <= 5; ++r)
        edTo[size_t(r - 1)]->setText(QString::number(Round(table[size_t(r)].Position * 100)));
    UpdateLabels();
}

// Each row starts where the one above ends. The labels copy the field texts, not the table; row 1
// keeps its 0.
void TfmColRange::UpdateLabels()
{
    for (int r = 2; r <= 6; ++r)
        lbFrom[size_t(r - 1)]->setText(edTo[size_t(r - 2)]->text());
    ColorLegend1->update();
}

} // namespace mfwindows
