// Handing work to the GTK main loop from any thread.
#ifndef PDV_SHELL_MAIN_THREAD_H_
#define PDV_SHELL_MAIN_THREAD_H_

#include <functional>

namespace pdv {

// Runs "fn" on the main loop soon (at once when already on it).
void on_main(std::function<void()> fn);

// Runs "fn" on the main loop and blocks until fn has called the "done" it
// is given (fn may call it later, from a signal). REQUIRES: not called on
// the main loop's thread.
void on_main_and_wait(std::function<void(std::function<void()> done)> fn);

}  // namespace pdv

#endif  // PDV_SHELL_MAIN_THREAD_H_
