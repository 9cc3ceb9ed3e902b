// faultproxy: stands between the router stand-ins and a host transfer server
// and breaks one conversation on purpose, at a chosen message of it.
//
//   faultproxy --listen HOST:PORT --target HOST:PORT --plan FILE [--events FILE] [--port-file FILE]
//
// Every accepted connection reads the plan file once; a conversation that
// takes a fault from it writes "none" back, so that the next conversation
// passes untouched. A plan is one line:
//
//   none
//   DIRECTION WHERE INDEX ACTION [SECONDS]
//
// DIRECTION "host" (host to PC) or "pc" (PC to host); WHERE "before" (at the
// start of message INDEX, 0-based, counted per direction over the whole
// conversation), "inside" (after its first 3 bytes), "send" (before the
// INDEX-th SEND frame of that direction) or "error" (before its INDEX-th
// ERROR frame); ACTION:
//   cut       both connections are closed
//   stall     nothing moves for SECONDS, then the conversation goes on
//   stallcut  nothing moves for SECONDS, then both connections are closed
//   hold      nothing moves until the plan file reads "release" (then "none"
//             is written back), then the conversation goes on
// A PC that closes its connection while the host's reply is stopped ends
// the conversation, so that the host learns of it.
//   corrupt   "before": the message's length becomes 0xFFxx; "inside": the
//             byte in the middle of the message (at least byte 4) is inverted
//   report    (host only) an ERROR, a status report IWS9899 and the host's
//             SEND go to the PC in place of the message; what the host sends
//             after it, up to its own SEND, is dropped
// The events file gets one line per conversation, message, SEND and ERROR
// frame and fault; a fault's line is written before it takes effect.
#include <poll.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frame.h"
#include "net.h"

using namespace tarn::router;

namespace {

struct Plan {
  bool active = false;
  bool from_host = true;
  std::string where = "before";
  long index = 0;
  std::string action = "cut";
  int seconds = 0;
};

struct Settings {
  std::string target_host;
  uint16_t target_port = 0;
  std::string plan_path;
  std::string events_path;
};

std::mutex g_files;

void event(const Settings &s, unsigned conversation, const std::string &text) {
  if (s.events_path.empty()) return;
  std::lock_guard<std::mutex> hold(g_files);
  std::ofstream out(s.events_path, std::ios::app);
  out << "conversation " << conversation << ": " << text << "\n";
}

// Reads the plan; a plan that will be used is replaced by "none".
Plan take_plan(const Settings &s) {
  std::lock_guard<std::mutex> hold(g_files);
  Plan plan;
  std::ifstream in(s.plan_path);
  std::string direction;
  if (!(in >> direction) || direction == "none" || direction == "release") return plan;
  in >> plan.where >> plan.index >> plan.action >> plan.seconds;
  plan.from_host = direction == "host";
  plan.active = true;
  in.close();
  std::ofstream(s.plan_path, std::ios::trunc) << "none\n";
  return plan;
}

// EBCDIC of the few characters of the injected report.
std::vector<uint8_t> ebcdic(const std::string &text) {
  std::vector<uint8_t> out;
  for (char c : text) {
    if (c >= '0' && c <= '9')
      out.push_back(static_cast<uint8_t>(0xF0 + (c - '0')));
    else if (c >= 'A' && c <= 'I')
      out.push_back(static_cast<uint8_t>(0xC1 + (c - 'A')));
    else if (c >= 'J' && c <= 'R')
      out.push_back(static_cast<uint8_t>(0xD1 + (c - 'J')));
    else if (c >= 'S' && c <= 'Z')
      out.push_back(static_cast<uint8_t>(0xE2 + (c - 'S')));
    else if (c >= 'a' && c <= 'i')
      out.push_back(static_cast<uint8_t>(0x81 + (c - 'a')));
    else if (c >= 'j' && c <= 'r')
      out.push_back(static_cast<uint8_t>(0x91 + (c - 'j')));
    else if (c >= 's' && c <= 'z')
      out.push_back(static_cast<uint8_t>(0xA2 + (c - 's')));
    else if (c == '.')
      out.push_back(0x4B);
    else
      out.push_back(0x40);
  }
  return out;
}

std::vector<uint8_t> injected_report() {
  const std::vector<uint8_t> text = ebcdic("IWS9899 Fault injected by the test.");
  const size_t n = 12 + text.size();
  std::vector<uint8_t> m = {static_cast<uint8_t>(n >> 8),
                            static_cast<uint8_t>(n),
                            0x14,
                            0x08,
                            0x31,
                            0x00,
                            0x00,
                            0x00,
                            0x00,
                            0x00,
                            static_cast<uint8_t>(text.size() >> 8),
                            static_cast<uint8_t>(text.size())};
  m.insert(m.end(), text.begin(), text.end());
  return m;
}

// One direction of a conversation: frames in, frames out, messages counted.
struct Direction {
  const char *name;
  bool from_host;
  std::vector<uint8_t> input;
  long records = 0;      // messages started
  long sends = 0;        // SEND frames seen
  long errors = 0;       // ERROR frames seen
  size_t remaining = 0;  // bytes of the current message still to come
  int length_bytes = 0;  // bytes of the current message's length seen (0-2)
  size_t length = 0;
  bool dropping = false;  // "report": the host's frames up to its SEND
};

class Relay {
 public:
  Relay(const Settings &s, unsigned number, net::Socket pc, net::Socket host, Plan plan)
      : s_(s), number_(number), plan_(plan) {
    sockets_[0] = std::move(pc);
    sockets_[1] = std::move(host);
  }

