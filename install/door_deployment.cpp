// TODO: this stage.
#include "install/install.hpp"

using namespace dos;

void EnterTargetDir() {}
void RunConfigUtility() {}
void DeployDoors() {}
