#pragma once

#include "mfcommon/display/calc/base_object.h"
#include "mfcommon/display/calc/calc_types.h"
#include "mfcommon/display/calc/calc_variant.h"

#include <QStringList>

#include <cstdint>
#include <vector>

// Typed values with a name, display texts, an enabled flag and check conditions: the options
// and results of the calculations, kept in value lists that persist as XML.

enum class TNamedValueType : uint8_t {
    nvtInt,
    nvtDouble,
    nvtString,
    nvtBoolean,
    nvtArrayInt,
    nvtArrayDouble,
    nvtExtra
};
enum class TCheckType : uint8_t {
    ctGreater,
    ctGreaterEqual,
    ctEqual,
    ctNotEqual,
    ctSmallerEqual,
    ctSmaller,
    ctNotEmpty
};

QString NamedValueTypeName(TNamedValueType t);
QString CheckTypeName(TCheckType t);
// By name, exactly as written; EConvertError for another text.
TNamedValueType NamedValueTypeFromName(const QString &name);
TCheckType CheckTypeFromName(const QString &name);

inline bool IsScalarType(TNamedValueType t)
{
    return t <= TNamedValueType::nvtBoolean;
}

struct TCondition
{
    TCheckType CheckType;
    TVariant Value;
};
using TConditions = std::vector<TCondition>;

class TNamedValueList;

class TCustomNamedValue : public TBaseListObject
{
public:
    // The value enters List under Name. Raises EBaseNamedValues: erInvalidParameter without a
    // list, erStructuralError when List is no value list, erObjectAlreadyExists (with the name)
    // when the list holds that name in any case.
    TCustomNamedValue(TBaseObject *List, const QString &Name, TNamedValueType ValueType);
    ~TCustomNamedValue() override;

    QString ClassName() const override { return QStringLiteral("TCustomNamedValue"); }
    bool OverridesXml() const override { return true; }
    void SaveToXml(QDomNode Parent, QDomElement &Node) const override;
    // The value is converted to its ValueType as it is read, and so are the condition values.
    void LoadFromXml(const QDomNode &Node, QDomNode &First) override;

    // A copy of the value for the scalar types; Value stays as it is for the others.
    virtual void GetValue(TVariant &Value) const;
    // Stored for the scalar types, ignored for the others.
    virtual void SetValue(const TVariant &Value);
    // True without conditions, else until the first condition that fails.
    virtual bool CheckConditions() const;

    bool CheckCondition(TCheckType CheckType, const TVariant &Value) const;
    void AddCondition(TCheckType CheckType, const TVariant &Value);

    TNamedValueType ValueType() const { return m_valueType; }
    const QString &Name() const { return m_name; }
    const QString &DisplayName() const { return m_displayName; }
    QString GetDisplayName() const { return m_displayName.isEmpty() ? m_name : m_displayName; }
    const QString &Explanation() const { return m_explanation; }
    bool Enabled() const { return m_enabled; }
    const TVariant &FValue() const { return m_fValue; }
    const TConditions &Conditions() const { return m_conditions; }
    void SetDisplayName(const QString &Text) { m_displayName = Text; }
    void SetExplanation(const QString &Text) { m_explanation = Text; }
    void SetEnabled(bool Enabled) { m_enabled = Enabled; }

protected:
    // A value read from XML by its list: it enters the list once it knows its name.
    struct TDetached
    {
    };
    TCustomNamedValue(TNamedValueList *List, TDetached);
    friend class TNamedValueList;

private:
    void InitValue();

    TNamedValueType m_valueType = TNamedValueType::nvtInt;
    QString m_name;
    QString m_displayName;
    QString m_explanation;
    bool m_enabled = true;
    TVariant m_fValue;
    TConditions m_conditions;
};

// An option of a calculation.
class TProcessOption : public TCustomNamedValue
{
public:
    using TCustomNamedValue::TCustomNamedValue;
    QString ClassName() const override { return QStringLiteral("TProcessOption"); }

protected:
    friend class TNamedValueList;
};

// A result of a calculation.
class TProcessResult : public TCustomNamedValue
{
public:
    using TCustomNamedValue::TCustomNamedValue;
    QString ClassName() const override { return QStringLiteral("TProcessResult"); }

protected:
    friend class TNamedValueList;
};

// An option holding a vector; its conditions are never checked.
class TDblArrayOption : public TProcessOption
{
public:
    using TProcessOption::TProcessOption;
    QString ClassName() const override { return QStringLiteral("TDblArrayOption"); }
    void SaveToXml(QDomNode Parent, QDomElement &Node) const override;
    void LoadFromXml(const QDomNode &Node, QDomNode &First) override;
    bool CheckConditions() const override { return true; }

    TDblVector Data;

protected:
    friend class TNamedValueList;
};

class TIntArrayOption : public TProcessOption
{
public:
    using TProcessOption::TProcessOption;
    QString ClassName() const override { return QStringLiteral("TIntArrayOption"); }
    void SaveToXml(QDomNode Parent, QDomElement &Node) const override;
    void LoadFromXml(const QDomNode &Node, QDomNode &First) override;
    bool CheckConditions() const override { return true; }

    TIntVector Data;

protected:
    friend class TNamedValueList;
};

// Owns its values; names are unique in any case.
class TNamedValueList : public TBaseObject
{
public:
    explicit TNamedValueList(TBaseObject *Manager = nullptr) : TBaseObject(Manager) {}
    ~TNamedValueList() override;

    QString ClassName() const override { return QStringLiteral("TNamedValueList"); }
    bool OverridesXml() const override { return true; }
    void SaveToXml(QDomNode Parent, QDomElement &Node) const override;
    // Adds a value for every child element of a value class; a name already present raises
    // EBaseNamedValues erObjectAlreadyExists.
    void LoadFromXml(const QDomNode &Node, QDomNode &First) override;

    // False when a value of that name is there already.
    bool InsertOption(TCustomNamedValue *Value);
    void RemoveItem(TCustomNamedValue *Value);
    void Clear();
    uint16_t Count() const { return uint16_t(m_items.size()); }
    // EListError outside the list.
    TCustomNamedValue *GetItem(int Index) const;
    // The value of that name in any case, or nullptr. An empty name raises EBaseNamedValues
    // erInvalidParameter; a list that never had an entry raises EListError.
    TCustomNamedValue *FindValue(const QString &Name) const;
    // One entry per value: Valid its CheckConditions, Messages "Option: <name>, Value: <value>"
    // where it failed and empty elsewhere. False when any failed.
    bool CheckOptions(TBoolArray &Valid, TStringArray &Messages) const;

private:
    std::vector<TCustomNamedValue *> m_items;
    bool m_hasList = false;
};
