#pragma once

// The helpers of the platform test kit under the name the device tests still include.

#include "platform/testkit/env_guard.h"
#include "platform/testkit/files.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <sys/stat.h>
