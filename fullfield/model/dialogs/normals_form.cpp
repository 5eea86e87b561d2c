/*
 * Fills an editable grid from a record's normal values and writes the rows back to that record and
 * to a file. Values pass through the record in both directions: loading a file fills the record
 * and ShowNormals redraws the grid from it, while saving runs TakeRows and then writes the file
 * from the record. Headers, display and saving share one column order, from the code in column 0
 * to the sex in column 10. SetRecord must supply the record before ShowNormals can fill rows, and
 * FileName feeds both the caption and the start of the file dialogs.
 */
#include "fullfield/model/dialogs/normals_form.h"

#include "common/controls/named.h"
#include "common/dialogs/modal_runner.h"
#include "common/files/file_chooser.h"
#include "common/translate/translate.h"
#include "fullfield/model/record/port_data.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The record holds volts and seconds, the grid shows µV and ms: 0.0000125 V times 1e6 appears as
// 12.5, and 0.1 s times 1e3 as 100.
constexpr double kMicro = 1e6;
constexpr double kMilli = 1e3;
constexpr int kRowHeight = 16;
constexpr int kWidth = 851;
constexpr int kHeight = 670;
const char *const kOpenFilter = "Normal files|*.ini;*.csv";
const char *const kSaveFilter = "Normal file (ini format)|*.ini|Normal file (csv format) |*.csv";
// Filters count from 1, so 2 is the csv entry, the second pair in kSaveFilter. Reordering that
// string means changing this number too.
constexpr int kCsvFilter = 2;

QString Cell(const QTableWidget &Grid, int Row, int Column)
{
    // A cell that was not filled has no item and item() gives null, which reads here as empty
    // text.
    const QTableWidgetItem *item = Grid.item(Row, Column);
    return item ? item->text() : QString();
}

void SetCell(QTableWidget &Grid, int Row, int Column, const QString &Text)
{
    QTableWidgetItem *item = Grid.item(Row, Column);
    if (!item) {
        item = new QTableWidgetItem;
        // The grid takes ownership of the new item; later calls find it and change its text.
        Grid.setItem(Row, Column, item);
    }
    item->setText(Text);
}

// The start of the file dialogs: the file's folder when it exists, else the Normals folder.
QString StartFolder(const QString &File)
{
    const QFileInfo info(File);
    if (!File.isEmpty() && info.absoluteDir().exists()) return info.absolutePath();
    return TPortData::NormalsDir();
}
} // namespace

TfmNormals::TfmNormals(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmNormals"));
    setWindowTitle(QStringLiteral("Normal Editor"));
    resize(kWidth, kHeight);

    lbHeader = Named(new QLabel(QStringLiteral("Normal Values [uV, ms]  -  \"VMax\" is used for scaling printout "
                                               "(Print mode A)"),
                                this),
                     "lbHeader");
    sgNormVals = Named(new QTableWidget(this), "sgNormVals");
    lbNoGaps = Named(new QLabel(QStringLiteral("Fill table with NO gaps beginning from top!"), this), "lbNoGaps");
    lbSexAge = Named(new QLabel(QStringLiteral("Sex: M,F or empty;  Age: in years or empty"), this), "lbSexAge");
    btnLoadNormals = Named(new QPushButton(QStringLiteral("Load normal file"), this), "btnLoadNormals");
    btnSaveNormals = Named(new QPushButton(QStringLiteral("Save normal file"), this), "btnSaveNormals");
    btnClose = Named(new QPushButton(QStringLiteral("&Close"), this), "btnClose");

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbHeader);
    layout->addWidget(sgNormVals, 1);
    layout->addWidget(lbNoGaps);
    layout->addWidget(lbSexAge);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnLoadNormals);
    buttons->addWidget(btnSaveNormals);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);

    connect(btnLoadNormals, &QPushButton::clicked, this, &TfmNormals::btnLoadNormalsClick);
    connect(btnSaveNormals, &QPushButton::clicked, this, &TfmNormals::btnSaveNormalsClick);
    // Close does not call TakeRows, so edits in the grid reach the record through the save button.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // Runs last because it sizes and labels the grid created above.
    FormCreate();
}

TfmNormals::~TfmNormals()
{
    UnregisterForm(this);
}

void TfmNormals::FormCreate()
{
    InitForm(this);
    sgNormVals->setRowCount(kCreatedRows - 1); // the header stands for the fixed row
    sgNormVals->setColumnCount(kColumns);
    QStringList headers;
    // The order must match the cells built in ShowNormals and the column numbers used in TakeRows,
    // and there must be kColumns texts. The µ is why the texts are read as UTF-8.
    for (const char *text : {"Code", "Description", "V Min [µV]", "V Max [µV]", "V Mean [µV]", "T Min [ms]",
                             "T Max [ms]", "T Mean [ms]", "Age Min", "Age Max", "Sex"})
        headers << TranslateText(QString::fromUtf8(text));
    sgNormVals->setHorizontalHeaderLabels(headers);
    sgNormVals->verticalHeader()->hide();
    sgNormVals->verticalHeader()->setDefaultSectionSize(kRowHeight);
    // 851 / 10 - 2 gives 83 pixels per column; eleven columns take 913, so the grid is wider than
    // the dialog's initial width.
    sgNormVals->horizontalHeader()->setDefaultSectionSize(std::max(1, kWidth / 10 - 2));
}

