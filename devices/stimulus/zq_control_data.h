#pragma once

#include "common/xml/xml_document.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class TCustomIniFile;
class QWidget;
class TZQControlFrame;

// The persistent settings of a stimulus device stored with an examination step: it names its
// type, shows its own settings frame, and reads and writes itself to ini files and XML nodes.
// The object name is the Name of the settings; Tag tells apart several objects of one type.
class TZQControlData : public QObject
{
    Q_OBJECT

public:
    explicit TZQControlData(QObject *Owner = nullptr);
    ~TZQControlData() override;

    int Tag() const { return m_tag; }
    void SetTag(int Tag) { m_tag = Tag; }
    QString Name() const { return objectName(); }
    void SetName(const QString &Name) { setObjectName(Name); }

    virtual QString GetTypeId() const;
    virtual QString GetDescription() const;
    virtual QString GetVersion() const;
    virtual QString GetSummary() const;
    virtual void ShowFrame();
    virtual void ReadFrame();
    virtual void NotifyChanged();
    virtual bool ReadFromIni(TCustomIniFile &Ini, const QString &Section);
    virtual bool WriteToIni(TCustomIniFile &Ini, const QString &Section);
    virtual bool ReadFromXml(TXmlElement Node);
    virtual bool WriteToXml(TXmlElement Node);
    virtual void FreeFrame();
    // Copies the settings of Source; the base accepts no source and raises EConvertError.
    virtual void Assign(const TZQControlData &Source);

    // The type identifier followed by the Tag when the Tag is not 0.
    QString GetQualifiedName() const;
    TXmlElement ObjectElement(TXmlElement Node) const;
    TXmlElement CommonElement(TXmlElement Node) const;
    TXmlElement WriteCommon(TXmlElement Node);

    static bool ReadXmlBool(const TXmlElement &Element, const QString &Name, bool Default);
    static int ReadXmlInteger(const TXmlElement &Element, const QString &Name, int Default, int Maximum, int Minimum);

    // The frame while it exists: a tab sheet that holds it may take it along when destroyed.
    TZQControlFrame *Frame() const;
    bool Modified() const { return m_modified; }

protected:
    // A descendant's addition to the COMMON element.
    virtual void WriteCommonExtra(TXmlElement Common);
    void SetFrame(TZQControlFrame *Frame);
    void SetModified(bool Modified) { m_modified = Modified; }
    void MarkModified() { m_modified = true; }

private:
    QPointer<TZQControlFrame> m_frame;
    bool m_modified = false;
    int m_tag = 0;
};

// The settings of a stimulator that an examination step selects by its code.
class TZQStimControl : public TZQControlData
{
    Q_OBJECT

public:
    using TZQControlData::TZQControlData;

    int Code() const { return m_code; }
    void SetCode(int Code) { m_code = Code; }
    virtual QString GetShortName() const;

protected:
    void WriteCommonExtra(TXmlElement Common) override;

private:
    int m_code = 0;
};

// Several settings objects kept and stored together.
class TZQCombinedControl : public TZQControlData
{
    Q_OBJECT

public:
    using TZQControlData::TZQControlData;
    ~TZQCombinedControl() override;

    QString GetTypeId() const override;
    QString GetDescription() const override;
    bool ReadFromIni(TCustomIniFile &Ini, const QString &Section) override;
    bool WriteToIni(TCustomIniFile &Ini, const QString &Section) override;
    bool ReadFromXml(TXmlElement Node) override;
    bool WriteToXml(TXmlElement Node) override;

    void Clear();
    // The member is owned from now on.
    void Add(TZQControlData *Member);
    int Count() const { return int(m_members.size()); }
    TZQControlData *Member(int Index) const { return m_members.at(size_t(Index)); }

private:
    std::vector<TZQControlData *> m_members;
};

// The class registry: a registration name to a maker of its class.
using TZQControlClass = std::function<TZQControlData *(QObject *Owner)>;
// False when the name is registered already; the first class stays.
bool RegisterControlClass(const QString &Name, TZQControlClass Class);
// Null when the name is not registered.
TZQControlClass FindControlClass(const QString &Name);

// Shows the object's frame on the tab sheet at (Left, Top); every change in the frame is read
// back into the object.
void PlaceControlFrame(TZQControlData &Object, QWidget *TabSheet, int Left, int Top);
