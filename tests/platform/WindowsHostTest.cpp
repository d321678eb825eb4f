// The platform layer of Windows, on the real system (under Wine: C: is the prefix's drive_c, Z:
// is the build machine's root).
#include "platform/Console.h"
#include "platform/FileInput.h"
#include "platform/FileOutput.h"
#include "platform/FolderListing.h"
#include "platform/Host.h"
#include "platform/Interrupts.h"
#include "platform/windows/SystemPath.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <windows.h>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

wxString processFolder() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH + 1, buffer);
    return wxString(buffer, length);
}

void setAttributes(const std::string& path, DWORD attributes) {
    ASSERT_TRUE(SetFileAttributesW(systemPath(path).c_str(), attributes)) << path;
}

std::vector<std::string> sorted(const wxArrayString& texts) {
    std::vector<std::string> result;
    for (const wxString& text : texts) {
        result.push_back(text.utf8_string());
    }
    std::sort(result.begin(), result.end());
    return result;
}

// The entry `path` names, its folder opened; a folder that cannot be opened leaves it empty.
FolderEntry entryOf(const wxString& path, std::error_code& error) {
    FolderEntry entry;
    entryAt(path, entry, error);
    return entry;
}

FolderEntry entryOf(const wxString& path) {
    std::error_code error;
    FolderEntry entry = entryOf(path, error);
    EXPECT_TRUE(entry.folder) << path << ": " << error.message();
    return entry;
}

// A folder with a subfolder "Sub" and a file "a.txt".
class WindowsHost : public ::testing::Test {
protected:
    WindowsHost() {
        fs::create_directory(folder_.file("Sub"));
        writeBytes(folder_.file("a.txt"), "a");
    }

    wxString path(const std::string& name) const { return folder_.file(name); }

    TempFolder folder_;
    std::unique_ptr<Host> host_ = makeSystemHost();
};

TEST_F(WindowsHost, PathKindOnBothDrives) {
    EXPECT_EQ(host_->pathKind("C:\\"), PathKind::Folder);
    // The sources lie under the build machine's root, drive Z: under Wine.
    EXPECT_EQ(host_->pathKind(QV_EXAMPLES_DIR), PathKind::Folder);
    EXPECT_EQ(host_->pathKind(QV_EXAMPLES_DIR "/basic.txt"), PathKind::File);
    EXPECT_EQ(host_->pathKind(path("Sub")), PathKind::Folder);
    EXPECT_EQ(host_->pathKind(path("Sub\\..\\a.txt")), PathKind::File);
    EXPECT_EQ(host_->pathKind(path("nothing.txt")), PathKind::Nothing);
    EXPECT_EQ(host_->pathKind(""), PathKind::Nothing);
    EXPECT_EQ(host_->ansiCodePage(), GetACP());
}

// The system is handed the full path it would resolve itself, in its extended-length form, so
// that no length limit applies; a device name stays the device.
TEST_F(WindowsHost, PathsHandedToTheSystem) {
    const std::wstring extended = L"\\\\?\\";
    EXPECT_EQ(pathForSystem("a.txt"), extended + processFolder().ToStdWstring() + L"\\a.txt");
    EXPECT_EQ(pathForSystem(path("Sub") + "/./..//a.txt"), extended + path("a.txt").ToStdWstring());
    EXPECT_EQ(pathForSystem("C:/x/"), L"\\\\?\\C:\\x\\");
    EXPECT_EQ(pathForSystem("\\\\?\\C:\\x\\..\\y"), L"\\\\?\\C:\\x\\..\\y");
    EXPECT_EQ(pathForSystem("NUL"), L"\\\\.\\NUL");
}

TEST_F(WindowsHost, EnteringAFolderNeverChangesTheProcessFolder) {
    const wxString before = processFolder();
    EXPECT_EQ(host_->currentFolder(), before);

    ASSERT_TRUE(host_->enterFolder(path("Sub") + "\\.\\"));
    EXPECT_EQ(host_->currentFolder(), path("Sub"));
    EXPECT_EQ(processFolder(), before);
    // Relative paths now start from the entered folder.
    EXPECT_EQ(host_->pathKind("..\\a.txt"), PathKind::File);
    EXPECT_EQ(host_->pathKind("a.txt"), PathKind::Nothing);

    EXPECT_FALSE(host_->enterFolder("..\\nothing"));
    EXPECT_FALSE(host_->enterFolder("..\\a.txt"));
    EXPECT_EQ(host_->currentFolder(), path("Sub"));
    ASSERT_TRUE(host_->enterFolder(".."));
    EXPECT_EQ(host_->currentFolder(), wxString(folder_.path()));
    const wchar_t drive = path("")[0];
    EXPECT_EQ(host_->currentDrive(), static_cast<int>(towupper(drive)) - 'A' + 1);
}

