/*
 * Builds, stores, checks and persists named typed values that a list owns through raw pointers. A
 * value built with a name enters its list in the constructor and leaves it in the destructor, so
 * clearing the list comes down to deleting its values. A value read from XML takes another path:
 * the list builds it detached, lets it load itself and inserts it once its name is known. Name
 * tables and text helpers serve both saving and loading, so the two directions have to stay in
 * step. A check of the list asks each value for its conditions, and those are compared one at a
 * time with the held value.
 */
#include "mfcommon/display/calc/named_values.h"

#include "mfcommon/display/calc/calc_exception.h"
#include "platform/delphi/format.h"

#include <QDomDocument>

#include <array>
#include <memory>
#include <new>

namespace {
// The position of a name is the number of its TNamedValueType, and lookups cast the position back,
// so the order must follow the enum. The texts also go into the ValueType attribute; renaming one
// makes XML saved earlier fail to load.
const std::array<const char *, 7> kTypeNames{"nvtInt",      "nvtDouble",      "nvtString", "nvtBoolean",
                                             "nvtArrayInt", "nvtArrayDouble", "nvtExtra"};
// Ordered like TCheckType for the same reason: ctEqual has the number 2 and its name is the third
// entry.
const std::array<const char *, 7> kCheckNames{"ctGreater",      "ctGreaterEqual", "ctEqual",   "ctNotEqual",
                                              "ctSmallerEqual", "ctSmaller",      "ctNotEmpty"};

// The comparison is case-sensitive, unlike that of element names and value names. The result -1 is
// for the callers to turn into an EConvertError.
template <size_t N> int IndexOfName(const std::array<const char *, N> &names, const QString &name)
{
    for (size_t i = 0; i < N; ++i)
        if (name == QLatin1String(names[i])) return int(i);
    return -1;
}

// A text read from a file, as the value type holds it; EConvertError when it is none.
TVariant FromText(const QString &text, TNamedValueType type)
{
    switch (type) {
    // The cast gives the variant the same integer type that InitValue uses for this value type.
    case TNamedValueType::nvtInt: return int32_t(StrToInt(text));
    case TNamedValueType::nvtDouble: return XmlTextToDouble(text);
    case TNamedValueType::nvtString: return text;
    case TNamedValueType::nvtBoolean: return StrToBool(text);
    // Arrays and nvtExtra have no conversion here: an empty text becomes an unassigned variant,
    // any other text is kept as it was read.
    default: return text.isEmpty() ? TVariant() : TVariant(text);
    }
}

// Parent is taken by value because a QDomNode is a handle to a shared node, so the child still
// lands in the caller's document. The new element is dropped here since it gets no children of its
// own.
void AddTextChild(QDomNode parent, const QString &name, const QString &text)
{
    QDomElement child;
    TBaseObject::AddXmlChild(parent, name, child, text);
}

QString ChildText(const QDomNode &first, const char *key)
{
    QString value;
    TBaseObject::FindXmlValue(first, QLatin1String(key), value);
    return value;
}

// The texts of the Data child of every sibling named Key, in order.
QStringList ArrayEntries(const QDomNode &first, const QString &key)
{
    QStringList entries;
    // Siblings of other names are passed over, so array entries can stand among elements such as
    // Name or FValue.
    for (QDomNode node = first; !node.isNull(); node = node.nextSibling())
        if (node.nodeName().compare(key, Qt::CaseInsensitive) == 0) entries << ChildText(node.firstChild(), "Data");
    return entries;
}
} // namespace

QString NamedValueTypeName(TNamedValueType t)
{
    // A number outside the enum makes at() throw std::out_of_range instead of reading past the
    // table.
    return QLatin1String(kTypeNames.at(size_t(t)));
}

QString CheckTypeName(TCheckType t)
{
    return QLatin1String(kCheckNames.at(size_t(t)));
}

TNamedValueType NamedValueTypeFromName(const QString &name)
{
    const int i = IndexOfName(kTypeNames, name);
    if (i < 0) throw EConvertError(QStringLiteral("'%1' is not a valid value type").arg(name));
    return TNamedValueType(i);
}

TCheckType CheckTypeFromName(const QString &name)
{
    const int i = IndexOfName(kCheckNames, name);
    if (i < 0) throw EConvertError(QStringLiteral("'%1' is not a valid check type").arg(name));
    return TCheckType(i);
}

