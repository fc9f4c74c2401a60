// TODO: this stage.
#include "install/install.hpp"

using namespace dos;

void AskDestination() {}
void CreateTargetDir() {}
void CopyPackage() {}
