/*
 * Draws the frame, title strip, data rows, logo and footer of a printed page, or hands over to the
 * simple CSV header when a CSV file is open. StartPage counts the page, resets the print position
 * and calls PrintHeader, which picks the output and leaves the drawing to DrawPageHeader. Patient
 * data goes through the Shown methods, so the Anonymous switch is applied in one place. The frame
 * and plot measures must be set before a page starts, because the header and footer are placed by
 * them.
 */
#include "records/print/check_print.h"

#include "common/config/general_data.h"
#include "common/convert/time_texts.h"
#include "common/files/path_names.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "platform/clock/clock.h"
#include "platform/delphi/format.h"
#include "records/print/print_logo.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>

namespace {
// The colon is added after translation, so the translated texts are looked up without it:
// "Patient" is the key and "Patient:" is what is printed.
QString Label(const char *Text)
{
    return TranslateText(QString::fromLatin1(Text)) + QLatin1Char(':');
}

// Letter case does not matter: 's' gives "female spayed". Any letter outside the four comes back
// unchanged, which lets the '-' set by DrawPageHeader through.
QString SexText(QChar Sex)
{
    switch (Sex.toUpper().unicode()) {
    case 'C': return TranslateText(QStringLiteral("male castrated"));
    case 'F': return TranslateText(QStringLiteral("female"));
    case 'M': return TranslateText(QStringLiteral("male"));
    case 'S': return TranslateText(QStringLiteral("female spayed"));
    default: return QString(Sex);
    }
}
} // namespace

QString TCheckPrint::ShownPatientName() const
{
    return Anonymous ? AnonymousPatientName() : Header.PatientName;
}

QString TCheckPrint::ShownLastName() const
{
    return Anonymous ? AnonymousNamePart() : Header.LastName;
}

QString TCheckPrint::ShownFirstName() const
{
    return Anonymous ? AnonymousNamePart() : Header.FirstName;
}

QString TCheckPrint::ShownPatientId() const
{
    return Anonymous ? AnonymousIdentifier() : Header.PatientId;
}

// The caller passes the date already formatted. In anonymous mode that text is ignored and just
// the year is taken from the header, so the caller must first check that a birth date is present,
// as DrawPageHeader does.
QString TCheckPrint::ShownBirthDate(const QString &FullBirthDate) const
{
    return Anonymous ? FormatDateTime(QStringLiteral("yyyy"), Header.BirthDate) : FullBirthDate;
}

void TCheckPrint::PrintHeader()
{
    // An open CSV file takes precedence over the canvas. In extended mode nothing is written here.
    if (CsvOpen) {
        if (!CsvExtendedMode) PrintSimpleCsvHeader();
        return;
    }
    if (!Canvas) return;
    // The page's own text goes on in the alignment it had; the header's centring stays here.
    const uint8_t hAlign = HAlign;
    const uint8_t vAlign = VAlign;
    DrawPageHeader();
    SetTextAlign(hAlign, vAlign);
}

void TCheckPrint::StartPage()
{
    // Counted before the header is drawn, because the footer prints this number: a counter at 0
    // gives "Page: 1".
    ++PageNumber;
    SetPrintY(0, 0);
    PrintHeader();
}

QString TCheckPrint::OemLogoFile() const
{
    // The object's own logo comes first, but only if its file exists; otherwise the search goes on
    // to the system configuration. An empty result makes DrawHeaderLogo draw the maker's logo
    // instead.
    if (ShowOEMLogo && !OEMLogo.isEmpty()) {
        const QString file = NormalizeSlashes(OEMLogo);
        if (QFileInfo(file).isFile()) return file;
    }
    const TExtInifile *ini = GeneralData().SysIni;
    if (!ini) return QString();
    const QString file = NormalizeSlashes(ini->ReadString(QStringLiteral("OEM"), QStringLiteral("Logo"), QString()));
    return !file.isEmpty() && QFileInfo(file).isFile() ? file : QString();
}

void TCheckPrint::DrawHeaderLogo(const QRect &Square)
{
    const QString file = OemLogoFile();
    if (file.isEmpty()) {
        DrawMakerLogo(*Canvas, Square, Colored);
        return;
    }
    // A file that cannot be read leaves the cell empty; the OEM bitmap fills the square.
    QImage image;
    if (image.load(file)) Canvas->drawImage(Square, image);
}

