#include "store/process_setup.h"

#include <csignal>

namespace sk {

void SetUpProcess() {
    std::signal(SIGXFSZ, SIG_IGN);
    // The kernel signals a lease holder with SIGIO when a writer wants the file; the
    // reader lets go of its lease on its own as soon as it has read the log.
    std::signal(SIGIO, SIG_IGN);
}

} // namespace sk
