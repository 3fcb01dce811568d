// shellfix: renames the command interpreter's DIR command so that the
// lister can take its name.
#include "platform/platform.h"
#include "shellpatch/shellfix.h"

int main(int argc, char** argv) {
  HostPlatform host(argc, argv);
  return host.Run([&] { return RunShellfix(host.get()); });
}
