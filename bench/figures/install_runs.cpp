#include "bench/figures/figures.hpp"
namespace bench {
void ScreenBytes(Context& c) {
  c.table->Section("2. Bytes to the terminal");
  c.table->Add({"whole installation", "not measured: INSTALL not built", "", "", "", "", c.where});
}
void DoorDeployment(Context& c) {
  c.table->Section("3. Door deployment");
  c.table->Add({"200 doors", "not measured: INSTALL not built", "", "", "", "", c.where});
}
}  // namespace bench