TCustomNamedValue::TCustomNamedValue(TBaseObject *List, const QString &Name, TNamedValueType ValueType)
    : TBaseListObject(List), m_valueType(ValueType), m_name(Name)
{
    // Tested before the cast, which gives nullptr for a missing list as well as for a wrong one;
    // the two cases raise different errors.
    if (!List) throw EBaseNamedValues(TErrorID::erInvalidParameter);
    auto *list = dynamic_cast<TNamedValueList *>(List);
    if (!list) throw EBaseNamedValues(TErrorID::erStructuralError);
    InitValue();
    bool inserted = false;
    // An exception from here on means the destructor of this class does not run, which fits,
    // because a value that failed to enter has nothing to take out of the list.
    try {
        inserted = list->InsertOption(this);
    } catch (const std::bad_alloc &) {
        throw ESpecialNamedValues(QStringLiteral("InsertOption"));
    }
    if (!inserted) throw EBaseNamedValues(TErrorID::erObjectAlreadyExists, Name);
    SetListRef(list);
}

// No name is known yet, so nothing is inserted. The type is the default nvtInt with the value 0
// until LoadFromXml replaces both.
TCustomNamedValue::TCustomNamedValue(TNamedValueList *List, TDetached) : TBaseListObject(List)
{
    InitValue();
}

TCustomNamedValue::~TCustomNamedValue()
{
    // Keeps the list free of dangling pointers when a value is deleted directly. For a value that
    // never got in, RemoveItem finds nothing and does no harm.
    if (auto *list = dynamic_cast<TNamedValueList *>(ListRef())) list->RemoveItem(this);
}

void TCustomNamedValue::InitValue()
{
    switch (m_valueType) {
    case TNamedValueType::nvtInt:
    // A new nvtDouble value starts as an integer 0 too; it holds a double once one is set or
    // loaded.
    case TNamedValueType::nvtDouble: m_fValue = int32_t(0); break;
    case TNamedValueType::nvtString: m_fValue = QString(); break;
    case TNamedValueType::nvtBoolean: m_fValue = false; break;
    default: m_fValue = TVariant();
    }
}

void TCustomNamedValue::SaveToXml(QDomNode Parent, QDomElement &Node) const
{
    TBaseListObject::SaveToXml(Parent, Node);
    // Without an element there is nothing to attach the attribute and the children to.
    if (Node.isNull()) return;
    Node.setAttribute(QStringLiteral("ValueType"), NamedValueTypeName(m_valueType));
    AddTextChild(Node, QStringLiteral("Name"), m_name);
    // The name is written when no display name is set, so after loading the display name is
    // filled: a value "Tol" without one comes back with the display name "Tol".
    AddTextChild(Node, QStringLiteral("DisplayName"), GetDisplayName());
    AddTextChild(Node, QStringLiteral("Explanation"), m_explanation);
    AddTextChild(Node, QStringLiteral("Enabled"), BoolToText(m_enabled));
    AddTextChild(Node, QStringLiteral("FValue"), VarToXmlText(m_fValue));
    for (const TCondition &c : m_conditions) {
        QDomElement condition;
        AddXmlChild(Node, QStringLiteral("TCondition"), condition);
        AddTextChild(condition, QStringLiteral("CheckType"), CheckTypeName(c.CheckType));
        AddTextChild(condition, QStringLiteral("Value"), VarToXmlText(c.Value));
    }
}

void TCustomNamedValue::LoadFromXml(const QDomNode &Node, QDomNode &First)
{
    TBaseListObject::LoadFromXml(Node, First);
    // Everything is read and converted first, so a bad file changes nothing.
    const TNamedValueType type = NamedValueTypeFromName(Node.toElement().attribute(QStringLiteral("ValueType")));
    // First is the first child of Node, set by the base call above; the lookups below all start
    // from it.
    const QString name = ChildText(First, "Name");
    const QString displayName = ChildText(First, "DisplayName");
    const QString explanation = ChildText(First, "Explanation");
    const bool enabled = StrToBool(ChildText(First, "Enabled"));
    const TVariant value = FromText(ChildText(First, "FValue"), type);
    TConditions conditions;
    for (QDomNode node = First; !node.isNull(); node = node.nextSibling()) {
        if (node.nodeName().compare(QLatin1String("TCondition"), Qt::CaseInsensitive) != 0) continue;
        const QDomNode first = node.firstChild();
        const QString valueText = ChildText(first, "Value");
        // For the scalar types the condition value gets the type of the held value, so that both
        // sides of the later comparison match. For the others the text is kept.
        conditions.push_back({CheckTypeFromName(ChildText(first, "CheckType")),
                              IsScalarType(type) ? FromText(valueText, type) : TVariant(valueText)});
    }
    if (auto *list = dynamic_cast<TNamedValueList *>(ListRef())) {
        // FindValue raises on a list that never had an entry, which is the state while the first
        // value of a file loads; the test of Count avoids that call. Finding this value itself is
        // no conflict, so a value already in the list can be loaded again under its own name.
        TCustomNamedValue *holder = list->Count() ? list->FindValue(name) : nullptr;
        if (holder && holder != this) throw EBaseNamedValues(TErrorID::erObjectAlreadyExists, name);
    }
    m_valueType = type;
    m_name = name;
    m_displayName = displayName;
    m_explanation = explanation;
    m_enabled = enabled;
    m_fValue = value;
    m_conditions = std::move(conditions);
}