// Canvas is used without a check, so the caller must make sure it is set, as PrintHeader does.
void TCheckPrint::DrawPageHeader()
{
    QPainter &canvas = *Canvas;
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    canvas.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    // This wipes the whole page, so it has to come before anything else is drawn.
    canvas.fillRect(PageRect, Qt::white);
    canvas.setBrush(Qt::NoBrush);

    const auto x = [this](float n) { return A4ToFrameX(n); };
    const auto y = [this](float n) { return A4ToFrameY(n); };
    // Outlines cover (x1, y1) to (x2 - 1, y2 - 1), as the page layout counts them.
    const auto box = [&canvas](int x1, int y1, int x2, int y2) {
        // drawRect with a one-pixel pen covers one pixel more than the rectangle's width. From x1
        // = 10 to x2 = 20 the width passed is 9 and the outline covers 10 to 19.
        canvas.drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
    };

    const int punchY = PageHeight / 2;
    canvas.drawLine(A4ToPixX(5), punchY, A4ToPixX(8), punchY);

    // The three outlines share edges and so divide the header into a left cell, a title strip down
    // to 8 and the data field below it.
    box(FrameLeft, FrameTop, FrameRight, y(21));
    box(x(25), FrameTop, FrameRight, y(21));
    box(x(25), FrameTop, FrameRight, y(8));

    // Title strip.
    const int titleMiddle = (x(37) + FrameRight) / 2;
    // As used here, horizontal alignment 0 starts the text at the given x, 1 ends it there and 2
    // centres it there.
    SetTextFont(fsBold, 1, 3);
    SetTextAlign(2, 0);
    TextOutAligned(x(12), y(1), Header.ExamClass);
    SetTextAlign(0, 0);
    TextOutAligned(x(30), y(1), Header.ProtocolType);
    SetTextAlign(2, 0);
    TextOutAligned(titleMiddle, y(1), Header.Clinic);
    SetTextFont(0, 1, 3);
    TextOutAligned(titleMiddle, y(1) + LineHeight, Header.Address);

    // Data rows.
    SetTextAlign(0, 0);
    const int row1 = y(9);
    const int row2 = row1 + LineHeight;
    const int row3 = row2 + LineHeight;
    // A value up to 1 counts as no birth date. The name then stands without a date and the age is
    // empty, so 'F' prints as "female/".
    const bool hasBirthDate = Header.BirthDate > 1;

    QString patient = ShownPatientName();
    if (hasBirthDate) patient += QStringLiteral(", ") + ShownBirthDate(DateToStr(Header.BirthDate));
    const QString identifier = ShownPatientId();
    const QString age = hasBirthDate
                            ? AgeText(true, TranslateText(QStringLiteral("days")), Header.BirthDate, Clock().Now())
                            : QString();
    // The dash is stored in the header itself, not just printed, and must be set before SexText
    // reads the field.
    if (Header.Sex.isSpace() || Header.Sex.isNull()) Header.Sex = QLatin1Char('-');
    const QString sexAge = SexText(Header.Sex) + QLatin1Char('/') + age;

    TextOutAligned(x(30), row1, Label("Patient"));
    TextOutAligned(x(30), row2, Label("Examined"));
    TextOutAligned(x(30), row3, Label("ID"));
    SetFontStyle(fsBold | fsUnderline);
    TextOutAligned(x(45), row1, patient);
    RestoreFont();
    TextOutAligned(x(45), row2, DateTimeToStr(Header.ExamDate));
    TextOutAligned(x(45), row3, identifier);
    TextOutAligned(x(90), row2, Label("Sex/Age"));
    TextOutAligned(x(90), row3, Label("Operator"));
    TextOutAligned(x(105), row2, sexAge);
    TextOutAligned(x(105), row3, Header.OperatorName);
    // This column appears only with ShowElectrode. The breed takes the third row below the pupil
    // size, or moves up to the second when the pupil size is not shown.
    if (ShowElectrode) {
        TextOutAligned(x(135), row1, Label("Electrode"));
        TextOutAligned(x(150), row1, Header.Electrode);
        if (ShowPupilSize) {
            TextOutAligned(x(135), row2, Label("Pupil Size"));
            TextOutAligned(x(150), row2, Header.PupilSize);
            if (Veterinary) {
                TextOutAligned(x(135), row3, Label("Breed"));
                TextOutAligned(x(150), row3, Header.Breed);
            }
        } else if (Veterinary) {
            TextOutAligned(x(135), row2, Label("Breed"));
            TextOutAligned(x(150), row2, Header.Breed);
        }
    }

    // One length serves as width and height, so the logo stays square even if the two axes scale
    // differently. Its centre is at 12.5, half of the 25 units of the left cell; a side of 100
    // pixels starts 50 to the left of it.
    const int side = A4ToPixY(10);
    DrawHeaderLogo(QRect(FrameLeft + A4ToPixX(12.5) - side / 2, y(9), side, side));

    // Footer.
    SetTextFont(0, 1, 3);
    // The footer hangs on the lower edge of the plot area, not on the page's end, so it moves with
    // PlotY and PlotHeight.
    const int footerLine = PlotY + PlotHeight;
    DrawLine(FrameLeft, footerLine, FrameRight, footerLine);
    const int footerTop = footerLine + A4ToPixY(1);
    SetTextAlign(0, 0);
    TextOutAligned(FrameLeft, footerTop, QStringLiteral("V") + Header.SoftwareVersion);
    SetTextAlign(1, 0);
    TextOutAligned(FrameRight, footerTop, TranslateText(QStringLiteral("Printed: ")) + DateTimeToStr(Clock().Now()));
    QString page = TranslateText(QStringLiteral("Page")) + QStringLiteral(": ") + IntToStr(PageNumber);
    // With the prefix "A" the third page reads "A, Page: 3".
    if (!PagePrefix.isEmpty()) page = PagePrefix + QStringLiteral(", ") + page;
    SetTextAlign(2, 0);
    TextOutAligned((FrameLeft + FrameRight) / 2, footerTop, page);
}
