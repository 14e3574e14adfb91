#pragma once

#include <map>
#include <set>
#include <string>

#include "engine/base/Ref.h"
#include "engine/render/gl/GpuProgram.h"

namespace engine {

// A shader program: a vertex and a fragment source (GLSL ES 1.00, taken exactly as written, so the
// driver's line numbers are the file's), compiled and linked in the run's OpenGL ES context. Its
// attributes and the uniforms the engine sets are the names of docs/formats.md. A run with no GL
// context compiles nothing: its programs keep their sources and stay not linked until one is made
// and they are linked again (ShaderManager's reload).
class GLProgram : public Ref {
public:
    static GLProgram* create();
    // Null, with a log line, when a source is missing or empty or the program does not compile or link.
    static GLProgram* createWithFilenames(const std::string& vertexFile, const std::string& fragmentFile);
    static GLProgram* createWithByteArrays(const std::string& vertexSource,
                                           const std::string& fragmentSource);
    ~GLProgram() override;

    // Files are found through the search paths. False, with a log line, when a source is missing or empty.
    bool initWithFilenames(const std::string& vertexFile, const std::string& fragmentFile);
    bool initWithByteArrays(const std::string& vertexSource, const std::string& fragmentSource);
    // Compiles and links the sources in the run's GL context; false, with the driver's log, when they
    // do not compile or link. With no context it only says whether both sources are read.
    bool link();
    // Finds the engine's uniforms and the ones scripts set in the linked program (link() does it too).
    void updateUniforms();
    // Deletes the GL program and forgets the sources (as after a lost context); init again to reuse.
    void reset();

    // Linked in the run's current GL context.
    bool isLinked() const;
    // Can be handed out: both sources read and, when the run has a GL context, linked in it.
    bool isUsable() const;
    // "shader/NAME" for the files "shader/NAME.vert" and "shader/NAME.frag".
    const std::string& getName() const { return _gpu.name; }
    const std::string& getVertexShaderSource() const { return _vertexSource; }
    const std::string& getFragmentShaderSource() const { return _fragmentSource; }
    const std::string& getVertexShaderFile() const { return _vertexFile; }
    const std::string& getFragmentShaderFile() const { return _fragmentFile; }

    // A uniform of the game's, kept by name through reloads and set whenever the program draws: 1 to 4
    // floats (float, vec2..vec4) or an int (int, bool, sampler2D). False, with a log line, when the
    // count is out of range or the linked program has no such active uniform.
    bool setUniformFloat(const std::string& name, const float* values, int count);
    bool setUniformInt(const std::string& name, int value);

    // What the GL backend draws with.
    const GpuProgram& gpu() const { return _gpu; }
    // Logs, once per program, that it cannot run on `renderer` and its nodes are drawn without it.
    void noteCannotRunOn(const char* renderer);

protected:
    GLProgram() = default;

private:
    bool compileAndLink();
    void deleteObject();
    bool applyKnown(const std::string& name, const GpuProgram::Uniform& value);

    std::string _vertexFile;
    std::string _fragmentFile;
    std::string _vertexSource;
    std::string _fragmentSource;
    GpuProgram _gpu;
    std::map<std::string, GpuProgram::Uniform> _scriptUniforms;  // location filled in by updateUniforms
    std::set<std::string> _reportedUniforms;
    bool _notedCannotRun = false;
};

}  // namespace engine
