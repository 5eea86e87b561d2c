#pragma once

#include "platform/delphi/exceptions.h"
#include "platform/delphi/format_settings.h"
#include "records/print/print_header.h"
#include "records/print/print_obj.h"

#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class TCheckPrint;
class TCsvFile;

// Font styles of the print font, as bits.
using TFontStyles = uint8_t;
constexpr TFontStyles fsBold = 1;
constexpr TFontStyles fsItalic = 2;
constexpr TFontStyles fsUnderline = 4;
constexpr TFontStyles fsStrikeOut = 8;

// Options of the extended CSV version, as bits 0..3.
using TCsvExtendedOpts = uint8_t;
constexpr TCsvExtendedOpts ceoResults = 1;
constexpr TCsvExtendedOpts ceoMarkers = 2;
constexpr TCsvExtendedOpts ceoTraces = 4;
constexpr TCsvExtendedOpts ceoFiltered = 8; // filtered instead of raw curves
// The names of the four options, by bit.
const std::array<QString, 4> &CsvExtendedOptNames();

// A CSV file that could not be written or closed.
class EInOutError : public Exception
{
public:
    explicit EInOutError(QString message, int errorCode = 0) : Exception(std::move(message)), m_errorCode(errorCode) {}
    int ErrorCode() const { return m_errorCode; }

private:
    int m_errorCode;
};

// Cell call-back of PrintTable: Row and Col count from 1.
using TPrintCellEvent = std::function<void(TCheckPrint *Sender, int Row, int Col, QString &Text)>;

// The base of every printout: the examination header and footer of each page, a small text
// layout toolkit for the derived printouts, and the CSV export frame. While a CSV file is open
// the same object writes CSV lines instead of drawing, and the process-wide decimal separator
// is the CSV decimal sign.
class TCheckPrint : public TPrintObj
{
public:
    explicit TCheckPrint(QObject *Owner = nullptr);
    ~TCheckPrint() override;

    // The inherited set-up, then CloseCSVFile: a set-up page is drawn, never written as CSV.
    void SetupPage(const QRect &Rect, QPrinter *Printer, uint8_t Kind, bool Veterinary) override;
    // The painter all output goes to (not owned); with one, the print font at 8 points.
    void SetCanvas(QPainter *Canvas);
    QPainter *GetCanvas() const { return Canvas; }

    // Header and footer of the current page; while a CSV file is open the simple CSV header
    // instead (nothing in extended mode).
    void PrintHeader();
    // Next page: page number + 1, current line at the plot top, then the header.
    void StartPage();

    // Fonts. SizeKind 0: height as a fraction of the plot width, 1: character height in A4
    // units, 2: points; any other: 11 pixels. Nothing happens without a canvas.
    void SetTextFont(TFontStyles Style, uint8_t SizeKind, float Size);
    void SetFontSizeStyle(int Size, TFontStyles Style);
    // Changes the print font only; the canvas takes it at the next font call.
    void SetFontNameSize(const QString &Name, int Size);
    void RestoreFont();
    void SetFontStyle(TFontStyles Style);

    // H: 0 left, 1 right, 2 centre; V: 0 top, 1 bottom, 2 middle.
    void SetTextAlign(uint8_t H, uint8_t V);
    void TextOutAligned(int X, int Y, const QString &Text);
    void DrawLine(int X1, int Y1, int X2, int Y2);
    // Width in pixels of Text in the canvas font, measured on the target device.
    int TextWidth(const QString &Text) const;

    // The current line. YUnit 0: fraction of the plot height; 1: device millimetres below the
    // plot top; any other unit keeps the line.
    void SetPrintY(uint8_t YUnit, float Y);
    void NewLine();
    void NewLineAndHalf();
    bool HasRoomRel(float f) const;
    bool HasRoomPix(int h) const;
    int GetLinesLeft() const;

    // Column stops 1..32 from fractions of the plot width (Unit 0) or device millimetres
    // (Unit 1); columns beyond the given positions become 0.
    void SetColumns(uint8_t Unit, const std::vector<float> &Positions);
    void PrintInColumn(const QString &Text, int Col);
    // XUnit 0: fraction of the plot width; 1: device millimetres; any other prints nothing.
    void PrintAtX(const QString &Text, uint8_t XUnit, float X);
    void PrintLineAtX(const QString &Text, uint8_t XUnit, float X);

