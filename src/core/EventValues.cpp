/*
 * Describes, for the event codes it lists, the keys an event's bag carries, with a kind and a
 * meaning in words. The table is built on the first call of eventValues and shared by reference
 * afterwards. It is descriptive text: no code here checks a bag against it, so a key or type
 * changed where an event is dispatched has to be carried over by hand.
 */
#include "core/EventValues.h"

namespace {

// Shared by the reconnect, exit and reauthorize events, so an edit changes the description of all
// three.
const std::vector<EventValue> kButton = {
    {"button", "int",
     "the message-box button pressed: MESSAGE_BOX_BUTTON_OK (1) or MESSAGE_BOX_BUTTON_CANCEL (16)"},
};

// Used for both the normal and the priority message box. Style _ALL is 17, the OK bit 1 plus the
// CANCEL bit 16.
const std::vector<EventValue> kMessageBox = {
    {"title", "string", "the box's title"},
    {"content", "string", "the box's text"},
    {"style", "int", "the buttons: MESSAGE_BOX_STYLE_NONE, _OK, _CANCEL or _ALL"},
    {"callbackEvent", "int", "the event the box dispatches, with \"button\", when a button is pressed"},
};

}  // namespace

const std::vector<EventValues>& eventValues() {
    // The first call copies kButton and kMessageBox into the rows, so it must come after this
    // file's globals are constructed, not from a static initialiser elsewhere. An empty list means
    // that the event is listed but has no values to describe.
    static const std::vector<EventValues> events = {
        {EVENT_PLATFORM_LOGIN_FAIL, {{"error", "string", "the platform's error text"}}},
        {EVENT_PLATFORM_SET_LOGINBTN_TOUCHABLE_FALSE,
         {{"time", "int",
           "seconds the login button stays untouchable (10, or 300 after repeated failures)"}}},
        {EVENT_WORLD_SERVER_LOGIN_SUCCESS,
         {{"token", "string", "the session id (\"sid\") of the world server's reply"}}},
        {EVENT_WORLD_SERVER_LOGIN_FAILED, {{"content", "string", "the reply's \"err\" text"}}},
        {EVENT_PLATFORM_SHARE_SUCESS,
         {{"content", "string", "the localized text \"platform_share_success\""}}},
        {EVENT_PLATFORM_SHARE_FAIL, {{"content", "string", "the localized text \"platform_share_failed\""}}},
        {EVENT_RECONNECT_SERVER, kButton},
        {EVENT_EXIT_GAME, kButton},
        {EVENT_REAUTHORIZE, kButton},
        {EVENT_FOUND_NEW_VERSION, {{"version", "string", "the offered version"}}},
        {EVENT_UPGRADE_PROGRESS,
         {{"progress", "int", "whole percent"},
          {"nowDownloaded", "double", "bytes so far"},
          {"totalToDownload", "double", "bytes in all"}}},
        {EVENT_UPGRADE_SUCCESS, {}},
        {EVENT_UPGRADE_ERROR,
         {{"error", "int",
           "the updater's error code: 0 file cannot be created, 1 fetch failed, 2 no newer version, 3 "
           "unpacking "
           "failed"}}},
        {EVENT_SHOW_TIPS_WIDGET, {{"content", "string", "the text to show"}}},
        {EVENT_SHOW_MESSAGEBOX_WIDGET, kMessageBox},
        {EVENT_SHOW_PROMPT_WIDGET,
         {{"content", "string", "the text, in the prompt mark-up"},
          {"event_type", "int",
           "the event dispatched, with the other keys of the bag, when the player confirms"}}},
        {EVENT_MAP_ZOOM,
         {{"scale", "float", "the map view's new zoom"}, {"name", "string", "the map view's node name"}}},
        {EVENT_SHOW_PRIORITY_MESSAGEBOX_WIDGET, kMessageBox},
    };
    return events;
}
