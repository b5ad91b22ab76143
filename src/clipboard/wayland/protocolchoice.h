// Which data-control protocol to bind, chosen from the globals a compositor advertises. Plain code, so
// the choice is tested against made-up registries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sarvento::wayland {

enum class DataControlProtocol { None, Ext, Wlr };

// One wl_registry.global event.
struct AdvertisedGlobal {
  std::uint32_t name = 0;
  std::string interface;
  std::uint32_t version = 0;
};

// What to bind: the global's name, and the version to ask for (never above what the compositor
// advertises nor above what this client speaks).
struct GlobalToBind {
  DataControlProtocol protocol = DataControlProtocol::None;
  std::uint32_t name = 0;
  std::uint32_t version = 0;
};

inline constexpr char kExtManager[] = "ext_data_control_manager_v1";
inline constexpr char kWlrManager[] = "zwlr_data_control_manager_v1";
inline constexpr char kSeat[] = "wl_seat";

// ext_data_control_manager_v1 where offered, else zwlr_data_control_manager_v1, else none. A global
// advertised at version 0 is malformed and passed over.
GlobalToBind ChooseDataControl(const std::vector<AdvertisedGlobal>& globals);

// The seat whose selection is followed: the first wl_seat advertised (a desktop has one).
GlobalToBind ChooseSeat(const std::vector<AdvertisedGlobal>& globals);

const char* ProtocolName(DataControlProtocol protocol);

}  // namespace sarvento::wayland
