#include "app/startup.h"

// The home folder (its logs/ folder) is fixed when the program is built.
#ifndef VARNOX_MAIN_APPLICATION_PATH
#define VARNOX_MAIN_APPLICATION_PATH VARNOX_APPLICATION_PATH
#endif

int main(int argc, char** argv) {
  return varnox::start(argc, argv, VARNOX_MAIN_APPLICATION_PATH);
}
