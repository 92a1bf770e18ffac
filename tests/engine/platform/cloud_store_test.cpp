/*
 * Runs the key-value cloud store through its free functions against two kinds of backend: the
 * in-memory fake and a JSON file. The fixture first makes the fake device report an Apple store,
 * because the store functions answer as absent for other stores, and then gives each test a fresh
 * file path. Persistence is checked by installing a second file backend on the same path, which
 * has to load what the first one wrote.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/device/device.h"
#include "engine/platform/cloud_store.h"
#include "engine/storage/files.h"
#include "support/test_support.h"

namespace cloud = engine::cloud;

namespace {

class CloudStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::device::installBackend(true);
        engine::device::fake()->edit().platform = "ios";
        engine::device::fake()->edit().store = "apple";
        cloud::installBackend(true);
        path_ = testsupport::freshDir("cloud-store") + "/cloud-store.json";
    }
    void TearDown() override {
        cloud::resetBackend();
        engine::device::resetBackend();
    }
    std::string path_;
};

TEST_F(CloudStoreTest, FileStoreSurvivesARestart) {
    cloud::setBackend(cloud::makeFileBackend(path_));
    EXPECT_TRUE(cloud::available());
    EXPECT_EQ(cloud::get("quendleid"), std::nullopt);
    // The value has to come back as text after a reload. The next key adds quotes and a newline,
    // so the file's escaping is tested in both directions.
    EXPECT_TRUE(cloud::set("quendleid", "acc-42"));
    EXPECT_TRUE(cloud::set("quote", "it's \"odd\"\n"));
    EXPECT_TRUE(cloud::set("gone", "x"));
    EXPECT_TRUE(cloud::remove("gone"));
    EXPECT_TRUE(cloud::synchronize());

    // A new process reads what the last one wrote.
    cloud::setBackend(cloud::makeFileBackend(path_));
    EXPECT_EQ(cloud::get("quendleid"), "acc-42");
    EXPECT_EQ(cloud::get("quote"), "it's \"odd\"\n");
    EXPECT_EQ(cloud::get("gone"), std::nullopt);
    // Three keys were set and "gone" was removed, so two are left. This would catch a removal that
    // leaves an empty entry behind.
    EXPECT_EQ(cloud::all().size(), 2u);
}

TEST_F(CloudStoreTest, BrokenFileStartsEmpty) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // backend opens the file.
    std::ofstream(path_) << "{ not json";
    cloud::setBackend(cloud::makeFileBackend(path_));
    EXPECT_TRUE(cloud::all().empty());
    EXPECT_TRUE(cloud::set("k", "v"));
    cloud::setBackend(cloud::makeFileBackend(path_));
    EXPECT_EQ(cloud::get("k"), "v");
}

TEST_F(CloudStoreTest, AbsentUnlessTheBuildTargetsTheAppleStore) {
    // Planted directly in the fake, so a later nullopt can come only from the store check and not
    // from a missing value.
    cloud::fake()->values["k"] = "v";
    EXPECT_EQ(cloud::get("k"), "v");
    for (const char* store : {"google", "amazon", "none"}) {
        SCOPED_TRACE(store);
        engine::device::fake()->edit().store = store;
        EXPECT_FALSE(cloud::available());
        EXPECT_EQ(cloud::get("k"), std::nullopt);
        EXPECT_FALSE(cloud::set("k", "w"));
        EXPECT_FALSE(cloud::remove("k"));
        EXPECT_FALSE(cloud::synchronize());
        EXPECT_TRUE(cloud::all().empty());
    }
    // The refused calls stopped before the backend: neither "w" nor the removal reached the value,
    // and the sync counter did not move.
    EXPECT_EQ(cloud::fake()->values["k"], "v");
    EXPECT_EQ(cloud::fake()->syncCount, 0);
}

TEST_F(CloudStoreTest, DesktopStoreLivesInTheAppSupportFolder) {
    engine::storage::installBackend(true);
    cloud::installBackend(false);
    EXPECT_TRUE(cloud::set("where", "here"));
    auto file = engine::storage::folderPath(engine::storage::Folder::ApplicationSupport) + "/cloud-store.json";
    auto text = engine::storage::readFile(file);
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find("\"where\""), std::string::npos);
    // The key went into a real file, so it is taken out again before the fake returns.
    cloud::remove("where");
    cloud::installBackend(true);
}

}  // namespace
