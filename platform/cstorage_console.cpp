#include <unistd.h>

#include "platform/cstorage.h"

void ycStorageClose(std::FILE* stream) {
  std::fclose(stream);
  sync();
}
