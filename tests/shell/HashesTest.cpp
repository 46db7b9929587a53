/*
 * Checks THash::HashOf and BucketOf against fixed results, then TCstStringHash, which stores
 * string values under string keys grouped by bucket. The later tests cover colliding keys,
 * replacement, empty values and the errors it throws. A key is found only by exact comparison, so
 * keys that share a hash or a bucket stay separate entries.
 */
#include "shell/Hashes.h"

#include <gtest/gtest.h>

namespace {

TEST(HashesTest, HashAndBucketOfKnownKeys) {
    struct Case {
        std::string key;
        std::uint32_t hash;
        int bucket;
    } cases[] = {
        {"", 0x12345670u, 112},
        {"a", 0x23456761u, 97},
        {"aFileImport", 0x700806F4u, 116},
        {"MSG_PDF_NOT_SUPPORTED", 0xAF84FCB4u, 52},
        {"\xFF\xFE", 0x345680FEu, 126},           // bytes above 127 count unsigned
        {std::string(40, 'x'), 0xFFFFFFF8u, 120}, // shifts stay within 32 bits
    };
    // Each case checks both the full hash and the bucket, and streams the key so that a failure
    // names it.
    for (const Case& c : cases) {
        EXPECT_EQ(THash::HashOf(c.key), c.hash) << c.key;
        EXPECT_EQ(THash::BucketOf(c.key), c.bucket) << c.key;
    }
}

TEST(HashesTest, KeysWithTheSameHashStayApart) {
    // "ap", "bp" and "cp" share the full hash, "ip" only the bucket; "AFileImport" and
    // "aFileImport" share the full hash too, so only the key comparison tells them apart.
    ASSERT_EQ(THash::HashOf("ap"), THash::HashOf("bp"));
    ASSERT_EQ(THash::HashOf("AFileImport"), THash::HashOf("aFileImport"));
    ASSERT_NE(THash::HashOf("ap"), THash::HashOf("ip"));
    ASSERT_EQ(THash::BucketOf("ap"), THash::BucketOf("ip"));

    TCstStringHash hash;
    hash.SetValue("bp", "second");
    hash.SetValue("ap", "first");
    hash.SetValue("ip", "third");
    hash.SetValue("aFileImport", "&Import...");
    EXPECT_EQ(hash.GetValue("ap"), "first");
    EXPECT_EQ(hash.GetValue("bp"), "second");
    EXPECT_EQ(hash.GetValue("ip"), "third");
    EXPECT_FALSE(hash.Exists("cp"));
    EXPECT_FALSE(hash.Exists("AFileImport"));
    // Keys of one bucket are listed in the order they were first set (bp, ap, ip), not sorted.
    EXPECT_EQ(hash.BucketKeys(THash::BucketOf("ap")), (std::vector<std::string>{"bp", "ap", "ip"}));
    // Count counts keys, not buckets: four here, three of them in one bucket.
    EXPECT_EQ(hash.Count(), 4);
}

TEST(HashesTest, SetValueReplacesAndKeepsEmptyValues) {
    TCstStringHash hash;
    hash.SetValue("key", "one");
    // Setting an existing key replaces its value in place, so the bucket still lists it once and
    // Count stays at 2.
    hash.SetValue("key", "two");
    hash.SetValue("empty", "");
    EXPECT_EQ(hash.Count(), 2);
    EXPECT_EQ(hash.GetValue("key"), "two");
    EXPECT_EQ(hash.BucketKeys(THash::BucketOf("key")), std::vector<std::string>{"key"});
    EXPECT_TRUE(hash.Exists("empty"));
    EXPECT_EQ(hash.GetValue("empty"), "");
    // Lookups are exact: a change of case or a trailing space makes another key.
    EXPECT_FALSE(hash.Exists("Key"));
    EXPECT_FALSE(hash.Exists("key "));
}

TEST(HashesTest, ErrorsCarryTheirMessages) {
    TCstStringHash hash;
    hash.SetValue("present", "x");
    try {
        hash.GetValue("missing");
        FAIL() << "no error for a missing key";
    } catch (const EHashFindError& e) {
        EXPECT_STREQ(e.what(), "Key \"missing\" not found");
    }
    // A failed lookup can also be caught as EHashError.
    EXPECT_THROW(hash.GetValue("Present"), EHashError);

    const char* message = "Key cannot be an empty string";
    auto expectInvalidKey = [&](auto call) {
        try {
            call();
            ADD_FAILURE() << "no error for an empty key";
        } catch (const EHashInvalidKeyError& e) {
            EXPECT_STREQ(e.what(), message);
        }
    };
    expectInvalidKey([&] { hash.SetValue("", "x"); });
    expectInvalidKey([&] { hash.Exists(""); });
    expectInvalidKey([&] { hash.GetValue(""); });
    // The rejected SetValue stored nothing, so only "present" is counted.
    EXPECT_EQ(hash.Count(), 1);
}

} // namespace
