// TODO: this stage.
#include "install/install.hpp"

using namespace dos;

void WriteOrderForm() {}
