// An X11 clipboard peer for the end-to-end soak. It owns the CLIPBOARD with given content and can
// misbehave the way real owners do (refuse, never answer, answer late, trickle the data out), and it
// pings a window with _NET_WM_PING to see that the window's program still handles its events.
//
//   clipboard_peer own [OPTIONS] [--text FILE] [-t TARGET FILE]...
//     --text FILE       offer FILE as UTF8_STRING, text/plain;charset=utf-8, text/plain, STRING, TEXT
//     -t TARGET FILE    offer FILE as TARGET (a MIME type such as image/png)
//     --data MODE       how requests for the offered targets are answered:
//                       normal | refuse | silent | slow:MS | trickle:MS
//                       (refuse: a SelectionNotify without property; silent: no answer at all;
//                       slow: the answer after MS; trickle: by INCR, every chunk MS after the last)
//     --targets MODE    the same for the TARGETS request (normal | refuse | silent | slow:MS)
//     --chunk BYTES     INCR chunk size (default 65536)
//     --incr BYTES      data longer than this goes by INCR (default 262144)
//     --endless         by INCR, and never ending: the data is sent again and again, the empty piece
//                       that would end the transfer never comes
//     --announce BYTES  the size an INCR transfer announces (default: the data's own)
//     --exit-after-own  take the selection and exit at once: the owner dies before anyone asks
//     --timeout SECONDS stop serving after this long (default 120)
//   Prints "owned" once it owns the selection, then for each request "request TARGET" and after the
//   answer "served TARGET", "refused TARGET" or "ignored TARGET"; "lost" when another client takes
//   the selection. Exits once the selection is lost and no transfer is going on, or at the timeout.
//
//   clipboard_peer burst COUNT [MAX_GAP_MS] [TIMEOUT_SECONDS]
//     Takes the clipboard COUNT times in a row, 0 to MAX_GAP_MS (default 5) apart, each time with a
//     window of its own that offers "burst item N" (N from 1) as UTF8_STRING: each request is answered
//     with the content of the owner it was sent to, and "served N" printed. Prints "done" after the
//     last change, then serves
//     until the selection is lost or the timeout (default 60).
//
//   clipboard_peer ping WINDOW [TIMEOUT_MS]
//     Sends _NET_WM_PING to WINDOW and waits for the answer; prints the round trip in milliseconds,
//     or "timeout" and exits with 1 when none came in time.
#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Die(const std::string& message) {
  std::fprintf(stderr, "clipboard_peer: %s\n", message.c_str());
  std::exit(2);
}

xcb_atom_t Intern(xcb_connection_t* c, const std::string& name) {
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.c_str()),
                            nullptr),
      &std::free);
  if (!reply) {
    Die("cannot intern atom " + name);
  }
  return reply->atom;
}

std::string AtomName(xcb_connection_t* c, xcb_atom_t atom) {
  std::unique_ptr<xcb_get_atom_name_reply_t, decltype(&std::free)> reply(
      xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr), &std::free);
  if (!reply) {
    return "atom#" + std::to_string(atom);
  }
  return std::string(xcb_get_atom_name_name(reply.get()),
                     static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
}

void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Die("cannot read " + path);
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Tells the requestor of r that its answer is in property (XCB_NONE: refused).
void SendNotify(xcb_connection_t* c, const xcb_selection_request_event_t& r, xcb_atom_t property) {
  xcb_selection_notify_event_t n{};
  n.response_type = XCB_SELECTION_NOTIFY;
  n.time = r.time;
  n.requestor = r.requestor;
  n.selection = r.selection;
  n.target = r.target;
  n.property = property;
  xcb_send_event(c, 0, r.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
  xcb_flush(c);
}

xcb_connection_t* Connect(xcb_screen_t** screen) {
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(c)) {
    Die("cannot connect to the X server");
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber; ++i) {
    xcb_screen_next(&it);
  }
  *screen = it.data;
  return c;
}

// ------------------------------------------------------------------------------------------------
// ping

