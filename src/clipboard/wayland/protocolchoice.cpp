/*
 * Both choosers look through the advertised globals with Find and copy the match's name, with a
 * version lowered to this client's own; without a match they return a default GlobalToBind, whose
 * version is 0.
 */
#include "clipboard/wayland/protocolchoice.h"

#include <algorithm>

namespace sarvento::wayland {
namespace {

// The highest versions this client speaks. Version 1 of the wlr manager is enough: version 2 only
// adds the primary selection, which the program does not follow.
constexpr std::uint32_t kExtVersion = 1;
constexpr std::uint32_t kWlrVersion = 1;
constexpr std::uint32_t kSeatVersion = 1;

// The result points into `globals`, so it holds only while that vector lives unchanged.
const AdvertisedGlobal* Find(const std::vector<AdvertisedGlobal>& globals, const char* interface) {
  const auto found =
      std::find_if(globals.begin(), globals.end(), [interface](const AdvertisedGlobal& global) {
        return global.interface == interface && global.version > 0;
      });
  return found == globals.end() ? nullptr : &*found;
}

}  // namespace

GlobalToBind ChooseDataControl(const std::vector<AdvertisedGlobal>& globals) {
  if (const AdvertisedGlobal* ext = Find(globals, kExtManager)) {
    return {DataControlProtocol::Ext, ext->name, std::min(ext->version, kExtVersion)};
  }
  if (const AdvertisedGlobal* wlr = Find(globals, kWlrManager)) {
    // A manager advertised at version 2 gives min(2, 1) = 1.
    return {DataControlProtocol::Wlr, wlr->name, std::min(wlr->version, kWlrVersion)};
  }
  return {};
}

GlobalToBind ChooseSeat(const std::vector<AdvertisedGlobal>& globals) {
  if (const AdvertisedGlobal* seat = Find(globals, kSeat)) {
    // The protocol is None for a found seat too; only the version tells it from no seat: 1 against
    // 0.
    return {DataControlProtocol::None, seat->name, std::min(seat->version, kSeatVersion)};
  }
  return {};
}

const char* ProtocolName(DataControlProtocol protocol) {
  switch (protocol) {
    case DataControlProtocol::Ext:
      return kExtManager;
    case DataControlProtocol::Wlr:
      return kWlrManager;
    // Shares the return below with a value outside the enumeration.
    case DataControlProtocol::None:
      break;
  }
  return "none";
}

}  // namespace sarvento::wayland
