#pragma once

// curl's headers give the types and constants only: the functions come from
// the library loaded at run time, so neither libcurl nor the TLS, LDAP, SSH
// and other libraries it needs are mapped before the first exchange.
#include <curl/curl.h>

#include <string>
#include <type_traits>

namespace Curl {

// What curl's own type check asks of an option's value: a long, a curl_off_t
// or a pointer; an int would be read as a long.
template<class TValue>
constexpr bool IsOptionValue = std::disjunction_v<std::is_same<TValue, long>, std::is_same<TValue, curl_off_t>,
    std::is_pointer<TValue>, std::is_null_pointer<TValue>>;

// The calls the program makes of libcurl, taken from the library by name.
// When it cannot be loaded every call fails as on a missing handle (no
// handle, CURLE_FAILED_INIT, CURLM_BAD_HANDLE) and the error text of any
// failed exchange is why the library could not be loaded.
class TApi
{
public:
    explicit TApi(const char *LibraryName);

    bool IsLoaded() const { return FLoaded; }
    // Empty when loaded.
    const std::string &LoadError() const { return FLoadError; }

    CURLcode GlobalInit(long Flags) const { return FLoaded ? FGlobalInit(Flags) : CURLE_FAILED_INIT; }

    CURL *EasyInit() const { return FLoaded ? FEasyInit() : nullptr; }
    void EasyCleanup(CURL *Handle) const
    {
        if (FLoaded)
            FEasyCleanup(Handle);
    }
    template<class TValue> CURLcode EasySetopt(CURL *Handle, CURLoption Option, TValue Value) const
    {
        static_assert(IsOptionValue<TValue>);
        return FLoaded ? FEasySetopt(Handle, Option, Value) : CURLE_FAILED_INIT;
    }
    template<class TValue> CURLcode EasyGetinfo(CURL *Handle, CURLINFO Info, TValue *Value) const
    {
        return FLoaded ? FEasyGetinfo(Handle, Info, Value) : CURLE_FAILED_INIT;
    }
    CURLcode EasyPerform(CURL *Handle) const { return FLoaded ? FEasyPerform(Handle) : CURLE_FAILED_INIT; }
    const char *EasyStrerror(CURLcode Code) const { return FLoaded ? FEasyStrerror(Code) : FLoadError.c_str(); }

    CURLM *MultiInit() const { return FLoaded ? FMultiInit() : nullptr; }
    CURLMcode MultiCleanup(CURLM *Multi) const { return FLoaded ? FMultiCleanup(Multi) : CURLM_BAD_HANDLE; }
    CURLMcode MultiAddHandle(CURLM *Multi, CURL *Handle) const
    {
        return FLoaded ? FMultiAddHandle(Multi, Handle) : CURLM_BAD_HANDLE;
    }
    CURLMcode MultiRemoveHandle(CURLM *Multi, CURL *Handle) const
    {
        return FLoaded ? FMultiRemoveHandle(Multi, Handle) : CURLM_BAD_HANDLE;
    }
    CURLMcode MultiPerform(CURLM *Multi, int *Running) const
    {
        return FLoaded ? FMultiPerform(Multi, Running) : CURLM_BAD_HANDLE;
    }
    CURLMcode MultiPoll(CURLM *Multi, curl_waitfd *Extra, unsigned Count, int TimeoutMs, int *Ready) const
    {
        return FLoaded ? FMultiPoll(Multi, Extra, Count, TimeoutMs, Ready) : CURLM_BAD_HANDLE;
    }
    CURLMcode MultiWakeup(CURLM *Multi) const { return FLoaded ? FMultiWakeup(Multi) : CURLM_BAD_HANDLE; }
    CURLMsg *MultiInfoRead(CURLM *Multi, int *Queued) const
    {
        return FLoaded ? FMultiInfoRead(Multi, Queued) : nullptr;
    }

    curl_slist *SlistAppend(curl_slist *List, const char *Text) const
    {
        return FLoaded ? FSlistAppend(List, Text) : nullptr;
    }
    void SlistFreeAll(curl_slist *List) const
    {
        if (FLoaded)
            FSlistFreeAll(List);
    }

private:
    bool FLoaded = false;
    std::string FLoadError;
    decltype(&curl_global_init) FGlobalInit = nullptr;
    decltype(&curl_easy_init) FEasyInit = nullptr;
    decltype(&curl_easy_cleanup) FEasyCleanup = nullptr;
    decltype(&curl_easy_setopt) FEasySetopt = nullptr;
    decltype(&curl_easy_getinfo) FEasyGetinfo = nullptr;
    decltype(&curl_easy_perform) FEasyPerform = nullptr;
    decltype(&curl_easy_strerror) FEasyStrerror = nullptr;
    decltype(&curl_multi_init) FMultiInit = nullptr;
    decltype(&curl_multi_cleanup) FMultiCleanup = nullptr;
    decltype(&curl_multi_add_handle) FMultiAddHandle = nullptr;
    decltype(&curl_multi_remove_handle) FMultiRemoveHandle = nullptr;
    decltype(&curl_multi_perform) FMultiPerform = nullptr;
    decltype(&curl_multi_poll) FMultiPoll = nullptr;
    decltype(&curl_multi_wakeup) FMultiWakeup = nullptr;
    decltype(&curl_multi_info_read) FMultiInfoRead = nullptr;
    decltype(&curl_slist_append) FSlistAppend = nullptr;
    decltype(&curl_slist_free_all) FSlistFreeAll = nullptr;
};

// The program's libcurl, loaded once by whichever thread needs it first
// (TNetworkLibraryLoad's or a request's worker, never the interface at
// start); the others wait for that load. The handles of CurlUnit come with
// its global set-up done.
const TApi &Api();

} // namespace Curl
