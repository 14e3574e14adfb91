#pragma once

#include <tinyxml2.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "data/BaseModel.h"
#include "engine/base/Ref.h"

namespace dbdetail {
// The index of a table: records by key in one flat array, open addressing with linear probing.
// It keeps no key of its own but compares the records' keys, so each key is stored once, in its
// record (whose key does not change while a table holds it).
template <typename T, typename K>
class RecordIndex {
public:
    using Lookup = std::conditional_t<std::is_same_v<K, std::string>, std::string_view, K>;

    T* find(Lookup key) const {
        if (_count == 0) return nullptr;
        const size_t h = std::hash<Lookup>{}(key);
        for (size_t i = h & mask();; i = (i + 1) & mask()) {
            const Slot& slot = _slots[i];
            if (slot.record == nullptr) return nullptr;
            if (slot.hash == h && Lookup(slot.record->getIdRef()) == key) return slot.record;
        }
    }
    // Puts the record under its key; the record it replaces (null when none).
    T* put(T* record) {
        if ((_count + 1) * 2 > _slots.size()) grow(std::max<size_t>(16, _slots.size() * 2));
        const Lookup key(record->getIdRef());
        const size_t h = std::hash<Lookup>{}(key);
        for (size_t i = h & mask();; i = (i + 1) & mask()) {
            Slot& slot = _slots[i];
            if (slot.record == nullptr) {
                slot = Slot{h, record};
                ++_count;
                return nullptr;
            }
            if (slot.hash == h && Lookup(slot.record->getIdRef()) == key)
                return std::exchange(slot.record, record);
        }
    }
    void reserve(size_t count) {
        size_t capacity = 16;
        while (capacity < count * 2) capacity *= 2;
        if (capacity > _slots.size()) grow(capacity);
    }
    // Empties the index; the records it held, in no particular order.
    std::vector<T*> takeAll() {
        std::vector<T*> out;
        out.reserve(_count);
        for (const Slot& slot : _slots)
            if (slot.record) out.push_back(slot.record);
        _slots.clear();
        _count = 0;
        return out;
    }
    size_t size() const { return _count; }

private:
    struct Slot {
        size_t hash = 0;
        T* record = nullptr;
    };
    size_t mask() const { return _slots.size() - 1; }
    void grow(size_t capacity) {
        std::vector<Slot> old = std::exchange(_slots, std::vector<Slot>(capacity));
        for (const Slot& slot : old) {
            if (slot.record == nullptr) continue;
            size_t i = slot.hash & mask();
            while (_slots[i].record) i = (i + 1) & mask();
            _slots[i] = slot;
        }
    }

    std::vector<Slot> _slots;
    size_t _count = 0;
};

// Reads the file through the search paths and parses it; the root element, or null after one
// log line when the file is missing, empty, broken or holds no element.
tinyxml2::XMLElement* openTable(const char* path, tinyxml2::XMLDocument& document);
void logBadRecord(const char* path, const tinyxml2::XMLElement* element);
}  // namespace dbdetail

// A table of records of type T loaded from one XML file: every record in file order, and an
// index by key in which a later record replaces an earlier one of the same key.
template <typename T, typename K>
class DBManager : public engine::Ref {
public:
    DBManager() = default;
    // A copy would share the records without holding them: tables are never copied.
    DBManager(const DBManager&) = delete;
    DBManager& operator=(const DBManager&) = delete;
    ~DBManager() override {
        releaseIndex();
        releaseList();
    }

    // Appends the records of the file: each child element of the root is one record. A record
    // that fails to parse ends the load with false; the records before it stay.
    virtual bool load(const char* path) {
        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        tinyxml2::XMLElement* root = dbdetail::openTable(path, document);
        if (root == nullptr) return false;
        // Room for every record at once: a large table then fills its index without regrowing it.
        size_t count = 0;
        for (auto* element = root->FirstChildElement(); element; element = element->NextSiblingElement())
            ++count;
        mRecords.reserve(mRecords.size() + count);
        mIndex.reserve(mIndex.size() + count);
        for (auto* element = root->FirstChildElement(); element; element = element->NextSiblingElement()) {
            T* record = new T();
            if (!record->parse(element)) {
                record->release();
                dbdetail::logBadRecord(path, element);
                return false;
            }
            add(record);
        }
        return true;
    }

    T* findById(const K& id) const { return mIndex.find(id); }

    void clearRecords() {
        releaseList();
        releaseIndex();
    }

    // Every record in load order (duplicates included).
    const std::vector<T*>& getRecords() const { return mRecords; }

protected:
    // Takes over the caller's reference for the list; the index holds one of its own.
    void add(T* record) {
        mRecords.push_back(record);
        record->retain();
        if (T* replaced = mIndex.put(record)) replaced->release();
    }

    std::vector<T*> mRecords;
    dbdetail::RecordIndex<T, K> mIndex;

private:
    void releaseList() {
        for (T* record : std::exchange(mRecords, {})) record->release();
    }
    void releaseIndex() {
        for (T* record : mIndex.takeAll()) record->release();
    }
};

// The process-wide instance of a table: made empty on first use; destroyInstance() drops it
// so the next getInstance() makes a new empty one.
template <typename Derived>
class TableSingleton {
public:
    static Derived* getInstance() {
        if (s_instance == nullptr) s_instance = new Derived();
        return s_instance;
    }
    static void destroyInstance() {
        if (Derived* instance = std::exchange(s_instance, nullptr)) instance->release();
    }

private:
    inline static Derived* s_instance = nullptr;
};
