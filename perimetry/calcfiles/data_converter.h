#pragma once

#include "mfcommon/display/calc/singleton.h"

// The data converter of the file-access units: a place for conversions, none so far.
class TCustomDataConverter : public TBaseSingleton
{
public:
    QString ClassName() const override { return QStringLiteral("TCustomDataConverter"); }

protected:
    TCustomDataConverter() = default;
    ~TCustomDataConverter() override = default;
};

class TDataConverterOstrel : public TCustomDataConverter
{
public:
    static QString StaticClassName() { return QStringLiteral("TDataConverterOstrel"); }
    QString ClassName() const override { return StaticClassName(); }

private:
    friend class TBaseSingleton;
    TDataConverterOstrel() = default;
    ~TDataConverterOstrel() override = default;
};
