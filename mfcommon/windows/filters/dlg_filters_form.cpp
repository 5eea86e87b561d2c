/*
 * Lets the user put together filter batches and keep them in an ini file. FormCreate fills the
 * selectors once. After that SelectBatch and cbBatchesChange load one batch into FBatch and copy
 * it into the widgets. The add and remove buttons change only the list widgets, and btnSaveClick
 * gathers those lists back into FBatch and writes it, so choosing another batch before saving
 * drops the edits. Creating and deleting act on the ini file at once, then refill the batch names
 * and select again.
 */
#include "mfcommon/windows/filters/dlg_filters_form.h"

#include "common/ini/ext_inifile.h"
#include "mfcommon/display/filters/filter_batch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace mfwindows {

namespace {

// Position of the filter in the offered filter types, or -1 when they don't contain it.
constexpr int kIndexRole = Qt::UserRole;
// The filter as the batch held it, for an entry whose filter the list no longer offers.
constexpr int kCodeRole = Qt::UserRole + 1;

QPushButton *Button(QWidget *Parent, const char *Name, const QString &Caption)
{
    auto *button = new QPushButton(Caption, Parent);
    button->setObjectName(QString::fromLatin1(Name));
    return button;
}

// Constructing the item with List as parent appends it and gives the list ownership. The code is
// stored even when Index is valid, so ListFilters can rebuild an entry from its text and code
// alone.
void AddEntry(QListWidget *List, const TCodedName &Filter, int Index)
{
    auto *item = new QListWidgetItem(Filter.Name, List);
    item->setData(kIndexRole, Index);
    item->setData(kCodeRole, int(Filter.Code));
}

// Returns the first match, or -1, which FillList stores in the item as the mark of a filter that
// is no longer offered.
int IndexOfFilter(const TCodedNames &Filters, const TCodedName &Filter)
{
    for (int i = 0; i < Filters.size(); ++i)
        if (Filters[i] == Filter) return i;
    return -1;
}

// Replaces the whole content and keeps the batch's order. Filters that are not offered any more
// are listed too, so loading and saving a batch doesn't lose them.
void FillList(QListWidget *List, const TCodedNames &Batch, const TCodedNames &Offered)
{
    List->clear();
    for (const TCodedName &filter : Batch)
        AddEntry(List, filter, IndexOfFilter(Offered, filter));
}

// Reads the entries from top to bottom, the reverse of FillList. With five offered filters an
// entry with index 2 becomes Offered[2], while one with index -1 is put together from its text and
// stored code.
TCodedNames ListFilters(const QListWidget *List, const TCodedNames &Offered)
{
    TCodedNames filters;
    for (int i = 0; i < List->count(); ++i) {
        const QListWidgetItem *item = List->item(i);
        const int index = item->data(kIndexRole).toInt();
        if (index >= 0 && index < Offered.size())
            filters.append(Offered[index]);
        else
            filters.append({item->text(), uint8_t(item->data(kCodeRole).toInt())});
    }
    return filters;
}

// Removes at most one entry and does nothing without a selection. takeItem gives up the list's
// ownership, hence the delete, and the return matters because the rows after the removed one move
// up.
void RemoveFirstSelected(QListWidget *List)
{
    for (int i = 0; i < List->count(); ++i)
        if (List->item(i)->isSelected()) {
            delete List->takeItem(i);
            return;
        }
}

// A filter list with its selector and the add and remove buttons below it.
QWidget *FilterColumn(QWidget *Parent, QListWidget *List, QComboBox *Selector, QPushButton *Add, QPushButton *Remove)
{
    auto *column = new QWidget(Parent);
    auto *layout = new QGridLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(List, 0, 0, 1, 3);
    layout->addWidget(Selector, 1, 0);
    layout->addWidget(Add, 1, 1);
    layout->addWidget(Remove, 1, 2);
    layout->setColumnStretch(0, 1);
    return column;
}

} // namespace

