/*
 * Exports the slot curves of one step channel, either as an XML document to a device or as CSV
 * lines to a check print. Both ways take their curve count from ExportedSlots and each value from
 * Sample, so they agree on which curves exist and how short ones are filled up. The XML nests the
 * points inside each curve, while the CSV has one line per point and one column per curve. The XML
 * writer returns its success; the CSV writer returns nothing and leaves a failing line to the
 * exception.
 */
#include "fullfield/recording/core/offline_export.h"

#include "common/convert/si_text.h"
#include "fullfield/model/step/test_set.h"
#include "records/print/check_print.h"

#include <QXmlStreamWriter>

#include <algorithm>

namespace {
QString Number(float Value)
{
    return FloatToExpStr(4, Value);
}

// The slot curves that exist among 1..UsedSlots; a channel without buffers has none.
int ExportedSlots(const TTestSet &Step, int Channel, int UsedSlots)
{
    const TStepChannel *channel = Step.Channel(Channel);
    if (!channel) return 0;
    // Negative counts become 0 and larger ones end at the buffers there are: 12 used slots with 8
    // buffers give 8.
    return std::clamp(UsedSlots, 0, int(channel->SlotBuffers.size()));
}

// Slot and Index count from 1. The channel is not tested here: the callers' loops run only up to
// ExportedSlots, which is 0 without a channel. A buffer shorter than the step's sample count reads
// as 0 past its end, so each curve gets the full number of points.
float Sample(const TTestSet &Step, int Channel, int Slot, int Index)
{
    const std::vector<float> &slot = Step.Channel(Channel)->SlotBuffers[size_t(Slot - 1)];
    return size_t(Index - 1) < slot.size() ? slot[size_t(Index - 1)] : 0.0f;
}
} // namespace

bool WriteOfflineXml(QIODevice &Device, const TTestSet &Step, int Channel, int UsedSlots)
{
    const int slotCount = ExportedSlots(Step, Channel, UsedSlots);
    const int points = Step.SampleCount();
    QXmlStreamWriter xml(&Device);
    xml.setAutoFormatting(true);
    xml.writeStartDocument(QStringLiteral("1.0"));
    xml.writeComment(QStringLiteral("Ostrel, DAVIdidi Offline responses export"));
    xml.writeStartElement(QStringLiteral("offline_resp"));
    xml.writeStartElement(QStringLiteral("Controls"));
    xml.writeTextElement(QStringLiteral("Step"), QString::number(Step.StepNo));
    xml.writeTextElement(QStringLiteral("Channel"), QString::number(Channel));
    xml.writeTextElement(QStringLiteral("Samples"), QString::number(points));
    // The count as passed in; the number of Curve_ elements below follows slotCount instead.
    xml.writeTextElement(QStringLiteral("Curves"), QString::number(UsedSlots));
    xml.writeTextElement(QStringLiteral("SampleDist"), Number(Step.GetSampleInterval()));
    xml.writeTextElement(QStringLiteral("Stimulus"), Step.GetStimulusDescription());
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("Data"));
    for (int k = 1; k <= slotCount; ++k) {
        xml.writeStartElement(QStringLiteral("Curve_") + QString::number(k));
        for (int i = 1; i <= points; ++i)
            xml.writeTextElement(QStringLiteral("P") + QString::number(i), Number(Sample(Step, Channel, k, i)));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    // The stream writer keeps its error state after a failed write, so one test at the end covers
    // the whole document.
    return !xml.hasError();
}

void WriteOfflineCsv(TCheckPrint &Csv, const TTestSet &Step, int Channel, int UsedSlots)
{
    const int slotCount = ExportedSlots(Step, Channel, UsedSlots);
    const int points = Step.SampleCount();
    // "Curves " with its blank and "Stímulus" are the file's own spellings.
    Csv.WriteCSVLine(QStringLiteral("Samples;") + QString::number(points) + QStringLiteral(";Curves ;") +
                     QString::number(UsedSlots) + QStringLiteral(";SampleDist;") + Number(Step.GetSampleInterval()) +
                     QStringLiteral(";St\u00EDmulus;") + Step.GetStimulusDescription());
    // The header and the point lines both end in a separator, which keeps their columns aligned:
    // two curves give "Point;Curve_1;Curve_2;" above "1;a;b;".
    QString header = QStringLiteral("Point;");
    for (int k = 1; k <= slotCount; ++k)
        header += QStringLiteral("Curve_") + QString::number(k) + QLatin1Char(';');
    Csv.WriteCSVLine(header);
    for (int i = 1; i <= points; ++i) {
        QString line = QString::number(i) + QLatin1Char(';');
        for (int k = 1; k <= slotCount; ++k)
            line += Number(Sample(Step, Channel, k, i)) + QLatin1Char(';');
        Csv.WriteCSVLine(line);
    }
    // Reached only when no earlier line raised, so this line marks a complete file.
    Csv.WriteCSVLine(QStringLiteral("END OF FILE"));
}
