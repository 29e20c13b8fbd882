#pragma once

#include <string>

namespace setup {

// The installer's folder properties end in a backslash; the machine's "Location" names the folder
// without one, since Pellacor appends "\Vaultine.dll" to it. A drive's root keeps its backslash.
std::wstring FolderWithoutSeparator(std::wstring folder);

}  // namespace setup
