/*
 * Loads a vertex and a fragment source from files or strings and tracks whether the pair can be
 * used. The create functions run init and then link(), and give null if either fails. Both init
 * functions clear the linked flag, so link() must follow them.
 */
#include "engine/assets/GLProgram.h"

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

namespace engine {

namespace {

// A missing file and an empty one both end as an empty string, which is what isUsable() tests for.
std::string readSource(const std::string& file, const char* kind) {
    std::string source;
    if (!file.empty() && FileUtils::getInstance()->isFileExist(file))
        source = FileUtils::getInstance()->getStringFromFile(file);
    if (source.empty()) log("GLProgram: %s shader %s is missing or empty", kind, file.c_str());
    return source;
}

}  // namespace

GLProgram* GLProgram::create() {
    return autoreleased(new GLProgram);
}

GLProgram* GLProgram::createWithFilenames(const std::string& vertexFile, const std::string& fragmentFile) {
    GLProgram* p = create();
    if (!p->initWithFilenames(vertexFile, fragmentFile) || !p->link()) return nullptr;
    return p;
}

GLProgram* GLProgram::createWithByteArrays(const std::string& vertexSource,
                                           const std::string& fragmentSource) {
    GLProgram* p = create();
    if (!p->initWithByteArrays(vertexSource, fragmentSource) || !p->link()) return nullptr;
    return p;
}

bool GLProgram::initWithFilenames(const std::string& vertexFile, const std::string& fragmentFile) {
    _vertexFile = vertexFile;
    _fragmentFile = fragmentFile;
    _linked = false;
    // Both files are read even if the first fails, so one call logs every source that is missing.
    _vertexSource = readSource(vertexFile, "vertex");
    _fragmentSource = readSource(fragmentFile, "fragment");
    return isUsable();
}

bool GLProgram::initWithByteArrays(const std::string& vertexSource, const std::string& fragmentSource) {
    _linked = false;
    _vertexSource = vertexSource;
    _fragmentSource = fragmentSource;
    if (!isUsable()) log("GLProgram: a shader source is empty");
    return isUsable();
}

// Linking only records whether both sources are present, so after reset() it fails until an init
// call has filled them again.
bool GLProgram::link() {
    _linked = isUsable();
    if (!_linked) log("GLProgram: cannot link %s and %s", _vertexFile.c_str(), _fragmentFile.c_str());
    return _linked;
}

// The file names stay, so a caller can pass them to initWithFilenames() again.
void GLProgram::reset() {
    _vertexSource.clear();
    _fragmentSource.clear();
    _linked = false;
}

}  // namespace engine
