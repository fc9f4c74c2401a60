// TODO: this stage.
#include "install/install.hpp"

using namespace dos;

void AskOwnerDetails() {}
bool AskYesNo() {
  return false;
}
