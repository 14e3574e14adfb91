#pragma once

#include <tinyxml2.h>

#include <cstdint>
#include <string>
#include <utility>

#include "engine/base/Ref.h"

// A keyed record of a data table. Record types fill themselves from one XML element.
template <typename K>
class BaseModel : public engine::Ref {
public:
    ~BaseModel() override = default;

    virtual bool parse(tinyxml2::XMLElement* /*element*/) { return false; }
    virtual bool parse(unsigned char* /*data*/, int32_t /*length*/) { return false; }
    virtual K getId() const { return mId; }
    virtual void setId(K id) { mId = std::move(id); }
    // The key as stored, for the tables' index (which refers to it: a record's key does not change
    // while a table holds it).
    const K& getIdRef() const { return mId; }
    virtual std::string getName() const { return mName; }
    virtual void setName(std::string name) { mName = std::move(name); }

protected:
    K mId{};
    std::string mName;
};
