/* The desktop notification module: a small library of ours linked against libsystemd's
 * sd-bus and loaded by the notify command with one dlopen, so that nothing else in the
 * program (the full screen's start-up above all) loads the bus library. A C interface of a
 * few calls; every failure is a negative errno and a one-line reason in `error`. */
#ifndef KALENDRO_BUS_MODULE_H
#define KALENDRO_BUS_MODULE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Raised whenever a call below changes, so that a stale module is refused, not misused. */
#define KALENDRO_BUS_MODULE_VERSION 2

struct kalendro_bus;

int kalendro_bus_module_version(void);
/* Connects to the user's session bus (DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus). */
int kalendro_bus_open(struct kalendro_bus** bus, char* error, size_t error_size);
/* 1 when the notification server lists `capability` (GetCapabilities), 0 when not. */
int kalendro_bus_has_capability(struct kalendro_bus* bus, const char* capability, char* error,
                                size_t error_size);
struct kalendro_notification {
  const char* app_name;
  const char* icon; /* a theme's icon name or an absolute file name */
  const char* summary;
  const char* body;
  const char* category;      /* the "category" hint */
  const char* desktop_entry; /* the "desktop-entry" hint: the .desktop file's name */
  uint8_t urgency;           /* 0 low, 1 normal, 2 critical */
  uint32_t replaces_id;      /* the server's number of the notification to replace, or 0 */
};

/* org.freedesktop.Notifications.Notify; `id` receives the server's number for it. */
int kalendro_bus_notify(struct kalendro_bus* bus, const struct kalendro_notification* n,
                        uint32_t* id, char* error, size_t error_size);
void kalendro_bus_close(struct kalendro_bus* bus);

#ifdef __cplusplus
}
#endif

#endif
