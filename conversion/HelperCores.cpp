/*
 * Adapts a CoreBudget to the decoder's XA_HelperCores record. The budget's address is passed as
 * the context pointer, and each callback casts it back and forwards the call to the budget.
 */
#include "conversion/HelperCores.h"

namespace {

CoreBudget& BudgetOf(void* context) {
    return *static_cast<CoreBudget*>(context);
}

unsigned int Borrow(void* context, unsigned int wanted) {
    return BudgetOf(context).TryBorrow(wanted);
}

void GiveBack(void* context, unsigned int count) {
    BudgetOf(context).GiveBack(count);
}

unsigned int Overcommitted(void* context) {
    return BudgetOf(context).Overcommitted();
}

} // namespace

XA_HelperCores HelperCoresFrom(CoreBudget& budget) {
    return XA_HelperCores{&budget, Borrow, GiveBack, Overcommitted};
}
