#pragma once

// A test on a temporary folder of its own, removed with everything in it after the test.

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class TempFolderTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString Path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};
