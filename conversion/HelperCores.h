// The decoder's view of the core budget: the cores a running job may borrow for the helper
// threads that decode other segments of its file.
#pragma once

#include "conversion/CoreBudget.h"
#include "decoder/decoder.h"

// Borrows from and gives back to `budget`, which must outlive every decoder given the record.
XA_HelperCores HelperCoresFrom(CoreBudget& budget);
