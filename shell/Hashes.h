#pragma once
// A string-keyed hash table with a fixed number of buckets. THash keeps the buckets and
// hands out value indexes; a descendant keeps the values in an array of its own type.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class EHashError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A key that is not in the table ("Key "%s" not found").
class EHashFindError : public EHashError {
public:
    using EHashError::EHashError;
};

// An empty key ("Key cannot be an empty string").
class EHashInvalidKeyError : public EHashError {
public:
    using EHashError::EHashError;
};

class THash {
public:
    static constexpr int BucketCount = 128;

    virtual ~THash() = default;

    // The full 32-bit hash of a key and the bucket it falls into.
    static std::uint32_t HashOf(std::string_view key);
    static int BucketOf(std::string_view key) { return static_cast<int>(HashOf(key) & (BucketCount - 1)); }

    int Count() const { return FCount; }
    // Keys of one bucket in insertion order (the order lookups compare them in).
    std::vector<std::string> BucketKeys(int bucket) const;

protected:
    THash() = default;
    THash(const THash&) = delete;
    THash& operator=(const THash&) = delete;

    // The value array of the descendant.
    virtual void ClearValue(int index) = 0;
    virtual void CopyValue(int fromIndex, int toIndex) = 0;
    virtual void SetValueArrayLength(int length) = 0;
    virtual void ClearValueArray() = 0;
    virtual int HighValueIndex() const = 0; // -1 for an empty array

    // The value index of key, or -1. Both raise EHashInvalidKeyError for an empty key.
    int FindIndex(std::string_view key) const;
    // The value index of key; a new key gets the next free index, with a cleared value.
    int FindOrAddIndex(std::string_view key);
    // Drops every key and value.
    void ClearAll();

    [[noreturn]] static void RaiseNotFound(std::string_view key);

private:
    struct TBucketEntry {
        std::uint32_t Hash;
        std::string Key;
        int ValueIndex;
    };
    static void CheckKey(std::string_view key);
    const TBucketEntry* Find(std::string_view key, std::uint32_t hash) const;

    std::array<std::vector<TBucketEntry>, BucketCount> FBuckets;
    int FCount = 0;
};

// Non-empty keys, compared byte for byte, to string values.
class TCstStringHash : public THash {
public:
    TCstStringHash() = default;

    // Replaces the value of a present key, otherwise adds the key.
    void SetValue(std::string_view key, std::string value);
    bool Exists(std::string_view key) const;
    // Raises EHashFindError when the key is not present.
    const std::string& GetValue(std::string_view key) const;

protected:
    void ClearValue(int index) override;
    void CopyValue(int fromIndex, int toIndex) override;
    void SetValueArrayLength(int length) override;
    void ClearValueArray() override;
    int HighValueIndex() const override;

private:
    std::vector<std::string> FValues;
};
