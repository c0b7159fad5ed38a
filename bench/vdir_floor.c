/* The floor of a calendar-folder export: N files of SIZE bytes written into FOLDER as the
 * export writes them, whole or absent at every moment. Every scratch file is written first
 * and its writeback started, then each is synced and renamed over its name, and the folder
 * is synced once after the last rename. Usage: vdir_floor FOLDER N [SIZE] */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static void die(const char* what, const char* name) {
  fprintf(stderr, "vdir_floor: %s: %s: %s\n", name, what, strerror(errno));
  exit(1);
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: vdir_floor FOLDER N [SIZE]\n");
    return 2;
  }
  const long n = atol(argv[2]);
  const size_t size = argc > 3 ? (size_t)atol(argv[3]) : 600;
  if (mkdir(argv[1], 0700) != 0 && errno != EEXIST) die("making it", argv[1]);
  const int folder = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) die("opening it", argv[1]);
  char* text = malloc(size);
  char scratch[64], name[64];
  for (long i = 0; i < n; ++i) {
    memset(text, 'a' + (int)(i % 26), size);
    snprintf(scratch, sizeof scratch, ".%016lx@floor.ics.kalendro-%06ld", i, i % 1000000);
    const int fd =
        openat(folder, scratch, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) die("making it", scratch);
    if (write(fd, text, size) != (ssize_t)size) die("writing it", scratch);
    sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    close(fd);
  }
  for (long i = 0; i < n; ++i) {
    snprintf(scratch, sizeof scratch, ".%016lx@floor.ics.kalendro-%06ld", i, i % 1000000);
    snprintf(name, sizeof name, "%016lx@floor.ics", i);
    const int fd = openat(folder, scratch, O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0) die("syncing it", scratch);
    close(fd);
    if (renameat(folder, scratch, folder, name) != 0) die("renaming it", scratch);
  }
  if (fsync(folder) != 0) die("syncing it", argv[1]);
  close(folder);
  free(text);
  return 0;
}
