/*
 * Offers the log levels as check boxes and turns the choice back into a bit mask. SelectLogLevel
 * sets Mask on a fresh dialog before exec, because the boxes are made and ticked from it at the
 * first show. Each box carries its bit as a property, and Mask changes only when OK is clicked, so
 * Cancel has nothing to undo.
 */
#include "common/log/sel_debug_form.h"

#include "common/log/debug_log.h"
#include "common/translate/translate.h"
#include "platform/delphi/format.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kBoxPitch = 24;
}

TfmSelDebug::TfmSelDebug(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmSelDebug"));
    setWindowTitle(TranslateText(QStringLiteral("Set logging level")));
    resize(330, 240);

    m_boxArea = new QWidget(this);
    m_boxArea->setObjectName(QStringLiteral("pnlLevels"));
    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->setFixedHeight(41);
    btnOK = new QPushButton(TranslateText(QStringLiteral("OK")), pnlBottom);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(TranslateText(QStringLiteral("Cancel")), pnlBottom);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnClear = new QPushButton(TranslateText(QStringLiteral("Clear all")), pnlBottom);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnClear->setDefault(true);

    auto *buttons = new QHBoxLayout(pnlBottom);
    buttons->addWidget(btnClear);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_boxArea, 1);
    layout->addWidget(pnlBottom);

    connect(btnClear, &QPushButton::clicked, this, &TfmSelDebug::btnClearClick);
    connect(btnOK, &QPushButton::clicked, this, &TfmSelDebug::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

TfmSelDebug::~TfmSelDebug()
{
    FormDestroy();
}

void TfmSelDebug::FormCreate()
{
    InitForm(this);
    CheckBoxes.clear();
    m_firstShow = true;
}

void TfmSelDebug::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfmSelDebug::FormShow()
{
    // A dialog shown again gets another show event; without this test it would get a second set of
    // boxes.
    if (!m_firstShow) return;
    m_firstShow = false;
    const auto &levels = LogLevels();
    for (int i = 1; i < LogLevelCount; ++i) {
        const TLogLevel &level = levels[i];
        // Rows with a name in parentheses get no box, so OK leaves their bits as they are.
        if (level.Name[0] == '(') continue;
        auto *box = new QCheckBox(TranslateText(QString::fromUtf8(level.Name)), m_boxArea);
        box->setObjectName(QStringLiteral("cbLevel%1").arg(i));
        // The first box has its top at 24 * (0 + 1) - 19 = 5, the next ones at 29, 53 and so on.
        box->setGeometry(16, kBoxPitch * int(CheckBoxes.size() + 1) - 19, width() - 30, 17);
        box->setProperty("Tag", level.Bit);
        box->setChecked((Mask & level.Bit) != 0);
        box->setToolTip(QStringLiteral("Code = $") + IntToHex(level.Bit, 8) + QStringLiteral(" (hex) = ") +
                        QString::number(level.Bit));
        // A child made after its parent was shown stays hidden until it is shown itself.
        box->show();
        CheckBoxes << box;
    }
    // The 21 boxes of the present table give a height of 41 + 24 * 21 + 34 = 579.
    setFixedSize(width(), pnlBottom->height() + kBoxPitch * int(CheckBoxes.size()) + 34);
}

void TfmSelDebug::FormDestroy()
{
    // Deleting a box also takes it out of m_boxArea, so it is not deleted again with its parent.
    qDeleteAll(CheckBoxes);
    CheckBoxes.clear();
    UnregisterForm(this);
}

void TfmSelDebug::btnClearClick()
{
    for (QCheckBox *box : CheckBoxes)
        box->setChecked(false);
}

void TfmSelDebug::btnOKClick()
{
    for (const QCheckBox *box : CheckBoxes) {
        const int bit = box->property("Tag").toInt();
        // With Mask 0x404 and the 0x400 box cleared, 0x4 remains, as it has no box.
        if (box->isChecked())
            Mask |= bit;
        else
            Mask &= ~bit;
    }
    accept();
}

int SelectLogLevel(int Mask)
{
    TfmSelDebug dialog;
    dialog.Mask = Mask;
    return dialog.exec() == QDialog::Accepted ? dialog.Mask : Mask;
}