TEST_F(WindowsHost, DrivesKeepTheirOwnCurrentFolders) {
    // The folder's drive is made a drive other than the current one by entering a folder on Z:.
    ASSERT_TRUE(host_->enterFolder(QV_EXAMPLES_DIR));
    ASSERT_EQ(host_->currentDrive(), 26);
    EXPECT_EQ(host_->driveCurrentFolder(26), host_->currentFolder());

    const wxString drive = path("").Left(1).Upper();
    const int number = static_cast<int>(drive[0].GetValue() - 'A' + 1);
    ASSERT_NE(number, 26);
    const std::wstring variable = L"=" + drive.ToStdWstring() + L":";
    // A drive without a current folder of its own answers its root.
    SetEnvironmentVariableW(variable.c_str(), nullptr);
    EXPECT_EQ(host_->driveCurrentFolder(number), drive + ":\\");

    ASSERT_TRUE(SetEnvironmentVariableW(variable.c_str(), path("Sub").wc_str()));
    EXPECT_EQ(host_->driveCurrentFolder(number), path("Sub"));
    // "X:name" starts from that drive's folder.
    EXPECT_EQ(host_->pathKind(drive + ":..\\a.txt"), PathKind::File);
    SetEnvironmentVariableW(variable.c_str(), nullptr);

    EXPECT_EQ(host_->driveCurrentFolder(0), "");
    EXPECT_EQ(host_->driveCurrentFolder(27), "");
}

