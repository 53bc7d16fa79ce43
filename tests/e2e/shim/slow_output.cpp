// A sound output that is slow to open, preloaded into the program by the
// end-to-end tests: alcOpenDevice is held MOORKEEP_OPEN_DELAY_MS (1000 by
// default) before the real one runs. The file MOORKEEP_OPEN_MARK, when
// named, is made as the hold begins.
#include <AL/alc.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

extern "C" ALCdevice* alcOpenDevice(const ALCchar* name) {
    using Open = ALCdevice* (*)(const ALCchar*);
    static const Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "alcOpenDevice"));
    if (const char* mark = std::getenv("MOORKEEP_OPEN_MARK")) {
        const int fd = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) close(fd);
    }
    const char* ms = std::getenv("MOORKEEP_OPEN_DELAY_MS");
    const long delay = ms ? std::atol(ms) : 1000;
    timespec left{delay / 1000, delay % 1000 * 1000000};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {}
    return real ? real(name) : nullptr;
}
