#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A map from short strings (event names) to values that are made once and kept: open addressing over
// a power-of-two table of hashes with a cheap hash, for a look-up on a hot path. Each value is
// allocated once, so references to it stay valid; nothing is ever removed; all() lists the entries
// in the order they were made.
template <typename V>
class FlatStringMap {
public:
    struct Entry {
        std::string key;
        V value;
    };

    V* find(std::string_view key) const {
        if (_slots.empty()) return nullptr;
        const uint64_t hash = hashOf(key);
        const size_t mask = _slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = _slots[i];
            if (!slot.entry) return nullptr;
            if (slot.hash == hash && same(slot.entry->key, key)) return &slot.entry->value;
        }
    }

    // The value under `key`, made (value-initialised) when there is none.
    V& findOrAdd(std::string_view key) {
        if (V* value = find(key)) return *value;
        // At most half full, so a probe always meets an empty slot.
        if ((_entries.size() + 1) * 2 > _slots.size()) grow();
        _entries.push_back(std::make_unique<Entry>());
        Entry* entry = _entries.back().get();
        entry->key = key;
        place({hashOf(key), entry});
        return entry->value;
    }

    size_t size() const { return _entries.size(); }
    const std::vector<std::unique_ptr<Entry>>& all() const { return _entries; }

private:
    struct Slot {
        uint64_t hash = 0;
        Entry* entry = nullptr;
    };

    static uint64_t hashOf(std::string_view key) {
        const char* p = key.data();
        size_t n = key.size();
        uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
        for (; n >= 8; p += 8, n -= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            h = (h ^ word) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        uint64_t tail = 0;
        for (size_t i = 0; i < n; ++i) tail |= uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
        h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
        return h ^ (h >> 29);
    }

    // Names are short: comparing them word by word beats a call to memcmp.
    static bool same(std::string_view a, std::string_view b) {
        size_t n = a.size();
        if (n != b.size()) return false;
        const char* p = a.data();
        const char* q = b.data();
        for (; n >= 8; p += 8, q += 8, n -= 8) {
            uint64_t x, y;
            std::memcpy(&x, p, 8);
            std::memcpy(&y, q, 8);
            if (x != y) return false;
        }
        for (size_t i = 0; i < n; ++i) {
            if (p[i] != q[i]) return false;
        }
        return true;
    }

    void place(const Slot& slot) {
        const size_t mask = _slots.size() - 1;
        size_t i = slot.hash & mask;
        while (_slots[i].entry) i = (i + 1) & mask;
        _slots[i] = slot;
    }

    void grow() {
        std::vector<Slot> old = std::move(_slots);
        _slots.assign(old.empty() ? 16 : old.size() * 2, Slot{});
        for (const Slot& slot : old) {
            if (slot.entry) place(slot);
        }
    }

    std::vector<Slot> _slots;
    std::vector<std::unique_ptr<Entry>> _entries;  // in the order they were made
};

}  // namespace engine
