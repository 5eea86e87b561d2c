/*
 * Checks how TFTDIWrapper binds to its driver library at run time and turns failures into
 * EFTDIError texts. The wrappers get a path without a library, a full driver double or one that
 * lacks a function; Bind comes before the first operation, and a failed attempt is final.
 * Operations() supplies the calls and RaisedText() makes a raised error a string, so that failures
 * are compared as text. The last test has a simulated device inject status codes instead.
 */
#include "devices/ftdi/ftdi_wrapper.h"
#include "devices/testkit/devices_fixture.h"
#include "devices/testkit/sim_ftdi_device.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

namespace {

using FTDIWrapper = DevicesFixture;

// Every operation of the wrapper, each called with harmless arguments.
QList<std::pair<const char *, std::function<void(TFTDIWrapper &)>>> Operations()
{
    // A null handle and a small buffer are enough, because the table is run against a wrapper
    // whose library did not load.
    FT_HANDLE h = nullptr;
    uint8_t buf[4] = {};
    return {
        {"OpenEx",
         [](TFTDIWrapper &w) {
             FT_HANDLE x = nullptr;
             w.OpenEx(nullptr, 4, x);
         }},
        {"Close", [h](TFTDIWrapper &w) { w.Close(h); }},
        {"Read",
         [h, buf](TFTDIWrapper &w) mutable {
             // The lambda is mutable since its captured copy of buf would otherwise be const and
             // could not be filled.
             uint32_t n = 0;
             w.Read(h, buf, 4, n);
         }},
        {"Write",
         [h, buf](TFTDIWrapper &w) {
             uint32_t n = 0;
             w.Write(h, buf, 4, n);
         }},
        {"SetBaudRate", [h](TFTDIWrapper &w) { w.SetBaudRate(h, 9600); }},
        {"SetDataCharacteristics", [h](TFTDIWrapper &w) { w.SetDataCharacteristics(h, 8, 0, 0); }},
        {"SetFlowControl", [h](TFTDIWrapper &w) { w.SetFlowControl(h, 0, 0x11, 0x13); }},
        {"SetDtr", [h](TFTDIWrapper &w) { w.SetDtr(h); }},
        {"ClrDtr", [h](TFTDIWrapper &w) { w.ClrDtr(h); }},
        {"ClrRts", [h](TFTDIWrapper &w) { w.ClrRts(h); }},
        {"Purge", [h](TFTDIWrapper &w) { w.Purge(h, 3); }},
        {"SetTimeouts", [h](TFTDIWrapper &w) { w.SetTimeouts(h, 100, 1000); }},
        {"GetQueueStatus",
         [h](TFTDIWrapper &w) {
             uint32_t n = 0;
             w.GetQueueStatus(h, n);
         }},
        {"SetBitMode", [h](TFTDIWrapper &w) { w.SetBitMode(h, 0, 0); }},
        {"CreateDeviceInfoList",
         [](TFTDIWrapper &w) {
             uint32_t n = 0;
             w.CreateDeviceInfoList(n);
         }},
        {"GetDeviceInfoList",
         [](TFTDIWrapper &w) {
             FT_DEVICE_LIST_INFO_NODE node{};
             uint32_t n = 1;
             w.GetDeviceInfoList(&node, n);
         }},
        {"GetDriverVersion",
         [h](TFTDIWrapper &w) {
             uint32_t v = 0;
             w.GetDriverVersion(h, v);
         }},
    };
}

// An error of another type is not caught here and fails the test. The placeholder makes a call
// that raises nothing show up as a plain text mismatch.
QString RaisedText(const std::function<void()> &call)
{
    try {
        call();
    } catch (const EFTDIError &e) {
        return e.Message();
    }
    return QStringLiteral("(nothing raised)");
}

} // namespace

TEST_F(FTDIWrapper, StatusTextsFollowTheTable)
{
    // The texts are compared letter by letter: 18 ends without the full stop that 17 and 19 have,
    // and 999, outside the run of 1 to 19, gets the general text.
    const QList<std::pair<uint32_t, const char *>> table = {
        {1, "Error: Invalid handle"},
        {2, "Error: Device could not be found"},
        {3, "Error: Device not opend"},
        {4, "A I/O error occured"},
        {5, "Error: Insufficent Resources"},
        {6, "Error: Invalid Parameter"},
        {7, "Error: Invalid Baud rate"},
        {8, "Error: Device not opened for erase"},
        {9, "Error: Device not opened for write"},
        {10, "Error: Writing to a device"},
        {11, "Error: Read EEPROM"},
        {12, "Error: Write EEPROM"},
        {13, "Error: Erase EEPROM"},
        {14, "Error: EEPROM not present"},
        {15, "Error: EEPROM not programmed"},
        {16, "Error: Invalid Argument"},
        {17, "A internal error occured. No description available."},
        {18, "A internal error occured. No description available"},
        {19, "A internal error occured. No description available."},
        {999, "A internal error occured. No description available."},
        {1000, "Error loading driver library: FTD2XX.DLL"},
        {1001, "Error loading procedure adress"},
    };
    for (const auto &[code, text] : table)
        EXPECT_EQ(TFTDIWrapper::ErrorText(code), QLatin1String(text)) << code;
}