void TfmNormals::ShowNormals()
{
    // The grid's row 0 is its header row, so grid row r holds entry r + 1.
    sgNormVals->setRowCount(kShownRows - 1);
    if (m_record) {
        // Entries without a code are written too, so text from a file loaded earlier does not stay
        // in the rows below a shorter table.
        for (int n = 0; n < TPortData::MaxNormals; ++n) {
            const TNormal &e = m_record->Normals[size_t(n)];
            const QStringList cells{e.Key,
                                    e.Desc,
                                    FloatToStrF(e.VMin * kMicro, TFloatFormat::ffGeneral, 4, 0),
                                    FloatToStrF(e.VMax * kMicro, TFloatFormat::ffGeneral, 4, 0),
                                    FloatToStrF(e.VMean * kMicro, TFloatFormat::ffGeneral, 4, 0),
                                    FormatFloat(QStringLiteral("0.##"), e.TMin * kMilli),
                                    FormatFloat(QStringLiteral("0.##"), e.TMax * kMilli),
                                    QString::number(Round(e.TMean * kMilli)),
                                    QString::number(e.AgeMin),
                                    QString::number(e.AgeMax),
                                    e.Sex};
            for (int c = 0; c < kColumns; ++c)
                SetCell(*sgNormVals, n, c, cells[c]);
        }
    }
    QString caption = TranslateText(QStringLiteral("Normal editor"));
    if (!FileName.isEmpty())
        caption += QStringLiteral(", ") + TranslateText(QStringLiteral("File")) + QStringLiteral(": ") + FileName;
    setWindowTitle(caption);
}

void TfmNormals::btnLoadNormalsClick()
{
    if (!m_record) return;
    // Taken from the record again, so the dialog starts at the file the record names now.
    FileName = m_record->NormalFile;
    const QString start = FileName.isEmpty()
                              ? TPortData::NormalsDir()
                              : StartFolder(FileName) + QLatin1Char('/') + QFileInfo(FileName).fileName();
    const QString file = FileChooser().SelectOpenFile(start, ToQtFileFilter(QString::fromLatin1(kOpenFilter)));
    if (file.isEmpty()) return;
    m_record->LoadNormalFile(file);
    // The name is read back from the record, not copied from the chosen path, so the caption
    // agrees with the record after the load.
    FileName = m_record->NormalFile;
    ShowNormals();
}

// Rebuilds the record's table from the grid text. The caller must have checked m_record. Clearing
// comes first, so a row whose code was deleted in the grid also leaves the record.
void TfmNormals::TakeRows()
{
    m_record->ClearNormals();
    const int last = std::min(sgNormVals->rowCount(), TPortData::MaxNormals);
    for (int r = 0; r < last; ++r) {
        // The code in column 0 decides whether a row is an entry; without it the other cells are
        // ignored.
        if (Cell(*sgNormVals, r, 0).isEmpty()) continue;
        QString sex = Cell(*sgNormVals, r, 10);
        // The comparison is exact: "m" or "M " counts as neither and is emptied.
        if (sex != QLatin1String("M") && sex != QLatin1String("F")) {
            sex.clear();
            SetCell(*sgNormVals, r, 10, sex);
        }
        QStringList fields;
        for (int c = 0; c < kColumns - 1; ++c)
            fields << Cell(*sgNormVals, r, c);
        fields << sex;
        // A number beyond the float range is the only failure here; that row is left out.
        (void)m_record->ParseNormalEntry(fields);
    }
}

void TfmNormals::btnSaveNormalsClick()
{
    if (!m_record) return;
    // Comes before the file dialog, so the record already holds the grid's rows when the file is
    // written, and keeps them if the dialog is cancelled.
    TakeRows();
    const QString start =
        StartFolder(FileName) + (FileName.isEmpty() ? QString() : QLatin1Char('/') + QFileInfo(FileName).fileName());
    int filter = 1;
    QString file =
        FileChooser().SelectSaveFileWithFilter(start, ToQtFileFilter(QString::fromLatin1(kSaveFilter)), filter);
    if (file.isEmpty()) return;
    const QString ext = filter == kCsvFilter ? QStringLiteral(".csv") : QStringLiteral(".ini");
    const QFileInfo info(file);
    // The chosen filter decides the extension, whatever was typed: "adults.v2.csv" with the ini
    // filter becomes "adults.v2.ini", since completeBaseName cuts at the last dot.
    file = info.path() + QLatin1Char('/') + info.completeBaseName() + ext;
    // After a failed save FileName and the caption keep the previous file. After a good one
    // ShowNormals redraws the grid, so the operator sees the values as the record took them.
    if (!m_record->SaveNormalFile(file)) return;
    FileName = file;
    ShowNormals();
}

void ShowNormalEditor(TPortData &Record)
{
    TfmNormals form;
    form.SetRecord(&Record);
    // With an empty table the form keeps the blank rows from FormCreate and an empty FileName, so
    // the file dialogs start in the Normals folder.
    if (Record.NormalCount >= 1) {
        form.FileName = Record.NormalFile;
        form.ShowNormals();
    }
    RunModal(form);
}
