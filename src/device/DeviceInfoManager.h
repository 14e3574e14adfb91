#pragma once

#include <cstdint>
#include <string>

#include "engine/base/Ref.h"

// Facts about the device and the installed application, handed over once by the Java side and
// copied into every login and bind request.
// (type, accessor suffix, member) in accessor order.
#define CITADEL_DEVICE_INFO_FIELDS(X)            \
    X(std::string, GameVersion, gameVersion)     \
    X(std::string, OsVersion, osVersion)         \
    X(std::string, DeviceName, deviceName)       \
    X(std::string, TelecomOper, telecomOper)     \
    X(std::string, NetworkVersion, networkVersion) \
    X(int32_t, ScreenWidth, screenWidth)         \
    X(int32_t, ScreenHeight, screenHeight)       \
    X(float, Density, density)                   \
    X(std::string, Channel, channel)             \
    X(std::string, CpuInfo, cpuInfo)             \
    X(int32_t, MemoryInfo, memoryInfo)           \
    X(std::string, OpenGlVersion, openGlVersion) \
    X(std::string, OpenGlRender, openGlRender)   \
    X(std::string, DeviceId, deviceId)

class DeviceInfoManager : public engine::Ref {
public:
    static DeviceInfoManager* getInstance();

#define CITADEL_DEVICE_INFO_ACCESSORS(Type, Suffix, member)     \
    virtual Type get##Suffix() const { return m_##member; }     \
    virtual void set##Suffix(Type value) { m_##member = std::move(value); }
    CITADEL_DEVICE_INFO_FIELDS(CITADEL_DEVICE_INFO_ACCESSORS)
#undef CITADEL_DEVICE_INFO_ACCESSORS

private:
    DeviceInfoManager() = default;
#define CITADEL_DEVICE_INFO_MEMBER(Type, Suffix, member) Type m_##member{};
    CITADEL_DEVICE_INFO_FIELDS(CITADEL_DEVICE_INFO_MEMBER)
#undef CITADEL_DEVICE_INFO_MEMBER
};
