#include "shell/main_thread.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include <glib.h>

namespace pdv {

void on_main(std::function<void()> fn) {
  auto* task = new std::function<void()>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      task, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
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
