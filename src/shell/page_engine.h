// How the page's script engine is set up, before any web process starts.
#pragma once

namespace pdv {

// Sets what the web processes' script engine reads from the environment
// at their start. Called first thing in main, while the program has one
// thread: setting the environment is not safe beside other threads.
void tune_page_engine();

}  // namespace pdv