int Ping(int argc, char** argv) {
  if (argc < 3) {
    Die("usage: clipboard_peer ping WINDOW [TIMEOUT_MS]");
  }
  const auto window = static_cast<xcb_window_t>(std::strtoul(argv[2], nullptr, 0));
  const int timeoutMs = argc > 3 ? std::atoi(argv[3]) : 30000;
  xcb_screen_t* screen = nullptr;
  xcb_connection_t* c = Connect(&screen);
  const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(c, &xcb_disconnect);
  const xcb_atom_t protocols = Intern(c, "WM_PROTOCOLS");
  const xcb_atom_t ping = Intern(c, "_NET_WM_PING");
  // The answer goes to the root window, to the clients that watch its structure (Qt) or its
  // substructure (as EWMH has it).
  const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);

  const auto stamp = static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count() | 1);
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = protocols;
  event.data.data32[0] = ping;
  event.data.data32[1] = stamp;
  event.data.data32[2] = window;
  const auto sent = Clock::now();
  xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
  xcb_flush(c);

  const auto deadline = sent + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
      const bool pong = (e->response_type & 0x7f) == XCB_CLIENT_MESSAGE && [&] {
        const auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
        return m->type == protocols && m->data.data32[0] == ping && m->data.data32[1] == stamp;
      }();
      std::free(e);
      if (pong) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent).count() / 1000.0;
        std::printf("%.1f\n", ms);
        return 0;
      }
    }
    if (xcb_connection_has_error(c)) {
      Die("lost the connection to the X server");
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      std::printf("timeout\n");
      return 1;
    }
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(std::min<long long>(left, 100)));
  }
}

// ------------------------------------------------------------------------------------------------
// own

enum class Mode { kNormal, kRefuse, kSilent, kSlow, kTrickle };

struct Behaviour {
  Mode mode = Mode::kNormal;
  int ms = 0;
};

Behaviour ParseMode(const std::string& text) {
  const std::string name = text.substr(0, text.find(':'));
  const int ms = text.find(':') == std::string::npos ? 0 : std::atoi(text.c_str() + text.find(':') + 1);
  if (name == "normal") {
    return {Mode::kNormal, 0};
  }
  if (name == "refuse") {
    return {Mode::kRefuse, 0};
  }
  if (name == "silent") {
    return {Mode::kSilent, 0};
  }
  if (name == "slow") {
    return {Mode::kSlow, ms};
  }
  if (name == "trickle") {
    return {Mode::kTrickle, ms};
  }
  Die("unknown mode " + text);
}

struct Offer {
  xcb_atom_t target;
  std::string name;
  std::shared_ptr<const std::string> data;
};

// An INCR transfer under way: the requestor deletes the property, then the next chunk goes.
struct Transfer {
  xcb_window_t requestor;
  xcb_atom_t property;
  xcb_atom_t type;
  std::string name;
  std::shared_ptr<const std::string> data;
  std::size_t offset = 0;
  bool awaitingDelete = true;
  Clock::time_point due{};
};

struct Delayed {
  Clock::time_point due;
  xcb_selection_request_event_t request;
};

class Owner {
 public:
  Owner(xcb_connection_t* c, xcb_screen_t* screen) : c_(c), screen_(screen) {
    clipboard_ = Intern(c_, "CLIPBOARD");
    targets_ = Intern(c_, "TARGETS");
    incr_ = Intern(c_, "INCR");
    const uint32_t maxBytes = xcb_get_maximum_request_length(c_) * 4;
    maxPropertyBytes_ = maxBytes > 1024 ? maxBytes - 1024 : maxBytes;
  }

  std::vector<Offer> offers;
  Behaviour data, targets;
  std::size_t chunk = 65536;
  std::size_t incrAbove = 262144;
  bool endless = false;
  std::optional<uint32_t> announce;

