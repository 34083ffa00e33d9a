// A mutter plugin for the suites: mutter without a shell lists its windows to no other program,
// so this one offers them on the session bus, as org.tavrel.Windows at /org/tavrel/Windows:
//   List() -> s              every window as JSON: id, pid, title, class (the app id of a
//                            Wayland window), wayland, focused, hidden, and its frame x, y,
//                            width, height
//   Act(t id, s what, i x, i y) -> b
//                            "activate", "close" (the close box's request), "minimize", or
//                            "move" its frame to x, y
// Windows show and go at once, with nothing drawn but them, on a plain grey backdrop.

#include <clutter/clutter.h>
#include <gio/gio.h>
#include <meta/display.h>
#include <meta/meta-background-actor.h>
#include <meta/meta-background-content.h>
#include <meta/meta-background-group.h>
#include <meta/meta-background.h>
#include <meta/meta-plugin.h>
#include <meta/window.h>

// What mutter 48 (libmutter-16, Debian 13) renamed of what mutter 43 (libmutter-11, Debian 12)
// offers this plugin: the rectangle, the stage and the window group, the backdrop's colour.
#if LIBMUTTER_API >= 16
#include <meta/compositor.h>
// Both branches define the same type names and functions, so the code after them serves either
// version unchanged.
typedef MtkRectangle Rectangle;
typedef CoglColor Colour;
static ClutterActor* stage_of(MetaDisplay* display)
{
    return CLUTTER_ACTOR(meta_compositor_get_stage(meta_display_get_compositor(display)));
}
static ClutterActor* window_group_of(MetaDisplay* display)
{
    return meta_compositor_get_window_group(meta_display_get_compositor(display));
}
#else
#include <meta/compositor-mutter.h>
typedef MetaRectangle Rectangle;
typedef ClutterColor Colour;
static ClutterActor* stage_of(MetaDisplay* display) { return meta_get_stage_for_display(display); }
static ClutterActor* window_group_of(MetaDisplay* display)
{
    return meta_get_window_group_for_display(display);
}
#endif

// GObject treats a pointer to this struct as a pointer to its parent, so the parent must stay the
// first member; the same holds for the class struct.
typedef struct {
    MetaPlugin parent;
} SuitePlugin;

typedef struct {
    MetaPluginClass parent_class;
} SuitePluginClass;

GType suite_plugin_get_type(void);

META_PLUGIN_DECLARE(SuitePlugin, suite_plugin)

static MetaDisplay* shown;

// GDBus checks a call's arguments against this description before answer sees them, so it must
// agree with the tuples there: (tsii) in, (s) or (b) out.
static const char interface[] = "<node><interface name='org.tavrel.Windows'>"
                                "<method name='List'><arg type='s' direction='out'/></method>"
                                "<method name='Act'><arg type='t' direction='in'/>"
                                "<arg type='s' direction='in'/><arg type='i' direction='in'/>"
                                "<arg type='i' direction='in'/><arg type='b' direction='out'/>"
                                "</method></interface></node>";

// A missing title or class comes as NULL and becomes an empty string, so the caller has a new
// string to g_free either way.
static char* escaped(const char* text) { return g_strescape(text ? text : "", NULL); }

// Builds the array in one growing string and hands it to the caller, who frees it. With no windows
// the loop does not run and the result is [].
static char* list(void)
{
    GString* json = g_string_new("[");
    GList* windows = meta_display_list_all_windows(shown);
    for (GList* item = windows; item; item = item->next) {
        MetaWindow* window = item->data;
        Rectangle frame;
        meta_window_get_frame_rect(window, &frame);
        char* title = escaped(meta_window_get_title(window));
        char* class = escaped(meta_window_get_wm_class(window));
        // The first item gets no comma before it and the later ones do, so two windows give
        // [{...},{...}]. The arguments must keep the order and types of the placeholders; the id
        // is 64 bits wide.
        g_string_append_printf(json,
            "%s{\"id\":%" G_GUINT64_FORMAT ",\"pid\":%d,\"title\":\"%s\",\"class\":\"%s\","
            "\"wayland\":%s,\"focused\":%s,\"hidden\":%s,\"x\":%d,\"y\":%d,\"width\":%d,"
            "\"height\":%d}",
            item == windows ? "" : ",", meta_window_get_id(window),
            (int)meta_window_get_pid(window), title, class,
            meta_window_get_client_type(window) == META_WINDOW_CLIENT_TYPE_WAYLAND ? "true"
                                                                                   : "false",
            meta_window_has_focus(window) ? "true" : "false",
            meta_window_is_hidden(window) ? "true" : "false", frame.x, frame.y, frame.width,
            frame.height);
        g_free(title);
        g_free(class);
    }
    g_list_free(windows);
    g_string_append(json, "]");
    return g_string_free(json, FALSE);
}

