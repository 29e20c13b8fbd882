#pragma once

#include <optional>
#include <string>

// Machine-scoped data protection with the fixed entropy; the printable form is Base64 in lines
// of 76 characters. A failure of the platform's service is shown to the user in a message box.
std::optional<std::string> ProtectWithDataProtection(const std::string& clear);
std::optional<std::string> RestoreWithDataProtection(const std::string& printable);
