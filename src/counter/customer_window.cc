/*
 * Opens and closes the customer window by its label through Platform. Only opening can report a
 * failure; closing answers null in every case.
 */
#include "counter/customer_window.h"

#include "platform/platform.h"

namespace pdv {

Result<Json> open_customer_display(Platform& app) {
  Status opened = app.open_window(kCustomerWindow);
  if (!opened.ok()) {
    return Error::Internal("Não foi possível abrir a tela do cliente: " + opened.error().text());
  }
  return Json();
}

Result<Json> close_customer_display(Platform& app) {
  app.destroy_window(kCustomerWindow);
  return Json();
}

}  // namespace pdv
