// x-key-run: types one run of keys into the X display's focused window
// through XTEST, "gap" ms from one key down to the next, as a barcode reader
// or a person at a keyboard would.
//
//   x-key-run GAP_MS KEYSYM...     e.g. x-key-run 8 7 8 9 1 space Return
//
// The X server stamps each key when it takes the request in. A tool that
// waits for the server after every key (xdotool syncs once per key) adds
// the server's round trip to each gap, and on a busy machine that turns
// 8 ms gaps into 40 to 140 ms. Here the run is sent from one process
// without a round trip: each key down leaves at its own instant on the
// monotonic clock, counted from the first key (a late key does not push
// the later ones back), and is flushed at once. Run it under a real-time
// scheduler (chrt) on a loaded machine so that its instants are kept.
// Prints nothing on success; exits 1 with a message on an unknown key or
// without a display or XTEST.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

struct Key {
  KeyCode code = 0;
  bool shift = false;
};

// The key that types "name" in the display's keymap, with Shift when the
// symbol is on the key's second level.
std::optional<Key> find_key(Display* display, const char* name) {
  const KeySym sym = XStringToKeysym(name);
  if (sym == NoSymbol) return std::nullopt;
  Key key;
  key.code = XKeysymToKeycode(display, sym);
  if (key.code == 0) return std::nullopt;
  key.shift = XkbKeycodeToKeysym(display, key.code, 0, 0) != sym &&
              XkbKeycodeToKeysym(display, key.code, 0, 1) == sym;
  return key;
}

timespec at_ms(const timespec& start, double ms) {
  timespec t = start;
  long long ns = static_cast<long long>(t.tv_nsec) + static_cast<long long>(ms * 1e6);
  t.tv_sec += static_cast<time_t>(ns / 1000000000LL);
  t.tv_nsec = static_cast<long>(ns % 1000000000LL);
  return t;
}

void sleep_until(const timespec& t) {
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
  }
}

void send(Display* display, KeyCode code, bool down) {
  XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
  XFlush(display);
}

// Key i goes down at i × gap and comes up halfway to the next key (at most
// 30 ms later), as a reader's or a typist's keys do.
void type_run(Display* display, const std::vector<Key>& keys, double gap) {
  const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
  const double hold = gap / 2 < 30 ? gap / 2 : 30;
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (size_t i = 0; i < keys.size(); ++i) {
    sleep_until(at_ms(start, gap * static_cast<double>(i)));
    if (keys[i].shift) send(display, shift, true);
    send(display, keys[i].code, true);
    sleep_until(at_ms(start, gap * static_cast<double>(i) + hold));
    send(display, keys[i].code, false);
    if (keys[i].shift) send(display, shift, false);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: x-key-run GAP_MS KEYSYM...\n");
    return 1;
  }
  char* end = nullptr;
  const double gap = std::strtod(argv[1], &end);
  if (end == argv[1] || *end != '\0' || gap < 0) {
    std::fprintf(stderr, "x-key-run: the gap must be a number of ms: %s\n", argv[1]);
    return 1;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x-key-run: cannot open the display\n");
    return 1;
  }
  int event_base, error_base, major, minor;
  if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
    std::fprintf(stderr, "x-key-run: the display has no XTEST\n");
    return 1;
  }
  std::vector<Key> keys;
  for (int i = 2; i < argc; ++i) {
    const std::optional<Key> key = find_key(display, argv[i]);
    if (!key) {
      std::fprintf(stderr, "x-key-run: no key types %s on this display\n", argv[i]);
      return 1;
    }
    keys.push_back(*key);
  }
  type_run(display, keys, gap);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