TEST_F(WindowsHost, ListingLeavesOutHiddenSystemFilesAndFoldersAndIgnoresCase) {
    writeBytes(folder_.file("B.TXT"), "b");
    writeBytes(folder_.file("hidden.txt"), "h");
    writeBytes(folder_.file("system.txt"), "s");
    writeBytes(folder_.file("other.ini"), "o");
    fs::create_directory(folder_.file("dir.txt"));
    fs::create_directory(folder_.file("Sub"));
    fs::create_directory(folder_.file("hidden"));
    fs::create_directory(folder_.file("system"));
    setAttributes(folder_.file("hidden.txt"), FILE_ATTRIBUTE_HIDDEN);
    setAttributes(folder_.file("system.txt"), FILE_ATTRIBUTE_SYSTEM);
    setAttributes(folder_.file("hidden"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
    setAttributes(folder_.file("system"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM);

    const std::string prefix = folder_.file("");
    const FolderListing listing(path(""));
    std::error_code error;
    EXPECT_EQ(listing.failure(), ListingFailure::None);
    ASSERT_TRUE(listing.folder());
    EXPECT_EQ(sorted(listing.matchingFiles("*.txt", error)),
              (std::vector<std::string>{prefix + "B.TXT", prefix + "a.txt"}));
    EXPECT_EQ(sorted(listing.matchingFiles("A.TXT", error)),
              (std::vector<std::string>{prefix + "a.txt"}));
    EXPECT_EQ(sorted(listing.subfolders()), (std::vector<std::string>{"Sub", "dir.txt"}));
    // While the run holds the folder, its path names it: nobody renames it meanwhile.
    EXPECT_FALSE(MoveFileW(systemPath(folder_.path()).c_str(),
                           systemPath(folder_.path() + ".moved").c_str()));
    // A trailing separator and forward slashes give the same paths, with backslashes.
    wxString slashes = path("");
    slashes.Replace("\\", "/");
    const FolderListing withSlashes(slashes);
    EXPECT_EQ(sorted(withSlashes.matchingFiles("", error)),
              (std::vector<std::string>{prefix + "B.TXT", prefix + "a.txt", prefix + "other.ini"}));
    EXPECT_EQ(sorted(withSlashes.subfolders()), (std::vector<std::string>{"Sub", "dir.txt"}));
    EXPECT_FALSE(error);
    // A mask that names no file lists none, as on Linux: it is no failure of the listing. The
    // system also matches a mask against a name's short form ("PAGE~1.HTM"); only the name counts.
    writeBytes(folder_.file("page.html"), "p");
    for (const char* mask : {"nothing*.txt", "*.htm", "a:b", "a<\x01>b", "missing\\*"}) {
        EXPECT_TRUE(listing.matchingFiles(mask, error).empty()) << mask;
        EXPECT_FALSE(error) << mask << ": " << error.message();
    }
    // "x.*" also takes "x", the name without a dot, once.
    writeBytes(folder_.file("noext"), "n");
    EXPECT_EQ(sorted(listing.matchingFiles("noext.*", error)),
              (std::vector<std::string>{prefix + "noext"}));
    EXPECT_EQ(sorted(listing.matchingFiles("*.*", error)),
              (std::vector<std::string>{prefix + "B.TXT", prefix + "a.txt", prefix + "noext",
                                        prefix + "other.ini", prefix + "page.html"}));
    EXPECT_FALSE(error);
    const FolderListing missing(path("missing"));
    EXPECT_EQ(missing.failure(), ListingFailure::NoSuchFolder);
    EXPECT_TRUE(missing.matchingFiles("*", error).empty());
    EXPECT_EQ(FolderListing(path("a.txt")).failure(), ListingFailure::NoSuchFolder);
}

// The files of a drive's root are named from the root, "\\a.txt", as "/a.txt" on Linux. The
// drive is one of the test's own, over its folder; Wine makes no usable drive this way.
TEST_F(WindowsHost, RootListingNamesFilesFromTheRoot) {
    const DWORD used = GetLogicalDrives();
    wchar_t letter = L'Y';
    while (letter > L'D' && (used & (1u << (letter - L'A'))) != 0) {
        --letter;
    }
    ASSERT_GT(letter, L'D');
    const std::wstring drive = {letter, L':'};
    ASSERT_TRUE(DefineDosDeviceW(0, drive.c_str(), systemPath(folder_.path()).c_str()));
    const wxString before = processFolder();
    const bool entered = SetCurrentDirectoryW((drive + L"\\").c_str()) != 0;
    std::vector<std::string> files;
    std::error_code error;
    if (entered) {
        const FolderListing root("");
        files = sorted(root.matchingFiles("*.txt", error));
        SetCurrentDirectoryW(before.wc_str());
    }
    DefineDosDeviceW(DDD_REMOVE_DEFINITION, drive.c_str(), nullptr);
    if (!entered) {
        GTEST_SKIP() << "this system makes no drive over a folder";
    }
    EXPECT_EQ(files, std::vector<std::string>{"\\a.txt"});
    EXPECT_FALSE(error);
}

TEST_F(WindowsHost, InputsAreDiskFilesOnly) {
    wxFile file;
    FileAccess access;
    // Another program may be writing the file at the same time.
    const HANDLE writer =
        CreateFileW(systemPath(folder_.file("a.txt")).c_str(), GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    std::error_code error = std::make_error_code(std::errc::io_error);
    ASSERT_TRUE(openRegularFile(entryOf(path("a.txt")), Links::NotFollowed, file, access, error));
    EXPECT_FALSE(error);
    // No permission bits to pass on: an output takes its folder's permissions.
    EXPECT_EQ(access.readWriteBits, 0666u);
    char byte = 0;
    EXPECT_EQ(file.Read(&byte, 1), 1);
    EXPECT_EQ(byte, 'a');
    file.Close();
    CloseHandle(writer);

    const struct {
        wxString name;
        std::error_code error;
    } cases[] = {
        {path("Sub"), FileError::IsFolder},
        {path("nothing.txt"),
         std::error_code(static_cast<int>(ERROR_FILE_NOT_FOUND), std::system_category())},
        {"NUL", FileError::NotAFile},
        {path("NUL"), FileError::NotAFile},
    };
    for (const auto& c : cases) {
        wxFile other;
        EXPECT_FALSE(openRegularFile(entryOf(c.name), Links::NotFollowed, other, access, error))
            << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_FALSE(other.IsOpened()) << c.name;
    }
    // The console is a device where there is one; a process without one (as under Wine here)
    // cannot open it at all.
    wxFile console;
    error.clear();
    EXPECT_FALSE(openRegularFile(entryOf(path("CON")), Links::NotFollowed, console, access, error));
    EXPECT_TRUE(error);
}

// Outputs are told apart as Windows tells files apart: letter case and the way a path is
// written do not count.
TEST_F(WindowsHost, FileIdentityIgnoresHowThePathIsWritten) {
    writeBytes(folder_.file("b.txt"), "b");
    const auto a = fileIdentity(entryOf(path("a.txt")));
    ASSERT_TRUE(a);
    EXPECT_EQ(fileIdentity(entryOf(path("A.TXT"))), a);
    EXPECT_EQ(fileIdentity(entryOf(path("Sub\\..\\a.txt"))), a);
    EXPECT_NE(fileIdentity(entryOf(path("b.txt"))), a);
    EXPECT_NE(fileIdentity(entryOf(path("Sub"))), a);
    EXPECT_TRUE(fileIdentity(entryOf(path("Sub"))));
    EXPECT_FALSE(fileIdentity(entryOf(path("missing.txt"))));
}

// Writes `text` as the whole of the file at `path`; the reason for a failure goes to `error`.
bool writeOutput(const wxString& path, const std::string& text, std::error_code& error) {
    const FolderEntry output = entryOf(path, error);
    return output.folder && replaceFileContents(
                                output,
                                [&text](const ContentWriter& write, const ContentRestart&) {
                                    return write(text.data(), text.size());
                                },
                                FileAccess{}, error);
}

std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(WindowsHost, OutputsAreReplacedWholeOrNotAtAll) {
    std::error_code error;
    ASSERT_TRUE(writeOutput(path("out.qvk"), "first", error));
    EXPECT_EQ(readBytes(folder_.file("out.qvk")), "first");
    // The temporary file's hidden attribute does not stay with the output.
    EXPECT_EQ(GetFileAttributesW(systemPath(folder_.file("out.qvk")).c_str()) &
                  FILE_ATTRIBUTE_HIDDEN,
              0u);
    ASSERT_TRUE(writeOutput(path("out.qvk"), "second", error));
    EXPECT_EQ(readBytes(folder_.file("out.qvk")), "second");

    // Content begun again keeps only what came after.
    ASSERT_TRUE(replaceFileContents(
        entryOf(path("out.qvk")),
        [](const ContentWriter& write, const ContentRestart& restart) {
            return write("dropped", 7) && restart() && write("second", 6);
        },
        FileAccess{}, error));
    EXPECT_EQ(readBytes(folder_.file("out.qvk")), "second");

    EXPECT_FALSE(replaceFileContents(
        entryOf(path("out.qvk")),
        [](const ContentWriter& write, const ContentRestart&) { return write("par", 3) && false; },
        FileAccess{}, error));
    EXPECT_TRUE(error);
    EXPECT_EQ(readBytes(folder_.file("out.qvk")), "second");

    setAttributes(folder_.file("out.qvk"), FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(writeOutput(path("out.qvk"), "third", error));
    EXPECT_EQ(error, FileError::ReadOnly);
    EXPECT_EQ(readBytes(folder_.file("out.qvk")), "second");

    EXPECT_FALSE(writeOutput(path("Sub"), "x", error));
    EXPECT_EQ(error, FileError::IsFolder);
    // The output's folder is opened first: it is not there.
    EXPECT_FALSE(writeOutput(path("missing\\out.qvk"), "x", error));
    EXPECT_EQ(error,
              std::error_code(static_cast<int>(ERROR_FILE_NOT_FOUND), std::system_category()));
    // Nothing of the failed attempts is left behind.
    EXPECT_EQ(folderEntries(folder_.path()), (std::vector<std::string>{"Sub", "a.txt", "out.qvk"}));
}

// Sends the process a console's Ctrl-C, on a console of its own, and waits for the handler,
// which the system runs on a thread of its own; false when the system cannot send it.
bool sendCtrlC() {
    FreeConsole();
    if (!AllocConsole() || !GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
        return false;
    }
    for (int wait = 0; wait < 60000 && !interruptRequested(); ++wait) {
        Sleep(1);
    }
    // The console's host process ends with its last process attached.
    FreeConsole();
    return interruptRequested();
}

// An interrupt abandons the output being written, for the reason an interrupted read gives on
// either system: the old file stays as it was and nothing is left behind. In a child process of
// its own, since an interrupt cannot be taken back.
TEST_F(WindowsHost, InterruptedWriteKeepsTheOldOutput) {
    std::error_code error;
    ASSERT_TRUE(writeOutput(path("out.qvk"), "old", error));
    const auto interruptedWrite = [this]() {
        catchInterrupts();
        if (!sendCtrlC()) {
            std::exit(2);
        }
        std::error_code interrupted;
        const bool written = writeOutput(path("out.qvk"), "new", interrupted);
        const std::vector<std::string> left = {"Sub", "a.txt", "out.qvk"};
        const bool clean =
            !written && interrupted == std::make_error_code(std::errc::interrupted) &&
            readBytes(folder_.file("out.qvk")) == "old" && folderEntries(folder_.path()) == left;
        std::exit(clean ? 0 : 1);
    };
    EXPECT_EXIT(interruptedWrite(), ::testing::ExitedWithCode(0), "");
}

TEST_F(WindowsHost, RedirectedTextIsUtf8) {
    const std::string capture = folder_.file("capture");
    std::FILE* out = _wfopen(systemPath(capture).c_str(), L"wb");
    ASSERT_NE(out, nullptr);
    std::string line;
    appendText(line, wxString(L"a\u00E9\u0416\U0001F600"));
    appendPath(line, wxString(L"\\\xD800x"));
    writeLine(out, line);
    std::fclose(out);
    EXPECT_EQ(readBytes(capture), "a\xC3\xA9\xD0\x96\xF0\x9F\x98\x80\\\xEF\xBF\xBDx\n");
}

} // namespace
} // namespace qv::test
