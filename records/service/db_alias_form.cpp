/*
 * Lists the aliases of the database module in a combo box beside the path of the chosen one, and
 * writes changes back through the module on OK. Each show runs FormActivate, which reloads the
 * list, the working alias and its path. m_alias and m_path keep the loaded values as the baseline
 * that btnOKClick compares with. Picking another alias moves the path baseline along, while
 * browsing changes only the edit, so a browsed folder counts as a change.
 */
#include "records/service/db_alias_form.h"

#include "common/controls/named.h"
#include "common/dialogs/form_placement.h"
#include "common/files/file_chooser.h"
#include "common/translate/translate.h"
#include "platform/ui/message_dialogs.h"
#include "records/db/dm1.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

TfmDBAlias::TfmDBAlias(TDM1 &Module, QWidget *Parent) : QDialog(Parent), m_module(Module)
{
    setObjectName(QStringLiteral("fmDBAlias"));
    setWindowTitle(QStringLiteral("DataBase Change "));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *layout = new QGridLayout(this);
    layout->addWidget(Named(new QLabel(QStringLiteral("Alias of process database:"), this), "lbAlias"), 0, 0);
    cbBoxAlias = Named(new QComboBox(this), "cbBoxAlias");
    layout->addWidget(cbBoxAlias, 0, 1, 1, 3);
    layout->addWidget(Named(new QLabel(QStringLiteral("Path:"), this), "lbPath"), 1, 0);
    edPath = Named(new QLineEdit(this), "edPath");
    layout->addWidget(edPath, 1, 1, 1, 3);
    btnOK = Named(new QPushButton(QStringLiteral("OK"), this), "btnOK");
    btnOK->setDefault(true);
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
    btnBrowse = Named(new QPushButton(QStringLiteral("Browse"), this), "btnBrowse");
    layout->addWidget(btnOK, 2, 1);
    layout->addWidget(btnCancel, 2, 2);
    layout->addWidget(btnBrowse, 2, 3);
    connect(cbBoxAlias, &QComboBox::activated, this, &TfmDBAlias::cbBoxAliasClick);
    connect(btnBrowse, &QPushButton::clicked, this, &TfmDBAlias::btnBrowseClick);
    connect(btnOK, &QPushButton::clicked, this, &TfmDBAlias::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    InitForm(this);
}

TfmDBAlias::~TfmDBAlias()
{
    UnregisterForm(this);
}

namespace {
// The edit's frame and text margins around the path.
constexpr int kPathRoom = 24;
} // namespace

void TfmDBAlias::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    FormActivate();
    // The path shows whole, within half the screen; the window is centred at that width.
    const QScreen *screen = this->screen();
    // Without a screen the limit is 640 pixels. A path 300 pixels wide gives a minimum width of
    // 300 + 24 = 324.
    const int most = screen ? screen->availableGeometry().width() / 2 : 640;
    edPath->setMinimumWidth(std::min(edPath->fontMetrics().horizontalAdvance(m_path) + kPathRoom, most));
    CenterOnScreen(this);
}

void TfmDBAlias::FormActivate()
{
    cbBoxAlias->clear();
    cbBoxAlias->addItems(m_module.AliasList);
    m_alias = m_module.WorkingAlias();
    // findText gives -1 for an alias that is not in the list, which leaves the box without a
    // selection.
    cbBoxAlias->setCurrentIndex(cbBoxAlias->findText(m_alias));
    m_path = m_module.GetAliasPath(m_alias);
    edPath->setText(m_path);
}

void TfmDBAlias::cbBoxAliasClick()
{
    m_path = m_module.GetAliasPath(cbBoxAlias->currentText());
    edPath->setText(m_path);
    edPath->setFocus();
}

void TfmDBAlias::btnBrowseClick()
{
    const QString file =
        FileChooser().SelectOpenFile(edPath->text(), QStringLiteral("Table of patients (Patients.db)"));
    if (file.isEmpty()) return;
    // The user picks a file but only its folder is kept, with a closing slash:
    // /data/db/Patients.db becomes /data/db/.
    edPath->setText(QFileInfo(file).absolutePath() + QLatin1Char('/'));
}

void TfmDBAlias::btnOKClick()
{
    const QString alias = cbBoxAlias->currentText();
    int result = mrOk;
    if (alias != m_alias) m_module.SetWorkingAlias(alias);
    // The path is written only when it differs from the baseline of the chosen alias; a refused
    // path turns the result into mrCancel.
    if (edPath->text() != m_path && !m_module.SetAliasPath(alias, edPath->text())) result = mrCancel;
    m_path = m_module.GetAliasPath(alias);
    done(result);
}
