/*
 * Lets the user browse, add, replace and delete the pictures of one patient, working on the
 * picture table that the data module owns. PreparePatient filters that table and attaches the grid
 * and a data link; from then on a change reported by the link runs ShowCurrent, which fills the
 * edits, loads the preview and sets the program's current patient picture. The buttons work from
 * the edits and the current row, and those that change the table call ShowCurrent again.
 * ReleaseTable must follow a successful PreparePatient, because the table outlives the dialog.
 */
#include "records/patient/db_picts_form.h"

#include "common/controls/edge_layout.h"
#include "common/controls/named.h"
#include "common/dialogs/form_placement.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/files/file_chooser.h"
#include "common/help/context_help.h"
#include "common/images/full_image_form.h"
#include "common/images/graph_ops.h"
#include "common/images/image_view.h"
#include "common/translate/translate.h"
#include "platform/db/dataset_model.h"
#include "platform/db/field.h"
#include "platform/db/table.h"
#include "platform/ui/message_dialogs.h"
#include "records/catalogue/table_catalogue.h"
#include "records/db/current_patient_picture.h"
#include "records/db/db_messages.h"
#include "records/db/dm1.h"
#include "records/dialogs/controls/db_grid.h"
#include "records/dialogs/controls/field_data_link.h"
#include "records/exam/siro_data.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Gives an empty text for a closed table, no current row, an unknown field or a database
// exception, so callers can fill edits without handling errors themselves.
QString CurrentText(TTable &Table, const char *Field)
{
    try {
        if (!Table.Active() || !Table.HasCurrentRow()) return QString();
        const TField *field = Table.FindField(QLatin1String(Field));
        return field ? field->AsString() : QString();
    } catch (const Exception &) {
        return QString();
    }
}
} // namespace

TfmDBPicts::TfmDBPicts(TDM1 &Module, QWidget *Parent)
    : QDialog(Parent), m_module(Module), m_link(std::make_unique<TNotifyDataLink>())
{
    setObjectName(QStringLiteral("fmDBPicts"));
    setWindowTitle(QStringLiteral("Images"));
    dgPicts = Named(new TDBGrid(this), "dgPicts");
    dgPicts->SetReadOnly(true);
    dgPicts->SetRowSelect(true);
    auto *pnImage = Named(new QWidget(this), "pnImage");
    imPatPict = Named(new TImage(pnImage), "imPatPict");
    imPatPict->SetProportional(true);
    imPatPict->SetCenter(true);
    // The notice is written over the picture's whole area.
    lbImage = Named(new QLabel(QStringLiteral("No image loaded."), imPatPict), "lbImage");
    lbImage->setAlignment(Qt::AlignCenter);
    (new TEdgeLayout(imPatPict))->AddWidget(lbImage, TEdge::Client);
    auto *image = new QVBoxLayout(pnImage);
    image->setContentsMargins(0, 0, 0, 0);
    image->addWidget(imPatPict);
    pnImage->setMinimumSize(320, 240);

    edDesc = Named(new QLineEdit(this), "edDesc");
    // The length limit is taken from the catalogue's size for this field, so the two cannot drift
    // apart.
    edDesc->setMaxLength(CatalogueFieldSize(QStringLiteral("picts.db"), QStringLiteral("Desc")));
    edPath = Named(new QLineEdit(this), "edPath");
    cbEye = Named(new QComboBox(this), "cbEye");
    // The order matters: ShowCurrent and EyeCode use the indexes 0, 1 and 2 for "R", "L" and "-".
    cbEye->addItems({QStringLiteral("R"), QStringLiteral("L"), QStringLiteral("-")});
    btnAdd = Named(new QPushButton(QStringLiteral("Add new image"), this), "btnAdd");
    btnReplace = Named(new QPushButton(QStringLiteral("Replace image"), this), "btnReplace");
    btnDel = Named(new QPushButton(QStringLiteral("Delete image from DB"), this), "btnDel");
    btnDlg = Named(new QPushButton(QStringLiteral("..."), this), "btnDlg");
    btnView = Named(new QPushButton(QStringLiteral("View/Print"), this), "btnView");

    auto *path = new QHBoxLayout;
    path->addWidget(edPath, 1);
    path->addWidget(btnDlg);
    auto *fields = new QFormLayout;
    fields->addRow(TranslateText(QStringLiteral("Descr.")), edDesc);
    fields->addRow(TranslateText(QStringLiteral("Path")), path);
    fields->addRow(TranslateText(QStringLiteral("Eye (R/L)")), cbEye);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnAdd, btnReplace, btnDel, btnView})
        buttons->addWidget(b);
    auto *right = new QVBoxLayout;
    right->addWidget(pnImage, 1);
    right->addLayout(fields);
    right->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(dgPicts, 1);
    layout->addLayout(right, 2);
    resize(1000, 600);

    connect(btnAdd, &QPushButton::clicked, this, &TfmDBPicts::btnAddClick);
    connect(btnReplace, &QPushButton::clicked, this, &TfmDBPicts::btnReplaceClick);
    connect(btnDel, &QPushButton::clicked, this, &TfmDBPicts::btnDelClick);
    connect(btnDlg, &QPushButton::clicked, this, &TfmDBPicts::btnDlgClick);
    connect(btnView, &QPushButton::clicked, this, &TfmDBPicts::btnViewClick);
    // The link has no data source yet; PreparePatient attaches one once the table is filtered.
    m_link->OnChange = [this] { ShowCurrent(); };
    InitForm(this);
}

