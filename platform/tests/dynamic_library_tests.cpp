/*
 * Checks TDynamicLibrary against the math library of the running system: loading by bare name,
 * finding present and absent symbols, unloading, and the error text after a refused or failed
 * load. Each test makes its own object, so no load carries over to the next test.
 */
#include "platform/dynlib/dynamic_library.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(DynamicLibrary, LoadsFromTheSystemFoldersAndFindsItsFunctions)
{
    TDynamicLibrary lib;
    ASSERT_TRUE(lib.Load(QStringLiteral("libm.so.6"))) << lib.ErrorText().toStdString();
    EXPECT_TRUE(lib.ResolvedPath().endsWith(QStringLiteral("/libm.so.6"))) << lib.ResolvedPath().toStdString();
    // The cast has to match the C signature of cos exactly, since calling through another function
    // type is undefined behaviour.
    auto cosine = reinterpret_cast<double (*)(double)>(lib.Symbol("cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(lib.Symbol("no_such_function_here"), nullptr);
    lib.Unload();
    EXPECT_FALSE(lib.IsLoaded());
    EXPECT_EQ(lib.Symbol("cos"), nullptr);
}

TEST(DynamicLibrary, RefusesPathsThatCouldReachTheWorkingFolder)
{
    TDynamicLibrary lib;
    // The bare name would load by itself, as in the test above, so the relative path alone causes
    // this refusal.
    EXPECT_FALSE(lib.Load(QStringLiteral("libm.so.6"), QStringLiteral("lib/libm.so.6")));
    EXPECT_EQ(lib.ErrorText(), QStringLiteral("library path is not absolute: lib/libm.so.6"));
    EXPECT_FALSE(lib.Load(QStringLiteral("./libm.so.6")));
    EXPECT_EQ(lib.ErrorText(), QStringLiteral("library name must not name a folder: ./libm.so.6"));
    EXPECT_FALSE(lib.IsLoaded());
}

TEST(DynamicLibrary, AMissingLibraryGivesTheLoadersText)
{
    TDynamicLibrary lib;
    EXPECT_FALSE(lib.Load(QStringLiteral("libnot_there_at_all.so")));
    EXPECT_TRUE(lib.ErrorText().contains(QStringLiteral("libnot_there_at_all.so"))) << lib.ErrorText().toStdString();
    EXPECT_FALSE(lib.IsLoaded());
}
