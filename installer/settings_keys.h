#pragma once

namespace setup {

// Removes the machine's settings key and the maker's keys above it, each only when nothing is left
// in it: the installer removes the values it wrote, and an administrator's own values (an e-mail
// text, say) keep their key. Looks at the 64-bit view, where the 64-bit Pellacor reads.
void RemoveEmptySettingsKeys();

}  // namespace setup