  void Own() {
    window_ = xcb_generate_id(c_);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen_->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, XCB_CW_EVENT_MASK, &mask);
    // A real timestamp for the ownership: the time of a property change on our own window.
    const xcb_atom_t stampAtom = Intern(c_, "CLIPBOARD_PEER_TIME");
    xcb_change_property(c_, XCB_PROP_MODE_APPEND, window_, stampAtom, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c_);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    while (xcb_generic_event_t* e = xcb_wait_for_event(c_)) {
      const bool found = (e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
      if (found) {
        time = reinterpret_cast<xcb_property_notify_event_t*>(e)->time;
      }
      std::free(e);
      if (found) {
        break;
      }
    }
    xcb_set_selection_owner(c_, window_, clipboard_, time);
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, clipboard_), nullptr), &std::free);
    if (!owner || owner->owner != window_) {
      Die("could not take the CLIPBOARD");
    }
    Say("owned");
  }

  int Serve(int timeoutSeconds) {
    const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;) {
      while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
        Handle(e);
        std::free(e);
      }
      if (xcb_connection_has_error(c_)) {
        Die("lost the connection to the X server");
      }
      RunDue();
      if (lost_ && transfers_.empty() && delayed_.empty()) {
        return 0;
      }
      auto next = deadline;
      for (const Delayed& d : delayed_) {
        next = std::min(next, d.due);
      }
      for (const Transfer& t : transfers_) {
        if (!t.awaitingDelete) {
          next = std::min(next, t.due);
        }
      }
      const auto now = Clock::now();
      if (now >= deadline) {
        Say("timeout");
        return 1;
      }
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
      pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(std::clamp<long long>(wait, 0, 1000)));
    }
  }

 private:
  void Handle(xcb_generic_event_t* e) {
    switch (e->response_type & 0x7f) {
      case XCB_SELECTION_REQUEST: {
        const auto request = *reinterpret_cast<xcb_selection_request_event_t*>(e);
        Request(request);
        break;
      }
      case XCB_SELECTION_CLEAR:
        if (reinterpret_cast<xcb_selection_clear_event_t*>(e)->selection == clipboard_) {
          lost_ = true;
          Say("lost");
        }
        break;
      case XCB_PROPERTY_NOTIFY: {
        const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
        if (p->state != XCB_PROPERTY_DELETE) {
          break;
        }
        for (Transfer& t : transfers_) {
          if (t.requestor == p->window && t.property == p->atom && t.awaitingDelete) {
            t.awaitingDelete = false;
            t.due = Clock::now() + std::chrono::milliseconds(data.mode == Mode::kTrickle ? data.ms : 0);
          }
        }
        break;
      }
      default:
        break;
    }
  }

  void Request(const xcb_selection_request_event_t& r) {
    const std::string name = AtomName(c_, r.target);
    Say("request " + name);
    const Behaviour how = r.target == targets_ ? targets : data;
    switch (how.mode) {
      case Mode::kRefuse:
        Notify(r, XCB_NONE);
        Say("refused " + name);
        return;
      case Mode::kSilent:
        Say("ignored " + name);
        return;
      case Mode::kSlow:
        delayed_.push_back({Clock::now() + std::chrono::milliseconds(how.ms), r});
        return;
      default:
        Answer(r, how.mode == Mode::kTrickle);
    }
  }

  void Answer(const xcb_selection_request_event_t& r, bool trickle) {
    const std::string name = AtomName(c_, r.target);
    const xcb_atom_t property = r.property == XCB_NONE ? r.target : r.property;
    if (r.target == targets_) {
      std::vector<xcb_atom_t> atoms{targets_};
      for (const Offer& o : offers) {
        atoms.push_back(o.target);
      }
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, property, XCB_ATOM_ATOM, 32,
                          static_cast<uint32_t>(atoms.size()), atoms.data());
      Notify(r, property);
      Say("served " + name);
      return;
    }
    const auto offer =
        std::find_if(offers.begin(), offers.end(), [&](const Offer& o) { return o.target == r.target; });
    if (offer == offers.end()) {
      Notify(r, XCB_NONE);
      Say("refused " + name);
      return;
    }
    const std::string& bytes = *offer->data;
    if (!trickle && !endless && bytes.size() <= std::min<std::size_t>(incrAbove, maxPropertyBytes_)) {
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, property, r.target, 8,
                          static_cast<uint32_t>(bytes.size()), bytes.data());
      Notify(r, property);
      Say("served " + name);
      return;
    }
    // INCR: announce the size, then a chunk each time the requestor has deleted the property.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c_, r.requestor, XCB_CW_EVENT_MASK, &mask);
    const uint32_t size = announce.value_or(static_cast<uint32_t>(bytes.size()));
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, property, incr_, 32, 1, &size);
    Notify(r, property);
    transfers_.push_back(Transfer{r.requestor, property, r.target, name, offer->data});
  }

  void RunDue() {
    const auto now = Clock::now();
    for (auto it = delayed_.begin(); it != delayed_.end();) {
      if (it->due <= now) {
        Answer(it->request, false);
        it = delayed_.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = transfers_.begin(); it != transfers_.end();) {
      if (it->awaitingDelete || it->due > now) {
        ++it;
        continue;
      }
      if (endless && it->offset == it->data->size()) {
        it->offset = 0;  // once more from the start: the transfer never ends
      }
      const std::size_t n = std::min(chunk, it->data->size() - it->offset);
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, it->requestor, it->property, it->type, 8,
                          static_cast<uint32_t>(n), it->data->data() + it->offset);
      xcb_flush(c_);
      it->offset += n;
      if (n == 0) {
        Say("served " + it->name);
        it = transfers_.erase(it);
      } else {
        it->awaitingDelete = true;
        ++it;
      }
    }
  }

  void Notify(const xcb_selection_request_event_t& r, xcb_atom_t property) { SendNotify(c_, r, property); }

  xcb_connection_t* c_;
  xcb_screen_t* screen_;
  xcb_window_t window_ = 0;
  xcb_atom_t clipboard_, targets_, incr_;
  std::size_t maxPropertyBytes_;
  bool lost_ = false;
  std::list<Transfer> transfers_;
  std::list<Delayed> delayed_;
};

