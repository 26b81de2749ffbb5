/*
 * Decides whether a page whose web process ended is loaded again, by counting the recent ends, and
 * words the outcome for the log. Once the rule has given up, later ends yield kNothing.
 */
#include "shell/page_reload_rule.h"

namespace pdv {
namespace {

const char* end_text(PageEnd why) {
  switch (why) {
    case PageEnd::kCrashed:
      return "o processo da página travou";
    case PageEnd::kMemoryLimit:
      return "o processo da página passou do limite de memória";
    case PageEnd::kEndedByProgram:
      return "o processo da página foi encerrado pelo programa";
  }
  return "o processo da página terminou";
}

std::string after_text(AfterPageEnd after) {
  switch (after) {
    case AfterPageEnd::kReload:
      return "a página foi recarregada.";
    case AfterPageEnd::kGiveUp:
      return "a página não foi recarregada: parou " + std::to_string(kPageEndsBeforeGivingUp) +
             " vezes em " + std::to_string(kPageEndsWithin.count()) + " s.";
    case AfterPageEnd::kNothing:
      break;
  }
  return "a página não foi recarregada.";
}

}  // namespace

AfterPageEnd PageReloadRule::page_ended(PageEnd why, bool closing, Clock::time_point now) {
  // These ends return before being recorded, so they do not bring the rule nearer to giving up.
  if (given_up_ || closing || why == PageEnd::kEndedByProgram) return AfterPageEnd::kNothing;
  while (!ends_.empty() && now - ends_.front() >= kPageEndsWithin) ends_.pop_front();
  // Ends as old as kPageEndsWithin were dropped first, and the present one counts: with a limit of
  // 3, two would reload and the third give up.
  ends_.push_back(now);
  if (static_cast<int>(ends_.size()) < kPageEndsBeforeGivingUp) return AfterPageEnd::kReload;
  given_up_ = true;
  return AfterPageEnd::kGiveUp;
}

std::string page_end_log_text(const std::string& label, PageEnd why, AfterPageEnd after) {
  return "Janela " + label + ": " + end_text(why) + "; " + after_text(after);
}

}  // namespace pdv
