/*
 * Gives out the program's libcurl handles: each new easy or multi handle first runs the library's
 * global set-up once, then easy handles get the common options, and the deleters return handles
 * and header lists to the loaded library.
 */
#include "platform/CurlUnit.h"

#include "platform/CurlApiUnit.h"

#include <mutex>

namespace Curl {

namespace {

void InitializeLibrary()
{
    static std::once_flag once;
    // call_once lets only the first thread run the set-up, and any other thread calling at that
    // moment waits for it to finish.
    std::call_once(once, [] { Api().GlobalInit(CURL_GLOBAL_DEFAULT); });
}

} // namespace

void TEasyDeleter::operator()(Curl_easy *Handle) const
{
    Api().EasyCleanup(Handle);
}

void TMultiDeleter::operator()(Curl_multi *Handle) const
{
    Api().MultiCleanup(Handle);
}

void TListDeleter::operator()(curl_slist *List) const
{
    Api().SlistFreeAll(List);
}

TEasyHandle NewEasy()
{
    InitializeLibrary();
    TEasyHandle easy(Api().EasyInit());
    // With no library loaded or a failed init the handle is null and no options are set.
    if (!easy)
        return easy;
    CURL *handle = easy.get();
    Api().EasySetopt(handle, CURLOPT_NOSIGNAL, 1L);
    // The enum is cast to long because EasySetopt's static_assert accepts only long, curl_off_t or
    // pointers.
    Api().EasySetopt(handle, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // URLs often come from remote answers: they may not reach local files or
    // other protocols, not even through a redirect.
    Api().EasySetopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    Api().EasySetopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    Api().EasySetopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    Api().EasySetopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    Api().EasySetopt(handle, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    return easy;
}

TMultiHandle NewMulti()
{
    InitializeLibrary();
    return TMultiHandle(Api().MultiInit());
}

void AppendHeader(THeaderList &List, const char *Line)
{
    curl_slist *appended = Api().SlistAppend(List.get(), Line);
    // Once the list is non-empty curl returns the same head, so the list must be released before
    // reset; resetting to the same pointer would free it.
    if (appended) {
        (void)List.release();
        List.reset(appended);
    }
}

} // namespace Curl
