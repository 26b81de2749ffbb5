// Print jobs whose cancellation the print system has not confirmed: each is
// cancelled again as soon as the print system answers, by a thread of its
// own while any is left, and before any later job is sent.
//
// Threads: its own retry thread and the print worker share the backlog
// under its lock; plain data only.
#ifndef PDV_SPOOLER_CANCEL_BACKLOG_H_
#define PDV_SPOOLER_CANCEL_BACKLOG_H_

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pdv {

// Whether the print system answered a cancellation: it cancelled the job,
// or the job is over or unknown there (nothing left to cancel).
enum class CancelOutcome { kAnswered, kNoAnswer };

class CancelBacklog {
 public:
  using Cancel = std::function<CancelOutcome(int job_id)>;
  // Keeps the list somewhere that outlives the process.
  using Save = std::function<void(const std::vector<int>& job_ids)>;
  CancelBacklog(Cancel cancel, int retry_ms);
  CancelBacklog(const CancelBacklog&) = delete;
  CancelBacklog& operator=(const CancelBacklog&) = delete;
  ~CancelBacklog();

  // Keeps "job_id" until a cancellation of it is answered.
  void remember(int job_id);
  // Adds "job_ids" (those a previous run could not cancel) and from now
  // on hands the whole list to "save" whenever it changes.
  void keep(const std::vector<int>& job_ids, Save save);
  // Tries each remembered job once; true when none is left.
  bool flush();
  std::vector<int> pending() const;

 private:
  void run();
  // REQUIRES: mu_ held.
  bool add(int job_id);
  void start_thread();

  Cancel cancel_;
  Save save_;
  int retry_ms_;
  mutable std::mutex mu_;
  std::mutex flush_mu_;  // one round of cancellations at a time
  std::condition_variable wake_;
  std::vector<int> jobs_;
  bool stopping_ = false;
  bool running_ = false;
  std::thread thread_;
};

}  // namespace pdv

#endif  // PDV_SPOOLER_CANCEL_BACKLOG_H_
