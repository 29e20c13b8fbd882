/*
 * Builds the two page addresses from kSiteRoot, a fixed product id and the version; "2.1" ends
 * each with "&Version=2.1".
 */
#include "common/web_links.h"

namespace web_links {

std::wstring UpdatesAddress(const std::wstring& productVersion) {
    return std::wstring(kSiteRoot) + L"/ProductUpdates.aspx?ProductID=10&Version=" + productVersion;
}

std::wstring QuestionsAddress(const std::wstring& productVersion) {
    return std::wstring(kSiteRoot) + L"/FAQs.aspx?ProductID=10&Version=" + productVersion;
}

}  // namespace web_links
