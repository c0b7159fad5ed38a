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
#define KALENDRO_BUS_MODULE_VERSION 1

struct kalendro_bus;

int kalendro_bus_module_version(void);
/* Connects to the user's session bus (DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus). */
int kalendro_bus_open(struct kalendro_bus** bus, char* error, size_t error_size);
/* 1 when the notification server lists `capability` (GetCapabilities), 0 when not. */
int kalendro_bus_has_capability(struct kalendro_bus* bus, const char* capability, char* error,
                                size_t error_size);
/* org.freedesktop.Notifications.Notify with the urgency hint (0 low, 1 normal, 2 critical);
 * `id` receives the server's number for the notification. */
int kalendro_bus_notify(struct kalendro_bus* bus, const char* app_name, const char* icon,
                        const char* summary, const char* body, uint8_t urgency, uint32_t* id,
                        char* error, size_t error_size);
void kalendro_bus_close(struct kalendro_bus* bus);

#ifdef __cplusplus
}
#endif

#endif
