// When a window's page is loaded again after its web process ended, and
// when the window stops trying.
#ifndef PDV_SHELL_PAGE_RELOAD_RULE_H_
#define PDV_SHELL_PAGE_RELOAD_RULE_H_

#include <chrono>
#include <deque>
#include <string>

namespace pdv {

// Why the web process of a page ended, as WebKit tells it.
enum class PageEnd {
  kCrashed,
  kMemoryLimit,
  // The program itself asked WebKit to end it.
  kEndedByProgram,
};

enum class AfterPageEnd {
  kReload,
  // The page died too often in a short time: the window says so instead.
  kGiveUp,
  // The program asked for the end, or the window is going anyway.
  kNothing,
};

// A page that dies this many times within kPageEndsWithin is not loaded
// again: a page that cannot stay up would otherwise keep the computer busy
// restarting it, and the operator would never be told.
inline constexpr int kPageEndsBeforeGivingUp = 3;
inline constexpr std::chrono::seconds kPageEndsWithin(60);

// The window's own message once it gave up.
inline constexpr char kPageGivenUpText[] =
    "A tela do programa parou de responder várias vezes. Feche e abra o programa de novo.";

class PageReloadRule {
 public:
  using Clock = std::chrono::steady_clock;

  PageReloadRule() = default;
  PageReloadRule(const PageReloadRule&) = delete;
  PageReloadRule& operator=(const PageReloadRule&) = delete;

  // The web process of the page ended for "why" at "now"; "closing" when
  // the window is being closed or the program is quitting. A crash or the
  // memory limit reloads, unless it is the kPageEndsBeforeGivingUp-th
  // within kPageEndsWithin: then the rule gives up, and answers kNothing
  // from then on.
  AfterPageEnd page_ended(PageEnd why, bool closing, Clock::time_point now);
  bool given_up() const { return given_up_; }

 private:
  // The crashes and memory-limit ends of the last kPageEndsWithin.
  std::deque<Clock::time_point> ends_;
  bool given_up_ = false;
};

// The error log's entry for the end of the page of window "label":
// "Janela main: o processo da página travou; a página foi recarregada."
std::string page_end_log_text(const std::string& label, PageEnd why, AfterPageEnd after);

}  // namespace pdv

#endif  // PDV_SHELL_PAGE_RELOAD_RULE_H_
