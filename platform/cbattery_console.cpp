/*
 * Reads one raw 16-bit battery value, opening and closing the battery device on every call.
 */
#include <fcntl.h>
#include <unistd.h>

#include "platform/cbattery.h"

bool ycBattRead(uint16_t& value) {
  int fd = open("/dev/batt", O_RDONLY);
  if (fd < 0) return false;
  uint16_t reading = 0;
  bool ok = read(fd, &reading, sizeof reading) == static_cast<ssize_t>(sizeof reading);
  close(fd);
  if (ok) value = reading;
  return ok;
}
