/*
 * Stores keys in 128 buckets chosen by the low seven bits of HashOf. Each bucket entry holds the
 * full hash, the key and an index into the descendant's value array. THash grows and clears that
 * array only through the virtual value-array calls. Keys are only ever added; ClearAll drops all
 * of them at once.
 */
#include "shell/Hashes.h"

// Each byte shifts the hash four bits left and is added to it. Whenever bits 28 to 31 are set,
// they are also ORed into bits 4 to 7.
std::uint32_t THash::HashOf(std::string_view key) {
    std::uint32_t h = 0x12345670u;
    for (unsigned char c : key) {
        h = (h << 4) + c;
        const std::uint32_t g = h & 0xF0000000u;
        if (g != 0)
            h |= g >> 24;
    }
    return h;
}

std::vector<std::string> THash::BucketKeys(int bucket) const {
    std::vector<std::string> keys;
    if (bucket < 0 || bucket >= BucketCount)
        return keys;
    for (const TBucketEntry& entry : FBuckets[bucket])
        keys.push_back(entry.Key);
    return keys;
}

void THash::CheckKey(std::string_view key) {
    if (key.empty())
        throw EHashInvalidKeyError("Key cannot be an empty string");
}

void THash::RaiseNotFound(std::string_view key) {
    throw EHashFindError("Key \"" + std::string(key) + "\" not found");
}

const THash::TBucketEntry* THash::Find(std::string_view key, std::uint32_t hash) const {
    // The bucket is the hash's low seven bits. The stored full hash is compared before the key, so
    // an entry with a different hash costs no string compare.
    for (const TBucketEntry& entry : FBuckets[hash & (BucketCount - 1)])
        if (entry.Hash == hash && entry.Key == key)
            return &entry;
    return nullptr;
}

int THash::FindIndex(std::string_view key) const {
    CheckKey(key);
    const TBucketEntry* entry = Find(key, HashOf(key));
    return entry ? entry->ValueIndex : -1;
}

int THash::FindOrAddIndex(std::string_view key) {
    CheckKey(key);
    const std::uint32_t hash = HashOf(key);
    if (const TBucketEntry* entry = Find(key, hash))
        return entry->ValueIndex;
    // Keys are never removed, so the next index is always one past the highest.
    const int index = HighValueIndex() + 1;
    // An empty array reports -1 from HighValueIndex, so the first key gets index 0 and the array
    // grows to length 1.
    SetValueArrayLength(index + 1);
    ClearValue(index);
    FBuckets[hash & (BucketCount - 1)].push_back({hash, std::string(key), index});
    ++FCount;
    return index;
}

void THash::ClearAll() {
    for (auto& bucket : FBuckets)
        bucket.clear();
    FCount = 0;
    ClearValueArray();
}

void TCstStringHash::SetValue(std::string_view key, std::string value) {
    FValues[FindOrAddIndex(key)] = std::move(value);
}

bool TCstStringHash::Exists(std::string_view key) const {
    return FindIndex(key) >= 0;
}

const std::string& TCstStringHash::GetValue(std::string_view key) const {
    const int index = FindIndex(key);
    if (index < 0)
        RaiseNotFound(key);
    return FValues[index];
}

void TCstStringHash::ClearValue(int index) {
    FValues[index].clear();
}

void TCstStringHash::CopyValue(int fromIndex, int toIndex) {
    FValues[toIndex] = FValues[fromIndex];
}

void TCstStringHash::SetValueArrayLength(int length) {
    FValues.resize(length);
}

void TCstStringHash::ClearValueArray() {
    FValues.clear();
}

int TCstStringHash::HighValueIndex() const {
    return static_cast<int>(FValues.size()) - 1;
}
