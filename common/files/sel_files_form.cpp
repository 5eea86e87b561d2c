/*
 * Shows a list of text lines with check boxes and reports which are ticked. A caller fills it with
 * SetLines, runs the dialog and then reads CheckedStates, whose entries match the lines by
 * position. The check marks live in the list items themselves, so the user and the two buttons
 * change the same state and no copy has to be kept in step.
 */
#include "common/files/sel_files_form.h"

#include "common/translate/translate.h"

#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TfmSelFiles::TfmSelFiles(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmSelFiles"));
    setWindowTitle(TranslateText(QStringLiteral("Select Files")));

    clbFiles = new QListWidget(this);
    clbFiles->setObjectName(QStringLiteral("clbFiles"));
    clbFiles->setFixedSize(533, 369);
    // A fixed-pitch font keeps the name and date columns of the lines aligned.
    QFont font(QStringLiteral("Courier New"), 10);
    // Without the hint, a system that lacks Courier New could substitute a proportional font.
    font.setStyleHint(QFont::Monospace);
    clbFiles->setFont(font);

    btnSelAll = new QPushButton(TranslateText(QStringLiteral("Select all")), this);
    btnSelAll->setObjectName(QStringLiteral("btnSelAll"));
    btnDeselAll = new QPushButton(TranslateText(QStringLiteral("Deselect all")), this);
    btnDeselAll->setObjectName(QStringLiteral("btnDeselAll"));
    btnOK = new QPushButton(TranslateText(QStringLiteral("OK")), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnSelAll);
    buttons->addWidget(btnDeselAll);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(clbFiles);
    layout->addLayout(buttons);
    // Ties the dialog to its size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnSelAll, &QPushButton::clicked, this, &TfmSelFiles::btnSelAllClick);
    connect(btnDeselAll, &QPushButton::clicked, this, &TfmSelFiles::btnDeselAllClick);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    // Must come before the centring, which reads the final size through rect().
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

void TfmSelFiles::SetLines(const QStringList &lines)
{
    // Drops the old lines with their check marks, so a second call starts afresh.
    clbFiles->clear();
    for (const QString &line : lines) {
        // The list passed as parent appends the item and owns it.
        auto *item = new QListWidgetItem(line, clbFiles);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        // The checkable flag alone shows no box; it appears once a check state is set.
        item->setCheckState(Qt::Unchecked);
    }
}

QList<bool> TfmSelFiles::CheckedStates() const
{
    QList<bool> states;
    for (int i = 0; i < clbFiles->count(); ++i)
        states << (clbFiles->item(i)->checkState() == Qt::Checked);
    return states;
}

void TfmSelFiles::SetAllChecked(bool checked)
{
    for (int i = 0; i < clbFiles->count(); ++i)
        clbFiles->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TfmSelFiles::btnSelAllClick()
{
    SetAllChecked(true);
}

void TfmSelFiles::btnDeselAllClick()
{
    SetAllChecked(false);
}
