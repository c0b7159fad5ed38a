/*
 * Talks to the desktop's notification server through blocking sd-bus calls. Opening yields a heap
 * handle, which the capability query and the notify call borrow and closing releases. Failures go
 * through one helper that writes the reason into the caller's buffer and returns a negative
 * number, so callers need only test the sign.
 */
#include "bus/bus_module.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <systemd/sd-bus.h>

#define EXPORT __attribute__((visibility("default")))

static const char kService[] = "org.freedesktop.Notifications";
static const char kPath[] = "/org/freedesktop/Notifications";
static const char kInterface[] = "org.freedesktop.Notifications";

struct kalendro_bus {
  sd_bus* bus;
};

/* The server's own message when it sent an error, else the errno's text. */
static int fail(int r, const sd_bus_error* reply, const char* doing, char* error, size_t size) {
  const char* why = reply != NULL && sd_bus_error_is_set(reply) && reply->message != NULL
                        ? reply->message
                        : strerror(-r);
  snprintf(error, size, "%s: %s", doing, why);
  /* Keeps the result negative whatever came in: -ENOMEM passes through unchanged, while 0 would
     become -EIO. */
  return r < 0 ? r : -EIO;
}

EXPORT int kalendro_bus_module_version(void) { return KALENDRO_BUS_MODULE_VERSION; }

EXPORT int kalendro_bus_open(struct kalendro_bus** out, char* error, size_t size) {
  *out = NULL;
  const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  /* An empty variable counts as unset, and this is settled before anything is allocated. */
  if ((address == NULL || *address == '\0') && (runtime == NULL || *runtime == '\0')) {
    snprintf(error, size,
             "no session bus: neither DBUS_SESSION_BUS_ADDRESS nor XDG_RUNTIME_DIR is set");
    return -ENOMEDIUM;
  }
  struct kalendro_bus* bus = calloc(1, sizeof *bus);
  if (bus == NULL) return fail(-ENOMEM, NULL, "no session bus", error, size);
  const int r = sd_bus_open_user(&bus->bus);
  if (r < 0) {
    free(bus);
    return fail(r, NULL, "cannot connect to the session bus", error, size);
  }
  *out = bus;
  return 0;
}

EXPORT int kalendro_bus_has_capability(struct kalendro_bus* bus, const char* capability,
                                       char* error, size_t size) {
  sd_bus_error reply_error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = NULL;
  int r = sd_bus_call_method(bus->bus, kService, kPath, kInterface, "GetCapabilities", &reply_error,
                             &reply, "");
  if (r < 0) {
    /* The error is freed only after its message has been copied into the caller's buffer. */
    r = fail(r, &reply_error, "the notification server", error, size);
    sd_bus_error_free(&reply_error);
    return r;
  }
  char** names = NULL;
  r = sd_bus_message_read_strv(reply, &names);
  sd_bus_message_unref(reply);
  if (r < 0) return fail(r, NULL, "the notification server's capabilities", error, size);
  int found = 0;
  /* The array and its strings belong to this function, so the loop runs on after a match to free
     each one. */
  for (char** name = names; name != NULL && *name != NULL; ++name) {
    if (strcmp(*name, capability) == 0) found = 1;
    free(*name);
  }
  free(names);
  return found;
}

/* The variadic arguments must follow the signature exactly: 0 is the length of the empty action
   array, and 3 counts the hints, each given as key, value type and value. Another hint means
   raising that 3. */
EXPORT int kalendro_bus_notify(struct kalendro_bus* bus, const struct kalendro_notification* n,
                               uint32_t* id, char* error, size_t size) {
  sd_bus_error reply_error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = NULL;
  /* No actions, and the server's own expiry time (-1). */
  int r = sd_bus_call_method(bus->bus, kService, kPath, kInterface, "Notify", &reply_error, &reply,
                             "susssasa{sv}i", n->app_name, n->replaces_id, n->icon, n->summary,
                             n->body, 0, 3, "urgency", "y", n->urgency, "category", "s",
                             n->category, "desktop-entry", "s", n->desktop_entry, (int32_t)-1);
  if (r < 0) {
    r = fail(r, &reply_error, "the notification server", error, size);
    sd_bus_error_free(&reply_error);
    return r;
  }
  /* A failure here comes after the server has answered, so the notification may already be
     showing. */
  r = sd_bus_message_read(reply, "u", id);
  sd_bus_message_unref(reply);
  if (r < 0) return fail(r, NULL, "the notification server's reply", error, size);
  return 0;
}

EXPORT void kalendro_bus_close(struct kalendro_bus* bus) {
  if (bus == NULL) return;
  /* Messages still queued are sent before the connection closes. */
  sd_bus_flush_close_unref(bus->bus);
  free(bus);
}
