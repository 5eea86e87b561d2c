/*
 * Writes, deletes and reads single registry values for tests, each call through a TRegistry of its
 * own.
 */
#include "platform/testkit/registry_values.h"

#include <gtest/gtest.h>

void WriteRegValue(TRegistryRoot root, const QString &key, const QString &name, const QString &value)
{
    TRegistry reg(root);
    ASSERT_TRUE(reg.OpenKey(key, true));
    ASSERT_TRUE(reg.WriteString(name, value));
}

void DeleteRegKey(TRegistryRoot root, const QString &key)
{
    TRegistry reg(root);
    // A refused delete matters only while the key still exists, so deleting an absent key passes.
    if (!reg.DeleteKey(key)) {
        ASSERT_FALSE(reg.KeyExists(key)) << key.toStdString();
    }
}

QString RegValue(TRegistryRoot root, const QString &key, const QString &name, const QString &fallback)
{
    TRegistry reg(root);
    if (!reg.OpenKeyReadOnly(key) || !reg.ValueExists(name)) return fallback;
    return reg.ReadString(name);
}
