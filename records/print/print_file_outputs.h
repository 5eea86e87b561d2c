#pragma once

#include <QString>

#include <functional>

class QImage;
class QPainter;
class QSize;
class TCheckPrint;

// The file outputs the print dialogs of the programs share: the kinds and names of "Print to
// File", the clinic folder of "Store", the picture pages and the file of the CSV export.

// The file kind of an output name: its own extension in lower case, ".jpeg" read as ".jpg";
// empty when the name has none of the printout's kinds.
QString OutputKindOf(const QString &FileName);
// A name the "Store" output may use: one file name, control characters as "_"; empty when
// refused.
QString ValidStoreName(const QString &Name);
// The extension (without the dot) of the picture dialog's filter entry FilterIndex
// (1-based); empty for an entry it does not have.
QString PictureFilterExtension(int FilterIndex);

// "Print to File": the save dialog on the record's print name of type PicType in Folder, with
// PicType's filter. A name without one of the kinds takes the chosen filter's extension;
// Folder and PicType then take the choice. Empty when the dialog was cancelled.
QString ChoosePrintFile(const QString &PrintFileName, QString &Folder, QString &PicType);
// "Store": the record's print name in the clinic folder (PrintToCS/Dir, else the base
// folder's "Print"), Kind the configured output (PrintToCS/Type, ".pdf" by default). Empty
// after showing why the printout cannot be stored there.
QString StoreFileName(const QString &PrintFileName, QString &Kind);
// The folder of "Store": PrintToCS/Dir of the system configuration, by default "Print" in the
// base folder.
QString StoreFolder();
// The message after a file output was written: "Store" says its PrintToCS/Done text when
// there is one, a PDF file that it was saved.
void ReportFileOutputDone(bool Store, const QString &Kind);

// The first part of a picture output's page names (Base + "_" + page + extension): FileName
// without its own extension when that names Kind, so "St.John_..." keeps its name.
// OwnExtension gets that extension as the name writes it, else Kind (".bmp" for none).
QString PicturePagesBase(const QString &FileName, const QString &Kind, QString *OwnExtension = nullptr);
// A page picture of half the page size; null after saying it could not be made.
QImage CreatePicturePage(int PageWidth, int PageHeight);
// Writes a page picture as Kind (".bmp", ".gif", ".jpg"; any other as a bitmap) into Name.
bool SavePicturePage(const QImage &Page, const QString &Name, const QString &Kind);

// The CSV export's file: the save dialog on the record's print name in Folder; a new name
// without an extension gets ".csv". Empty when the dialog was cancelled.
QString ChooseCsvFile(const QString &PrintFileName, const QString &Folder);
// The CSV export of Print into FileName. SetUp prepares the page machine on a canvas of
// CanvasSize (it measures there; in CSV mode it draws nothing), WriteBody writes the open
// file. A write error is shown; true when the file was written.
bool WriteCsvOutput(TCheckPrint &Print, const QString &FileName, const QSize &CanvasSize,
                    const std::function<void(QPainter &Canvas, const QSize &Size)> &SetUp,
                    const std::function<void()> &WriteBody);
