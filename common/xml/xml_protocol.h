#pragma once

#include "common/xml/ampl_channel_record.h"
#include "common/xml/patient_export_record.h"
#include "common/xml/xml_document.h"

#include <array>

// The protocol document stored with an examination: the settings it was recorded under.
class TXProtocol : public TXmlDocument
{
public:
    TXProtocol(QObject *Owner, const QString &Desc, const QString &ID);
};

// An element of a protocol document named by its class.
class TProtNode : public TXmlElement
{
public:
    virtual QString ElementName() const = 0;

protected:
    // Adds the element under Parent; without a parent it belongs to the document unattached.
    // The name comes from the derived class, whose ElementName cannot be called from here.
    TProtNode(TXProtocol &Document, const TXmlElement &Parent, const QString &Name);
};

// The eight amplifier channels of a recording.
class TAmplNode : public TProtNode
{
public:
    static constexpr int ChannelCount = 8;

    TAmplNode(TXProtocol &Document, const TXmlElement &Parent);

    static QString ClassElementName() { return QStringLiteral("Amplifier"); }
    QString ElementName() const override { return ClassElementName(); }

    // Replaces the content by "C1".."C8", channel 1 first.
    void WriteChannels(const std::array<TAmplChannel, ChannelCount> &Channels);
};

// The patient's data as children of Element (each found or added), or through a writer with the
// same Write calls; Animal selects the veterinary fields in place of first name and insurance.
template <typename TTarget> void WritePatientNode(TTarget &Element, const TPatientData &Patient, bool Animal)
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
