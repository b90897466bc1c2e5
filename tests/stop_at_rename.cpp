// Loaded into the converter with LD_PRELOAD by the hardening tests: once a file whose
// path ends with $QUENMOOR_STOP_AFTER is renamed into place, the converter receives
// SIGINT, as from a Ctrl-C typed at that very moment, so the stop surely lands while
// the next file is being written.
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#include <string_view>

extern "C" int rename(const char* from, const char* to) {
    using Rename = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    const int result = real(from, to);
    const char* after = getenv("QUENMOOR_STOP_AFTER");
    if (result == 0 && after != nullptr && std::string_view(to).ends_with(after)) {
        raise(SIGINT);
    }
    return result;
}
