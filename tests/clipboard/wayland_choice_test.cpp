// Which data-control protocol and seat the Wayland clipboard client binds, from a compositor's globals.
// (sway 1.7 offers only the wlr protocol, so the choice of ext-data-control is proved here.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clipboard/wayland/protocolchoice.h"

namespace sarvento::wayland {
namespace {

// An expected value left as {} is a default-built GlobalToBind, so such a case demands that
// nothing is chosen: protocol, name and version are each compared with their defaults.
struct ProtocolCase {
  const char* what;
  std::vector<AdvertisedGlobal> globals;
  GlobalToBind expected;
};

// The protocol decides, not the position in the list: ext announced after wlr still wins, with
// name 4. The version to bind stays at 1 even where the compositor advertises more, so ext at 3
// and wlr at 2 both give 1. Interface names have to match in full.
TEST(WaylandChoiceTest, ExtDataControlIsPreferredAndVersionsAreCapped) {
  const std::vector<ProtocolCase> cases = {
      {"nothing offered", {{1, "wl_compositor", 5}, {2, "wl_seat", 7}}, {}},
      {"wlr only (sway 1.7, KWin before 6.2)",
       {{1, "wl_seat", 7}, {9, "zwlr_data_control_manager_v1", 2}},
       {DataControlProtocol::Wlr, 9, 1}},
      {"both, ext announced last",
       {{3, "zwlr_data_control_manager_v1", 2}, {1, "wl_seat", 8}, {4, "ext_data_control_manager_v1", 1}},
       {DataControlProtocol::Ext, 4, 1}},
      {"ext at a newer version than spoken here",
       {{5, "ext_data_control_manager_v1", 3}},
       {DataControlProtocol::Ext, 5, 1}},
      {"a malformed ext at version 0 falls back to wlr",
       {{5, "ext_data_control_manager_v1", 0}, {6, "zwlr_data_control_manager_v1", 1}},
       {DataControlProtocol::Wlr, 6, 1}},
      {"a name that only starts like one",
       {{7, "zwlr_data_control_manager_v1_x", 1}, {8, "ext_data_control_manager", 1}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const GlobalToBind chosen = ChooseDataControl(c.globals);
    EXPECT_EQ(chosen.protocol, c.expected.protocol);
    EXPECT_EQ(chosen.name, c.expected.name);
    EXPECT_EQ(chosen.version, c.expected.version);
  }
}

TEST(WaylandChoiceTest, TheFirstSeatIsFollowed) {
  // Name 0 is the answer when no seat is offered. Below, 12 wins over 13 by coming first, and its
  // version 8 is lowered to 1.
  EXPECT_EQ(ChooseSeat({{1, "wl_output", 4}}).name, 0u);
  const GlobalToBind seat = ChooseSeat({{1, "wl_output", 4}, {12, "wl_seat", 8}, {13, "wl_seat", 8}});
  EXPECT_EQ(seat.name, 12u);
  EXPECT_EQ(seat.version, 1u);
}

}  // namespace
}  // namespace sarvento::wayland
