#pragma once

#include <string>

#include "engine/base/Ref.h"

namespace engine {

// A shader program's two sources. There is no GPU here: compiling belongs to a renderer that does not
// exist, so a program is usable once both sources are read and non-empty.
class GLProgram : public Ref {
public:
    static GLProgram* create();
    // Null (with a log line) when either file is missing or empty.
    static GLProgram* createWithFilenames(const std::string& vertexFile, const std::string& fragmentFile);
    static GLProgram* createWithByteArrays(const std::string& vertexSource,
                                           const std::string& fragmentSource);

    // Files are found through the search paths. False, with a log line, when a source is missing or empty.
    bool initWithFilenames(const std::string& vertexFile, const std::string& fragmentFile);
    bool initWithByteArrays(const std::string& vertexSource, const std::string& fragmentSource);
    bool link();
    void updateUniforms() {}
    void use() {}
    // Forgets the sources (the GPU objects are gone, as after a lost context); init again to reuse.
    void reset();

    bool isUsable() const { return !_vertexSource.empty() && !_fragmentSource.empty(); }
    bool isLinked() const { return _linked; }
    const std::string& getVertexShaderSource() const { return _vertexSource; }
    const std::string& getFragmentShaderSource() const { return _fragmentSource; }
    const std::string& getVertexShaderFile() const { return _vertexFile; }
    const std::string& getFragmentShaderFile() const { return _fragmentFile; }

protected:
    GLProgram() = default;

private:
    std::string _vertexFile;
    std::string _fragmentFile;
    std::string _vertexSource;
    std::string _fragmentSource;
    bool _linked = false;
};

}  // namespace engine
