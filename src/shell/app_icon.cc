/*
 * Draws the icon in memory with cairo, with every measure a fraction of the requested size, and
 * returns the pixels as a pixbuf.
 */
#include "shell/app_icon.h"

#include <cairo.h>
#include <gdk/gdk.h>

namespace pdv {

GdkPixbuf* make_app_icon(int size) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  double s = size;
  // A yellow tile with a dark frame and a bold "T": the shop's colours.
  cairo_set_source_rgb(cr, 1.0, 0.83, 0.0);
  cairo_rectangle(cr, 0, 0, s, s);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.08, 0.08, 0.08);
  cairo_set_line_width(cr, s / 16);
  // Cairo centres a stroke on its path, so the path is inset by half the line width: at size 64
  // the line is 4 wide, starts at 2 and covers 0 to 4.
  cairo_rectangle(cr, s / 32, s / 32, s - s / 16, s - s / 16);
  cairo_stroke(cr);
  cairo_rectangle(cr, s * 0.2, s * 0.2, s * 0.6, s * 0.16);
  cairo_rectangle(cr, s * 0.42, s * 0.2, s * 0.16, s * 0.6);
  cairo_fill(cr);
  cairo_destroy(cr);
  // The pixels are copied, so the surface can be released afterwards.
  GdkPixbuf* icon = gdk_pixbuf_get_from_surface(surface, 0, 0, size, size);
  cairo_surface_destroy(surface);
  return icon;
}

}  // namespace pdv
