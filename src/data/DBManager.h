#pragma once

#include <tinyxml2.h>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/BaseModel.h"
#include "engine/base/Ref.h"

namespace dbdetail {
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

    T* findById(const K& id) const {
        auto it = mIndex.find(id);
        return it == mIndex.end() ? nullptr : it->second;
    }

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
        auto [it, inserted] = mIndex.try_emplace(record->getId(), record);
        if (!inserted) {
            it->second->release();
            it->second = record;
        }
    }

    std::vector<T*> mRecords;
    std::unordered_map<K, T*> mIndex;

private:
    void releaseList() {
        for (T* record : std::exchange(mRecords, {})) record->release();
    }
    void releaseIndex() {
        for (auto& entry : std::exchange(mIndex, {})) entry.second->release();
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