int Burst(int argc, char** argv) {
  if (argc < 3) {
    Die("usage: clipboard_peer burst COUNT [MAX_GAP_MS] [TIMEOUT_SECONDS]");
  }
  const int count = std::atoi(argv[2]);
  const int maxGapMs = argc > 3 ? std::atoi(argv[3]) : 5;
  const int timeoutSeconds = argc > 4 ? std::atoi(argv[4]) : 60;
  xcb_screen_t* screen = nullptr;
  xcb_connection_t* c = Connect(&screen);
  const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(c, &xcb_disconnect);
  const xcb_atom_t clipboard = Intern(c, "CLIPBOARD");
  const xcb_atom_t targets = Intern(c, "TARGETS");
  const xcb_atom_t utf8 = Intern(c, "UTF8_STRING");
  std::map<xcb_window_t, int> item;  // each owner window's item number
  xcb_window_t last = XCB_WINDOW_NONE;
  bool lost = false;

  const auto serveUntil = [&](Clock::time_point until) {
    for (;;) {
      while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
        if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
          const auto r = *reinterpret_cast<xcb_selection_request_event_t*>(e);
          const xcb_atom_t property = r.property == XCB_NONE ? r.target : r.property;
          int served = 0;
          xcb_atom_t answer = property;
          if (r.target == targets) {
            const xcb_atom_t offered[] = {targets, utf8};
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, r.requestor, property, XCB_ATOM_ATOM, 32, 2,
                                offered);
          } else if (r.target == utf8 && item.count(r.owner) != 0) {
            const std::string text = "burst item " + std::to_string(item[r.owner]);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, r.requestor, property, utf8, 8,
                                static_cast<uint32_t>(text.size()), text.data());
            served = item[r.owner];
          } else {
            answer = XCB_NONE;
          }
          SendNotify(c, r, answer);
          if (served != 0) {
            Say("served " + std::to_string(served));
          }
        } else if ((e->response_type & 0x7f) == XCB_SELECTION_CLEAR) {
          lost = lost || reinterpret_cast<xcb_selection_clear_event_t*>(e)->owner == last;
        }
        std::free(e);
      }
      if (xcb_connection_has_error(c)) {
        Die("lost the connection to the X server");
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0 || lost) {
        return;
      }
      pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(std::min<long long>(left, 100)));
    }
  };

  std::minstd_rand random(1);
  for (int i = 1; i <= count; ++i) {
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    item[window] = i;
    last = window;
    xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
    xcb_flush(c);
    serveUntil(Clock::now() + std::chrono::milliseconds(random() % (maxGapMs + 1)));
  }
  Say("done");
  serveUntil(Clock::now() + std::chrono::seconds(timeoutSeconds));
  return lost ? 0 : 1;
}

int Own(int argc, char** argv) {
  xcb_screen_t* screen = nullptr;
  xcb_connection_t* c = Connect(&screen);
  Owner owner(c, screen);
  int timeout = 120;
  bool exitAfterOwn = false;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        Die("missing value after " + a);
      }
      return argv[++i];
    };
    if (a == "--text") {
      auto bytes = std::make_shared<const std::string>(ReadFile(next()));
      for (const char* t : {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING", "TEXT"}) {
        owner.offers.push_back({Intern(c, t), t, bytes});
      }
    } else if (a == "-t") {
      const std::string target = next();
      owner.offers.push_back(
          {Intern(c, target), target, std::make_shared<const std::string>(ReadFile(next()))});
    } else if (a == "--data") {
      owner.data = ParseMode(next());
    } else if (a == "--targets") {
      owner.targets = ParseMode(next());
    } else if (a == "--chunk") {
      owner.chunk = std::max<std::size_t>(1, std::stoul(next()));
    } else if (a == "--incr") {
      owner.incrAbove = std::stoul(next());
    } else if (a == "--endless") {
      owner.endless = true;
    } else if (a == "--announce") {
      owner.announce = static_cast<uint32_t>(std::stoul(next()));
    } else if (a == "--exit-after-own") {
      exitAfterOwn = true;
    } else if (a == "--timeout") {
      timeout = std::stoi(next());
    } else {
      Die("unknown option " + a);
    }
  }
  owner.Own();
  if (exitAfterOwn) {
    xcb_disconnect(c);
    return 0;
  }
  const int result = owner.Serve(timeout);
  xcb_disconnect(c);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string verb = argc > 1 ? argv[1] : "";
  if (verb == "own") {
    return Own(argc, argv);
  }
  if (verb == "burst") {
    return Burst(argc, argv);
  }
  if (verb == "ping") {
    return Ping(argc, argv);
  }
  std::fprintf(stderr,
               "usage: clipboard_peer own [OPTIONS] | clipboard_peer burst COUNT | clipboard_peer ping "
               "WINDOW [TIMEOUT_MS]\n");
  return 64;
}