// Widgets are created with parents, so Qt deletes them with the dialog. The object names repeat
// the member names.
TfmDlgFilters::TfmDlgFilters(QWidget *Parent, const QString &FileName) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmDlgFilters"));
    setWindowTitle(QStringLiteral("Filter batch setup"));

    cbBatches = new QComboBox(this);
    cbBatches->setObjectName(QStringLiteral("cbBatches"));
    cbBatches->setPlaceholderText(QStringLiteral("(none)"));
    cbBatches->setMinimumContentsLength(24);
    btnDelBatch = Button(this, "btnDelBatch", QStringLiteral("Delete this  batch"));
    edNewName = new QLineEdit(this);
    edNewName->setObjectName(QStringLiteral("edNewName"));
    btnCreateBatch = Button(this, "btnCreateBatch", QStringLiteral("Create new Batch"));
    cbSingleOutput = new QCheckBox(QStringLiteral("Filter generates single output curve"), this);
    cbSingleOutput->setObjectName(QStringLiteral("cbSingleOutput"));

    gbPre = new QGroupBox(QStringLiteral("Pre-Filters"), this);
    gbPre->setObjectName(QStringLiteral("gbPre"));
    lbPre = new QListWidget(gbPre);
    lbPre->setObjectName(QStringLiteral("lbPre"));
    cbF11pre = new QComboBox(gbPre);
    cbF11pre->setObjectName(QStringLiteral("cbF11pre"));
    btnAddPre = Button(gbPre, "btnAddPre", QStringLiteral("Add"));
    btnRemovePre = Button(gbPre, "btnRemovePre", QStringLiteral("Remove"));
    auto *preLayout = new QVBoxLayout(gbPre);
    preLayout->addWidget(FilterColumn(gbPre, lbPre, cbF11pre, btnAddPre, btnRemovePre));

    gbOutput = new QGroupBox(QStringLiteral("Output"), this);
    gbOutput->setObjectName(QStringLiteral("gbOutput"));
    auto *lbResMeth = new QLabel(QStringLiteral("Result method:"), gbOutput);
    lbResMeth->setObjectName(QStringLiteral("lbResMeth"));
    cbResMeth = new QComboBox(gbOutput);
    cbResMeth->setObjectName(QStringLiteral("cbResMeth"));
    lbPost = new QListWidget(gbOutput);
    lbPost->setObjectName(QStringLiteral("lbPost"));
    cbF11post = new QComboBox(gbOutput);
    cbF11post->setObjectName(QStringLiteral("cbF11post"));
    btnAddPost = Button(gbOutput, "btnAddPost", QStringLiteral("Add"));
    btnRemovePost = Button(gbOutput, "btnRemovePost", QStringLiteral("Remove"));
    auto *outLayout = new QVBoxLayout(gbOutput);
    auto *resRow = new QHBoxLayout;
    resRow->addWidget(lbResMeth);
    resRow->addWidget(cbResMeth, 1);
    outLayout->addLayout(resRow);
    outLayout->addWidget(FilterColumn(gbOutput, lbPost, cbF11post, btnAddPost, btnRemovePost));

    btnSave = Button(this, "btnSave", QStringLiteral("Save Batch"));
    btnDone = Button(this, "btnDone", QStringLiteral("Done"));

    auto *layout = new QVBoxLayout(this);
    auto *batchRow = new QHBoxLayout;
    batchRow->addWidget(cbBatches, 1);
    batchRow->addWidget(btnDelBatch);
    layout->addLayout(batchRow);
    auto *newRow = new QHBoxLayout;
    newRow->addWidget(edNewName, 1);
    newRow->addWidget(btnCreateBatch);
    layout->addLayout(newRow);
    layout->addWidget(cbSingleOutput);
    auto *lists = new QHBoxLayout;
    lists->addWidget(gbPre, 1);
    lists->addWidget(gbOutput, 1);
    layout->addLayout(lists, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnDone);
    layout->addLayout(buttons);
    setMinimumSize(640, 420);

    // activated and clicked fire on user action only. Setting the index or the check mark from
    // code runs none of these handlers, which is why SelectBatch and cbBatchesChange call the next
    // step themselves.
    connect(cbBatches, &QComboBox::activated, this, [this] { cbBatchesChange(); });
    connect(cbSingleOutput, &QCheckBox::clicked, this, [this] { cbSingleOutputClick(); });
    connect(btnAddPre, &QPushButton::clicked, this, [this] { btnAddPreClick(); });
    connect(btnRemovePre, &QPushButton::clicked, this, [this] { btnRemovePreClick(); });
    connect(btnAddPost, &QPushButton::clicked, this, [this] { btnAddPostClick(); });
    connect(btnRemovePost, &QPushButton::clicked, this, [this] { btnRemovePostClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnCreateBatch, &QPushButton::clicked, this, [this] { btnCreateBatchClick(); });
    connect(btnDelBatch, &QPushButton::clicked, this, [this] { btnDelBatchClick(); });
    // Closes without saving; list edits since the last save are dropped.
    connect(btnDone, &QPushButton::clicked, this, [this] { done(1); });

    // Comes last because it fills the combo boxes and lists created above.
    FormCreate(FileName);
}

// Defined here because the header only forward-declares TFilters and TFilterBatch, and unique_ptr
// needs the complete types to delete them.
TfmDlgFilters::~TfmDlgFilters() = default;

void TfmDlgFilters::FormCreate(const QString &FileName)
{
    FBatch = std::make_unique<TFilterBatch>();
    FFilters = std::make_unique<TFilters>();
    FFilters->Load(FileName);
    // Both selectors keep the order of FilterTypes, so a selector's index is also the index into
    // that list. The add handlers rely on this.
    for (QComboBox *selector : {cbF11pre, cbF11post}) {
        for (const TCodedName &filter : FFilters->FilterTypes())
            selector->addItem(filter.Name);
        selector->setCurrentIndex(selector->count() > 0 ? 0 : -1);
    }
    for (const TCodedName &result : FFilters->ResultTypes())
        cbResMeth->addItem(result.Name);
    cbResMeth->setCurrentIndex(cbResMeth->count() > 0 ? 0 : -1);
    FillBatchNames();
    // Without a matching name SelectBatch falls back to the first batch, or to the empty form when
    // there is none.
    SelectBatch(QString());
}

