// Starting a helper program without a shell and without waiting for it.
//
// Threads: any; a helper thread of its own reaps the child.
#ifndef PDV_UTIL_SPAWN_H_
#define PDV_UTIL_SPAWN_H_

#include <string>
#include <vector>

#include "util/result.h"

namespace pdv {

// Starts "argv[0]" (looked up in PATH) with the arguments as given, each
// one argument, no shell in between. Returns once the program has started;
// its exit is collected in the background so no zombie stays behind. Fails
// with the operating system's text when the program cannot be started.
Status spawn_detached(const std::vector<std::string>& argv);

}  // namespace pdv

#endif  // PDV_UTIL_SPAWN_H_