void TCustomNamedValue::GetValue(TVariant &Value) const
{
    if (IsScalarType(m_valueType)) Value = m_fValue;
}

void TCustomNamedValue::SetValue(const TVariant &Value)
{
    if (IsScalarType(m_valueType)) m_fValue = Value;
}

bool TCustomNamedValue::CheckCondition(TCheckType CheckType, const TVariant &Value) const
{
    // A condition on a non-scalar value therefore fails whatever it asks for. The array options
    // avoid this by overriding CheckConditions.
    if (!IsScalarType(m_valueType)) return false;
    // Looks at the held value alone and ignores Value. The number 0 and false count as not empty;
    // an unassigned variant and an empty text do not.
    if (CheckType == TCheckType::ctNotEmpty) {
        const auto *text = std::get_if<QString>(&m_fValue);
        return VarIsAssigned(m_fValue) && !(text && text->isEmpty());
    }
    // The held value is the left side: with 5 held and 3 in the condition, c is above 0, so
    // ctGreater and ctNotEqual hold and ctSmaller fails.
    const int c = VarCompare(m_fValue, Value);
    switch (CheckType) {
    case TCheckType::ctGreater: return c > 0;
    case TCheckType::ctGreaterEqual: return c >= 0;
    case TCheckType::ctEqual: return c == 0;
    case TCheckType::ctNotEqual: return c != 0;
    case TCheckType::ctSmallerEqual: return c <= 0;
    case TCheckType::ctSmaller: return c < 0;
    default: return false;
    }
}

bool TCustomNamedValue::CheckConditions() const
{
    for (const TCondition &c : m_conditions)
        if (!CheckCondition(c.CheckType, c.Value)) return false;
    return true;
}

void TCustomNamedValue::AddCondition(TCheckType CheckType, const TVariant &Value)
{
    m_conditions.push_back({CheckType, Value});
}

void TDblArrayOption::SaveToXml(QDomNode Parent, QDomElement &Node) const
{
    // Must come first, since it creates the Node that the entries are added to. Each number
    // becomes a Double element with its text in a Data child, the nesting that ArrayEntries reads.
    TProcessOption::SaveToXml(Parent, Node);
    for (double d : Data) {
        QDomElement entry;
        AddXmlChild(Node, QStringLiteral("Double"), entry);
        AddTextChild(entry, QStringLiteral("Data"), DoubleToXmlText(d));
    }
}

void TDblArrayOption::LoadFromXml(const QDomNode &Node, QDomNode &First)
{
    TProcessOption::LoadFromXml(Node, First);
    // Collected apart from Data, so a text that is no number leaves the old vector in place. The
    // fields of the base class have been replaced by then.
    TDblVector data;
    for (const QString &text : ArrayEntries(First, QStringLiteral("Double")))
        data.push_back(XmlTextToDouble(text));
    Data = std::move(data);
}

void TIntArrayOption::SaveToXml(QDomNode Parent, QDomElement &Node) const
{
    TProcessOption::SaveToXml(Parent, Node);
    // Same layout as for doubles, under the element name Integer. File order is index order, as no
    // index is stored.
    for (int32_t i : Data) {
        QDomElement entry;
        AddXmlChild(Node, QStringLiteral("Integer"), entry);
        AddTextChild(entry, QStringLiteral("Data"), QString::number(i));
    }
}

void TIntArrayOption::LoadFromXml(const QDomNode &Node, QDomNode &First)
{
    TProcessOption::LoadFromXml(Node, First);
    TIntVector data;
    for (const QString &text : ArrayEntries(First, QStringLiteral("Integer")))
        data.push_back(StrToInt(text));
    Data = std::move(data);
}

TNamedValueList::~TNamedValueList()
{
    // Has to happen in this destructor: each value casts its list reference to TNamedValueList as
    // it leaves, and that cast would fail once only the base part remained.
    Clear();
}

