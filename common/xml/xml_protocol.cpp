/*
 * Builds a protocol document and the amplifier part of it. The document starts with ID and Desc
 * under its root; a node attaches itself to its parent on construction and is filled afterwards
 * through the inherited Write methods.
 */
#include "common/xml/xml_protocol.h"

TXProtocol::TXProtocol(QObject *Owner, const QString &Desc, const QString &ID)
    : TXmlDocument(QStringLiteral("protocol"), Owner)
{
    SetReadable(true);
    TXmlElement root = Root();
    root.WriteText(QStringLiteral("ID"), ID);
    root.WriteText(QStringLiteral("Desc"), Desc);
}

TProtNode::TProtNode(TXProtocol &Document, const TXmlElement &Parent, const QString &Name)
    : TXmlElement(&Document, QDomElement())
{
    // The base class starts with a null element; the handle becomes usable only with Assign below.
    QDomElement element = Document.DomDocument().createElement(Name);
    if (!Parent.IsNull()) Parent.DomElement().appendChild(element);
    Assign(element);
}

TAmplNode::TAmplNode(TXProtocol &Document, const TXmlElement &Parent) : TProtNode(Document, Parent, ClassElementName())
{
}

void TAmplNode::WriteChannels(const std::array<TAmplChannel, ChannelCount> &Channels)
{
    // With the old content gone, FindOrAddChild adds each element anew, so "C1" to "C8" stand in
    // order.
    ClearChildren();
    for (int n = 1; n <= ChannelCount; ++n) {
        const TAmplChannel &channel = Channels[n - 1];
        TXmlElement element = FindOrAddChild(QStringLiteral("C%1").arg(n));
        element.WriteBool(QStringLiteral("Enbl"), channel.Active);
        element.WriteText(QStringLiteral("Name"), channel.Name.left(10));
        element.WriteText(QStringLiteral("RLCd"), channel.RLCode.left(3));
        element.WriteSingle(QStringLiteral("Range"), channel.Range);
        element.WriteSingle(QStringLiteral("HPass"), channel.HPass);
        element.WriteSingle(QStringLiteral("LPass"), channel.LPass);
    }
}