// Doesn't restore the former choice, so each caller goes on with SelectBatch.
void TfmDlgFilters::FillBatchNames()
{
    cbBatches->clear();
    cbBatches->addItems(FFilters->BatchNames());
}

// Shows the named batch, else the first one. With no batches at all it clears FBatch and both
// lists and hides the output group.
void TfmDlgFilters::SelectBatch(const QString &Name)
{
    edNewName->clear();
    int index = cbBatches->findText(Name, Qt::MatchExactly);
    if (index < 0 && cbBatches->count() > 0) index = 0;
    if (index < 0) {
        cbBatches->setCurrentIndex(-1);
        FBatch->Clear();
        cbSingleOutput->setChecked(false);
        gbOutput->setVisible(false);
        lbPre->clear();
        lbPost->clear();
        return;
    }
    cbBatches->setCurrentIndex(index);
    cbBatchesChange();
}

// Loads the chosen batch into FBatch and overwrites what the widgets showed, unsaved edits
// included.
void TfmDlgFilters::cbBatchesChange()
{
    if (!FFilters->Ini() || cbBatches->currentIndex() < 0) return;
    (void)FBatch->LoadFromIni(*FFilters->Ini(), cbBatches->currentText());
    FillList(lbPre, FBatch->PreFilters(), FFilters->FilterTypes());
    FillList(lbPost, FBatch->PostFilters(), FFilters->FilterTypes());
    cbSingleOutput->setChecked(FBatch->ResultType() != kResultNone);
    cbSingleOutputClick();
    // Result type 3 selects entry 2. This needs the codes of the result types to run from 1 in
    // list order, because saving takes the code from the list entry instead of adding 1. A value
    // outside the list selects the first entry.
    const int method = int(FBatch->ResultType()) - 1;
    cbResMeth->setCurrentIndex(method >= 0 && method < cbResMeth->count() ? method : 0);
}

void TfmDlgFilters::cbSingleOutputClick()
{
    gbOutput->setVisible(cbSingleOutput->isChecked());
}

// The same filter may be added more than once; each click appends another entry.
void TfmDlgFilters::btnAddPreClick()
{
    const int index = cbF11pre->currentIndex();
    if (index >= 0 && index < FFilters->FilterTypes().size()) AddEntry(lbPre, FFilters->FilterTypes()[index], index);
}

void TfmDlgFilters::btnRemovePreClick()
{
    RemoveFirstSelected(lbPre);
}

void TfmDlgFilters::btnAddPostClick()
{
    const int index = cbF11post->currentIndex();
    if (index >= 0 && index < FFilters->FilterTypes().size()) AddEntry(lbPost, FFilters->FilterTypes()[index], index);
}

void TfmDlgFilters::btnRemovePostClick()
{
    RemoveFirstSelected(lbPost);
}

// Without single output the result type is set to none and the hidden post-filter list is not
// read, so FBatch keeps the post-filters it already had.
void TfmDlgFilters::btnSaveClick()
{
    FBatch->PreFilters() = ListFilters(lbPre, FFilters->FilterTypes());
    if (cbSingleOutput->isChecked()) {
        const int method = cbResMeth->currentIndex();
        FBatch->SetResultType(method >= 0 && method < FFilters->ResultTypes().size()
                                  ? FFilters->ResultTypes()[method].Code
                                  : kResultNone);
        FBatch->PostFilters() = ListFilters(lbPost, FFilters->FilterTypes());
    } else {
        FBatch->SetResultType(kResultNone);
    }
    if (FFilters->Ini()) FBatch->SaveToIni(*FFilters->Ini());
}

// Writes the new batch under the entered name right away, still without filters, and then selects
// it for editing.
void TfmDlgFilters::btnCreateBatchClick()
{
    FBatch->Clear();
    FBatch->SetName(edNewName->text());
    if (FFilters->Ini()) FBatch->SaveToIni(*FFilters->Ini());
    // Copied by value because SelectBatch loads FBatch again and clears the edit field.
    const QString name = FBatch->Name();
    FFilters->ReadBatchCount();
    FillBatchNames();
    SelectBatch(name);
}

void TfmDlgFilters::btnDelBatchClick()
{
    if (cbBatches->currentIndex() < 0 || !FFilters->Ini()) return;
    // A temporary batch that carries only the name tells DeleteBatch what to remove. FBatch is
    // refreshed afterwards by SelectBatch.
    TFilterBatch batch;
    batch.SetName(cbBatches->currentText());
    FFilters->DeleteBatch(batch, *FFilters->Ini());
    FFilters->ReadBatchCount();
    FillBatchNames();
    SelectBatch(QString());
}

} // namespace mfwindows
