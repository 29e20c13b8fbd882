// Names of the destination dialog that need no Windows API: the output name proposed from the
// print document's name, the composition of the PDF's full path from what the user typed, and
// the job's temporary file names. Paths use "\" as the separator, as the file system does.
#pragma once

#include <functional>
#include <string>

namespace output_path {

constexpr const wchar_t* kDefaultBaseName = L"Imagrel";
constexpr const wchar_t* kDefaultExtension = L".pdf";

// A path cut the way the C library's path splitter cuts it: "C:" (or empty), the directory with
// its final separator, the base name, and the extension from the last full stop of the last
// component, with that full stop.
struct PathParts {
    std::wstring drive;
    std::wstring directory;
    std::wstring baseName;
    std::wstring extension;
};

PathParts SplitPath(const std::wstring& path);

// The output name proposed for a print document: cut before the first full stop and ".pdf"
// appended ("Report.final.doc" becomes "Report.pdf"); a name without a full stop is kept as it
// is, with no extension added.
std::wstring DocumentOutputName(const std::wstring& documentName);

// The full path of the PDF for a typed `fileName`: its own drive and directory, or else
// `recentPath`, or else `documentsFolder()` (called only when needed); then the base name or
// "Imagrel", then the extension or ".pdf". An empty `recentPath` counts as absent.
std::wstring ComposeOutputPath(const std::wstring& fileName, const std::wstring& recentPath,
                               const std::function<std::wstring()>& documentsFolder);

// `path` with its last full stop and everything after it replaced by `extension` (with its own
// full stop); a path without a full stop gets `extension` appended.
std::wstring ReplaceExtension(const std::wstring& path, const std::wstring& extension);

// Where the Save As dialog starts for a typed name: its folder (drive and directory) and the
// base name it offers.
struct BrowseStart {
    std::wstring folder;
    std::wstring fileName;
};
BrowseStart BrowseStartFor(const std::wstring& fileName);

}  // namespace output_path
