#include "condition/tab.h"

namespace condition {

void init_main_ui(Ui* ui)
{
}

void bind_control(Ui* ui)
{
}

} // namespace condition
