// huesmith: the editor of the colour table inside the lister's executable.
#include "colorsetup/colortool.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  HostPlatform host(argc, argv);
  return host.Run([&] { return RunHuesmith(host.get()); });
}
