/*
 * Gives each plain scene its panels: load() ends in onLoad, which dispatches the show events, and
 * unload() reaches onUnload, which dispatches the hide events in the order listed. The classes
 * keep no state of their own.
 */
#pragma once

#include "scene/SceneController.h"

// The scenes whose controllers only announce their panels. Every event goes out with an empty bag.

class LogoController : public SceneController {
public:
    void onLoad() override { dispatchAll({EVENT_SHOW_LOGO_WIDGET}); }
    void onUnload() override { dispatchAll({EVENT_HIDE_LOGO_WIDGET}); }
};

class CityController : public SceneController {
public:
    void onLoad() override { dispatchAll({EVENT_SHOW_CITY_WIDGET, EVENT_SHOW_TOOLBAR_WIDGET}); }
    void onUnload() override {
        // The last four panels have no show event in onLoad; they are hidden here so that one
        // opened during play does not outlast the city.
        dispatchAll({EVENT_HIDE_CITY_WIDGET, EVENT_HIDE_TOOLBAR_WIDGET, EVENT_HIDE_TOWER_INFO_WIDGET,
                     EVENT_HIDE_TOWER_CHALLENGE_WIDGET, EVENT_HIDE_RISK_WIDGET,
                     EVENT_HIDE_RISK_STAGE_WIDGET});
    }
};

class BattleController : public SceneController {
public:
    void onLoad() override { dispatchAll({EVENT_SHOW_BATTLE_WIDGET}); }
    void onUnload() override { dispatchAll({EVENT_HIDE_BATTLE_WIDGET, EVENT_HIDE_BATTLE_RESULT_WIDGET}); }
};

class CreateRoleController : public SceneController {
public:
    void onLoad() override { dispatchAll({EVENT_SHOW_CREATE_ROLE_WIDGET}); }
    void onUnload() override { dispatchAll({EVENT_HIDE_CREATE_ROLE_WIDGET}); }
};
