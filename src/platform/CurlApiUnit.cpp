#include "platform/CurlApiUnit.h"

#include <dlfcn.h>

namespace Curl {

namespace {

// By its soname: the library the program was built against, wherever the
// system keeps it.
constexpr char ProgramLibraryName[] = "libcurl.so.4";

template<class TFunction> bool Take(void *Library, const char *Name, TFunction &Function)
{
    Function = reinterpret_cast<TFunction>(dlsym(Library, Name));
    return Function != nullptr;
}

} // namespace

TApi::TApi(const char *LibraryName)
{
    // Bound as called: libcurl's dependencies import thousands of functions
    // the program never reaches, and binding them all at once was a sixth of
    // the load, which the first exchange waits for. A call of ours that is
    // missing still shows here, through dlsym.
    void *library = dlopen(LibraryName, RTLD_LAZY | RTLD_LOCAL);
    FLoaded = library && Take(library, "curl_global_init", FGlobalInit) && Take(library, "curl_easy_init", FEasyInit)
        && Take(library, "curl_easy_cleanup", FEasyCleanup) && Take(library, "curl_easy_setopt", FEasySetopt)
        && Take(library, "curl_easy_getinfo", FEasyGetinfo) && Take(library, "curl_easy_perform", FEasyPerform)
        && Take(library, "curl_easy_strerror", FEasyStrerror) && Take(library, "curl_multi_init", FMultiInit)
        && Take(library, "curl_multi_cleanup", FMultiCleanup) && Take(library, "curl_multi_add_handle", FMultiAddHandle)
        && Take(library, "curl_multi_remove_handle", FMultiRemoveHandle)
        && Take(library, "curl_multi_perform", FMultiPerform) && Take(library, "curl_multi_poll", FMultiPoll)
        && Take(library, "curl_multi_wakeup", FMultiWakeup) && Take(library, "curl_multi_info_read", FMultiInfoRead)
        && Take(library, "curl_slist_append", FSlistAppend) && Take(library, "curl_slist_free_all", FSlistFreeAll);
    if (FLoaded)
        return; // kept for the life of the program: handles may be in use on any thread until its end
    const char *reason = dlerror();
    FLoadError = std::string("libcurl could not be loaded: ") + (reason ? reason : LibraryName);
    if (library)
        dlclose(library);
}

const TApi &Api()
{
    static const TApi api(ProgramLibraryName);
    return api;
}

} // namespace Curl
