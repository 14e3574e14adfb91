#pragma once

#include <string>

#include "java/JavaSide.h"

namespace java {

// The Java side without a JVM: every call becomes one log line "java: CLASS.METHOD(ARGS)". A static
// "getInstance" answers a stand-in object of the named class, so the instance calls that follow are
// logged too; nothing else answers. A crash report ("makeCrashReport") also lists its frames, one line
// each, and is kept in crash/SECONDS-TID.txt below the writable path.
class DesktopJavaSide : public JavaSide {
public:
    static DesktopJavaSide* getInstance();

    void callStaticVoidMethod(const std::string& cls, const std::string& method, const std::string& signature,
                              const Args& args) override;
    ObjectRef callStaticObjectMethod(const std::string& cls, const std::string& method,
                                     const std::string& signature, const Args& args) override;
    void callVoidMethod(const ObjectRef& object, const std::string& cls, const std::string& method,
                        const std::string& signature, const Args& args) override;

    // A stand-in object of the class, as the application's Java side would make one.
    ObjectRef makeObject(const std::string& cls);
};

}  // namespace java
