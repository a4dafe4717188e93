// Starts the platform as the game would and, once past the single-instance
// guard, exits with 7. "--multiple" allows a second instance.
#include <cstring>

#include "platform/platform.h"

int main(int argc, char** argv) {
  const bool multiple = argc > 1 && std::strcmp(argv[1], "--multiple") == 0;
  RE50::TPlatform platform(multiple ? "--multiple" : "", 1, multiple);
  return 7;
}
