#pragma once

#include <string>

#include "core/EventType.h"

// Asks the scripts' message-box panel to appear. The panel answers by dispatching callbackEvent
// with "button" (1 for OK, 16 for Cancel).
class MessageBoxWidget {
public:
    static void showMessage(const std::string& title, const std::string& content, EventType callbackEvent,
                            int style);
};
