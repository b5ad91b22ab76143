#include "core/ininame.h"

namespace sarvento {

std::string IniFileName(std::string_view executablePath) {
  // Linux paths split at "/"; "\" and ":" still split so that a path in the old notation gives the
  // same bare name.
  const auto lastSeparator = executablePath.find_last_of("/\\:");
  std::string_view name =
      lastSeparator == std::string_view::npos ? executablePath : executablePath.substr(lastSeparator + 1);
  // A leading "." marks a hidden file, not an extension: such a name is kept whole.
  const auto firstDot = name.find('.');
  if (firstDot != std::string_view::npos && firstDot >= 1) {
    name = name.substr(0, firstDot);
  }
  std::string result(name);
  result += ".ini";
  return result;
}

}  // namespace sarvento
