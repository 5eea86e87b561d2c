#pragma once

#include <QDomElement>
#include <QString>
#include <QUuid>

// The root of the calculation objects: an identity (GUID), the object that manages it, and
// persistence as one XML element named after the class whose first child is "guid".
class TBaseObject
{
public:
    explicit TBaseObject(TBaseObject *Manager = nullptr);
    virtual ~TBaseObject() = default;
    TBaseObject(const TBaseObject &) = delete;
    TBaseObject &operator=(const TBaseObject &) = delete;

    // The XML element name.
    virtual QString ClassName() const { return QStringLiteral("TBaseObject"); }
    // Adds the element under Parent, returns it in Node and writes "guid" into it.
    virtual void SaveToXml(QDomNode Parent, QDomElement &Node) const;
    // Reads "guid" from Node's children (a missing or malformed one leaves Guid as it is) and
    // returns Node's first child in First, from where descendants read their own values.
    virtual void LoadFromXml(const QDomNode &Node, QDomNode &First);
    // True for the classes that write and read all their state (both XML operations), the
    // only ones that Assign can copy.
    virtual bool OverridesXml() const { return false; }

    // This object becomes a copy of Source, GUID included, through an XML document. Raises
    // EInvalidOperation "XML-Assign Error" for a class that cannot be copied so (nothing is
    // changed then) and for any failure on the way.
    void Assign(const TBaseObject &Source);

    TBaseObject *Manager() const { return m_manager; }
    const QUuid &Guid() const { return m_guid; }
    // Upper case in braces, the registry form.
    QString GuidText() const;

    // Appends an element Name to Parent (nothing, and Child null, without Parent); with Text
    // the element holds it.
    static void AddXmlChild(QDomNode Parent, const QString &Name, QDomElement &Child);
    static void AddXmlChild(QDomNode Parent, const QString &Name, QDomElement &Child, const QString &Text);
    // Name, first child and text of a node; Text only for an element that holds nothing but
    // text. All empty without a node.
    static void ReadXmlNode(const QDomNode &Node, QString &Name, QDomNode &First, QString &Text);
    // The text of the first of First and its following siblings named Key (any case), empty
    // when none is.
    static void FindXmlValue(const QDomNode &First, const QString &Key, QString &Value);

protected:
    void SetGuid(const QUuid &Guid) { m_guid = Guid; }

private:
    TBaseObject *m_manager;
    QUuid m_guid;
};

// An object that lives in a list of its owner.
class TBaseListObject : public TBaseObject
{
public:
    explicit TBaseListObject(TBaseObject *Manager = nullptr) : TBaseObject(Manager) {}
    QString ClassName() const override { return QStringLiteral("TBaseListObject"); }

    // The owner whose list holds this object; nullptr until it has been taken in.
    TBaseObject *ListRef() const { return m_listRef; }
    void SetListRef(TBaseObject *List) { m_listRef = List; }

private:
    TBaseObject *m_listRef = nullptr;
};