// Covers a dialog destroyed while still prepared; after a normal end ReleaseTable has nothing left
// to do.
TfmDBPicts::~TfmDBPicts()
{
    ReleaseTable();
    UnregisterForm(this);
}

// Returns false without a patient number or when the table cannot be opened or filtered; the
// dialog is not shown then.
bool TfmDBPicts::PreparePatient(TSIROdata &Record)
{
    if (Record.Patient.PatNo <= 0) return false;
    // Only the address is kept, and the buttons use it later, so the record must live as long as
    // the dialog is in use.
    m_record = &Record;
    setWindowTitle(TranslateText(QStringLiteral("Image data of patient")) + QLatin1Char(' ') +
                   Record.GetPatientName(false));
    TTable &t = m_module.tbPicts;
    try {
        if (!t.Active()) t.Open();
        // Read before the dialog's own filter is switched on, since ReleaseTable restores this
        // value.
        m_wasFiltered = t.Filtered();
        t.SetFilter(
            {TFilterTerm{QStringLiteral("PatNo"), Record.Patient.PatNo}, TFilterTerm{QStringLiteral("Checkno"), 0}});
        t.SetFiltered(true);
        t.First();
    } catch (const Exception &e) {
        DBLogException(QStringLiteral("ShowPatientPictures: ") + e.Message());
        return false;
    }
    // Set before the grid and the link are attached, so that ReleaseTable will detach them.
    m_prepared = true;
    dgPicts->SetDataSource(&m_module.scPicts);
    m_link->SetDataSource(&m_module.scPicts);
    ArrangeColumns();
    ShowCurrent();
    return true;
}

