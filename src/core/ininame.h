#pragma once

#include <string>
#include <string_view>

namespace sarvento {

// The bare settings-file name for an executable path: the file name after the last "/", "\" or ":",
// cut before its first "." unless the name begins with one, followed by ".ini".
std::string IniFileName(std::string_view executablePath);

}  // namespace sarvento
