#include "app/process_state.h"

namespace zephra {

ProcessState g_process;

}  // namespace zephra
