#include "common/config/reg_strings.h"

QString ReadRegString(TRegistryRoot Root, const QString &Key, const QString &Name, const QString &Default, bool Create)
{
    QString result = Default;
    TRegistry reg(Root);
    if (Create) {
        if (reg.OpenKey(Key, true)) {
            if (reg.ValueExists(Name)) result = reg.ReadString(Name);
            // The default is the answer either way; a store that refuses it is asked again next time.
            if (result.isEmpty()) (void)reg.WriteString(Name, Default);
        }
    } else if (reg.OpenKeyReadOnly(Key)) {
        if (reg.ValueExists(Name)) result = reg.ReadString(Name);
    }
    reg.CloseKey();
    return result;
}

QString ReadRegStringHKCU(const QString &Key, const QString &Name, const QString &Default, bool Create)
{
    return ReadRegString(TRegistryRoot::HKEY_CURRENT_USER, Key, Name, Default, Create);
}

QString ReadRegStringHKLM(const QString &Key, const QString &Name, const QString &Default, bool Create)
{
    return ReadRegString(TRegistryRoot::HKEY_LOCAL_MACHINE, Key, Name, Default, Create);
}

bool WriteRegString(TRegistryRoot Root, const QString &Key, const QString &Name, const QString &Value)
{
    TRegistry reg(Root);
    // A refused write is a failure too: the caller must not take the value as stored.
    const bool ok = reg.OpenKey(Key, true) && reg.WriteString(Name, Value);
    reg.CloseKey();
    return ok;
}

bool WriteRegStringHKCU(const QString &Key, const QString &Name, const QString &Value)
{
    return WriteRegString(TRegistryRoot::HKEY_CURRENT_USER, Key, Name, Value);
}

bool WriteRegStringHKLM(const QString &Key, const QString &Name, const QString &Value)
{
    return WriteRegString(TRegistryRoot::HKEY_LOCAL_MACHINE, Key, Name, Value);
}
