/*
 * Shows the stored list of databases and lets the operator add an entry or remove one. The names
 * live in the combo's items and the paths in m_paths, matched by position alone, so both lists
 * must be changed together. An accepted edit copies the two lists, changes the copies, writes them
 * whole and calls Reload, which takes names, paths and the current name from storage again. The
 * widgets therefore show what was stored and not what was typed.
 */
#include "records/dialogs/db_list_form.h"

#include "common/controls/named.h"
#include "common/dialogs/form_placement.h"
#include "common/dialogs/message_routines.h"
#include "common/files/file_chooser.h"
#include "common/translate/translate.h"
#include "platform/delphi/format.h"
#include "records/db/db_messages.h"
#include "records/dialogs/database_list.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>

TfmDBList::TfmDBList(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmDBList"));
    setWindowTitle(QStringLiteral("Manage list of available databases"));
    auto *layout = new QGridLayout(this);
    layout->addWidget(Named(new QLabel(QStringLiteral("Configured Databases:"), this), "lbConfigured"), 0, 0, 1, 4);
    mmDBList = Named(new QPlainTextEdit(this), "mmDBList");
    mmDBList->setReadOnly(true);
    mmDBList->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmDBList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmDBList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(mmDBList, 1, 0, 1, 4);
    layout->addWidget(Named(new QLabel(QStringLiteral("Remove from list:"), this), "lbRemove"), 2, 0);
    cbDBList = Named(new QComboBox(this), "cbDBList");
    layout->addWidget(cbDBList, 2, 1, 1, 2);
    btnRemove = Named(new QPushButton(QStringLiteral("Remove from List"), this), "btnRemove");
    layout->addWidget(btnRemove, 2, 3);
    layout->addWidget(Named(new QLabel(QStringLiteral("Add DB to list:"), this), "lbAdd"), 3, 0);
    layout->addWidget(Named(new QLabel(QStringLiteral("Short Description"), this), "lbNick"), 4, 0);
    edNick = Named(new QLineEdit(this), "edNick");
    layout->addWidget(edNick, 4, 1, 1, 3);
    layout->addWidget(Named(new QLabel(QStringLiteral("DB Directory"), this), "lbPath"), 5, 0);
    edPath = Named(new QLineEdit(this), "edPath");
    layout->addWidget(edPath, 5, 1);
    btnSelDir = Named(new QPushButton(QStringLiteral("..."), this), "btnSelDir");
    layout->addWidget(btnSelDir, 5, 2);
    btnAdd = Named(new QPushButton(QStringLiteral("Add"), this), "btnAdd");
    layout->addWidget(btnAdd, 5, 3);
    resize(560, 360);
    connect(btnSelDir, &QPushButton::clicked, this, &TfmDBList::btnSelDirClick);
    connect(btnAdd, &QPushButton::clicked, this, &TfmDBList::btnAddClick);
    connect(btnRemove, &QPushButton::clicked, this, &TfmDBList::btnRemoveClick);
    InitForm(this);
    // Reaches Reload, which fills the combo and the memo, so both widgets must exist by now.
    FormCreate();
}

TfmDBList::~TfmDBList()
{
    UnregisterForm(this);
}

void TfmDBList::FormCreate()
{
    CenterOnScreen(this);
    Reload();
}

void TfmDBList::Reload()
{
    QStringList nicks;
    ReadDatabaseList(nicks, m_paths, m_current);
    cbDBList->clear();
    cbDBList->addItems(nicks);
    // indexOf gives -1 when the current name is not in the list, which leaves the combo without a
    // selection. btnRemoveClick then does nothing.
    cbDBList->setCurrentIndex(nicks.indexOf(m_current));
    QStringList lines;
    // A name without a path still gets its line, with empty brackets, because value(i) returns an
    // empty string beyond the end of the list.
    for (int i = 0; i < nicks.size(); ++i)
        lines << Format(QStringLiteral("%-20s (%s)"), {nicks[i], m_paths.value(i)});
    mmDBList->setPlainText(lines.join(QLatin1Char('\n')));
}

void TfmDBList::btnSelDirClick()
{
    QString folder = edPath->text();
    // The edit changes only when SelectFolder returns true; otherwise the typed path stays.
    if (FileChooser().SelectFolder(TranslateText(QStringLiteral("Select directory")), folder)) edPath->setText(folder);
}

void TfmDBList::btnAddClick()
{
    const QString nick = edNick->text().trimmed();
    const QString path = edPath->text().trimmed();
    QStringList nicks;
    for (int i = 0; i < cbDBList->count(); ++i)
        nicks << cbDBList->itemText(i);
    // The comparison heeds case: with "Main" in the list, "main" is still accepted as a new name.
    if (nicks.contains(nick)) {
        ShowMessageText(TranslateText(QStringLiteral("Database name already in use")));
        return;
    }
    // An empty nick would be dropped at the next read, so it is refused as an invalid entry.
    if (nick.isEmpty() || !IsDatabaseFolder(path)) {
        ShowMessageText(TranslateText(QStringLiteral("Path does not exist or seems not to be a valid db path")));
        return;
    }
    // Name and path both go to the end of their lists, which keeps the positions matched.
    nicks << nick;
    QStringList paths = m_paths;
    paths << path;
    // The entry selected in the combo is passed on as the current one, so adding a database does
    // not switch to it.
    if (!WriteDatabaseList(nicks, paths, cbDBList->currentText()))
        DBError(TranslateFormat(QStringLiteral("Can not write \"%s\"."), {DatabaseListFileName()}));
    Reload();
}

void TfmDBList::btnRemoveClick()
{
    const int index = cbDBList->currentIndex();
    // Covers an empty or unselected combo (index -1) and a path list shorter than the names, where
    // removeAt would be out of range.
    if (index < 0 || index >= m_paths.size() || index >= cbDBList->count()) return;
    QStringList nicks;
    for (int i = 0; i < cbDBList->count(); ++i)
        nicks << cbDBList->itemText(i);
    nicks.removeAt(index);
    QStringList paths = m_paths;
    paths.removeAt(index);
    // The first remaining name becomes the current one: removing B from A, B, C writes A, C with A
    // as current. After the last entry is removed, value(0) yields an empty name instead of
    // reading past the end.
    if (!WriteDatabaseList(nicks, paths, nicks.value(0)))
        DBError(TranslateFormat(QStringLiteral("Can not write \"%s\"."), {DatabaseListFileName()}));
    Reload();
}
