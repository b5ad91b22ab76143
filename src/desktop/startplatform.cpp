/*
 * Decides from the environment and the command line whether to force a platform and whether there
 * is no display to run on. The functions that take the variables as arguments only compute an
 * answer; the shorter ones read the process's environment for them, and ChooseStartPlatform also
 * writes the result back.
 */
#include "desktop/startplatform.h"

#include <cstdlib>
#include <cstring>

#include <QByteArray>
#include <QtGlobal>

namespace sarvento {
namespace {

bool IsSet(const char* value) {
  return value != nullptr && *value != '\0';
}

bool PlatformArgument(int argc, const char* const* argv) {
  // Qt reads its own options with one dash or two.
  for (int i = 1; i < argc; ++i) {
    if (argv[i] != nullptr &&
        (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string PlatformToForce(const char* waylandDisplay, const char* display, const char* qpaPlatform,
                            int argc, const char* const* argv) {
  if (!IsSet(waylandDisplay) || !IsSet(display) || IsSet(qpaPlatform) || PlatformArgument(argc, argv)) {
    return {};
  }
  return "xcb";
}

bool NoDisplayFound(const char* waylandDisplay, const char* display, const char* qpaPlatform, int argc,
                    const char* const* argv) {
  // Not the opposite of PlatformToForce: with DISPLAY alone set, this is false and nothing is
  // forced either.
  return !IsSet(waylandDisplay) && !IsSet(display) && !IsSet(qpaPlatform) && !PlatformArgument(argc, argv);
}

bool NoDisplayFound(int argc, const char* const* argv) {
  return NoDisplayFound(std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY"),
                        std::getenv("QT_QPA_PLATFORM"), argc, argv);
}

void ChooseStartPlatform(int argc, const char* const* argv) {
  const std::string platform = PlatformToForce(std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY"),
                                               std::getenv("QT_QPA_PLATFORM"), argc, argv);
  // A second call changes nothing, since the value set here then counts as a chosen platform.
  if (!platform.empty()) {
    qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(platform));
  }
}

}  // namespace sarvento
