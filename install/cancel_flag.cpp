/*
 * Defines the shared cancel flag's single instance, which starts false.
 */
#include "install/cancel_flag.h"

namespace zephra {

std::atomic<bool> g_cancel_install{false};

}  // namespace zephra
