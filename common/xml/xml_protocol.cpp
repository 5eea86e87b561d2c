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
    QDomElement element = Document.DomDocument().createElement(Name);
    if (!Parent.IsNull()) Parent.DomElement().appendChild(element);
    Assign(element);
}

TAmplNode::TAmplNode(TXProtocol &Document, const TXmlElement &Parent) : TProtNode(Document, Parent, ClassElementName())
{
}

void TAmplNode::WriteChannels(const std::array<TAmplChannel, ChannelCount> &Channels)
{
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

void WritePatientNode(TXmlElement &Element, const TPatientData &Patient, bool Animal)
{
    Element.WriteInteger(QStringLiteral("Patno"), Patient.Patno);
    Element.WriteText(QStringLiteral("Title"), Patient.Title);
    Element.WriteText(QStringLiteral("Name"), Patient.Name);
    Element.WriteDate(QStringLiteral("BDate"), Patient.BDate);
    Element.WriteText(QStringLiteral("ID"), Patient.ID);
    Element.WriteText(QStringLiteral("Sex"), Patient.Sex.left(1));
    if (Animal) {
        Element.WriteText(QStringLiteral("Owner"), Patient.Owner);
        Element.WriteText(QStringLiteral("Breed"), Patient.Breed);
        Element.WriteText(QStringLiteral("Color"), Patient.Color);
        Element.WriteText(QStringLiteral("Race"), Patient.Race);
    } else {
        Element.WriteText(QStringLiteral("FName"), Patient.FName);
        Element.WriteText(QStringLiteral("Insur"), Patient.Insur);
    }
    Element.WriteText(QStringLiteral("LPhone"), Patient.LPhone);
    Element.WriteText(QStringLiteral("CPhone"), Patient.CPhone);
    Element.WriteText(QStringLiteral("EMail"), Patient.EMail);
    Element.WriteText(QStringLiteral("PCode"), Patient.PCode);
    Element.WriteText(QStringLiteral("City"), Patient.City);
    Element.WriteText(QStringLiteral("Addr1"), Patient.Addr1);
    Element.WriteText(QStringLiteral("Addr2"), Patient.Addr2);
    Element.WriteText(QStringLiteral("Memo"), Patient.Memo);
}
