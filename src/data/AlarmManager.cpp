/*
 * Reads reminders from an XML table and passes them to a static Java helper. init has to load the
 * table before records can be found; startAll and start(id) pick records, start(id, item) splits
 * the time text into hour and minute, and the five-argument start makes the Java call. cancel and
 * clear go straight to Java and leave the loaded table as it is.
 */
#include "data/AlarmManager.h"

#include <vector>

#include "core/NumberText.h"
#include "data/StringHelper.h"
#include "engine/base/Log.h"
#include "java/JavaSide.h"

namespace {

constexpr const char* kAlarmHelper = "com/kestrova/vurn/Vellumir/utils/AlarmHelper";

}  // namespace

bool AlarmItem::parse(tinyxml2::XMLElement* element) {
    const char* id = element->Attribute("id");
    const char* title = element->Attribute("title");
    const char* body = element->Attribute("body");
    const char* time = element->Attribute("time");
    // Checked before any field is written, so a rejected element leaves the record unchanged.
    if (title == nullptr || body == nullptr || time == nullptr) return false;
    mId = id ? leadingInt(id) : 0;
    mName = title;
    mTitle = title;
    mBody = body;
    mTime = time;
    return true;
}

AlarmManager* AlarmManager::getInstance() {
    static AlarmManager* instance = new AlarmManager();
    return instance;
}

void AlarmManager::init() {
    load("data/Alarm.xml");
}

void AlarmManager::start(int32_t id, const std::string& title, const std::string& body, int32_t hour,
                         int32_t minute) {
    // The signature string has to match the argument list in order and type: an int, two strings,
    // two ints, no result.
    java::JavaSide::get()->callStaticVoidMethod(kAlarmHelper, "showLocalNotification",
                                                "(ILjava/lang/String;Ljava/lang/String;II)V",
                                                {id, title, body, hour, minute});
}

void AlarmManager::start(int32_t id, AlarmItem* item) {
    if (item == nullptr) return;
    const std::string time = item->getTime();
    std::vector<std::string> parts;
    StringHelper::split(time, ":", parts);
    // "21:05" gives hour 21 and minute 5; a time that does not split into exactly two parts is
    // logged and not scheduled.
    if (parts.size() != 2) {
        engine::log("alarm  %d time %s error format", id, time.c_str());
        return;
    }
    start(id, item->getTitle(), item->getBody(), leadingInt(parts[0]), leadingInt(parts[1]));
}

void AlarmManager::start(int32_t id) {
    AlarmItem* item = findById(id);
    if (item == nullptr) {
        engine::log("alarm %d not found", id);
        return;
    }
    start(id, item);
}

void AlarmManager::startAll() {
    // A record with a malformed time is skipped after its log line, and the loop goes on with the
    // rest.
    for (AlarmItem* item : mRecords) start(item->getId(), item);
}

void AlarmManager::cancel(int32_t id) {
    java::JavaSide::get()->callStaticVoidMethod(kAlarmHelper, "cancelNotification", "(I)V", {id});
}

void AlarmManager::clear() {
    java::JavaSide::get()->callStaticVoidMethod(kAlarmHelper, "clearNotification", "()V", {});
}
