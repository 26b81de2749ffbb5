// pdv-cmd: takes the data folder's lock and runs set-up against it (a
// folder the program has open is refused), then reads one JSON object
// a line, {"cmd": NAME, "args": {...}}, and prints one line per call,
// {"ok": VALUE} or {"err": TEXT}, in the order of the input. Asynchronous
// commands run concurrently; their answers still come out in input order,
// and a synchronous command waits until every earlier call has answered, as
// a page that awaits its calls would.
// For tests of the attempt throttle, the line {"clock_advance_ms": N} moves
// the throttle's monotonic clock N ms ahead; it is no host command and is
// answered {"ok":null} by this tool itself.
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cstdio>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "lib/command_table.h"
#include "json/json.h"
#include "lib/data_folder_lock.h"
#include "lib/headless_platform.h"
#include "lib/host_core.h"
#include "lib/setup.h"

namespace pdv {
namespace {

std::string answer_line(const Result<Json>& answer) {
  Json out = answer.ok() ? Json{{"ok", answer.value()}} : Json{{"err", answer.error().text()}};
  return canonical_text(out);
}

// Prints the answers in the order their calls were read.
class OrderedPrinter {
 public:
  OrderedPrinter() : thread_([this] { loop(); }) {}
  ~OrderedPrinter() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      done_ = true;
    }
    cv_.notify_one();
    thread_.join();
  }

  std::shared_ptr<std::promise<std::string>> next() {
    auto slot = std::make_shared<std::promise<std::string>>();
    {
      std::lock_guard<std::mutex> lock(mu_);
      pending_.push_back(slot->get_future());
    }
    cv_.notify_one();
    return slot;
  }

 private:
  void loop() {
    for (;;) {
      std::future<std::string> f;
      {
        std::unique_lock<std::mutex> lock(mu_);
        cv_.wait(lock, [this] { return done_ || !pending_.empty(); });
        if (pending_.empty()) return;
        f = std::move(pending_.front());
        pending_.pop_front();
      }
      std::string line = f.get();
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fputc('\n', stdout);
      std::fflush(stdout);
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::future<std::string>> pending_;
  bool done_ = false;
  std::thread thread_;
};

// The throttle's clock: the real one plus what the input has added. Only
// this tool moves it.
std::atomic<int64_t> g_clock_offset_ms{0};

void advance_clock(HostCore& core, int64_t ms) {
  static bool installed = false;
  if (!installed) {
    core.auth.set_clock([] {
      return MonotonicClock::now() + std::chrono::milliseconds(g_clock_offset_ms.load());
    });
    installed = true;
  }
  g_clock_offset_ms += ms;
}

// The asynchronous calls that have not answered yet.
class InFlight {
 public:
  void started() {
    std::lock_guard<std::mutex> lock(mu_);
    ++count_;
  }
  // Notifies under the lock: the last waiter may destroy this at once.
  void answered() {
    std::lock_guard<std::mutex> lock(mu_);
    --count_;
    cv_.notify_all();
  }
  void wait_all() {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [this] { return count_ == 0; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int count_ = 0;
};

bool runs_async(const std::string& name) {
  for (const CommandSpec& spec : command_table()) {
    if (spec.name == name) return spec.mode != CommandMode::kSync;
  }
  return false;
}

void handle_line(HostCore& core, InFlight& in_flight, const std::string& line,
                 std::shared_ptr<std::promise<std::string>> slot) {
  Result<Json> request = parse_json(line);
  if (!request.ok()) return slot->set_value(answer_line(request.error()));
  const Json& req = request.value();
  if (req.is_object() && req.contains("clock_advance_ms") && req["clock_advance_ms"].is_number_integer()) {
    advance_clock(core, req["clock_advance_ms"].get<int64_t>());
    return slot->set_value(answer_line(Json(nullptr)));
  }
  if (!req.is_object() || !req.contains("cmd") || !req["cmd"].is_string()) {
    return slot->set_value(answer_line(Error::Invalid("linha sem \"cmd\" de texto")));
  }
  CommandCall call;
  call.name = req["cmd"].get<std::string>();
  if (req.contains("args")) call.args = req["args"];
  call.reply = [slot](Result<Json> answer) { slot->set_value(answer_line(answer)); };
  if (runs_async(call.name)) {
    in_flight.started();
    call.reply = [slot, &in_flight](Result<Json> answer) {
      slot->set_value(answer_line(answer));
      in_flight.answered();
    };
  } else {
    in_flight.wait_all();
  }
  std::string name = call.name;
  if (!core.dispatcher.dispatch_command(std::move(call))) {
    slot->set_value(answer_line(Error::NotFound(command_not_found_text(name))));
  }
}

// Reads the input a line at a time, in large blocks: a whole document on
// one line is read at the speed of the pipe, not a character at a time as
// the standard streams read it.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  // The next line, without its line break (the last one may have none);
  // false at the end of the input.
  bool next(std::string& line) {
    for (;;) {
      const char* begin = buffer_.data() + start_;
      const void* nl = std::memchr(begin + scanned_, '\n', buffer_.size() - start_ - scanned_);
      if (nl != nullptr) {
        size_t length = static_cast<size_t>(static_cast<const char*>(nl) - begin);
        line.assign(begin, length);
        start_ += length + 1;
        scanned_ = 0;
        return true;
      }
      scanned_ = buffer_.size() - start_;
      if (!fill()) {
        if (buffer_.size() == start_) return false;
        line.assign(buffer_, start_, std::string::npos);
        start_ = buffer_.size();
        scanned_ = 0;
        return true;
      }
    }
  }

 private:
  static constexpr size_t kBlock = 1 << 20;

  // Appends one block of input; false at its end or on an error.
  bool fill() {
    if (start_ > 0) {
      buffer_.erase(0, start_);
      start_ = 0;
    }
    size_t had = buffer_.size();
    buffer_.resize(had + kBlock);
    ssize_t n;
    do {
      n = read(fd_, buffer_.data() + had, kBlock);
    } while (n < 0 && errno == EINTR);
    buffer_.resize(had + static_cast<size_t>(n > 0 ? n : 0));
    return n > 0;
  }

  int fd_;
  std::string buffer_;
  size_t start_ = 0;    // where the unread input begins in buffer_
  size_t scanned_ = 0;  // bytes after start_ known to hold no line break
};

int run() {
  HeadlessPlatform app;
  // The same store must not be written by this tool and by the program at
  // once: each would overwrite the other's rows.
  std::unique_ptr<DataFolderLock> lock;
  if (Result<std::filesystem::path> dir = app.data_dir(); dir.ok()) {
    Result<std::unique_ptr<DataFolderLock>> taken = lock_data_folder(dir.value());
    if (!taken.ok()) {
      std::fprintf(stderr, "%s\n", taken.error().text().c_str());
      return 1;
    }
    lock = std::move(taken).value();
  }
  HostCore core(app);
  Status ready = run_setup(app, core.db);
  if (!ready.ok()) {
    std::fprintf(stderr, "%s\n", ready.error().text().c_str());
    return 1;
  }
  OrderedPrinter printer;
  InFlight in_flight;
  LineReader input(STDIN_FILENO);
  std::string line;
  while (input.next(line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    handle_line(core, in_flight, line, printer.next());
  }
  in_flight.wait_all();
  return 0;
}

}  // namespace
}  // namespace pdv

int main() { return pdv::run(); }
