#pragma once

// The custom widget classes and their readers under the names layouts use. The first set is
// registered when the program starts; the scene manager adds the second when it sets up its panels.
void registerCustomUiClasses();
void registerSceneUiClasses();
