// pelm: the colour directory lister.
#include "lister/driver.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  HostPlatform host(argc, argv);
  return host.Run([&] { return RunLister(host.get()); });
}
