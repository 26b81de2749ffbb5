// Handing work to the GTK main loop from any thread, and the check that a
// GTK, WebKit or JavaScriptCore object is touched on the main thread only.
//
// Threads: GLib, GTK, WebKit and JavaScriptCore objects (values, contexts,
// script message replies, user messages, views, windows) live on the main
// thread: every call on them and every last reference to them happens
// there. The JavaScriptCore VM lock does not cover GObject reference counts
// or the allocator's thread caches. Other threads get plain bytes and
// strings, and hand their results back with on_main.
#ifndef PDV_SHELL_MAIN_THREAD_H_
#define PDV_SHELL_MAIN_THREAD_H_

#include <functional>
#include <memory>

namespace pdv {

// Runs "fn" on the main loop soon (at once when already on it).
void on_main(std::function<void()> fn);

// Runs "fn" on the main loop and blocks until fn has called the "done" it
// is given (fn may call it later, from a signal). REQUIRES: not called on
// the main loop's thread.
void on_main_and_wait(std::function<void(std::function<void()> done)> fn);

// Whether the caller runs on the program's main thread (the one that
// started the process and runs the GTK main loop).
bool on_main_thread();

// In a build with assertions (Debug, the test builds): stops the program
// with a line naming "what" on the standard error stream when the caller
// is not on the main thread. Nothing in a release build.
void require_main_thread(const char* what);

// A shared owner of "p" whose last reference may drop on any thread: the
// object itself is deleted on the main loop (at once when that is where the
// last reference went).
template <typename T>
std::shared_ptr<T> owned_on_main(T* p) {
  return std::shared_ptr<T>(p, [](T* q) {
    if (on_main_thread()) return delete q;
    on_main([q] { delete q; });
  });
}

}  // namespace pdv

#endif  // PDV_SHELL_MAIN_THREAD_H_
