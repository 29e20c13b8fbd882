// Uncoil.dll as the uninstaller uses it: loaded by full path, exports looked up by name.
#include "uninstall/uncoil.h"

#include <gtest/gtest.h>
#include <winspool.h>

#include <string>
#include <vector>

#include "framework/handles.h"
#include "tests/support/processes.h"
#include "tests/uninstall/stand_in_pellacor.h"

namespace {

char* Name() {
    return const_cast<char*>(kPrinterName);
}

// Wine's own PostScript driver stands in for the product's printer driver.
bool InstallDriver() {
    char driverFile[] = "wineps.drv", dataFile[] = "generic.ppd";
    DRIVER_INFO_3A driver{};
    driver.cVersion = 3;
    driver.pName = Name();
    driver.pDriverPath = driverFile;
    driver.pDataFile = dataFile;
    driver.pConfigFile = driverFile;
    return AddPrinterDriverExA(nullptr, 3, reinterpret_cast<BYTE*>(&driver), APD_COPY_NEW_FILES) !=
           FALSE;
}

bool InstallPrinter() {
    char port[] = "FILE:", processor[] = "winprint", dataType[] = "RAW";
    PRINTER_INFO_2A printer{};
    printer.pPrinterName = Name();
    printer.pPortName = port;
    printer.pDriverName = Name();
    printer.pPrintProcessor = processor;
    printer.pDatatype = dataType;
    fw::UniquePrinter handle(AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&printer)));
    return static_cast<bool>(handle);
}

bool PrinterExists() {
    HANDLE handle = nullptr;
    if (!OpenPrinterA(Name(), &handle, nullptr)) return false;
    fw::UniquePrinter opened(handle);
    return true;
}

bool DriverExists() {
    DWORD needed = 0, count = 0;
    EnumPrinterDriversA(nullptr, nullptr, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed + 1);
    if (!EnumPrinterDriversA(nullptr, nullptr, 1, buffer.data(), needed, &needed, &count)) {
        return false;
    }
    const auto* drivers = reinterpret_cast<const DRIVER_INFO_1A*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        if (std::string(drivers[i].pName) == kPrinterName) return true;
    }
    return false;
}

class UncoilDll : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(library_);
        initialize_ = library_.Export<UncoilExport>("UninstInitialize");
        unInitialize_ = library_.Export<UncoilExport>("UninstUnInitialize");
        ASSERT_NE(initialize_, nullptr);
        ASSERT_NE(unInitialize_, nullptr);
    }
    testing_support::LoadedLibrary library_{L"Uncoil.dll"};
    UncoilExport initialize_ = nullptr;
    UncoilExport unInitialize_ = nullptr;
};

TEST_F(UncoilDll, ResultIsTheErrorOfTheLastFailingSpoolerStep) {
    // Nothing installed: every step fails; the driver step comes last. Windows reports
    // ERROR_UNKNOWN_PRINTER_DRIVER for it; Wine reports nothing, and the library then names
    // the same code rather than the close step's ERROR_INVALID_HANDLE left over from before.
    EXPECT_EQ(initialize_(0, 0, 0), static_cast<int>(ERROR_UNKNOWN_PRINTER_DRIVER));

    if (!InstallDriver()) GTEST_SKIP() << "this spooler does not let a test install a driver";
    // Driver only: the printer steps fail, the driver step succeeds and leaves their result.
    EXPECT_EQ(initialize_(0, 0, 0), static_cast<int>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(DriverExists());

    ASSERT_TRUE(InstallDriver());
    if (!InstallPrinter()) GTEST_SKIP() << "this spooler does not let a test install a printer";
    ASSERT_TRUE(PrinterExists());
    EXPECT_EQ(initialize_(0, 0, 0), 0);
    EXPECT_FALSE(PrinterExists());
    EXPECT_FALSE(DriverExists());
}

TEST_F(UncoilDll, UnInitializeDoesNothingWhateverItIsGiven) {
    const DWORD arguments[][3] = {{0, 0, 0}, {1, 2, 3}, {0xFFFFFFFF, 0x80000000, 0x7FFFFFFF}};
    for (const auto& a : arguments) EXPECT_EQ(unInitialize_(a[0], a[1], a[2]), 0);
}

TEST_F(UncoilDll, ClosesOwnedDialogsDeepestFirstThenQuitsPellacor) {
    StandInPellacor pellacor;
    ASSERT_TRUE(pellacor.WaitUntilReady(10000));

    EXPECT_EQ(initialize_(0, 0, 0), static_cast<int>(ERROR_UNKNOWN_PRINTER_DRIVER));
    ASSERT_TRUE(pellacor.WaitUntilDone(10000)) << "the stand-in's message loop did not end";

    // Each dialog is posted WM_CLOSE once per sweep; after the first has closed it, later
    // ones find no window. Only the first of a run of equal events counts. When the box's own
    // loop hands back control depends on whether the dialog's close was already queued, so
    // "box returned" is only required to come before the end.
    std::vector<std::string> events;
    bool boxReturned = false;
    for (const std::string& event : pellacor.Events()) {
        if (event == "box returned") {
            boxReturned = true;
            continue;
        }
        if (event == "loop ended") {
            EXPECT_TRUE(boxReturned) << "the box never returned";
        }
        if (events.empty() || events.back() != event) events.push_back(event);
    }
    const std::vector<std::string> expected = {"box closed", "dialog closed", "quit pellacor",
                                               "loop ended"};
    EXPECT_EQ(events, expected);
}

}  // namespace
