#pragma once

#include "platform/delphi/datetime.h"

#include <QDomDocument>
#include <QDomElement>
#include <QObject>
#include <QString>

class QIODevice;
class TXmlDocument;

// A handle on one element of a TXmlDocument. Copies refer to the same element; the document
// must outlive its handles. Floats are written in their shortest exact form with "." whatever
// the decimal separator; booleans as "1"/"0"; dates as "yyyy-mm-dd" and date-times as
// "yyyy-mm-ddThh:mm:ss" with the document's number of second decimals.
class TXmlElement
{
public:
    TXmlElement() = default;
    TXmlElement(const TXmlDocument *Document, const QDomElement &Element);
    virtual ~TXmlElement() = default;

    bool IsNull() const { return FElement.isNull(); }
    QString Name() const { return FElement.tagName(); }
    QDomElement DomElement() const { return FElement; }
    const TXmlDocument *Document() const { return FDocument; }

    TXmlElement AddChild(const QString &Name);
    TXmlElement FindChild(const QString &Name) const; // a null handle when missing
    TXmlElement FindOrAddChild(const QString &Name);
    void ClearChildren();
    int ChildCount() const;
    TXmlElement Child(int Index) const; // child elements only, from 0; null outside

    QString Value() const;
    void SetValue(const QString &Value);
    void SetValueAsInteger(int64_t Value);
    void SetValueAsFloat(double Value);
    void SetValueAsSingle(float Value); // shortest text that reads back as the same single
    void SetValueAsBool(bool Value);
    void SetValueAsDate(TDateTime Value);
    void SetValueAsDateTime(TDateTime Value);

    // The default when the value is empty or not of the type.
    int64_t ValueAsInteger(int64_t Default) const;
    double ValueAsFloat(double Default) const;
    float ValueAsSingle(float Default) const;
    bool ValueAsBool(bool Default) const;
    TDateTime ValueAsDate(TDateTime Default) const;
    TDateTime ValueAsDateTime(TDateTime Default) const;

    // Find or add the child and set its value; the child is returned.
    TXmlElement WriteText(const QString &Name, const QString &Value);
    TXmlElement WriteInteger(const QString &Name, int64_t Value);
    TXmlElement WriteFloat(const QString &Name, double Value);
    TXmlElement WriteSingle(const QString &Name, float Value);
    TXmlElement WriteBool(const QString &Name, bool Value);
    TXmlElement WriteDate(const QString &Name, TDateTime Value);
    TXmlElement WriteDateTime(const QString &Name, TDateTime Value);
    // Written only when the value differs from Default (booleans as "true"/"false"); a value
    // equal to Default removes a child of that name, so rewriting never keeps an older value.
    // The child, or a null handle when there is none.
    TXmlElement WriteIntegerDef(const QString &Name, int64_t Value, int64_t Default);
    TXmlElement WriteBoolDef(const QString &Name, bool Value, bool Default = false);
    // Every child element of that name.
    void RemoveChildren(const QString &Name);

    // The child's value, or the default when the child is missing or its value unreadable.
    QString ReadText(const QString &Name, const QString &Default = QString()) const;
    int64_t ReadInteger(const QString &Name, int64_t Default = 0) const;
    double ReadFloat(const QString &Name, double Default = 0) const;
    float ReadSingle(const QString &Name, float Default = 0) const;
    bool ReadBool(const QString &Name, bool Default = false) const;
    TDateTime ReadDate(const QString &Name, TDateTime Default = 0) const;
    TDateTime ReadDateTime(const QString &Name, TDateTime Default = 0) const;

protected:
    void Assign(const QDomElement &Element) { FElement = Element; }

private:
    int SecondDecimals() const;

    const TXmlDocument *FDocument = nullptr;
    QDomElement FElement;
};

// A document with one root element, written as UTF-8 with an XML declaration.
class TXmlDocument : public QObject
{
public:
    explicit TXmlDocument(const QString &RootName, QObject *Owner = nullptr);

    TXmlElement Root() const;
    QDomDocument &DomDocument() { return FDoc; }

    // Readable output puts every element on its own line, indented by two blanks per level.
    bool Readable() const { return FReadable; }
    void SetReadable(bool Value) { FReadable = Value; }
    // Decimals of the seconds in date-times, 0..3.
    int SecondDecimals() const { return FSecondDecimals; }
    void SetSecondDecimals(int Value);

    QByteArray SaveToBytes() const;
    // The text as UTF-16 code units, little-endian, without byte-order mark or terminator,
    // declared "UTF-16" (the protocol streams of the database export).
    QByteArray SaveToUtf16() const;
    [[nodiscard]] bool SaveToStream(QIODevice &Stream) const;
    [[nodiscard]] bool SaveToFile(const QString &FileName) const;
    // UTF-8, or Windows-1252 when declared so or when the bytes are no valid UTF-8. A document
    // that does not parse or has no root leaves this one unchanged; LastError tells why.
    [[nodiscard]] bool LoadFromBytes(const QByteArray &Bytes);
    [[nodiscard]] bool LoadFromStream(QIODevice &Stream);
    [[nodiscard]] bool LoadFromFile(const QString &FileName);
    QString LastError() const { return FLastError; }

private:
    // With the declaration of Encoding.
    QString SaveToText(const QString &Encoding) const;

    QDomDocument FDoc;
    bool FReadable = false;
    int FSecondDecimals = 0;
    QString FLastError;
};

// The texts of values, shared with readers that parse these documents themselves.
QString XmlFloatText(double Value);
QString XmlSingleText(float Value);
[[nodiscard]] bool XmlTextToFloat(const QString &Text, double &Value);
[[nodiscard]] bool XmlTextToSingle(const QString &Text, float &Value);
QString XmlDateText(TDateTime Value);
QString XmlDateTimeText(TDateTime Value, int SecondDecimals);
// Accepts a date alone or with a time, any decimals of the seconds and a zone suffix ("Z",
// "+hh:mm"), which is ignored: date-times are wall-clock times as written.
[[nodiscard]] bool XmlTextToDateTime(const QString &Text, TDateTime &Value);