// Visibility and labels are set on the table's fields, which belong to the module and not to the
// grid; ReleaseTable therefore has to make the fields visible again.
void TfmDBPicts::ArrangeColumns()
{
    static const char *const shown[][2] = {{"Desc", "Descr."}, {"Eye", "Eye (R/L)"}, {"Path", "Path"}};
    TTable &t = m_module.tbPicts;
    for (int i = 0; i < t.FieldCount(); ++i) {
        TField *field = t.Fields(i);
        bool visible = false;
        for (const auto &entry : shown)
            if (field->FieldName().compare(QLatin1String(entry[0]), Qt::CaseInsensitive) == 0) {
                visible = true;
                field->SetDisplayLabel(TranslateText(QLatin1String(entry[1])));
            }
        field->SetVisible(visible);
    }
    // Description first, then the eye and the path.
    QHeaderView *header = dgPicts->horizontalHeader();
    // Filling the places from left to right leaves those already filled alone. From Path, Eye,
    // Desc the first pass makes Desc, Path, Eye, the second Desc, Eye, Path, and the third changes
    // nothing.
    for (int target = 0; target < 3; ++target)
        for (int column = 0; column < dgPicts->Model()->columnCount(); ++column) {
            const TField *field = dgPicts->Model()->ColumnField(column);
            // The model counts columns in its own order, while moveSection expects the positions
            // on screen, so the column is converted with visualIndex.
            if (field && field->FieldName().compare(QLatin1String(shown[target][0]), Qt::CaseInsensitive) == 0)
                header->moveSection(header->visualIndex(column), target);
        }
}

void TfmDBPicts::ReleaseTable()
{
    if (!m_prepared) return;
    // Cleared first, so that a second call, such as the destructor's after ShowPatientPictures,
    // returns at once.
    m_prepared = false;
    // The link and the grid are detached before the filter changes. Otherwise the row changes this
    // causes could reach ShowCurrent and replace the current patient picture with one from other
    // rows.
    m_link->SetDataSource(nullptr);
    dgPicts->SetDataSource(nullptr);
    try {
        TTable &t = m_module.tbPicts;
        t.SetFilter({});
        t.SetFiltered(m_wasFiltered);
        // The grid's choice of columns is the dialog's own.
        for (int i = 0; i < t.FieldCount(); ++i)
            t.Fields(i)->SetVisible(true);
    } catch (const Exception &e) {
        DBLogException(QStringLiteral("ShowPatientPictures: ") + e.Message());
    }
}

void TfmDBPicts::ShowPatientPictures(TSIROdata &Record)
{
    if (!PreparePatient(Record)) return;
    CenterOnScreen(this);
    RunModal(*this);
    ReleaseTable();
}

// Called by the data link and directly after the buttons' work, so it must cope with a closed
// table and with no row at all. What was typed into the edits is overwritten by the values of the
// current row.
void TfmDBPicts::ShowCurrent()
{
    TTable &t = m_module.tbPicts;
    const bool empty = !t.Active() || !t.HasCurrentRow();
    dgPicts->setEnabled(!empty);
    if (empty) {
        edDesc->clear();
        edPath->clear();
        // Index 2 is "-", no eye given.
        cbEye->setCurrentIndex(2);
        imPatPict->SetPicture(QImage());
        lbImage->setText(TranslateText(QStringLiteral("No image loaded.")));
        return;
    }
    edDesc->setText(CurrentText(t, "Desc"));
    const QString stored = CurrentText(t, "Path");
    const QString full = m_module.ConfinedPicturePath(stored);
    // When the module returns no path for the stored text, that text itself is shown, so the user
    // still sees what the row holds.
    edPath->setText(full.isEmpty() ? stored : full);
    const QString eye = CurrentText(t, "Eye").trimmed().toUpper();
    // Blanks and case do not matter: " l" selects index 1. Anything other than L or R, an empty
    // field included, selects "-".
    cbEye->setCurrentIndex(eye == QLatin1String("L") ? 1 : eye == QLatin1String("R") ? 0 : 2);
    // The picture of the chosen row becomes the one the fundus frames show.
    if (PreviewPicture()) CurrentPatientPicture() = edPath->text().trimmed();
}

