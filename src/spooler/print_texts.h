// The print system's conditions as the cashier reads them, with what to do.
#ifndef PDV_SPOOLER_PRINT_TEXTS_H_
#define PDV_SPOOLER_PRINT_TEXTS_H_

#include <string>

namespace pdv {

// The start of the text of a job the print system took and then stopped
// answering about: it may have printed, whole or in part. The page records
// a drawer pulse that ends so as an opening.
inline constexpr char kJobUnconfirmed[] = "Sem confirmação da impressora";

// The whole text of such a job.
std::string job_unconfirmed_text();

// The text of a job the print system stopped under and then cancelled when
// asked: what had printed stays on the paper.
std::string job_cut_off_text();

// Queue "name" is paused; "page" is its page in the scheduler's web
// interface (empty when unknown).
std::string paused_queue_text(const std::string& name, const std::string& page);

// Queue "name" does not accept jobs.
std::string rejecting_queue_text(const std::string& name, const std::string& page);

// Queue "name" was removed while a job was printing on it.
std::string removed_queue_text(const std::string& name);

}  // namespace pdv

#endif  // PDV_SPOOLER_PRINT_TEXTS_H_
