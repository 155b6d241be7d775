/*
 * Answers a page's questions about windows and monitors from GTK, and carries out its maximise and
 * full-screen requests. The handler lists the window labels itself; for other commands it finds
 * the window by its "label" argument and passes it to one chain of name tests. GTK works in
 * logical units, so positions and sizes are multiplied by the scale factor on the way out, and a
 * point coming in is divided by it. GTK belongs to the thread that runs its loop, so this work
 * must stay there.
 */
#include "shell/plugins/window.hpp"

#include <gtk/gtk.h>

namespace tamsket::shell {
namespace {

Json position(double x, double y) { return Json{{"x", x}, {"y", y}}; }
Json size(double w, double h) { return Json{{"width", w}, {"height", h}}; }

// Monitors in physical pixels, as pages expect them.
Json monitor_json(GdkMonitor* m) {
  // A null monitor becomes JSON null, so callers can pass on a lookup that found nothing.
  if (!m) return nullptr;
  GdkRectangle geo, work;
  gdk_monitor_get_geometry(m, &geo);
  gdk_monitor_get_workarea(m, &work);
  // With scale 2, a monitor of 1920 by 1080 at x = 1920 is reported as 3840 by 2160 at x = 3840.
  int scale = gdk_monitor_get_scale_factor(m);
  const char* model = gdk_monitor_get_model(m);
  return Json{{"name", model ? Json(model) : Json(nullptr)},
              {"size", size(geo.width * scale, geo.height * scale)},
              {"position", position(geo.x * scale, geo.y * scale)},
              {"workArea", Json{{"position", position(work.x * scale, work.y * scale)},
                                {"size", size(work.width * scale, work.height * scale)}}},
              {"scaleFactor", static_cast<double>(scale)}};
}

// A window that is not realized has no GdkWindow; its state then reads as no flags set, and the
// flag queries answer false.
GdkWindowState window_state(GtkWindow* w) {
  GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w));
  return g ? gdk_window_get_state(g) : GdkWindowState(0);
}

