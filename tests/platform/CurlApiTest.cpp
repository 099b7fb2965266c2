/*
 * Checks the runtime-loaded libcurl wrapper. The shared Curl::Api() instance must load and pass
 * calls to the real library. A TApi built on a missing library, or on one without curl's calls,
 * must report why and answer each call with the failure a missing handle gets. The second test
 * walks the easy, multi and slist calls in turn.
 */
#include "platform/CurlApiUnit.h"
#include "platform/CurlUnit.h"

#include <gtest/gtest.h>

#include <string>

TEST(CurlApi, TheProgramsLibraryGivesWorkingHandles)
{
    EXPECT_TRUE(Curl::Api().IsLoaded()) << Curl::Api().LoadError();
    EXPECT_TRUE(Curl::Api().LoadError().empty());
    Curl::TEasyHandle easy = Curl::NewEasy();
    ASSERT_TRUE(easy);
    // Only the option is set and nothing connects, so CURLE_OK shows the call reached the loaded
    // library.
    EXPECT_EQ(Curl::Api().EasySetopt(easy.get(), CURLOPT_URL, "http://127.0.0.1:1/"), CURLE_OK);
    // The exact English text comes from libcurl, so a match shows the error-text call is passed
    // through.
    EXPECT_STREQ(Curl::Api().EasyStrerror(CURLE_COULDNT_CONNECT), "Couldn't connect to server");
}

// A library that is not there, and one that is there without curl's calls:
// every call fails as on a missing handle, nothing crashes, and an exchange's
// error text says why.
TEST(CurlApi, WithoutTheLibraryEveryCallFailsAndSaysWhy)
{
    // Each case pairs a library with text its load error must contain: the missing file's own
    // name, or the curl call that the C library lacks.
    const struct
    {
        const char *Library;
        const char *Reason;
    } cases[] = {
        {"libmarvane-absent.so.4", "libmarvane-absent.so.4"},
        {"libc.so.6", "curl_global_init"},
    };
    for (const auto &c : cases) {
        const Curl::TApi api(c.Library);
        SCOPED_TRACE(c.Library);
        EXPECT_FALSE(api.IsLoaded());
        const std::string reason = api.LoadError();
        EXPECT_NE(reason.find("libcurl could not be loaded: "), std::string::npos) << reason;
        EXPECT_NE(reason.find(c.Reason), std::string::npos) << reason;

        EXPECT_EQ(api.GlobalInit(CURL_GLOBAL_DEFAULT), CURLE_FAILED_INIT);
        EXPECT_EQ(api.EasyInit(), nullptr);
        EXPECT_EQ(api.EasySetopt(nullptr, CURLOPT_URL, "http://127.0.0.1:1/"), CURLE_FAILED_INIT);
        long status = 0;
        EXPECT_EQ(api.EasyGetinfo(nullptr, CURLINFO_RESPONSE_CODE, &status), CURLE_FAILED_INIT);
        const CURLcode performed = api.EasyPerform(nullptr);
        EXPECT_EQ(performed, CURLE_FAILED_INIT);
        // With nothing loaded, the text for any failure code is the load error itself.
        EXPECT_EQ(api.EasyStrerror(performed), reason);
        // Cleanup and free calls return nothing; getting past them without a crash is their check.
        api.EasyCleanup(nullptr);

        EXPECT_EQ(api.MultiInit(), nullptr);
        int running = 1;
        EXPECT_EQ(api.MultiAddHandle(nullptr, nullptr), CURLM_BAD_HANDLE);
        EXPECT_EQ(api.MultiPerform(nullptr, &running), CURLM_BAD_HANDLE);
        EXPECT_EQ(api.MultiPoll(nullptr, nullptr, 0, 1000, nullptr), CURLM_BAD_HANDLE);
        EXPECT_EQ(api.MultiWakeup(nullptr), CURLM_BAD_HANDLE);
        EXPECT_EQ(api.MultiInfoRead(nullptr, &running), nullptr);
        EXPECT_EQ(api.MultiRemoveHandle(nullptr, nullptr), CURLM_BAD_HANDLE);
        EXPECT_EQ(api.MultiCleanup(nullptr), CURLM_BAD_HANDLE);

        EXPECT_EQ(api.SlistAppend(nullptr, "Expect:"), nullptr);
        api.SlistFreeAll(nullptr);
    }
}
