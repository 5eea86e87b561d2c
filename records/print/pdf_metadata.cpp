/*
 * Builds the XMP packet of a printout and sets it on the PDF writer, together with the creator.
 */
#include "records/print/pdf_metadata.h"

#include <QPdfWriter>

namespace {
// The texts land inside XML elements, where a bare "&" or "<" would break the packet: "A & B" must
// go in with its "&" escaped.
QString Escaped(const QString &Text)
{
    return Text.toHtmlEscaped();
}
} // namespace

QByteArray PrintoutXmpMetadata(const QString &Author, const QString &Creator, const QDateTime &Created)
{
    const QString date = Created.toString(Qt::ISODate);
    // The three values are filled in by a single arg call, so a "%2" inside the author's name
    // stays as it is. The creator is used twice, for the tool and the producer.
    const QString packet =
        QStringLiteral("<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                       "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                       "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                       "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
                       " xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n"
                       "<dc:creator><rdf:Seq><rdf:li>%1</rdf:li></rdf:Seq></dc:creator>\n"
                       "<xmp:CreatorTool>%2</xmp:CreatorTool>\n"
                       "<xmp:CreateDate>%3</xmp:CreateDate>\n"
                       "<pdf:Producer>%2</pdf:Producer>\n"
                       "</rdf:Description>\n"
                       "</rdf:RDF>\n"
                       "</x:xmpmeta>\n"
                       "<?xpacket end=\"w\"?>")
            .arg(Escaped(Author), Escaped(Creator), date);
    return packet.toUtf8();
}

void SetPrintoutMetadata(QPdfWriter &Writer, const QString &Author, const QString &Creator, const QDateTime &Created)
{
    // The creator is passed unescaped here, since this property is plain text and not XML.
    Writer.setCreator(Creator);
    Writer.setDocumentXmpMetadata(PrintoutXmpMetadata(Author, Creator, Created));
}