// Looks the window up afresh on each call, so an id whose window has gone since the last List
// gives FALSE instead of a stale pointer. TRUE says that the request was passed on, not that the
// window has already closed.
static gboolean act(guint64 id, const char* what, int x, int y)
{
    MetaWindow* window = NULL;
    GList* windows = meta_display_list_all_windows(shown);
    for (GList* item = windows; item; item = item->next) {
        if (meta_window_get_id(item->data) == id)
            window = item->data;
    }
    g_list_free(windows);
    if (!window)
        return FALSE;
    // Mutter compares the time of an activation with that of the last user action and may refuse
    // an older one, so a current time is fetched from the display.
    const guint32 now = meta_display_get_current_time_roundtrip(shown);
    // Only "move" reads x and y, though the signature makes a caller send them with the other
    // words too. An unknown word changes nothing and gives FALSE.
    if (g_str_equal(what, "activate"))
        meta_window_activate(window, now);
    else if (g_str_equal(what, "close"))
        meta_window_delete(window, now);
    else if (g_str_equal(what, "minimize"))
        meta_window_minimize(window);
    else if (g_str_equal(what, "move"))
        meta_window_move_frame(window, TRUE, x, y);
    else
        return FALSE;
    return TRUE;
}

// GDBus calls this from the main loop in which the object was registered, so list and act run
// between mutter's own events and need no lock.
static void answer(GDBusConnection* connection, const char* sender, const char* path,
    const char* name, const char* method, GVariant* arguments, GDBusMethodInvocation* invocation,
    gpointer data)
{
    if (g_str_equal(method, "List")) {
        char* json = list();
        // The variant holds a copy of the string, so json is still to be freed here.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", json));
        g_free(json);
        return;
    }
    guint64 id;
    const char* what;
    gint32 x, y;
    // The & borrows the string from arguments, so it must not be freed or kept. The numbers must
    // be exactly 64 and 32 bits wide, as they are written through their addresses.
    g_variant_get(arguments, "(t&sii)", &id, &what, &x, &y);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", act(id, what, x, y)));
}

static const GDBusInterfaceVTable methods = { answer, NULL, NULL, { 0 } };

static void offer(GDBusConnection* connection, const char* name, gpointer data)
{
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(interface, NULL);
    g_dbus_connection_register_object(
        connection, "/org/tavrel/Windows", info->interfaces[0], &methods, NULL, NULL, NULL);
    // The registration holds its own reference to the interface's description, so the node can go.
    g_dbus_node_info_unref(info);
}

// Sets shown before it asks for the bus name, because list and act read it without a check.
static void start(MetaPlugin* plugin)
{
    shown = meta_plugin_get_display(plugin);
    // A backdrop below every window of the one monitor, so that where a window was the
    // backdrop shows again.
    ClutterActor* group = meta_background_group_new();
    clutter_actor_insert_child_below(window_group_of(shown), group, NULL);
    ClutterActor* backdrop = meta_background_actor_new(shown, 0);
    int width, height;
    meta_display_get_size(shown, &width, &height);
    clutter_actor_set_size(backdrop, width, height);
    MetaBackground* background = meta_background_new(shown);
    Colour grey = { 0x30, 0x30, 0x30, 0xff };
    meta_background_set_color(background, &grey);
    meta_background_content_set_background(
        META_BACKGROUND_CONTENT(clutter_actor_get_content(backdrop)), background);
    // The content has its own reference; this gives up the one from meta_background_new.
    g_object_unref(background);
    clutter_actor_add_child(group, backdrop);
    clutter_actor_show(stage_of(shown));
    g_bus_own_name(G_BUS_TYPE_SESSION, "org.tavrel.Windows", G_BUS_NAME_OWNER_FLAGS_NONE, NULL,
        offer, NULL, NULL, NULL);
}

// Mutter waits for the completed call after each of these effects, so a hook must make it even
// when it animates nothing.
static void map(MetaPlugin* plugin, MetaWindowActor* actor)
{
    clutter_actor_show(CLUTTER_ACTOR(actor));
    meta_plugin_map_completed(plugin, actor);
}

// Mutter keeps the actor of a closed window until this call, so without it the window would stay
// in the picture.
static void destroy(MetaPlugin* plugin, MetaWindowActor* actor)
{
    meta_plugin_destroy_completed(plugin, actor);
}

static void minimize(MetaPlugin* plugin, MetaWindowActor* actor)
{
    clutter_actor_hide(CLUTTER_ACTOR(actor));
    meta_plugin_minimize_completed(plugin, actor);
}

static void unminimize(MetaPlugin* plugin, MetaWindowActor* actor)
{
    clutter_actor_show(CLUTTER_ACTOR(actor));
    meta_plugin_unminimize_completed(plugin, actor);
}

// The Rectangle alias gives this hook the parameter types that either version expects.
static void size_change(MetaPlugin* plugin, MetaWindowActor* actor, MetaSizeChange change,
    Rectangle* oldFrame, Rectangle* oldBuffer)
{
    meta_plugin_size_change_completed(plugin, actor);
}

static void switch_workspace(MetaPlugin* plugin, gint from, gint to, MetaMotionDirection direction)
{
    meta_plugin_switch_workspace_completed(plugin);
}

static void suite_plugin_class_init(SuitePluginClass* klass)
{
    MetaPluginClass* plugin = META_PLUGIN_CLASS(klass);
    plugin->start = start;
    plugin->map = map;
    plugin->destroy = destroy;
    plugin->minimize = minimize;
    plugin->unminimize = unminimize;
    plugin->size_change = size_change;
    plugin->switch_workspace = switch_workspace;
}

// Empty, as the struct has no fields of its own, but the type macro refers to it.
static void suite_plugin_init(SuitePlugin* plugin) { }
