#include "shell/main_thread.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <glib.h>

namespace pdv {
namespace {

// Set while the program's static objects are made, which happens on the
// thread that starts the process: the main thread.
const std::thread::id kMainThread = std::this_thread::get_id();

}  // namespace

bool on_main_thread() { return std::this_thread::get_id() == kMainThread; }

void require_main_thread(const char* what) {
#ifndef NDEBUG
  if (on_main_thread()) return;
  std::fprintf(stderr, "pdv-shell: main-thread-only call off the main thread: %s\n", what);
  std::fflush(stderr);
  std::abort();
#else
  (void)what;
#endif
}

void on_main(std::function<void()> fn) {
  if (on_main_thread()) return fn();
  // Not g_main_context_invoke: from another thread it runs the task right
  // there whenever it can take the context between two turns of the loop.
  auto* task = new std::function<void()>(std::move(fn));
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      task, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

void on_main_and_wait(std::function<void(std::function<void()> done)> fn) {
  struct Wait {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
  };
  auto wait = std::make_shared<Wait>();
  on_main([fn = std::move(fn), wait] {
    fn([wait] {
      std::lock_guard<std::mutex> lock(wait->mu);
      wait->done = true;
      wait->cv.notify_all();
    });
  });
  std::unique_lock<std::mutex> lock(wait->mu);
  wait->cv.wait(lock, [&] { return wait->done; });
}

}  // namespace pdv
