/*
 * Turns formation records into position lists and keeps the list of available ids apart from the
 * records. Ids are looked up only when the formations are asked for, so they can be set before the
 * table loads and they outlast clearRecords(). The returned pointers carry no reference of their
 * own.
 */
#include "data/FormationManager.h"

#include <algorithm>

#include "core/NumberText.h"
#include "data/StringHelper.h"

bool Formation::parse(tinyxml2::XMLElement* element) {
    const char* id = element->Attribute("id");
    const char* name = element->Attribute("fName");
    const char* description = element->Attribute("fDesc");
    const char* positions = element->Attribute("positionConf");
    if (id == nullptr || name == nullptr || positions == nullptr) return false;
    mId = leadingInt(id);
    mName = name;
    mDescription = description ? description : "";
    mConfigs.clear();
    mConfigIndexes.clear();
    std::vector<std::string> entries;
    StringHelper::split(positions, ",", entries);
    int32_t used = 0;
    for (const std::string& entry : entries) {
        int32_t value = leadingInt(entry);
        mConfigs.push_back(value);
        // The values 1,0,1 give the indexes 0,-1,1: the counter moves only on a used position.
        mConfigIndexes.push_back(value == 1 ? used++ : -1);
    }
    // Split merges neighbouring commas, so an empty entry lowers the count and the record is
    // refused.
    return mConfigs.size() == kPositions;
}

void FormationManager::setAvailableFormationIds(const std::vector<int32_t>& ids) {
    mAvailable = ids;
}

void FormationManager::addFormation(int32_t id) {
    if (std::find(mAvailable.begin(), mAvailable.end(), id) == mAvailable.end()) mAvailable.push_back(id);
}

std::vector<Formation*> FormationManager::getAvailableFormations() const {
    std::vector<Formation*> formations;
    for (int32_t id : mAvailable) {
        if (Formation* formation = findById(id)) formations.push_back(formation);
    }
    return formations;
}
