/*
 * Gives calculation objects a GUID and stores them as XML elements. SaveToXml appends an element
 * named by the virtual ClassName and puts the GUID in it; LoadFromXml finds that value again
 * through FindXmlValue and ReadXmlNode. Assign joins the two, letting the source write a temporary
 * document from which this object reads. QDom nodes are handles to a shared tree, so helpers that
 * take a parent by value still change the caller's document.
 */
#include "mfcommon/display/calc/base_object.h"

#include "platform/delphi/exceptions.h"

#include <QDomDocument>
#include <QRegularExpression>

namespace {
const QString kGuid = QStringLiteral("guid");

// Takes only the full braced form; the same digits without braces are refused. On failure guid is
// untouched, so a bad text cannot replace an identity with a null GUID.
bool ParseGuid(const QString &text, QUuid &guid)
{
    static const QRegularExpression form(
        QStringLiteral("^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$"));
    const QString t = text.trimmed();
    if (!form.match(t).hasMatch()) return false;
    guid = QUuid::fromString(t);
    return true;
}
} // namespace

TBaseObject::TBaseObject(TBaseObject *Manager) : m_manager(Manager), m_guid(QUuid::createUuid()) {}

QString TBaseObject::GuidText() const
{
    return m_guid.toString(QUuid::WithBraces).toUpper();
}

void TBaseObject::SaveToXml(QDomNode Parent, QDomElement &Node) const
{
    AddXmlChild(Parent, ClassName(), Node);
    QDomElement guid;
    AddXmlChild(Node, kGuid, guid, GuidText());
}

void TBaseObject::LoadFromXml(const QDomNode &Node, QDomNode &First)
{
    QString name, text;
    ReadXmlNode(Node, name, First, text);
    QString value;
    FindXmlValue(First, kGuid, value);
    QUuid guid;
    if (ParseGuid(value, guid)) m_guid = guid;
}

void TBaseObject::Assign(const TBaseObject &Source)
{
    if (!OverridesXml()) throw EInvalidOperation(QStringLiteral("XML-Assign Error"));
    try {
        QDomDocument doc;
        doc.appendChild(doc.createProcessingInstruction(
            QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"")));
        QDomElement data = doc.createElement(QStringLiteral("data"));
        doc.appendChild(data);
        QDomElement written;
        // Both calls are virtual, so values that derived classes write and read travel along. The
        // base class does not write the manager, so the target keeps its own.
        Source.SaveToXml(data, written);
        QDomNode first;
        LoadFromXml(written, first);
    } catch (const std::exception &) {
        throw EInvalidOperation(QStringLiteral("XML-Assign Error"));
    }
}

void TBaseObject::AddXmlChild(QDomNode Parent, const QString &Name, QDomElement &Child)
{
    // A null child tells callers that there was no parent; SaveToXml then adds no guid either, as
    // its Node is null.
    Child = QDomElement();
    if (Parent.isNull()) return;
    QDomDocument doc = Parent.isDocument() ? Parent.toDocument() : Parent.ownerDocument();
    Child = doc.createElement(Name);
    Parent.appendChild(Child);
}

void TBaseObject::AddXmlChild(QDomNode Parent, const QString &Name, QDomElement &Child, const QString &Text)
{
    AddXmlChild(Parent, Name, Child);
    if (Child.isNull() || Text.isEmpty()) return;
    Child.appendChild(Child.ownerDocument().createTextNode(Text));
}

void TBaseObject::ReadXmlNode(const QDomNode &Node, QString &Name, QDomNode &First, QString &Text)
{
    Name.clear();
    Text.clear();
    First = QDomNode();
    if (Node.isNull()) return;
    Name = Node.nodeName();
    if (Node.hasChildNodes()) First = Node.firstChild();
    if (!Node.isElement()) return;
    const QDomNodeList children = Node.childNodes();
    // An element that mixes text with child elements gives no text, and neither does an empty one.
    bool onlyText = children.size() > 0;
    for (int i = 0; i < children.size() && onlyText; ++i)
        onlyText = children.at(i).isText();
    if (onlyText) Text = Node.toElement().text();
}

void TBaseObject::FindXmlValue(const QDomNode &First, const QString &Key, QString &Value)
{
    Value.clear();
    for (QDomNode node = First; !node.isNull(); node = node.nextSibling()) {
        if (node.nodeName().compare(Key, Qt::CaseInsensitive) != 0) continue;
        QString name, text;
        QDomNode first;
        ReadXmlNode(node, name, first, text);
        // The first match ends the search even when its text is empty.
        Value = text;
        return;
    }
}
