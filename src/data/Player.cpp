/*
 * Creates the player record on first request; purge clears s_instance before releasing the record.
 */
#include "data/Player.h"

#include <utility>

Player* Player::s_instance = nullptr;

Player* Player::getInstance() {
    if (s_instance == nullptr) s_instance = new Player();
    return s_instance;
}

void Player::purge() {
    if (Player* player = std::exchange(s_instance, nullptr)) player->release();
}
