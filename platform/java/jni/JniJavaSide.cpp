/*
 * Carries calls from native code into a JVM through JNI. Each call gets an env for the current
 * thread, opens a local reference frame, looks up the class and method, converts the arguments and
 * then invokes the method, giving up quietly at the first step that fails. The class and method
 * caches are shared by all threads under one mutex. Exceptions from lookups and conversion are
 * cleared silently, while one thrown by the called method is printed first.
 */
#include "java/jni/JniJavaSide.h"

#include <vector>

#include "java/jni/JniStrings.h"

namespace java::jni {

namespace {

// Room for the arguments' local references and what the call itself makes.
constexpr jint kLocalFrame = 64;

// Owns the global reference it is given. It keeps the VM rather than an env because an env belongs
// to one thread, and the last ObjectRef may be dropped on another.
class GlobalObject : public Object {
public:
    GlobalObject(JavaVM* vm, jobject ref) : vm(vm), ref(ref) {}
    ~GlobalObject() override {
        JNIEnv* env = nullptr;
        if (vm && vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) == JNI_OK && env)
            env->DeleteGlobalRef(ref);
    }
    JavaVM* vm;
    jobject ref;
};

// Failed lookups and allocations leave a Java exception pending, and most JNI functions must not
// be called until it is cleared.
bool clearException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

// A Java exception out of the application's code is its own fault: shown, then dropped.
void reportException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return;
    env->ExceptionDescribe();
    env->ExceptionClear();
}

// Pops the local frame of one call however it ends.
struct LocalFrame {
    // A failed push leaves an exception pending and no frame to pop, so `pushed` keeps the
    // destructor from popping a frame that belongs to someone else.
    explicit LocalFrame(JNIEnv* env) : env(env), pushed(env->PushLocalFrame(kLocalFrame) == 0) {
        if (!pushed) clearException(env);
    }
    ~LocalFrame() {
        // Frees every local reference made during the call. A native thread that stays attached
        // does not return to Java, where they would otherwise be released.
        if (pushed) env->PopLocalFrame(nullptr);
    }
    JNIEnv* env;
    bool pushed;
};

}  // namespace

JniJavaSide::JniJavaSide(JavaVM* vm) : _vm(vm) {}

JniJavaSide::~JniJavaSide() {
    JNIEnv* e = nullptr;
    if (_vm->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6) != JNI_OK || !e) return;
    // Null entries stand for classes that were not found and hold no reference.
    for (auto& entry : _classes)
        if (entry.second) e->DeleteGlobalRef(entry.second);
}

namespace {

// A thread this backend attached leaves the VM when it ends: the VM must not keep a thread whose
// stack is gone.
struct Detacher {
    JavaVM* vm = nullptr;
    ~Detacher() {
        if (vm) vm->DetachCurrentThread();
    }
};
// Its destructor runs when the thread ends. The vm is set only after env() attached the thread
// itself, so threads that Java created or others attached are not detached here.
thread_local Detacher t_detacher;

}  // namespace

JNIEnv* JniJavaSide::env() {
    JNIEnv* e = nullptr;
    jint status = _vm->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6);
    if (status == JNI_OK) return e;
    if (status != JNI_EDETACHED) return nullptr;
    // Attached as a daemon so that the VM does not wait for this thread when it shuts down.
    if (_vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&e), nullptr) != JNI_OK) return nullptr;
    t_detacher.vm = _vm;
    return e;
}

// A local reference dies with its frame; the global one made here lets the object outlive the call
// and be used from other threads.
ObjectRef JniJavaSide::wrap(JNIEnv* env, jobject object) {
    if (object == nullptr) return nullptr;
    JavaVM* vm = nullptr;
    env->GetJavaVM(&vm);
    jobject ref = env->NewGlobalRef(object);
    if (ref == nullptr) return nullptr;
    return std::make_shared<GlobalObject>(vm, ref);
}

jobject JniJavaSide::unwrap(const ObjectRef& object) {
    auto* held = dynamic_cast<GlobalObject*>(object.get());
    return held ? held->ref : nullptr;
}

// The returned class is a global reference owned by the cache: callers must not delete it. The
// mutex is not recursive, so this and findMethod() must be called without holding it.
jclass JniJavaSide::findClass(JNIEnv* env, const std::string& cls) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (auto it = _classes.find(cls); it != _classes.end()) return it->second;
    jclass global = nullptr;
    if (jclass local = env->FindClass(cls.c_str())) {
        global = static_cast<jclass>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
    }
    clearException(env);
    // A class that is missing now stays missing: the class path does not change while the VM runs.
    _classes.emplace(cls, global);
    return global;
}

jmethodID JniJavaSide::findMethod(JNIEnv* env, jclass cls, const std::string& method,
                                  const std::string& signature, Kind kind) {
    // The class is identified by its cached reference, which stays the same until this backend is
    // destroyed. The " s " or " i " keeps a static lookup apart from an instance one with the same
    // name and signature.
    std::string key = std::to_string(reinterpret_cast<uintptr_t>(cls)) +
                      (kind == Kind::Static ? " s " : " i ") + method + " " + signature;
    std::lock_guard<std::mutex> lock(_mutex);
    if (auto it = _methods.find(key); it != _methods.end()) return it->second;
    jmethodID id = kind == Kind::Static ? env->GetStaticMethodID(cls, method.c_str(), signature.c_str())
                                        : env->GetMethodID(cls, method.c_str(), signature.c_str());
    clearException(env);
    // A null id is cached too, so a missing method is looked up only once.
    _methods.emplace(key, id);
    return id;
}