// Names are tried in turn, and one that matches nothing falls through to the error at the end. gdk
// is null until the window is realized, so each use of it needs a test or a fallback.
CommandResult query(Shell& shell, const std::string& c, GtkWindow* w, const Args& args) {
  GtkWidget* widget = GTK_WIDGET(w);
  GdkWindow* gdk = gtk_widget_get_window(widget);
  const int scale = gtk_widget_get_scale_factor(widget);
  GdkDisplay* display = gtk_widget_get_display(widget);
  if (c == "scale_factor") return ok_json(Json(static_cast<double>(scale)));
  if (c == "inner_position") {
    int x = 0, y = 0;
    // The origin of the window's own area, without the desktop's frame; outer_position below
    // counts the frame in. Unrealized windows give 0, 0 for both.
    if (gdk) gdk_window_get_origin(gdk, &x, &y);
    return ok_json(position(x * scale, y * scale));
  }
  if (c == "outer_position") {
    GdkRectangle r{};
    if (gdk) gdk_window_get_frame_extents(gdk, &r);
    return ok_json(position(r.x * scale, r.y * scale));
  }
  if (c == "inner_size") {
    int width = 0, height = 0;
    gtk_window_get_size(w, &width, &height);
    return ok_json(size(width * scale, height * scale));
  }
  if (c == "outer_size") {
    GdkRectangle r{};
    if (gdk) {
      gdk_window_get_frame_extents(gdk, &r);
    } else {
      // Without a GdkWindow there is no frame to measure, so the window's own size is used.
      gtk_window_get_size(w, &r.width, &r.height);
    }
    return ok_json(size(r.width * scale, r.height * scale));
  }
  if (c == "is_fullscreen") return ok_json(Json((window_state(w) & GDK_WINDOW_STATE_FULLSCREEN) != 0));
  if (c == "is_minimized") return ok_json(Json((window_state(w) & GDK_WINDOW_STATE_ICONIFIED) != 0));
  if (c == "is_maximized") return ok_json(Json(gtk_window_is_maximized(w) != FALSE));
  if (c == "is_focused") return ok_json(Json(gtk_window_is_active(w) != FALSE));
  if (c == "is_decorated") return ok_json(Json(gtk_window_get_decorated(w) != FALSE));
  if (c == "is_resizable") return ok_json(Json(gtk_window_get_resizable(w) != FALSE));
  // GTK can maximise and minimise any resizable top-level window.
  if (c == "is_maximizable") return ok_json(Json(gtk_window_get_resizable(w) != FALSE));
  if (c == "is_minimizable") return ok_json(Json(true));
  if (c == "is_closable") return ok_json(Json(gtk_window_get_deletable(w) != FALSE));
  if (c == "is_visible") return ok_json(Json(gtk_widget_is_visible(widget) != FALSE));
  if (c == "is_enabled") return ok_json(Json(gtk_widget_get_sensitive(widget) != FALSE));
  if (c == "is_always_on_top") return ok_json(Json((window_state(w) & GDK_WINDOW_STATE_ABOVE) != 0));
  if (c == "title") {
    const char* t = gtk_window_get_title(w);
    return ok_json(Json(std::string(t ? t : "")));
  }
  if (c == "theme") {
    gboolean dark = FALSE;
    gchar* name = nullptr;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, "gtk-theme-name", &name,
                 nullptr);
    // Dark by preference or by theme name: "Adwaita-dark" counts even when the preference is off.
    // The name is a copy made by g_object_get, hence the g_free.
    bool is_dark = dark || (name && g_str_has_suffix(name, "-dark"));
    g_free(name);
    return ok_json(Json(is_dark ? "dark" : "light"));
  }
  if (c == "current_monitor") {
    return ok_json(gdk ? monitor_json(gdk_display_get_monitor_at_window(display, gdk)) : Json(nullptr));
  }
  if (c == "primary_monitor") {
    GdkMonitor* m = gdk_display_get_primary_monitor(display);
    // X servers without RandR outputs name no primary: the first monitor stands in.
    if (!m && gdk_display_get_n_monitors(display) > 0) m = gdk_display_get_monitor(display, 0);
    return ok_json(monitor_json(m));
  }
  if (c == "available_monitors") {
    Json out = Json::array();
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) out.push_back(monitor_json(gdk_display_get_monitor(display, i)));
    return ok_json(out);
  }
  if (c == "monitor_from_point") {
    auto x = args.any("x");
    if (!x) return err_text(x.error());
    auto y = args.any("y");
    if (!y) return err_text(y.error());
    if (!x->is_number()) return err_text(args.invalid("x", invalid_type_text(*x, "f64")));
    if (!y->is_number()) return err_text(args.invalid("y", invalid_type_text(*y, "f64")));
    // The page sends physical pixels and the geometry below is logical: x = 3000 at scale 2
    // becomes 1500. The cast drops any fraction.
    int lx = static_cast<int>(x->get<double>() / scale), ly = static_cast<int>(y->get<double>() / scale);
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
      GdkMonitor* m = gdk_display_get_monitor(display, i);
      GdkRectangle geo;
      gdk_monitor_get_geometry(m, &geo);
      // Right and bottom edges are excluded, so a point on a shared border has one owner: with two
      // monitors 1920 wide side by side, x = 1920 is on the second.
      if (lx >= geo.x && lx < geo.x + geo.width && ly >= geo.y && ly < geo.y + geo.height) {
        return ok_json(monitor_json(m));
      }
    }
    // A point outside all monitors is a null answer, not an error.
    return ok_null();
  }
  if (c == "cursor_position") {
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return err_text("no pointer device");
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return ok_json(position(x * scale, y * scale));
  }
  if (c == "internal_toggle_maximize") {
    // A window of fixed size is left alone, and the call still succeeds.
    if (gtk_window_get_resizable(w)) {
      if (gtk_window_is_maximized(w)) {
        gtk_window_unmaximize(w);
      } else {
        gtk_window_maximize(w);
      }
    }
    return ok_null();
  }
  if (c == "set_fullscreen") {
    auto value = args.any("value");
    if (!value) return err_text(value.error());
    auto on = json_as_bool(*value);
    if (!on) return err_text(args.invalid("value", on.error().message));
    if (*on) {
      gtk_window_fullscreen(w);
    } else {
      gtk_window_unfullscreen(w);
    }
    return ok_null();
  }
  (void)shell;
  return err_text(fmt::format("unknown command plugin:window|{}", c));
}

}  // namespace

Plugin window_plugin() {
  Plugin p;
  p.name = "window";
  p.handle = [](Shell& shell, PluginCall call) {
    std::optional<Json> raw(call.args);
    Args args(call.command, &raw, shell);
    // Handled before the label is read, since this command needs none.
    if (call.command == "get_all_windows") {
      Json out = Json::array();
      for (auto& l : shell.window_labels()) out.push_back(l);
      return call.resolve(ok_json(out));
    }
    auto label = args.text("label");
    if (!label) return call.resolve(err_text(label.error()));
    // The shell hands the window out as void*, null for an unknown label.
    auto* w = static_cast<GtkWindow*>(shell.gtk_window(*label));
    if (!w) return call.resolve(err_text(fmt::format("window not found: {}", *label)));
    call.resolve(query(shell, call.command, w, args));
  };
  return p;
}

}  // namespace tamsket::shell