  void run() {
    std::vector<uint8_t> chunk(65536);
    while (!closed_) {
      pollfd fds[2] = {{static_cast<int>(sockets_[0].handle()), POLLIN, 0},
                       {static_cast<int>(sockets_[1].handle()), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) break;
      for (int side = 0; side < 2 && !closed_; ++side) {
        if (!(fds[side].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const long n = sockets_[side].read_some(chunk.data(), chunk.size());
        if (n <= 0) {
          event(s_, number_, std::string(side ? "host" : "pc") + " closed its connection");
          close_both();
          break;
        }
        Direction &d = side ? to_pc_ : to_host_;
        d.input.insert(d.input.end(), chunk.begin(), chunk.begin() + n);
        frames(d);
        // What the PC sent while the host's reply was stopped goes on now.
        if (side && !closed_ && !to_host_.input.empty()) frames(to_host_);
      }
    }
    event(s_, number_, "ended");
  }

 private:
  net::Socket &out_of(const Direction &d) { return sockets_[d.from_host ? 0 : 1]; }

  bool planned(const Direction &d, const char *where, long index) const {
    return plan_.active && !fired_ && plan_.from_host == d.from_host && plan_.where == where && plan_.index == index;
  }

  void write_frame(Direction &d, uint8_t type, const uint8_t *payload, size_t n) {
    if (closed_) return;
    std::vector<uint8_t> f;
    append_frame(f, type, payload, n);
    if (!out_of(d).write_all(f.data(), f.size())) close_both();
  }

  void close_both() {
    closed_ = true;
    sockets_[0].shutdown_both();
    sockets_[1].shutdown_both();
  }

  // Applies the planned action at this point of direction d; false when
  // the conversation is cut. *corrupt_at is set for "corrupt".
  bool fire(Direction &d, const std::string &point) {
    fired_ = true;
    event(s_, number_, "fault " + plan_.action + " " + d.name + " " + point);
    if (plan_.action == "stall" || plan_.action == "stallcut" || plan_.action == "hold") {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(plan_.seconds);
      for (;;) {
        if (plan_.action == "hold" ? released() : std::chrono::steady_clock::now() >= end) break;
        if (d.from_host && pc_left()) {
          event(s_, number_, "pc closed its connection while the host's reply was stopped");
          close_both();
          return false;
        }
      }
      if (plan_.action == "hold") event(s_, number_, "released");
      if (plan_.action != "stallcut") return true;
    }
    if (plan_.action == "report" && d.from_host) {
      const uint8_t not_receiving = 0;
      write_frame(d, kFrameError, &not_receiving, 1);
      const std::vector<uint8_t> report = injected_report();
      write_frame(d, kFrameData, report.data(), report.size());
      write_frame(d, kFrameSend, nullptr, 0);
      d.dropping = true;
      return true;
    }
    if (plan_.action == "corrupt") return true;
    close_both();
    return false;
  }

  // Waits a moment for the PC while the host's reply is stopped: a PC that
  // gives up ends its side, and the host must learn of it. Its bytes are
  // kept for the host; true when its connection has ended.
  bool pc_left() {
    pollfd fd = {static_cast<int>(sockets_[0].handle()), POLLIN, 0};
    if (::poll(&fd, 1, 20) <= 0) return false;
    std::vector<uint8_t> chunk(4096);
    const long n = sockets_[0].read_some(chunk.data(), chunk.size());
    if (n <= 0) return true;
    to_host_.input.insert(to_host_.input.end(), chunk.begin(), chunk.begin() + n);
    return false;
  }

  // The plan file reads "release": it is set back to "none".
  bool released() const {
    std::lock_guard<std::mutex> hold(g_files);
    std::string word;
    if (!(std::ifstream(s_.plan_path) >> word) || word != "release") return false;
    std::ofstream(s_.plan_path, std::ios::trunc) << "none\n";
    return true;
  }

  void frames(Direction &d) {
    size_t used = 0;
    while (!closed_ && d.input.size() - used >= kFrameHeaderSize) {
      const uint8_t *p = d.input.data() + used;
      const size_t n = static_cast<size_t>(p[2]) << 8 | p[3];
      if (d.input.size() - used < kFrameHeaderSize + n) break;
      std::vector<uint8_t> payload(p + kFrameHeaderSize, p + kFrameHeaderSize + n);
      const uint8_t type = p[0];
      used += kFrameHeaderSize + n;
      if (type == kFrameData) {
        data(d, payload);
        continue;
      }
      if (type == kFrameError) {
        event(s_, number_, std::string(d.name) + " ERROR " + std::to_string(d.errors));
        if (planned(d, "error", d.errors) && !fire(d, "before ERROR " + std::to_string(d.errors))) return;
        ++d.errors;
      }
      if (type == kFrameSend) {
        event(s_, number_, std::string(d.name) + " SEND " + std::to_string(d.sends));
        if (planned(d, "send", d.sends) && !fire(d, "before SEND " + std::to_string(d.sends))) return;
        ++d.sends;
        if (d.dropping) {
          d.dropping = false;  // the host's own SEND: the injected one stood for it
          continue;
        }
      }
      if (d.dropping && type != kFramePurged && type != kFrameDeallocate) continue;
      if (d.dropping) d.dropping = false;
      write_frame(d, type, payload.data(), payload.size());
    }
    d.input.erase(d.input.begin(), d.input.begin() + static_cast<long>(used));
  }

  // Forwards a DATA payload, counting messages and applying the plan at the
  // start of a message or after its first 3 bytes.
  void data(Direction &d, std::vector<uint8_t> &payload) {
    size_t from = 0;
    for (size_t i = 0; i < payload.size() && !closed_; ++i) {
      if (d.remaining == 0 && d.length_bytes == 0) {
        if (planned(d, "before", d.records)) {
          flush(d, payload, from, i);
          if (!fire(d, "before message " + std::to_string(d.records))) return;
          if (plan_.action == "corrupt") payload[i] = 0xFF;
        }
        ++d.records;
        d.length_bytes = 1;
        d.length = static_cast<size_t>(payload[i]) << 8;
        continue;
      }
      if (d.length_bytes == 1) {
        d.length |= payload[i];
        d.length_bytes = 2;
        d.remaining = d.length > 2 ? d.length - 2 : 0;
        event(s_, number_,
              std::string(d.name) + " message " + std::to_string(d.records - 1) + " of " + std::to_string(d.length) +
                  " bytes");
        if (d.remaining == 0) d.length_bytes = 0;
        continue;
      }
      // Byte 2 of the message onwards. A corruption hits the middle of the
      // message's data, the other faults come after its first 3 bytes.
      const size_t offset = d.length - d.remaining;
      const size_t at = plan_.action == "corrupt" ? (d.length / 2 > 4 ? d.length / 2 : 4) : 3;
      if (offset == at && planned(d, "inside", d.records - 1)) {
        flush(d, payload, from, i);
        if (!fire(d, "inside message " + std::to_string(d.records - 1) + " at byte " + std::to_string(at))) return;
        if (plan_.action == "corrupt") payload[i] = static_cast<uint8_t>(~payload[i]);
      }
      if (--d.remaining == 0) d.length_bytes = 0;
    }
    flush(d, payload, from, payload.size());
  }

  void flush(Direction &d, const std::vector<uint8_t> &payload, size_t &from, size_t to) {
    if (to > from && !d.dropping) write_frame(d, kFrameData, payload.data() + from, to - from);
    from = to;
  }

  const Settings &s_;
  unsigned number_;
  Plan plan_;
  Direction to_pc_{"host->pc", true, {}};
  Direction to_host_{"pc->host", false, {}};
  net::Socket sockets_[2];
  bool fired_ = false;
  bool closed_ = false;
};

bool option(int argc, char **argv, int &i, const char *name, std::string *value) {
  if (std::strcmp(argv[i], name) != 0 || i + 1 >= argc) return false;
  *value = argv[++i];
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  std::string listen = "127.0.0.1:0", target, port_file;
  Settings s;
  for (int i = 1; i < argc; ++i) {
    if (option(argc, argv, i, "--listen", &listen) || option(argc, argv, i, "--target", &target) ||
        option(argc, argv, i, "--plan", &s.plan_path) || option(argc, argv, i, "--events", &s.events_path) ||
        option(argc, argv, i, "--port-file", &port_file))
      continue;
    std::fprintf(stderr,
                 "usage: faultproxy --listen HOST:PORT --target HOST:PORT --plan FILE "
                 "[--events FILE] [--port-file FILE]\n");
    return 2;
  }
  std::string listen_host;
  uint16_t listen_port = 0;
  if (!net::split_address(listen, &listen_host, &listen_port) ||
      !net::split_address(target, &s.target_host, &s.target_port) || s.plan_path.empty()) {
    std::fprintf(stderr, "faultproxy: --listen, --target and --plan are needed\n");
    return 2;
  }
  net::startup();
  net::Listener listener;
  std::string error;
  if (!listener.open(listen_host, listen_port, &error)) {
    std::fprintf(stderr, "faultproxy: %s\n", error.c_str());
    return 1;
  }
  if (!port_file.empty()) {
    const std::string tmp = port_file + ".tmp";
    std::ofstream(tmp) << listener.port() << "\n";
    std::rename(tmp.c_str(), port_file.c_str());
  }
  std::fprintf(stderr, "faultproxy: %s:%u to %s\n", listen_host.c_str(), listener.port(), target.c_str());
  unsigned number = 0;
  for (;;) {
    net::Socket pc = listener.accept(-1);
    if (!pc.valid()) continue;
    const unsigned n = ++number;
    net::Socket host = net::connect_tcp(s.target_host, s.target_port, 10000, &error);
    if (!host.valid()) {
      event(s, n, "no connection to the host: " + error);
      continue;
    }
    const Plan plan = take_plan(s);
    event(s, n, plan.active ? "opened with a fault planned" : "opened");
    std::thread([&s, n, pc = std::move(pc), host = std::move(host), plan]() mutable {
      Relay(s, n, std::move(pc), std::move(host), plan).run();
    }).detach();
  }
}
