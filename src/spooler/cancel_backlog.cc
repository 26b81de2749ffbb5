/*
 * Repeats print job cancellations until they are answered. remember and keep put ids into jobs_
 * and start a thread if none is running; run calls flush, waits retry_ms_ and goes round again
 * until the list is empty or the destructor sets stopping_. cancel_ is called without mu_, so a
 * slow print system does not block remember. save_ is called with mu_ held and must not call back
 * into the backlog.
 */
#include "spooler/cancel_backlog.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace pdv {

CancelBacklog::CancelBacklog(Cancel cancel, int retry_ms)
    : cancel_(std::move(cancel)), retry_ms_(retry_ms) {}

CancelBacklog::~CancelBacklog() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool CancelBacklog::add(int job_id) {
  if (std::find(jobs_.begin(), jobs_.end(), job_id) != jobs_.end()) return false;
  jobs_.push_back(job_id);
  return true;
}

void CancelBacklog::start_thread() {
  if (running_ || stopping_ || jobs_.empty()) return;
  // The previous thread has ended (it ends once nothing is left).
  if (thread_.joinable()) thread_.join();
  running_ = true;
  thread_ = std::thread([this] { run(); });
}

void CancelBacklog::remember(int job_id) {
  std::lock_guard<std::mutex> lock(mu_);
  if (add(job_id) && save_) save_(jobs_);
  start_thread();
}

void CancelBacklog::keep(const std::vector<int>& job_ids, Save save) {
  std::lock_guard<std::mutex> lock(mu_);
  save_ = std::move(save);
  // With {7, 9} remembered earlier and {9, 12} passed in, jobs_ becomes {7, 9, 12}: three against
  // two, so the list is saved.
  for (int id : job_ids) add(id);
  // Jobs remembered before the list had a place are written too.
  if (save_ && jobs_.size() > job_ids.size()) save_(jobs_);
  start_thread();
}

bool CancelBacklog::flush() {
  std::lock_guard<std::mutex> round(flush_mu_);
  std::vector<int> jobs = pending();
  std::vector<int> answered;
  for (int id : jobs) {
    if (cancel_(id) == CancelOutcome::kAnswered) answered.push_back(id);
  }
  std::lock_guard<std::mutex> lock(mu_);
  size_t erased = std::erase_if(jobs_, [&](int id) {
    return std::find(answered.begin(), answered.end(), id) != answered.end();
  });
  if (erased > 0 && save_) save_(jobs_);
  return jobs_.empty();
}

std::vector<int> CancelBacklog::pending() const {
  std::lock_guard<std::mutex> lock(mu_);
  return jobs_;
}

void CancelBacklog::run() {
  for (;;) {
    bool empty = flush();
    std::unique_lock<std::mutex> lock(mu_);
    // A job remembered since flush released mu_ saw running_ true and started no thread, so jobs_
    // is checked again.
    if (empty && jobs_.empty()) {
      // Nothing after this takes mu_, so start_thread can join this thread while holding it.
      running_ = false;
      return;
    }
    wake_.wait_for(lock, std::chrono::milliseconds(retry_ms_), [this] { return stopping_; });
    if (stopping_) {
      running_ = false;
      return;
    }
  }
}

}  // namespace pdv
