// The host of a Linux machine: the drive emulation with drive Z: over "/", and the ANSI code
// page of the user's language. WindowsHostTest covers the host of a Windows one.
#include "platform/Host.h"
#include "platform/posix/SystemHost.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

TEST(LinuxSystemHost, SeesTheProcessFolderOnDriveZ) {
    TempFolder folder;
    fs::create_directory(folder.file("sub"));
    const fs::path previous = fs::current_path();
    // The host is made while the process stands in the temporary folder, and the old folder is
    // restored before any check. The checks therefore pass only if the host keeps the folder it
    // was made in.
    fs::current_path(folder.path());
    const std::unique_ptr<Host> host = makeSystemHost();
    fs::current_path(previous);

    // A folder "/tmp/x" is expected as "Z:\tmp\x".
    wxString expected = "Z:" + wxString(folder.path());
    expected.Replace("/", "\\");
    EXPECT_EQ(host->currentFolder(), expected);
    // Drives count from A as 1, so Z is 26.
    EXPECT_EQ(host->currentDrive(), 26);
    EXPECT_EQ(host->pathKind("sub"), PathKind::Folder);
    EXPECT_EQ(host->pathKind("Z:\\"), PathKind::Folder);
    EXPECT_EQ(host->pathKind("C:\\"), PathKind::Nothing);
}

TEST(LinuxSystemHost, LocaleNamesSelectTheWindowsCodePage) {
    const struct {
        const char* locale;
        unsigned codePage;
    } cases[] = {
        {"ru_RU.UTF-8", 1251},  {"pl_PL", 1250},      {"el_GR.UTF-8", 1253},
        {"tr_TR", 1254},        {"ja_JP.eucJP", 932}, {"zh_TW.UTF-8", 950},
        {"zh_CN.GB18030", 936}, {"ko_KR", 949},       {"de_DE@euro", 1252},
        {"en_US.UTF-8", 1252},  {"C", 1252},          {"POSIX", 1252},
    };
    // The territory matters for Chinese (zh_TW gives 950, zh_CN 936), while an encoding suffix
    // does not: ja_JP.eucJP still gives 932.
    for (const auto& c : cases) {
        EXPECT_EQ(ansiCodePageForLocale(c.locale), c.codePage) << c.locale;
    }
}

// The code page comes from the locale variables; Windows has its own (GetACP).
TEST(LinuxSystemHost, FirstSetLocaleVariableDecides) {
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    std::string saved[3];
    bool wasSet[3];
    for (int i = 0; i < 3; ++i) {
        // The text is copied because later setenv and unsetenv calls may invalidate the pointer
        // getenv returns.
        const char* value = std::getenv(names[i]);
        wasSet[i] = value != nullptr;
        saved[i] = wasSet[i] ? value : "";
    }

    // An empty LC_ALL counts as unset, so LC_CTYPE decides with 1251, ahead of the 1250 of LANG.
    setenv("LC_ALL", "", 1);
    setenv("LC_CTYPE", "ru_RU.UTF-8", 1);
    setenv("LANG", "pl_PL.UTF-8", 1);
    EXPECT_EQ(ansiCodePageFromEnvironment(), 1251u);
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    EXPECT_EQ(ansiCodePageFromEnvironment(), 1250u);
    unsetenv("LANG");
    // With none of the three set, the result is 1252, as for "C".
    EXPECT_EQ(ansiCodePageFromEnvironment(), 1252u);

    // A variable that was unset is removed again, not left empty.
    for (int i = 0; i < 3; ++i) {
        if (wasSet[i]) {
            setenv(names[i], saved[i].c_str(), 1);
        } else {
            unsetenv(names[i]);
        }
    }
}

} // namespace
} // namespace qv::test
