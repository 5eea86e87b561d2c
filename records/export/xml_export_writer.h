#pragma once

#include "platform/delphi/datetime.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <cstdint>
#include <vector>

// Writes the export's document in one pass straight into Windows-1252 bytes, as the readable
// text of a TXmlDocument built with the same calls reads once encoded: every element on its own
// line, indented by two blanks a level; texts kept, escaped and put in CDATA as TXmlElement
// keeps them; characters outside Windows-1252 as numeric character references. An element holds
// either a text or elements, never both.
class TXmlExportWriter
{
public:
    // A point to go back to, dropping all written since.
    struct TMark
    {
        qsizetype Size = 0;
        size_t Depth = 0;
        bool Open = false;
    };

    explicit TXmlExportWriter(int SecondDecimals = 0);

    // Empties the document and writes its declaration line.
    void StartDocument(QByteArrayView Declaration);
    void StartElement(QStringView Name);
    void EndElement();
    // Ends every open element.
    void EndAll();

    // An element with the value as its text, written as TXmlElement writes it.
    void WriteText(QStringView Name, QStringView Value);
    void WriteInteger(QStringView Name, int64_t Value);
    void WriteDate(QStringView Name, TDateTime Value);
    void WriteDateTime(QStringView Name, TDateTime Value);

    TMark Mark() const;
    void Rewind(const TMark &Mark);

    const QByteArray &Bytes() const { return FBytes; }

private:
    struct TOpenElement
    {
        qsizetype NameAt; // where the name stands in the start tag, for the end tag
        qsizetype NameSize;
    };

    // Closes the start tag of the innermost element when it gets its first child.
    void OpenParent();
    void Indent();
    void AppendName(QStringView Name);

    QByteArray FBytes;
    std::vector<TOpenElement> FOpen;
    bool FStartTagOpen = false; // the innermost element's start tag still lacks its ">"
    int FSecondDecimals;
};
