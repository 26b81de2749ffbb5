// A small fixed pool of threads that runs the asynchronous commands.
//
// Threads: its threads are the host's workers (the asynchronous commands) and,
// in the shell, the reader and the command thread; a task sees plain data
// only and reaches a window through the Platform.
#ifndef PDV_LIB_WORKER_POOL_H_
#define PDV_LIB_WORKER_POOL_H_

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pdv {

class WorkerPool {
 public:
  explicit WorkerPool(int threads);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  // Runs what is queued, then joins the threads.
  ~WorkerPool();

  void post(std::function<void()> task);

 private:
  void work();

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace pdv

#endif  // PDV_LIB_WORKER_POOL_H_