TEST_F(FTDIWrapper, MissingLibraryIsTriedOnceAndEveryOperationRaisesItsLoadError)
{
    const QString path = Dir() + QStringLiteral("/libftd2xx.so");
    TFTDIWrapper wrapper(path);
    wrapper.Bind();
    EXPECT_FALSE(wrapper.IsLoaded());
    // Kept for the loop below, which expects each operation to raise this same text. The pattern
    // fixes only the form of the error number, not its value.
    const QString error = wrapper.LoadErrorText();
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("^Error loading driver library: FTD2XX\\.DLL\\(WinAPI error code: \\d+\\)\\.$"))
                    .match(error)
                    .hasMatch())
        << error.toStdString();

    // The library appearing later changes nothing: there is no second attempt.
    ASSERT_TRUE(QFile::copy(QStringLiteral(FTDI_DRIVER_DOUBLE), path));
    wrapper.Bind();
    EXPECT_FALSE(wrapper.IsLoaded());
    for (const auto &[name, call] : Operations()) {
        // The init capture copies call, since C++17 cannot capture a structured binding directly.
        EXPECT_EQ(RaisedText([&, call = call] { call(wrapper); }), error) << name;
        // Asked again after each operation, because an operation could bind late by itself now
        // that the file exists.
        EXPECT_FALSE(wrapper.IsLoaded()) << name;
    }
}

TEST_F(FTDIWrapper, LoadsTheLibraryAndLogsItsPathAndVersion)
{
    // Set before the library loads, as the line counted below is written by the time Bind returns.
    // That line pads the middle version number to two digits, so 1.4.26 reads 1.04.26.
    SetLogMask(0x1000);
    TFTDIWrapper wrapper{QStringLiteral(FTDI_DRIVER_DOUBLE)};
    wrapper.Bind();
    ASSERT_TRUE(wrapper.IsLoaded());
    EXPECT_TRUE(wrapper.LoadErrorText().isEmpty());
    // The double reports library version 1.4.26.
    EXPECT_EQ(CountLog(QStringLiteral("FTDI library: ") + wrapper.ResolvedPath() + QStringLiteral(", version 1.04.26")),
              1)
        << LogTexts().join(QLatin1Char('\n')).toStdString();
}

TEST_F(FTDIWrapper, AFunctionTheLibraryLacksRaisesTheProcedureText)
{
    TFTDIWrapper wrapper{QStringLiteral(FTDI_DRIVER_DOUBLE_PARTIAL)};
    wrapper.Bind();
    // Binding succeeds without the function; the gap shows only when that function is called.
    ASSERT_TRUE(wrapper.IsLoaded());
    EXPECT_EQ(RaisedText([&] { wrapper.SetBitMode(nullptr, 0, 0); }),
              QStringLiteral("Error loading procedure adress (WinAPI error code: 0)."));
    // Starts at 7 so that the 0 afterwards proves the call wrote it.
    uint32_t count = 7;
    wrapper.CreateDeviceInfoList(count);
    EXPECT_EQ(count, 0u);
}

TEST_F(FTDIWrapper, AStatusOtherThanZeroRaisesItsTextWithTheErrorNumber)
{
    TSimFTDIDevice sim{QStringLiteral(FTDI_DRIVER_DOUBLE)};
    for (const uint32_t status : {4u, 17u, 18u}) {
        // The last argument limits the failure to one call, so each pass sets its own and the call
        // after the loop succeeds.
        sim.Fail("FT_CreateDeviceInfoList", status, 1);
        uint32_t count = 0;
        EXPECT_EQ(RaisedText([&] { sim.Wrapper().CreateDeviceInfoList(count); }),
                  TFTDIWrapper::ErrorText(status) + QStringLiteral(" (WinAPI error code: 0)."))
            << status;
    }
    uint32_t count = 9;
    sim.Wrapper().CreateDeviceInfoList(count);
    EXPECT_EQ(count, 0u);
}
