// TODO: this stage.
#include "install/install.hpp"

using namespace dos;

void CheckPackage() {}
void ShowMissingFile() {
  Terminate(1);
}
