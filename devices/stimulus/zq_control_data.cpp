/*
 * Implements the base of the stimulus settings objects: the registry of makers, the XML layout
 * they share, ownership of the frame, and a container of several objects. Writing puts an element
 * named by GetQualifiedName under the given node, with version and description in its COMMON
 * child. A combined control also writes its members under LIST, and on reading makes new ones
 * through the registry by element name. PlaceControlFrame ties an object to a tab sheet: it shows
 * the frame, lays it out and routes its Changed signal to ReadFrame.
 */
#include "devices/stimulus/zq_control_data.h"

#include "common/controls/edge_layout.h"
#include "common/ini/ini_file.h"
#include "devices/stimulus/control_frame_form.h"
#include "devices/stimulus/stim_sep.h"
#include "platform/delphi/exceptions.h"

#include <QLayout>
#include <QMetaObject>

#include <algorithm>
#include <map>

namespace {
const QString kCommon = QStringLiteral("COMMON");
const QString kList = QStringLiteral("LIST");

std::map<QString, TZQControlClass> &Registry()
{
    // Filled here on first use: static initialisers of a static library may be dropped.
    static std::map<QString, TZQControlClass> registry = [] {
        std::map<QString, TZQControlClass> r;
        r.emplace(QStringLiteral("ZQCTRL"), [](QObject *owner) { return new TZQControlData(owner); });
        r.emplace(QStringLiteral("COMBCTRL"), [](QObject *owner) { return new TZQCombinedControl(owner); });
        r.emplace(QStringLiteral("STIMCTRL"), [](QObject *owner) { return new TZQStimControl(owner); });
        r.emplace(QStringLiteral("SEP5"), [](QObject *owner) { return new TZQStimSEP5(owner); });
        r.emplace(QStringLiteral("SEP100"), [](QObject *owner) { return new TZQStimSEP100(owner); });
        return r;
    }();
    return registry;
}
} // namespace

// Registry() fills in its own names before this emplace, so a caller cannot replace one of them,
// such as SEP5.
bool RegisterControlClass(const QString &Name, TZQControlClass Class)
{
    return Registry().emplace(Name, std::move(Class)).second;
}

TZQControlClass FindControlClass(const QString &Name)
{
    const auto &registry = Registry();
    const auto it = registry.find(Name);
    return it == registry.end() ? TZQControlClass() : it->second;
}

TZQControlData::TZQControlData(QObject *Owner) : QObject(Owner) {}

// A virtual call in a destructor stays in this class: an override of FreeFrame in a descendant
// does not run here.
TZQControlData::~TZQControlData()
{
    FreeFrame();
}

TZQControlFrame *TZQControlData::Frame() const
{
    return m_frame.data();
}

void TZQControlData::SetFrame(TZQControlFrame *Frame)
{
    m_frame = Frame;
}

QString TZQControlData::GetTypeId() const
{
    return QStringLiteral("ZQCTRL");
}

QString TZQControlData::GetDescription() const
{
    return QStringLiteral("ZQCTRL base class");
}

QString TZQControlData::GetVersion() const
{
    return QStringLiteral("1.0");
}

QString TZQControlData::GetSummary() const
{
    return QStringLiteral("(empty)");
}

void TZQControlData::ShowFrame()
{
    m_modified = false;
}

void TZQControlData::ReadFrame() {}

void TZQControlData::NotifyChanged() {}

bool TZQControlData::ReadFromIni(TCustomIniFile &, const QString &)
{
    return true;
}

bool TZQControlData::WriteToIni(TCustomIniFile &, const QString &)
{
    return true;
}

bool TZQControlData::ReadFromXml(TXmlElement)
{
    return true;
}

bool TZQControlData::WriteToXml(TXmlElement Node)
{
    WriteCommon(Node);
    return true;
}

void TZQControlData::FreeFrame()
{
    delete m_frame.data();
    m_frame = nullptr;
}

void TZQControlData::Assign(const TZQControlData &Source)
{
    throw EConvertError(
        QStringLiteral("Cannot assign a %1 to a %2")
            .arg(QLatin1String(Source.metaObject()->className()), QLatin1String(metaObject()->className())));
}

// With type ZQCTRL, tag 0 gives ZQCTRL and tag 2 gives ZQCTRL2. Objects of one type written under
// the same node need different tags, or they share one element.
QString TZQControlData::GetQualifiedName() const
{
    return m_tag != 0 ? GetTypeId() + QString::number(m_tag) : GetTypeId();
}

TXmlElement TZQControlData::ObjectElement(TXmlElement Node) const
{
    return Node.FindOrAddChild(GetQualifiedName());
}

TXmlElement TZQControlData::CommonElement(TXmlElement Node) const
{
    return ObjectElement(Node).FindOrAddChild(kCommon);
}

