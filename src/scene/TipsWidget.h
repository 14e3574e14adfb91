#pragma once

#include <string>

// Asks the scripts' tips line to show a text.
class TipsWidget {
public:
    static void showTips(const std::string& content);
};
