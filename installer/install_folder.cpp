#include "installer/install_folder.h"

namespace setup {

std::wstring FolderWithoutSeparator(std::wstring folder) {
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    return folder;
}

}  // namespace setup
