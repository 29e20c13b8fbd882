// The two pages of the product's web site that the About box links to.
#pragma once

#include <string>

namespace web_links {

// The site's host, scheme included; the pages below it take the product version as a query.
inline constexpr const wchar_t* kSiteRoot = L"https://pellacor.example.org";

// The version is appended as it is: the site expects it unescaped.
std::wstring UpdatesAddress(const std::wstring& productVersion);
std::wstring QuestionsAddress(const std::wstring& productVersion);

}  // namespace web_links
