// Opening a link in the default browser.
#ifndef PDV_UTIL_BROWSER_H_
#define PDV_UTIL_BROWSER_H_

#include <string>

#include "util/result.h"

namespace pdv {

// Hands "url" to xdg-open, as one argument and without a shell, and does
// not wait. Only https links are opened (the chat links are https); any
// other address, or a failed start, fails with
// "Não foi possível abrir o navegador: {}".
Status open_in_browser(const std::string& url);

}  // namespace pdv

#endif  // PDV_UTIL_BROWSER_H_
