#include "legacy/PathSection.h"

#include "legacy/AsciiCase.h"
#include "platform/WideText.h"
#include "platform/WindowsPath.h"

#include <utility>
#include <vector>
#include <wx/translation.h>

namespace qv {

namespace {

bool endsWithSeparator(const wxString& text) {
    return !text.empty() && isSeparator(text.Last());
}

wxString withSeparator(const wxString& text) {
    return endsWithSeparator(text) ? text : text + '\\';
}

// "C:\Data\*.cpp;*.h" and "C:\Data;*.cpp;*.h": the folder, then the masks. The items are found
// from the end; only their bounds are kept, and the mask is joined once, so that a long list
// costs no more than its length.
void splitMaskList(wxString& folder, wxString& mask) {
    struct Item {
        std::size_t start;
        std::size_t end;
    };
    // The last item first.
    std::vector<Item> items;
    std::size_t end = folder.length();
    for (std::size_t cut = folder.rfind(';'); cut != wxString::npos;
         cut = end == 0 ? wxString::npos : folder.rfind(';', end - 1)) {
        items.push_back({cut + 1, end});
        end = cut;
    }
    // While the folder in front of the items holds a wildcard, its last level is an item too.
    // That folder is always the front of the text, so the text's first wildcard tells.
    const std::size_t firstWildcard = folder.find_first_of(wxS("*?"));
    while (firstWildcard < end) {
        const std::size_t cut = folder.rfind('\\', end - 1);
        if (cut == wxString::npos) {
            // "*.c;*.h": the first mask too, for the current folder.
            items.push_back({0, end});
            end = 0;
        } else {
            items.push_back({cut + 1, end});
            end = cut;
        }
    }
    // Empty items at the end of the list leave no trace; an empty item before a kept one leaves
    // its ";".
    const std::size_t count = items.size();
    std::size_t lastKept = 0;
    while (lastKept < count && items[lastKept].start == items[lastKept].end) {
        ++lastKept;
    }
    std::size_t length = 0;
    for (std::size_t i = lastKept; i < count; ++i) {
        length += items[i].end - items[i].start + 1;
    }
    mask.reserve(length);
    for (std::size_t i = count; i > lastKept; --i) {
        const Item& item = items[i - 1];
        mask.append(folder, item.start, item.end - item.start);
        if (i - 1 > lastKept) {
            mask += ';';
        }
    }
    folder.Truncate(end);
}

// A text without a list: a folder, a file, or a folder and a mask. A folder that exists is
// kept whole; anything else with a backslash keeps its folder part, whether or not it exists
// here, since the script may be meant for another machine.
void splitSingleMask(wxString& folder, wxString& mask, const Host& host) {
    if (!hasWildcard(folder) && host.pathKind(folder) == PathKind::Folder) {
        return;
    }
    const std::size_t backslash = folder.rfind('\\');
    if (backslash == wxString::npos) {
        mask = folder;
        folder.clear();
    } else {
        mask = folder.Mid(backslash + 1);
        folder.Truncate(backslash + 1);
    }
}

// Lexically resolves "." and ".." in an absolute path ("X:\..." or "\\server\share\...");
// ".." never climbs above the root.
wxString resolveLexically(const wxString& path) {
    std::size_t position = 0;
    wxString root;
    if (path.length() >= 2 && path[1] == ':') {
        root = path.Left(2) + '\\';
        position = 2;
    } else {
        // The server and share names belong to the root of a UNC path.
        root = wxS("\\\\");
        position = 2;
        for (int name = 0; name < 2; ++name) {
            while (position < path.length() && !isSeparator(path[position])) {
                root += path[position++];
            }
            root += '\\';
            ++position;
        }
    }
    std::vector<wxString> names;
    appendPathNames(path, position, names);
    wxString resolved = root;
    for (const wxString& part : names) {
        resolved += part + '\\';
    }
    return resolved;
}

// A relative folder is resolved by entering it from the current folder; one that cannot be
// entered is resolved lexically, so it still names a folder below the current one.
wxString resolveRelativeFolder(const wxString& folder, Host& host) {
    const wxString previous = withSeparator(host.currentFolder());
    const wxString candidate = withSeparator(previous + folder);
    if (!host.enterFolder(candidate)) {
        return resolveLexically(candidate);
    }
    const wxString entered = host.currentFolder();
    host.enterFolder(previous);
    return entered;
}

wxString driveLetter(int drive) {
    return wxString(static_cast<wxChar>('A' + drive - 1));
}

// Makes the folder absolute, with a trailing backslash; the special folder for all local hard
// drives stays as written. Returns what a folder that names no drive or share was taken in: the
// current folder (or a drive's), or the current drive; empty for any other folder.
wxString normalizeFolder(wxString& folder, Host& host) {
    wxString base;
    if (folder.empty()) {
        folder = host.currentFolder();
        base = folder;
    }
    if (folder.length() == 2 && folder[1] == ':') {
        const wxString driveFolder =
            host.driveCurrentFolder(static_cast<int>(lowerAscii(folder[0].GetValue())) - 'a' + 1);
        folder = driveFolder.empty() ? folder + '\\' : driveFolder;
        base = folder;
    } else if (folder.length() == 1) {
        if (folder[0] == '\\') {
            folder = driveLetter(host.currentDrive()) + wxS(":\\");
            base = folder.Left(2);
        }
    } else if (sameIgnoringAsciiCase(folder, wxGetTranslation(wxS("Local Hard Drives")))) {
        return base;
    } else if (folder[0] == '\\' && folder[1] != '\\') {
        base = driveLetter(host.currentDrive()) + wxS(":");
        folder = base + folder;
    } else if (folder[1] != '\\' && folder[1] != ':') {
        base = host.currentFolder();
        folder = resolveRelativeFolder(folder, host);
    }
    folder = withSeparator(folder);
    return base;
}

// Why a [Path] line is not read as it would be read by a person, or empty: the names it gives
// are taken as they stand.
wxString literalPathReason(const wxString& line) {
    if (line.find('"') != wxString::npos) {
        return "quotes are read as part of the names";
    }
    const std::size_t percent = line.find('%');
    const std::size_t closing = percent == wxString::npos ? percent : line.find('%', percent + 1);
    if (closing != wxString::npos && closing > percent + 1) {
        return line.substr(percent, closing - percent + 1) + " is not replaced by its value";
    }
    if (line.find('/') != wxString::npos) {
        return "\"/\" does not separate folders here";
    }
    return wxString();
}

} // namespace

void normalizePathBlock(wxString& folder, wxString& mask, Host& host) {
    normalizePathBlock(folder, mask, host, nullptr);
}

void normalizePathBlock(wxString& folder, wxString& mask, Host& host, wxString* base) {
    mask.clear();
    if (folder.find(';') != wxString::npos) {
        splitMaskList(folder, mask);
    } else {
        splitSingleMask(folder, mask, host);
    }
    const wxString takenIn = normalizeFolder(folder, host);
    if (base != nullptr) {
        *base = takenIn;
    }
    // An empty first item of a list leaves a ";" in front.
    if (mask.StartsWith(wxS(";"))) {
        mask.Remove(0, 1);
    }
}

std::size_t readPathBlock(std::string_view text, PathList& paths, Host& host,
                          ReadFindings* findings) {
    std::size_t lines = 0;
    const auto add = [&](wxString folder) {
        const wxString line = findings != nullptr ? folder : wxString();
        wxString mask;
        wxString base;
        normalizePathBlock(folder, mask, host, &base);
        if (findings != nullptr) {
            if (const wxString why = literalPathReason(line); !why.empty()) {
                findings->add(FindingKind::PathAsWritten,
                              shortenedText(line) + " read as the folder " + folder +
                                  " and the mask " + mask + " (" + why + ")");
            } else if (!base.empty()) {
                findings->add(
                    FindingKind::RelativeFolder,
                    (line.empty() ? wxString("an empty [Path] section") : shortenedText(line)) +
                        " taken in " + base);
            }
        }
        paths.push_back(FolderAndMask{std::move(folder), std::move(mask)});
        ++lines;
    };
    // The bytes of CR and LF stand for nothing else in UTF-8.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (end > start) {
            add(wideOfUtf8Units(text.substr(start, end - start)));
        }
        start = end + 1;
    }
    if (lines == 0) {
        add(wxString());
    }
    return lines;
}

} // namespace qv
