// The program's own window icon, drawn at start.
#ifndef PDV_SHELL_APP_ICON_H_
#define PDV_SHELL_APP_ICON_H_

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace pdv {

// A new "size" x "size" icon; the caller owns the reference.
GdkPixbuf* make_app_icon(int size);

}  // namespace pdv

#endif  // PDV_SHELL_APP_ICON_H_