TXmlElement TZQControlData::WriteCommon(TXmlElement Node)
{
    TXmlElement common = CommonElement(Node);
    // QDomElement shares its data, so attributes set on this copy land in the document.
    QDomElement dom = common.DomElement();
    dom.setAttribute(QStringLiteral("Version"), GetVersion());
    dom.setAttribute(QStringLiteral("Description"), GetDescription());
    WriteCommonExtra(common);
    return common;
}

void TZQControlData::WriteCommonExtra(TXmlElement) {}

bool TZQControlData::ReadXmlBool(const TXmlElement &Element, const QString &Name, bool Default)
{
    return Element.ReadBool(Name, Default);
}

int TZQControlData::ReadXmlInteger(const TXmlElement &Element, const QString &Name, int Default, int Maximum,
                                   int Minimum)
{
    // Limited as 64 bits before narrowing: 3000000000 with a maximum of 5000 gives 5000 instead of
    // overflowing an int. The default passes through the limits too.
    const int64_t value = Element.ReadInteger(Name, Default);
    return int(std::max<int64_t>(Minimum, std::min<int64_t>(Maximum, value)));
}

QString TZQStimControl::GetShortName() const
{
    return QString();
}

void TZQStimControl::WriteCommonExtra(TXmlElement Common)
{
    Common.WriteIntegerDef(QStringLiteral("Code"), m_code, 0);
}

TZQCombinedControl::~TZQCombinedControl()
{
    Clear();
}

QString TZQCombinedControl::GetTypeId() const
{
    return QStringLiteral("COMBCTRL");
}

QString TZQCombinedControl::GetDescription() const
{
    return QStringLiteral("Combined Control");
}

// Deleting a QObject also takes it off its parent's child list, so the QObject destructor does not
// delete the members again. Members must not be deleted elsewhere, as m_members would keep the
// stale pointer.
void TZQCombinedControl::Clear()
{
    for (TZQControlData *member : m_members)
        delete member;
    m_members.clear();
}

void TZQCombinedControl::Add(TZQControlData *Member)
{
    Member->setParent(this);
    m_members.push_back(Member);
}

bool TZQCombinedControl::ReadFromIni(TCustomIniFile &Ini, const QString &Section)
{
    // Members must exist and carry their names beforehand: with Section Step, a member named Left
    // reads from Step_Left, and equal names would share a section.
    for (TZQControlData *member : m_members)
        member->ReadFromIni(Ini, Section + QLatin1Char('_') + member->Name());
    return false;
}

bool TZQCombinedControl::WriteToIni(TCustomIniFile &Ini, const QString &Section)
{
    for (TZQControlData *member : m_members)
        member->WriteToIni(Ini, Section + QLatin1Char('_') + member->Name());
    return false;
}

bool TZQCombinedControl::WriteToXml(TXmlElement Node)
{
    WriteCommon(Node);
    TXmlElement list = Node.FindOrAddChild(kList);
    // LIST stands beside this object's own element, not inside it. Emptying it first removes the
    // members of an earlier write.
    list.ClearChildren();
    for (TZQControlData *member : m_members)
        member->WriteToXml(list);
    return true;
}

bool TZQCombinedControl::ReadFromXml(TXmlElement Node)
{
    Clear();
    const TXmlElement list = Node.FindOrAddChild(kList);
    for (int i = 0; i < list.ChildCount(); ++i) {
        TXmlElement child = list.Child(i);
        const TZQControlClass make = FindControlClass(child.Name());
        if (!make) continue;
        TZQControlData *member = make(this);
        Add(member);
        member->ReadFromXml(child);
    }
    return true;
}

void PlaceControlFrame(TZQControlData &Object, QWidget *TabSheet, int Left, int Top)
{
    // Must come before Frame(): ShowFrame is what makes the frame, and a class that makes none
    // ends at the check below.
    Object.ShowFrame();
    TZQControlFrame *frame = Object.Frame();
    if (!frame) return;
    frame->setParent(TabSheet);
    // The frame keeps its own size at Left, Top of a sheet that it shares with no layout of
    // another kind; a sheet with one takes it into that layout.
    QLayout *layout = TabSheet->layout();
    if (!layout) layout = new TEdgeLayout(TabSheet);
    // Placed again on the same sheet, the frame would otherwise be in the layout twice.
    layout->removeWidget(frame);
    if (auto *edges = dynamic_cast<TEdgeLayout *>(layout))
        edges->AddAnchored(frame, Qt::LeftEdge | Qt::TopEdge, QMargins(Left, Top, 0, 0));
    else
        layout->addWidget(frame);
    // setParent hides a widget, so it has to be shown again.
    frame->show();
    layout->activate();
    // Placed again on another sheet, the frame still reads back once per change.
    QObject::disconnect(frame, &TZQControlFrame::Changed, &Object, nullptr);
    // With Object as context the connection ends when it is destroyed, so the captured pointer is
    // not used afterwards.
    QObject::connect(frame, &TZQControlFrame::Changed, &Object, [object = &Object] { object->ReadFrame(); });
}
