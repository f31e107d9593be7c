#include <unistd.h>

#include "platform/cstorage.h"

void ycStorageClose(std::FILE* stream) {
  if (std::fflush(stream) == 0) fdatasync(fileno(stream));
  std::fclose(stream);
}