// Loads from the path edit and not from the row, so it also serves a file just chosen in
// btnDlgClick. On failure the previous picture is removed, so that it is not taken for the one
// named in the edit. The result tells ShowCurrent whether the file may become the current patient
// picture.
bool TfmDBPicts::PreviewPicture()
{
    const QString file = edPath->text().trimmed();
    if (!file.isEmpty() && QFileInfo(file).isFile() && LoadPictureToImage(*imPatPict, file)) {
        lbImage->clear();
        return true;
    }
    imPatPict->SetPicture(QImage());
    lbImage->setText(TranslateText(QStringLiteral("No such file or invalid file format, cannot load")));
    return false;
}

QString TfmDBPicts::EyeCode() const
{
    return cbEye->currentIndex() == 0   ? QStringLiteral("R")
           : cbEye->currentIndex() == 1 ? QStringLiteral("L")
                                        : QStringLiteral("-");
}

// True means that the new row is stored; btnReplaceClick relies on this before it deletes the old
// one.
bool TfmDBPicts::StoreFile()
{
    if (!m_record) return false;
    if (!m_module.AddPatientPicture(m_record->Patient.PatNo, edDesc->text(), edPath->text().trimmed(), EyeCode())) {
        ShowTranslatedMessage(QStringLiteral("Save failed or record already exists"));
        return false;
    }
    try {
        // A failed refresh is only logged and the result stays true, because the picture has
        // already been added by then.
        m_module.tbPicts.Refresh();
    } catch (const Exception &e) {
        DBLogException(QStringLiteral("Images: ") + e.Message());
    }
    return true;
}

void TfmDBPicts::btnAddClick()
{
    StoreFile();
    ShowCurrent();
}

void TfmDBPicts::btnReplaceClick()
{
    TTable &t = m_module.tbPicts;
    // The number of the old row is noted before StoreFile, since adding and refreshing can move
    // the table to another row. Without a current row it is empty, and replacing comes down to
    // adding.
    const QString old = t.Active() && t.HasCurrentRow() ? CurrentText(t, "PNum") : QString();
    // The old row goes only once the new picture is stored.
    if (StoreFile() && !old.isEmpty()) {
        try {
            // The old row is found again by its number, so Delete does not depend on where the
            // table stands after the refresh. If it is no longer found, nothing is deleted.
            if (t.Locate(QStringLiteral("PNum"), {old.toInt()})) t.Delete();
        } catch (const Exception &e) {
            DBLogException(QStringLiteral("Images: ") + e.Message());
        }
    }
    ShowCurrent();
}

// Deletes the current row; this method itself does not touch the picture file. An error is shown
// to the user here, while the other buttons log theirs.
void TfmDBPicts::btnDelClick()
{
    TTable &t = m_module.tbPicts;
    try {
        if (t.Active() && t.HasCurrentRow()) t.Delete();
    } catch (const Exception &e) {
        DBError(e.Message());
    }
    ShowCurrent();
}

void TfmDBPicts::btnDlgClick()
{
    const QString file =
        FileChooser().SelectOpenFile(QFileInfo(edPath->text()).path(), ToQtFileFilter(QStringLiteral("All files|*.*")));
    // An empty name means that no file was chosen, and the path and preview stay as they are.
    if (file.isEmpty()) return;
    // The choice is only previewed; the table does not change until the user adds or replaces the
    // picture.
    edPath->setText(file);
    PreviewPicture();
}

void TfmDBPicts::btnViewClick()
{
    if (!m_record) return;
    // The view gets the values in the edits, so a picture that has been chosen but not yet stored
    // can be viewed as well.
    TfmFullImage view(this);
    view.ShowImage(m_record->GetPatientLine(true, true, false), edPath->text().trimmed(), cbEye->currentText(),
                   edDesc->text());
}

void TfmDBPicts::keyPressEvent(QKeyEvent *Event)
{
    // F1 is handled here and not passed on; other keys keep the behaviour of QDialog, such as
    // Escape closing the dialog.
    if (Event->key() == Qt::Key_F1) {
        ShowContextHelp(this);
        return;
    }
    QDialog::keyPressEvent(Event);
}
