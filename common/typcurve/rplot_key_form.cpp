/*
 * Asks the operator for the keyword of a new curve or for a stored curve to delete, and hands the
 * answer back without touching the table. ChooseRefPlotKey fills the list, runs the dialog and
 * reads the widgets afterwards. Both OK and the delete button close with Accepted, so DeleteIndex
 * tells them apart. CheckKey runs when the keyword field is left and again on OK; m_keyRefused
 * carries a refusal from the first to the second, since one click can cause both.
 */
#include "common/typcurve/rplot_key_form.h"

#include "common/dialogs/context_help_hook.h"
#include "common/dialogs/form_placement.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/translate/translate.h"
#include "common/typcurve/ref_plot_data.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmRPlotKey::TfmRPlotKey(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmRPlotKey"));
    setWindowTitle(QStringLiteral("Enter keyword and description for new typical curve"));

    gbList = new QGroupBox(QStringLiteral("List of current defined typical curves"), this);
    gbList->setObjectName(QStringLiteral("gbList"));
    cbList = new QComboBox(gbList);
    cbList->setObjectName(QStringLiteral("cbList"));
    btnDelKey = new QPushButton(QStringLiteral("Delete selected curve"), gbList);
    btnDelKey->setObjectName(QStringLiteral("btnDelKey"));
    // Without auto-default this button does not take over Return, which stays with OK.
    btnDelKey->setAutoDefault(false);
    auto *listLayout = new QHBoxLayout(gbList);
    listLayout->addWidget(cbList, 1);
    listLayout->addWidget(btnDelKey);
    lbNoRecords = new QLabel(QStringLiteral("Typical curves table contains no records"), this);
    lbNoRecords->setObjectName(QStringLiteral("lbNoRecords"));
    lbNoRecords->hide();

    gbNew = new QGroupBox(QStringLiteral("New typical curve"), this);
    gbNew->setObjectName(QStringLiteral("gbNew"));
    lbKey = new QLabel(QStringLiteral("Keyword  (max. 10 chars)"), gbNew);
    lbKey->setObjectName(QStringLiteral("lbKey"));
    edKey = new QLineEdit(gbNew);
    edKey->setObjectName(QStringLiteral("edKey"));
    lbKey->setBuddy(edKey);
    lbDesc = new QLabel(QStringLiteral("Description (max. 30 chars)"), gbNew);
    lbDesc->setObjectName(QStringLiteral("lbDesc"));
    edDesc = new QLineEdit(gbNew);
    edDesc->setObjectName(QStringLiteral("edDesc"));
    // The keyword field has no such limit; CheckKey cuts a longer entry when the field is left.
    edDesc->setMaxLength(RefPlotDescriptionLength);
    lbDesc->setBuddy(edDesc);
    btnOK = new QPushButton(QStringLiteral("OK"), gbNew);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), gbNew);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    auto *newLayout = new QGridLayout(gbNew);
    newLayout->addWidget(lbKey, 0, 0);
    newLayout->addWidget(edKey, 0, 1);
    newLayout->addWidget(lbDesc, 1, 0);
    newLayout->addWidget(edDesc, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    newLayout->addLayout(buttons, 2, 0, 1, 2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gbList);
    layout->addWidget(lbNoRecords);
    layout->addWidget(gbNew);

    connect(btnDelKey, &QPushButton::clicked, this, &TfmRPlotKey::btnDelKeyClick);
    connect(btnOK, &QPushButton::clicked, this, &TfmRPlotKey::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(edKey, &QLineEdit::editingFinished, this, &TfmRPlotKey::edKeyExit);
    // textEdited comes only from the operator's typing, so the setText and clear calls in CheckKey
    // leave the flag as it is.
    connect(edKey, &QLineEdit::textEdited, this, [this] { m_keyRefused = false; });

    InitForm(this);
    DeleteIndex = -1;
}

TfmRPlotKey::~TfmRPlotKey()
{
    UnregisterForm(this);
}

void TfmRPlotKey::FormShow()
{
    const bool empty = cbList->count() == 0;
    gbList->setVisible(!empty);
    lbNoRecords->setVisible(empty);
}

void TfmRPlotKey::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The visible group is chosen before centring, as it affects the dialog's layout.
    FormShow();
    CenterOnScreen(this);
}

void TfmRPlotKey::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        RequestContextHelp(this);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfmRPlotKey::btnDelKeyClick()
{
    // The combo box line is also the index into Keys, because ChooseRefPlotKey adds the lines in
    // that order.
    DeleteIndex = cbList->currentIndex();
    done(QDialog::Accepted);
}

void TfmRPlotKey::btnOKClick()
{
    // The click (or Return) that made the field refuse its key leaves the dialog open, so the
    // operator can type another one.
    if (m_keyRefused) {
        // One refusal swallows one click; the next OK is checked afresh.
        m_keyRefused = false;
        return;
    }
    if (CheckKey())
        done(QDialog::Accepted);
    else
        m_keyRefused = false; // this very click has been answered
}

void TfmRPlotKey::edKeyExit()
{
    CheckKey();
}

bool TfmRPlotKey::CheckKey()
{
    const QString key = NormalizeRefPlotKey(edKey->text());
    if (key != edKey->text()) edKey->setText(key);
    // An empty keyword passes, so OK can close the dialog without storing anything.
    if (key.isEmpty()) return true;
    for (int i = 0; i < cbList->count(); ++i) {
        // Lines read "KEY:Description" and the comparison leaves out the colon, so "AB" is refused
        // when "ABC" is stored, not only when "AB" is.
        if (cbList->itemText(i).startsWith(key)) {
            // The box only tells: the key is refused whichever button is pressed.
            (void)ConfirmOkCancel(QStringLiteral("Key already exists!"));
            edKey->clear();
            edKey->setFocus();
            // The field is empty now and an empty keyword passes, so without the flag the OK click
            // that took the focus from the field would go on to close the dialog.
            m_keyRefused = true;
            return false;
        }
    }
    return true;
}

TRefPlotKeyChoice ChooseRefPlotKey(const QStringList &Keys, const QStringList &Descriptions)
{
    TfmRPlotKey form(QApplication::activeWindow());
    // value() gives an empty description when Descriptions is the shorter list.
    for (qsizetype i = 0; i < Keys.size(); ++i)
        form.cbList->addItem(Keys[i] + QLatin1Char(':') + Descriptions.value(i));
    if (form.cbList->count() > 0) form.cbList->setCurrentIndex(0);

    TRefPlotKeyChoice choice;
    if (RunModal(form) != QDialog::Accepted) return choice;
    // A deletion wins over a keyword typed before it, which is dropped.
    if (form.DeleteIndex >= 0 && form.DeleteIndex < Keys.size()) {
        choice.Action = TRefPlotKeyChoice::rkDelete;
        choice.DeleteIndex = form.DeleteIndex;
        choice.Key = Keys[form.DeleteIndex];
        return choice;
    }
    const QString key = NormalizeRefPlotKey(form.edKey->text());
    if (form.DeleteIndex < 0 && !key.isEmpty()) {
        choice.Action = TRefPlotKeyChoice::rkStore;
        choice.Key = key;
        choice.Description = form.edDesc->text().left(RefPlotDescriptionLength);
    }
    return choice;
}
