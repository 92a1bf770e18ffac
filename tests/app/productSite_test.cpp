// The stand-in product site against the app's own link addresses: every page
// the app opens or shows is there when the app runs against the stand-ins.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/links.h"
#include "engine/host/test_host.h"
#include "engine/net/http.h"
#include "fixtures/product_site.h"
#include "gateway_test_support.h"
#include "qd/config.h"

TEST(ProductSiteStandIn, ServesEveryPageTheAppLinksTo) {
    engine::host::TestHost host{gwtest::realNetwork()};
    fixtures::ProductSiteStandIn site;
    // Points the product address at the local site, so the app's own link function builds every
    // address requested below.
    qd::config::setServerSettings({{"web", {{"product", site.siteUrl() + "/"}}}});
    // The empty path is the site's front page.
    const char* linked[] = {"",
                            brevola::kPageDownload,
                            brevola::kPageDownloadGeneral,
                            brevola::kPageContact,
                            brevola::kPageFeatures,
                            brevola::kPageRemote,
                            brevola::kPageGo,
                            brevola::kPageUserGuide,
                            "/helpEditSession",
                            "/helpNewRecording"};
    for (const char* path : linked) {
        SCOPED_TRACE(path);
        const std::string url = brevola::productPageUrl(path);
        // Checked before the request, so a link that ignores the setting fails here and is never
        // fetched.
        ASSERT_EQ(url.rfind(site.siteUrl(), 0), 0u) << url;
        // Stays empty until the callback runs, which happens while the host is pumped. The wait
        // ends at the first reply or after 8000 ms.
        std::optional<engine::net::HttpReply> reply;
        engine::net::get(url, [&](const engine::net::HttpReply& r) { reply = r; });
        ASSERT_TRUE(host.pumpUntil([&] { return reply.has_value(); }, 8000));
        EXPECT_FALSE(reply->isError) << reply->errorText;
        EXPECT_EQ(reply->status, 200);
        EXPECT_NE(reply->response.find("<h1>"), std::string::npos);
    }
    // An unknown path must give 404; otherwise a site that answers everything with 200 would pass
    // the loop above.
    std::optional<engine::net::HttpReply> missing;
    engine::net::get(site.siteUrl() + "/no-such-page", [&](const engine::net::HttpReply& r) { missing = r; });
    ASSERT_TRUE(host.pumpUntil([&] { return missing.has_value(); }, 8000));
    EXPECT_EQ(missing->status, 404);
    // Replaces the settings made for this test, which would otherwise still point at its local
    // site.
    qd::config::reload();
}
