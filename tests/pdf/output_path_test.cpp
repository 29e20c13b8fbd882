// The destination dialog's names: the document name rule, the path split, the composed output
// path with its fallbacks, and the temporary names.
#include "pdf/output_path.h"

#include <gtest/gtest.h>

#include "pdf/password_rule.h"

#include <cwchar>
#include <string>

namespace {

using output_path::ComposeOutputPath;

TEST(OutputPath, DocumentNameRule) {
    const struct {
        const wchar_t* document;
        const wchar_t* proposed;
    } cases[] = {
        {L"Report.final.doc", L"Report.pdf"},  // cut at the first full stop, not the last
        {L"Notes", L"Notes"},                  // no full stop: unchanged, no extension added
        {L"", L""},
        {L".profile", L".pdf"},
        {L"Bericht für März.txt", L"Bericht für März.pdf"},
        {L"https://example.org/page", L"https://example.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(output_path::DocumentOutputName(c.document), c.proposed) << c.document;
}

TEST(OutputPath, SplitCutsLikeThePathSplitter) {
    const struct {
        const wchar_t* path;
        const wchar_t *drive, *directory, *baseName, *extension;
    } cases[] = {
        {L"C:\\Out\\report.v2.pdf", L"C:", L"\\Out\\", L"report.v2", L".pdf"},
        {L"report", L"", L"", L"report", L""},
        {L"C:report.txt", L"C:", L"", L"report", L".txt"},
        {L"D:\\Folder.d\\", L"D:", L"\\Folder.d\\", L"", L""},
        {L"\\\\server\\share\\a.pdf", L"", L"\\\\server\\share\\", L"a", L".pdf"},
        {L"sub/dir/name.", L"", L"sub/dir/", L"name", L"."},
        {L" ", L"", L"", L" ", L""},
    };
    for (const auto& c : cases) {
        output_path::PathParts p = output_path::SplitPath(c.path);
        EXPECT_EQ(p.drive, c.drive) << c.path;
        EXPECT_EQ(p.directory, c.directory) << c.path;
        EXPECT_EQ(p.baseName, c.baseName) << c.path;
        EXPECT_EQ(p.extension, c.extension) << c.path;
    }
}

TEST(OutputPath, ComposedFromTypedNameRecentFolderAndDocuments) {
    const std::wstring documents = L"C:\\Users\\ann\\Documents";
    const std::wstring longFolder = L"C:\\" + std::wstring(300, L'd') + L"\\";
    const struct {
        std::wstring typed;
        std::wstring recent;
        std::wstring composed;
        bool asksForDocuments;
    } cases[] = {
        // No folder typed and none stored: the documents folder.
        {L"report", L"", documents + L"\\report.pdf", true},
        // A stored folder, with or without its final separator.
        {L"report", L"E:\\Recent", L"E:\\Recent\\report.pdf", false},
        {L"report", L"E:\\Recent\\", L"E:\\Recent\\report.pdf", false},
        // A folder only: the default base name and extension.
        {L"C:\\Out\\", L"E:\\Recent", L"C:\\Out\\Imagrel.pdf", false},
        {L"", L"", documents + L"\\Imagrel.pdf", true},
        // A typed extension stays as typed.
        {L"C:\\Out\\scan.tif", L"", L"C:\\Out\\scan.tif", false},
        {L"notes.final", L"E:\\R", L"E:\\R\\notes.final", false},
        // A drive without a directory is a folder of its own.
        {L"C:report", L"E:\\R", L"C:\\report.pdf", false},
        // The silent default name of one blank is a base name.
        {L" ", L"E:\\R", L"E:\\R\\ .pdf", false},
        // Any script, and paths beyond the old 260-character limit.
        {L"Отчёт 報告", L"E:\\Файлы", L"E:\\Файлы\\Отчёт 報告.pdf", false},
        {longFolder + L"x", L"", longFolder + L"x.pdf", false},
    };
    for (const auto& c : cases) {
        bool asked = false;
        std::wstring composed = ComposeOutputPath(c.typed, c.recent, [&] {
            asked = true;
            return documents;
        });
        EXPECT_EQ(composed, c.composed) << c.typed.size();
        EXPECT_EQ(asked, c.asksForDocuments) << c.typed.size();
    }
}

TEST(OutputPath, TemporaryNamesAndBrowseStart) {
    EXPECT_EQ(output_path::ReplaceExtension(L"C:\\Temp\\CLP1A2.tmp", L".tif"),
              L"C:\\Temp\\CLP1A2.tif");
    EXPECT_EQ(output_path::ReplaceExtension(L"C:\\Temp\\CLP1A2.tif", L".pdf"),
              L"C:\\Temp\\CLP1A2.pdf");
    EXPECT_EQ(output_path::ReplaceExtension(L"C:\\T.d\\CLP7", L".tif"), L"C:\\T.d\\CLP7.tif");

    output_path::BrowseStart start = output_path::BrowseStartFor(L"C:\\Out\\report.pdf");
    EXPECT_EQ(start.folder, L"C:\\Out\\");
    EXPECT_EQ(start.fileName, L"report");
    start = output_path::BrowseStartFor(L"report");
    EXPECT_EQ(start.folder, L"");
    EXPECT_EQ(start.fileName, L"report");
}

// Blanks are part of a password: a password of blanks is a password, and " x" is not "x".
TEST(PasswordRule, TheTextAsTyped) {
    using password_rule::State;
    const struct {
        const wchar_t *password, *confirmation;
        State state;
    } cases[] = {
        {L"", L"", State::kNone},
        {L"", L"left over", State::kNone},
        {L"s3cret", L"s3cret", State::kConfirmed},
        {L"s3cret", L"", State::kUnconfirmed},
        {L"s3cret", L"S3cret", State::kUnconfirmed},
        {L" x", L" x", State::kConfirmed},
        {L" x", L"x", State::kUnconfirmed},
        {L"   ", L"   ", State::kConfirmed},
        {L"   ", L"", State::kUnconfirmed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(password_rule::Check(c.password, c.confirmation), c.state)
            << "'" << std::string(c.password, c.password + std::wcslen(c.password)) << "'";
}

}  // namespace
