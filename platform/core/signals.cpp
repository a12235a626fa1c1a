/*
 * Blocks the given signals before starting a detached thread, which inherits the mask that sigwait
 * relies on and passes each signal it takes to the handler, for as long as the process runs.
 */
#include "platform/core/signals.h"

#include <pthread.h>
#include <signal.h>

#include <thread>

namespace vorne {

void takeSignals(std::initializer_list<int> which, std::function<void(int)> handler)
{
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : which)
        sigaddset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set, handler = std::move(handler)] {
        for (;;) {
            int sig = 0;
            if (sigwait(&set, &sig) == 0)
                handler(sig);
        }
    }).detach();
}

} // namespace vorne
