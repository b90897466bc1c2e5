// Loaded into the converter with LD_PRELOAD by the hardening tests: every rename()
// onto a name holding ".costylepack" waits 300 ms first, as on a slow network
// folder, which holds a converter long in the steps that put its pack in place, so
// two converters writing packs of one name surely meet there.
#include <dlfcn.h>
#include <stdio.h>

#include <chrono>
#include <string_view>
#include <thread>

extern "C" int rename(const char* from, const char* to) {
    using Rename = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    if (std::string_view(to).find(".costylepack") != std::string_view::npos) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return real(from, to);
}
