#pragma once

#include <cstdint>
#include <string>

#include "data/BaseModel.h"
#include "data/DBManager.h"

// One reminder of "data/Alarm.xml": a notification title and text for a time of day ("21:05").
class AlarmItem : public BaseModel<int32_t> {
public:
    using BaseModel<int32_t>::parse;
    // Attributes "title", "body" and "time" (required) and "id" (0 when missing or not a number).
    bool parse(tinyxml2::XMLElement* element) override;

    virtual std::string getTitle() const { return mTitle; }
    virtual void setTitle(const std::string& title) { mTitle = title; }
    virtual std::string getBody() const { return mBody; }
    virtual void setBody(const std::string& body) { mBody = body; }
    virtual std::string getTime() const { return mTime; }
    virtual void setTime(const std::string& time) { mTime = time; }

private:
    std::string mTitle;
    std::string mBody;
    std::string mTime;
};

// The local reminders: the table of "data/Alarm.xml", handed to the Java side's AlarmHelper, which
// schedules and shows the notifications. The application schedules them all when the game leaves the
// screen and withdraws them all when it comes back.
class AlarmManager : public DBManager<AlarmItem, int32_t> {
public:
    static AlarmManager* getInstance();

    // Loads "data/Alarm.xml" (its records are added to the table).
    void init();
    void start(int32_t id, const std::string& title, const std::string& body, int32_t hour, int32_t minute);
    // Schedules the record under `id` at the hour and minute of its time.
    void start(int32_t id, AlarmItem* item);
    // Schedules the table's record of that id.
    void start(int32_t id);
    // Every record, in file order.
    void startAll();
    void cancel(int32_t id);
    void clear();

private:
    AlarmManager() = default;
};
