// TODO: this stage.
#include "install/install.hpp"

using namespace dos;

void OfferPrintForm() {}
void OfferPrintManual() {}
void SendToPrinter(std::string_view tail) {
  (void)tail;
}