void TNamedValueList::SaveToXml(QDomNode Parent, QDomElement &Node) const
{
    TBaseObject::SaveToXml(Parent, Node);
    for (const TCustomNamedValue *value : m_items) {
        QDomElement child;
        value->SaveToXml(Node, child);
    }
}

void TNamedValueList::LoadFromXml(const QDomNode &Node, QDomNode &First)
{
    TBaseObject::LoadFromXml(Node, First);
    for (QDomNode node = First; !node.isNull(); node = node.nextSibling()) {
        if (!node.isElement()) continue;
        const QString kind = node.nodeName();
        auto is = [&kind](const char *name) { return kind.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
        std::unique_ptr<TCustomNamedValue> value;
        // The element name selects the class to build, and elements of other names are skipped. A
        // new value class needs a branch here, or its saved values are dropped on loading. The
        // detached constructors are protected and open to the list as a friend, which is why
        // std::make_unique is not used.
        if (is("TCustomNamedValue"))
            value.reset(new TCustomNamedValue(this, TCustomNamedValue::TDetached{}));
        else if (is("TProcessOption"))
            value.reset(new TProcessOption(this, TCustomNamedValue::TDetached{}));
        else if (is("TProcessResult"))
            value.reset(new TProcessResult(this, TCustomNamedValue::TDetached{}));
        else if (is("TDblArrayOption"))
            value.reset(new TDblArrayOption(this, TCustomNamedValue::TDetached{}));
        else if (is("TIntArrayOption"))
            value.reset(new TIntArrayOption(this, TCustomNamedValue::TDetached{}));
        else
            continue;
        QDomNode first;
        // Virtual, so the array options read their entries as well. Until the insertion below the
        // unique_ptr owns the value and deletes it if loading raises; values inserted earlier stay
        // in the list.
        value->LoadFromXml(node, first);
        bool inserted = false;
        try {
            inserted = InsertOption(value.get());
        } catch (const std::bad_alloc &) {
            throw ESpecialNamedValues(QStringLiteral("InsertOption"));
        }
        if (!inserted) throw EBaseNamedValues(TErrorID::erObjectAlreadyExists, value->Name());
        // Ownership passes to the list only after the insertion succeeded. The reference set here
        // lets the value remove itself when it is deleted.
        value.release()->SetListRef(this);
    }
}

bool TNamedValueList::InsertOption(TCustomNamedValue *Value)
{
    // Set even if the insertion then fails, and not reset by Clear. It tells FindValue apart a
    // list that was emptied, where a search gives nullptr, from one that was never used.
    m_hasList = true;
    for (const TCustomNamedValue *item : m_items)
        if (item->Name().compare(Value->Name(), Qt::CaseInsensitive) == 0) return false;
    m_items.push_back(Value);
    return true;
}

void TNamedValueList::RemoveItem(TCustomNamedValue *Value)
{
    // Takes the pointer out without deleting the value, since the usual caller is the value's own
    // destructor.
    std::erase(m_items, Value);
}

void TNamedValueList::Clear()
{
    // The loop ends only because each destructor shortens m_items, which requires the list
    // reference to be set on every value held.
    while (!m_items.empty())
        delete m_items.back(); // each value leaves the list itself
}

TCustomNamedValue *TNamedValueList::GetItem(int Index) const
{
    if (Index < 0 || Index >= int(m_items.size())) throw EListError(Index);
    return m_items[size_t(Index)];
}

TCustomNamedValue *TNamedValueList::FindValue(const QString &Name) const
{
    if (Name.isEmpty()) throw EBaseNamedValues(TErrorID::erInvalidParameter);
    if (!m_hasList) throw EListError(0);
    for (TCustomNamedValue *item : m_items)
        if (item->Name().compare(Name, Qt::CaseInsensitive) == 0) return item;
    return nullptr;
}

bool TNamedValueList::CheckOptions(TBoolArray &Valid, TStringArray &Messages) const
{
    bool result = true;
    Valid.assign(m_items.size(), true);
    Messages.assign(m_items.size(), QString());
    for (size_t i = 0; i < m_items.size(); ++i) {
        const TCustomNamedValue *value = m_items[i];
        // Every value is tested, without stopping at the first failure, so that the caller gets a
        // message for each one. The enabled flag plays no part.
        Valid[i] = value->CheckConditions();
        if (Valid[i]) continue;
        Messages[i] = QStringLiteral("Option: ") + value->Name() + QStringLiteral(", Value: ") +
                      VarToMessageText(value->FValue());
        result = false;
    }
    return result;
}