jobjectArray JniJavaSide::makeFrames(JNIEnv* env, const StackFrames& trace) {
    jclass elementClass = findClass(env, "java/lang/StackTraceElement");
    if (!elementClass) return nullptr;
    jmethodID init = findMethod(env, elementClass, "<init>",
                                "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V", Kind::Instance);
    if (!init) return nullptr;
    auto size = static_cast<jsize>(trace.frames.size());
    jobjectArray array = env->NewObjectArray(size, elementClass, nullptr);
    if (!array) {
        clearException(env);
        return nullptr;
    }
    // The declaring class is usually the same for every frame: one string for all of them.
    jstring sharedClass = nullptr;
    std::string sharedName;
    for (jsize i = 0; i < size; ++i) {
        const StackFrame& frame = trace.frames[static_cast<size_t>(i)];
        // A new string is made only when the name differs from the previous frame's: for classes
        // A, A, B that is two strings instead of three.
        if (!sharedClass || sharedName != frame.declaringClass) {
            if (sharedClass) env->DeleteLocalRef(sharedClass);
            sharedClass = newString(env, frame.declaringClass);
            sharedName = frame.declaringClass;
        }
        jstring method = newString(env, frame.method);
        jstring file = newString(env, frame.file);
        jobject element = env->NewObject(elementClass, init, sharedClass, method, file, frame.line);
        if (element) env->SetObjectArrayElement(array, i, element);
        clearException(env);
        // Released on every pass, since a long trace would otherwise outgrow the 64 references the
        // call's frame has reserved.
        env->DeleteLocalRef(element);
        env->DeleteLocalRef(method);
        env->DeleteLocalRef(file);
    }
    if (sharedClass) env->DeleteLocalRef(sharedClass);
    return array;
}

// `values` needs room for args.size() elements. Each argument fills the union member of its own
// type, and JNI does not convert, so the signature must agree: int32_t for I, float for F, bool
// for Z. On false an exception may be pending, which the caller clears.
bool JniJavaSide::convert(JNIEnv* env, const Args& args, jvalue* values) {
    for (size_t i = 0; i < args.size(); ++i) {
        jvalue& v = values[i];
        const Arg& arg = args[i];
        if (std::holds_alternative<std::nullptr_t>(arg)) {
            v.l = nullptr;
        } else if (const auto* n = std::get_if<int32_t>(&arg)) {
            v.i = *n;
        } else if (const auto* f = std::get_if<float>(&arg)) {
            v.f = *f;
        } else if (const auto* b = std::get_if<bool>(&arg)) {
            v.z = *b ? JNI_TRUE : JNI_FALSE;
        } else if (const auto* s = std::get_if<std::string>(&arg)) {
            v.l = newString(env, *s);
            if (!v.l) return false;
        } else if (const auto* t = std::get_if<StackFrames>(&arg)) {
            v.l = makeFrames(env, *t);
            if (!v.l) return false;
        }
    }
    return true;
}

void JniJavaSide::callStaticVoidMethod(const std::string& cls, const std::string& method,
                                       const std::string& signature, const Args& args) {
    JNIEnv* e = env();
    if (!e) return;
    LocalFrame frame(e);
    jclass c = findClass(e, cls);
    if (!c) return;
    jmethodID id = findMethod(e, c, method, signature, Kind::Static);
    if (!id) return;
    // The extra element keeps data() pointing at real storage when there are no arguments.
    std::vector<jvalue> values(args.size() + 1);
    if (!convert(e, args, values.data())) {
        clearException(e);
        return;
    }
    e->CallStaticVoidMethodA(c, id, values.data());
    reportException(e);
}

ObjectRef JniJavaSide::callStaticObjectMethod(const std::string& cls, const std::string& method,
                                              const std::string& signature, const Args& args) {
    JNIEnv* e = env();
    if (!e) return nullptr;
    LocalFrame frame(e);
    jclass c = findClass(e, cls);
    if (!c) return nullptr;
    jmethodID id = findMethod(e, c, method, signature, Kind::Static);
    if (!id) return nullptr;
    std::vector<jvalue> values(args.size() + 1);
    if (!convert(e, args, values.data())) {
        clearException(e);
        return nullptr;
    }
    jobject result = e->CallStaticObjectMethodA(c, id, values.data());
    // Must come before wrap(), because NewGlobalRef may not be called with an exception pending.
    // The local result is still valid there, as the frame is popped only on return.
    reportException(e);
    return wrap(e, result);
}

void JniJavaSide::callVoidMethod(const ObjectRef& object, const std::string& cls, const std::string& method,
                                 const std::string& signature, const Args& args) {
    // Checked before env(), so a null object does not attach the thread to the VM.
    jobject target = unwrap(object);
    if (!target) return;
    JNIEnv* e = env();
    if (!e) return;
    LocalFrame frame(e);
    jclass c = findClass(e, cls);
    // A method id may be used only on an instance of the class it came from; calling it on any
    // other object is undefined.
    if (!c || !e->IsInstanceOf(target, c)) return;
    jmethodID id = findMethod(e, c, method, signature, Kind::Instance);
    if (!id) return;
    std::vector<jvalue> values(args.size() + 1);
    if (!convert(e, args, values.data())) {
        clearException(e);
        return;
    }
    e->CallVoidMethodA(target, id, values.data());
    reportException(e);
}

}  // namespace java::jni