    // Rows x Cols cells from OnGetCell at the columns, starting at Y; header rows and columns
    // bold. Returns the line after the table as a fraction; the current line is put back.
    float PrintTable(int Cols, int Rows, int HeaderCols, int HeaderRows, float Y, uint8_t YUnit);
    // Prepares Text for PrintTextLines: the title line (Title + ":") first, lines broken to
    // fit between X1 and X2 (fractions of the plot width for Unit 0, device millimetres for
    // Unit 1), an empty line last. XStart is the left edge in pixels.
    void WrapTextToWidth(uint8_t Unit, const QString &Text, float X1, float X2, const QString &Title,
                         QStringList &Lines, bool &HasTitle, int &XStart);
    // Prints Lines from Start (1-based) as far as the page has room. Returns 0 when the block
    // is done, else the line to go on with on the next page (1: nothing printed yet).
    int PrintTextLines(const QStringList &Lines, bool FirstBold, int X, int Start);
    // A whole block at once: from Y (when not negative), wrapped between Left and Right, title
    // line bold, one more line after it. Returns the line after it as a fraction; the current
    // line is put back.
    float PrintTextBlock(uint8_t Unit, const QString &Text, const QString &Title, float Left, float Right, float Y);

    // CSV file and lines.
    void CreateCSVFile(const QString &FileName);
    void OpenCsvForImport(const QString &FileName);
    void CloseCSVFile();
    // Every ";" outside a quoted field becomes CsvSeparator; the line is written with a line break.
    void WriteCSVLine(const QString &Line);
    // The next line split at CsvSeparator; an empty list at the end of the file or on an error.
    void ReadCSVLine(QStringList &List);
    // Text as one CSV field: quoted when it holds the separator, ";", a quote or a line break.
    QString CsvTextField(const QString &Text) const;
    void WriteCSVHeader(const QString &Contents);
    // The examination-specific body of the extended version; overridden by the printouts.
    virtual void WriteCsvBody();

    void SetCSVSeparator(QChar c);
    void SetCSVDecimalSep(QChar c);
    void SetCSVInfieldSep(QChar c);
    void SetCSVTextReplacement(QChar c);
    // A blank or missing folder becomes the base folder's "CSV" folder.
    void SetCSVDefaultDir(const QString &Folder);
    void SetCSVExtendedMode(bool On);
    void SetCSVExtendedOpts(TCsvExtendedOpts Options);

    uint8_t HAlign = 0;
    uint8_t VAlign = 0;
    QString CsvDefaultDir;
    QChar CsvSeparator = QLatin1Char(',');
    QChar CsvDecimalSep = QLatin1Char('.');
    QChar CsvInfieldSep = QLatin1Char(' ');
    QChar SavedDecimalSep = QLatin1Char('.');
    bool CsvExtendedMode = false;
    QPainter *Canvas = nullptr;
    QChar CsvTextReplacement;
    TCsvExtendedOpts CsvExtendedOpts = 0;
    std::array<int, 32> Columns{}; // column 1 at index 0; 0 = unused
    int PrintY = 0;
    int LineHeight = 0;
    bool CsvOpen = false;
    int PageNumber = 0;
    TPrintHeader Header;
    QString PagePrefix;
    bool ShowElectrode = true;
    bool ShowPupilSize = false;
    bool Colored = false;
    uint8_t GridStyle = 4;
    float PrintYRel = 0;
    bool Anonymous = false;
    // The printout's own logo choice: with ShowOEMLogo, the bitmap file OEMLogo replaces the
    // configured one.
    bool ShowOEMLogo = false;
    QString OEMLogo;
    TPrintCellEvent OnGetCell;

private:
    void LoadCsvSettings();
    void WriteCsvSetting(const QString &Ident, const QString &Value);
    void WriteCsvChar(const QString &Ident, QChar c);
    // Sets CsvOpen when the file opened; shows the error otherwise.
    void OpenCsv(const QString &FileName, bool ForWriting);
    void PrintSimpleCsvHeader();
    // The patient's identity as every output of the header gives it: masked when Anonymous.
    // FullBirthDate is the birth date in the output's own format.
    QString ShownPatientName() const;
    QString ShownLastName() const;
    QString ShownFirstName() const;
    QString ShownPatientId() const;
    QString ShownBirthDate(const QString &FullBirthDate) const;
    void DrawPageHeader();
    void DrawHeaderLogo(const QRect &Square);
    QString OemLogoFile() const;
    void ApplyCanvasFont(const QFont &Font);
    void MoveDown(int Pixels);
    void BreakLine(QStringList &Lines, int Index, int Width);

    std::unique_ptr<TCsvFile> CsvFile;
    std::optional<TDecimalSeparatorGuard> m_decimalGuard;
};
