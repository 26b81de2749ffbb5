// The customer-facing window: opening it (or bringing it back) and closing
// it. The window itself belongs to the shell; these go through Platform.
#ifndef PDV_COUNTER_CUSTOMER_WINDOW_H_
#define PDV_COUNTER_CUSTOMER_WINDOW_H_

#include "json/json.h"
#include "util/result.h"

namespace pdv {

class Platform;

// The customer window's label, as the shell and the pages know it.
inline constexpr char kCustomerWindow[] = "customer";

// Un-minimises and focuses the customer window when it exists, else creates
// it; null on success. A window that cannot be created fails (kInternal)
// with "Não foi possível abrir a tela do cliente: {error}". No session
// needed: the window shows only what the main page sends it.
Result<Json> open_customer_display(Platform& app);

// Destroys the customer window when it exists, without a close request;
// always null.
Result<Json> close_customer_display(Platform& app);

}  // namespace pdv

#endif  // PDV_COUNTER_CUSTOMER_WINDOW_H_
