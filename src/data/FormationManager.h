#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/BaseModel.h"
#include "data/DBManager.h"

// A battle formation: nine positions, 1 marking a used one.
class Formation : public BaseModel<int32_t> {
public:
    static constexpr size_t kPositions = 9;

    using BaseModel<int32_t>::parse;
    // Attributes "id", "fName", "positionConf" (nine comma-separated values) and optional "fDesc".
    bool parse(tinyxml2::XMLElement* element) override;

    virtual std::string getDescription() const { return mDescription; }
    virtual void setDescription(std::string description) { mDescription = std::move(description); }
    virtual std::vector<int32_t> getConfigs() const { return mConfigs; }
    virtual void setConfigs(std::vector<int32_t> configs) { mConfigs = std::move(configs); }
    // Per position: its 0-based ordinal among the used positions, or -1.
    virtual std::vector<int32_t> getConfigIndexes() const { return mConfigIndexes; }
    virtual void setConfigIndexes(std::vector<int32_t> indexes) { mConfigIndexes = std::move(indexes); }

private:
    std::string mDescription;
    std::vector<int32_t> mConfigs;
    std::vector<int32_t> mConfigIndexes;
};

// The formations of "data/hero/Formation.xml", and the ones the server made available.
class FormationManager : public DBManager<Formation, int32_t>, public TableSingleton<FormationManager> {
public:
    // Keeps the order and repetitions of ids.
    void setAvailableFormationIds(const std::vector<int32_t>& ids);
    // Appends id unless it is already available.
    void addFormation(int32_t id);
    // The records of the available ids, in list order; ids without a record are skipped.
    std::vector<Formation*> getAvailableFormations() const;
    const std::vector<int32_t>& getAvailableFormationIds() const { return mAvailable; }

private:
    std::vector<int32_t> mAvailable;
};
