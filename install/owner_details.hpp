// INSTALL: the owner details that the first two screens of owner_details.cpp ask for and the
// order form (order_form.cpp) writes. Each is cut to its bound when typed.
#pragma once

#include "console/short_string.hpp"

extern ShortString OwnerName;     // 41
extern ShortString OwnerAddress;  // 41
extern ShortString OwnerCity;     // 41
extern ShortString OwnerState;    // 25
extern ShortString OwnerZip;      // 15
extern ShortString CopySource;    // 80
