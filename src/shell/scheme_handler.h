// The pdv:// scheme: the embedded files, served from memory.
#ifndef PDV_SHELL_SCHEME_HANDLER_H_
#define PDV_SHELL_SCHEME_HANDLER_H_

#include <webkit2/webkit2.h>

namespace pdv {

class Shell;

// Registers the scheme on "context" as secure and CORS-enabled, answered
// by the embedded files.
void register_app_scheme(Shell& shell, WebKitWebContext* context);

}  // namespace pdv

#endif  // PDV_SHELL_SCHEME_HANDLER_H_
