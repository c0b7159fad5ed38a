/* A kalendro-ical.so of another version of Kalendro, for the tests of a program that must
 * refuse to use it. */
#include "interchange/ical_module.h"

static const kalendro_ical_calls kOld = {.version = KALENDRO_ICAL_VERSION - 1};

__attribute__((visibility("default"))) const kalendro_ical_calls* kalendro_ical(void) {
  return &kOld;
}
