// The precompiled header of every test executable and test kit: the window libraries' one,
// GoogleTest, Qt Test and the declarations of the common test kit that most window tests use.
#pragma once

#include "widgets_pch.h"

#include <QImage>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
