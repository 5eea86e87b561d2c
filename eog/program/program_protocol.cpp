// The program as the XML protocol of the database export, and its one-line summary.

#include "common/translate/translate.h"
#include "common/xml/xml_protocol.h"
#include "eog/record/eog_data.h"
#include "platform/delphi/delphi_math.h"

#include <QIODevice>

// Builds a fresh tree on each call and hands it to the caller, who owns it through the unique_ptr;
// the record itself is left unchanged. The groups Common, LControls and Controls hang under the
// root, and the channels and pattern parameters go into that same root at the end.
std::unique_ptr<TXProtocol> TEOGData::WriteXmlProtocol() const
{
    auto protocol =
        std::make_unique<TXProtocol>(nullptr, QStringLiteral("ZQ EOG protocol file"), QStringLiteral("EOGProt"));
    TXmlElement root = protocol->Root();

    TXmlElement common = root.AddChild(QStringLiteral("Common"));
    common.WriteText(QStringLiteral("Descr"), Short);
    common.WriteText(QStringLiteral("Short"), Short);

    TXmlElement lights = root.AddChild(QStringLiteral("LControls"));
    // With G380Present a single code and halo are written, both picked by LightIndex(). Otherwise
    // the D and N lights are written by name and code, with no halo.
    if (G380Present) {
        lights.WriteInteger(QStringLiteral("G380_Code"), LightCode[size_t(LightIndex())]);
        lights.WriteInteger(QStringLiteral("G380_Halo"), Halo[size_t(LightIndex())]);
    } else {
        lights.WriteText(QStringLiteral("Light_D_Name"), LightName[kLightD]);
        lights.WriteText(QStringLiteral("Light_N_Name"), LightName[kLightN]);
        lights.WriteInteger(QStringLiteral("Light_D_Code"), LightCode[kLightD]);
        lights.WriteInteger(QStringLiteral("Light_N_Code"), LightCode[kLightN]);
    }

    TXmlElement c = root.AddChild(QStringLiteral("Controls"));
    c.WriteInteger(QStringLiteral("CID"), ProtocolVersion);
    c.WriteInteger(QStringLiteral("Stim"), Stim);
    c.WriteBool(QStringLiteral("FixOnBreak"), FixOnBreak);
    c.WriteSingle(QStringLiteral("SaccadeTime"), SaccadeTime);
    c.WriteBool(QStringLiteral("ShowVoltagePerDegree"), ShowVoltagePerDegree);
    // The element is an integer, so the fraction of the float Viewangle is lost here; the data
    // BLOB keeps it.
    c.WriteInteger(QStringLiteral("Viewangle"), Round(Viewangle));
    c.WriteInteger(QStringLiteral("BKLight"), BKLight);
    c.WriteBool(QStringLiteral("SOEnabled"), SOEnabled);
    c.WriteInteger(QStringLiteral("SOLPAdapt"), GetLPAdapt());
    // The two time elements include their adaptation: DAdapt 5 and DarkTime 15 give SODarkTime 20
    // beside SODAdapt 5. A reader has to subtract to get DarkTime back.
    c.WriteInteger(QStringLiteral("SODarkTime"), DarkTime + DAdapt);
    c.WriteInteger(QStringLiteral("SOLightTime"), GetLAdapt() + LightTime);
    c.WriteInteger(QStringLiteral("SODAdapt"), DAdapt);
    c.WriteInteger(QStringLiteral("SOLAdapt"), GetLAdapt());
    c.WriteInteger(QStringLiteral("SOPause"), SOPause);
    c.WriteBool(QStringLiteral("FOEnabled"), FOEnabled);
    c.WriteInteger(QStringLiteral("FOCycles"), Cycles);
    c.WriteInteger(QStringLiteral("FOCycleTime"), CycleTime);
    c.WriteBool(QStringLiteral("NRFilter"), NRFilter);
    c.WriteBool(QStringLiteral("SpikeFilter"), SpikeFilter);
    c.WriteInteger(QStringLiteral("AutoSmooth"), AutoSmooth);
    c.WriteInteger(QStringLiteral("IRState"), IRState);
    c.WriteInteger(QStringLiteral("ARMin"), ARMin);
    c.WriteInteger(QStringLiteral("ARMax"), ARMax);
    c.WriteInteger(QStringLiteral("C1Mapping"), RightChannel);
    c.WriteInteger(QStringLiteral("C2Mapping"), LeftChannel);

    TAmplNode(*protocol, root).WriteChannels(Channels);
    WritePatParamsToXml(root);
    return protocol;
}

// Writes from the stream's current position, with neither a seek nor a truncation. The temporary
// protocol lives until the write has returned.
void TEOGData::WriteProtocolStream(QIODevice &Stream)
{
    Stream.write(WriteXmlProtocol()->SaveToUtf16());
}

// FO comes first, then SO after a comma if FO has left text. Cycles 10 and CycleTime 60 give "FO:
// 10 Cycl. a 60 sec".
QString TEOGData::GetProgramSummary() const
{
    QString text;
    if (FOEnabled) text = QStringLiteral("FO: %1 Cycl. a %2 sec").arg(Cycles).arg(CycleTime);
    if (SOEnabled) {
        text += text.isEmpty() ? QStringLiteral("SO: ") : QStringLiteral(", SO: ");
        if (GetLPAdapt() > 0) text += QStringLiteral(" Pread.= %1 ").arg(GetLPAdapt());
        const QString adapt = TranslateText(QStringLiteral("Adapt."));
        const QString slash = QStringLiteral("/");
        // The four labels stand in the order of the four numbers, so both lists have to change
        // together.
        text += adapt + slash + TranslateText(QStringLiteral("Dark")) + slash + adapt + slash +
                TranslateText(QStringLiteral("Light")) +
                QStringLiteral(": %1/%2/%3/%4min.").arg(DAdapt).arg(DarkTime).arg(GetLAdapt()).arg(LightTime);
    }
    // Reached with empty text only if both FO and SO are off, as either branch always adds some.
    if (text.isEmpty()) text = QStringLiteral("no examin. program enabled.");
    return text;
}
