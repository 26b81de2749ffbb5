// The script the shell injects at document start into each page: the
// frozen global window.pdvHost.
#ifndef PDV_SHELL_BRIDGE_SCRIPT_H_
#define PDV_SHELL_BRIDGE_SCRIPT_H_

#include <string>
#include <string_view>

namespace pdv {

// Name of the script message handler the page posts to.
inline constexpr char kBridgeHandler[] = "pdv";
// Event name of the close request, reserved to the shell.
inline constexpr char kCloseEvent[] = "pdv:close-requested";

// The injected script for the window labelled "label".
std::string bridge_script(std::string_view label);

}  // namespace pdv

#endif  // PDV_SHELL_BRIDGE_SCRIPT_H_
