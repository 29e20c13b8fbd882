/*
 * Splits and builds output paths with plain string work: SplitPath cuts a path into drive,
 * directory, base name and extension, and ComposeOutputPath and BrowseStartFor rebuild a folder
 * and a name from those parts.
 */
#include "pdf/output_path.h"

namespace output_path {

namespace {

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

}  // namespace

PathParts SplitPath(const std::wstring& path) {
    PathParts parts;
    size_t start = 0;
    if (path.size() >= 2 && path[1] == L':') {
        parts.drive = path.substr(0, 2);
        start = 2;
    }
    size_t lastSeparator = std::wstring::npos;
    for (size_t i = start; i < path.size(); ++i)
        if (IsSeparator(path[i])) lastSeparator = i;
    size_t nameStart = start;
    if (lastSeparator != std::wstring::npos) {
        parts.directory = path.substr(start, lastSeparator + 1 - start);
        nameStart = lastSeparator + 1;
    }
    std::wstring name = path.substr(nameStart);
    // The last full stop of the last component starts the extension: "C:\Docs\report.v2.pdf" gives
    // "C:", "\Docs\", "report.v2" and ".pdf".
    size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos) {
        parts.baseName = name;
    } else {
        parts.baseName = name.substr(0, dot);
        parts.extension = name.substr(dot);
    }
    return parts;
}

std::wstring DocumentOutputName(const std::wstring& documentName) {
    // Uses the first full stop, unlike SplitPath, which uses the last.
    size_t dot = documentName.find(L'.');
    if (dot == std::wstring::npos) return documentName;
    return documentName.substr(0, dot) + kDefaultExtension;
}

std::wstring ComposeOutputPath(const std::wstring& fileName, const std::wstring& recentPath,
                               const std::function<std::wstring()>& documentsFolder) {
    PathParts parts = SplitPath(fileName);
    std::wstring path = parts.drive + parts.directory;
    if (path.empty()) path = recentPath;
    if (path.empty() && documentsFolder) path = documentsFolder();
    // A folder without a final separator gets one, so a bare drive works: "C:report" becomes
    // "C:\report.pdf"; with no folder at all, the name stands alone.
    if (!path.empty() && !IsSeparator(path.back())) path += L'\\';
    path += parts.baseName.empty() ? std::wstring(kDefaultBaseName) : parts.baseName;
    // A typed extension comes with its full stop: the split keeps it.
    path += parts.extension.empty() ? std::wstring(kDefaultExtension) : parts.extension;
    return path;
}

std::wstring ReplaceExtension(const std::wstring& path, const std::wstring& extension) {
    size_t dot = path.rfind(L'.');
    // A full stop in a folder's name is not the file's extension.
    size_t separator = path.find_last_of(L"\\/");
    // In "C:\a.b\file" the dot lies before the last separator, so the extension is appended.
    if (dot == std::wstring::npos || (separator != std::wstring::npos && dot < separator))
        return path + extension;
    return path.substr(0, dot) + extension;
}

BrowseStart BrowseStartFor(const std::wstring& fileName) {
    PathParts parts = SplitPath(fileName);
    return {parts.drive + parts.directory, parts.baseName};
}

}  // namespace output_path
