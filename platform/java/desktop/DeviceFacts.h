#pragma once

#include <cstdint>
#include <string>

namespace java {

// What the application's Java side reports about the device, gathered on the desktop from the real
// machine.
struct DeviceFacts {
    std::string gameVersion;
    std::string osVersion;
    std::string deviceName;
    std::string telecomOper;
    std::string networkVersion;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    float density = 0.f;
    std::string channel;
    std::string cpuInfo;
    int32_t memoryInfo = 0;
    std::string openGlVersion;
    std::string openGlRender;
    std::string deviceId;
};

// "Linux <kernel release>", the CPU model, the total memory in MB, the given frame size and version,
// density 1, channel "desktop", and the device id kept in `<writablePath>/device-id` (32 random
// hexadecimal digits, made on first use; never derived from the machine or its name).
DeviceFacts gatherDeviceFacts(const std::string& writablePath, int32_t frameWidth, int32_t frameHeight,
                              const std::string& appVersion);

// The device id of `<folder>/device-id`, made and written when the file is missing or unreadable.
std::string loadOrMakeDeviceId(const std::string& folder);

}  // namespace java
