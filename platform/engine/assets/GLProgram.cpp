/*
 * Turns a pair of shader sources into a linked OpenGL ES program and keeps the uniform values it
 * is drawn with. An init method stores the sources, link() builds them into _gpu, and
 * updateUniforms() then looks up the locations, so init has to come before link(). The GL object
 * and its locations are good for one context generation and are dropped by deleteObject(). The
 * values in _scriptUniforms outlive them and are matched to locations again after the next link.
 * With no context, link() succeeds on the sources alone.
 */
#include "engine/assets/GLProgram.h"

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/render/gl/GLContext.h"

namespace engine {

namespace {

// An empty result stands for every failure: an empty name, a file that is not found or a file with
// nothing in it.
std::string readSource(const std::string& file, const char* kind) {
    std::string source;
    if (!file.empty() && FileUtils::getInstance()->isFileExist(file))
        source = FileUtils::getInstance()->getStringFromFile(file);
    if (source.empty()) log("GLProgram: %s shader %s is missing or empty", kind, file.c_str());
    return source;
}

// Gives an empty string when the suffix does not match or is the whole name: "fx/blur.vert"
// without ".vert" is "fx/blur", while ".vert" alone gives "".
std::string withoutSuffix(const std::string& file, const std::string& suffix) {
    if (file.size() > suffix.size() && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0)
        return file.substr(0, file.size() - suffix.size());
    return {};
}

// The driver's log on one line: its lines joined, the trailing break and padding dropped.
std::string oneLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\0'))
        text.pop_back();
    // The search can resume at the same position because the inserted "; " holds no line break:
    // "a\nb" becomes "a; b".
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
        text.replace(at, 1, "; ");
    return text.empty() ? "no log from the driver" : text;
}

std::string infoLog(const gl::Functions& gl, GLuint object, bool shader) {
    GLint length = 0;
    (shader ? gl.GetShaderiv : gl.GetProgramiv)(object, GL_INFO_LOG_LENGTH, &length);
    // The length GL reports includes the terminating zero, which ends up in the string and is
    // stripped by oneLine.
    std::string text(size_t(length > 0 ? length : 0), '\0');
    if (length > 0)
        (shader ? gl.GetShaderInfoLog : gl.GetProgramInfoLog)(object, length, nullptr, text.data());
    return oneLine(std::move(text));
}

}  // namespace

GLProgram* GLProgram::create() {
    return autoreleased(new GLProgram);
}

GLProgram* GLProgram::createWithFilenames(const std::string& vertexFile, const std::string& fragmentFile) {
    GLProgram* p = create();
    // The object is autoreleased, so a failure can simply drop the pointer without releasing it.
    if (!p->initWithFilenames(vertexFile, fragmentFile) || !p->link()) return nullptr;
    return p;
}

GLProgram* GLProgram::createWithByteArrays(const std::string& vertexSource,
                                           const std::string& fragmentSource) {
    GLProgram* p = create();
    if (!p->initWithByteArrays(vertexSource, fragmentSource) || !p->link()) return nullptr;
    return p;
}

GLProgram::~GLProgram() {
    deleteObject();
}

// Only reads and names the program; compiling waits for link(). The old GL object goes first, so
// the program never draws with code that differs from its stored sources.
bool GLProgram::initWithFilenames(const std::string& vertexFile, const std::string& fragmentFile) {
    deleteObject();
    _vertexFile = vertexFile;
    _fragmentFile = fragmentFile;
    const std::string stem = withoutSuffix(vertexFile, ".vert");
    // "fx/blur.vert" with "fx/blur.frag" is named "fx/blur"; "a.vert" with "b.frag" share no stem
    // and become "a.vert + b.frag".
    _gpu.name = !stem.empty() && stem == withoutSuffix(fragmentFile, ".frag")
                    ? stem
                    : vertexFile + " + " + fragmentFile;
    // Both files are read before either is judged, so two missing sources give two log lines.
    _vertexSource = readSource(vertexFile, "vertex");
    _fragmentSource = readSource(fragmentFile, "fragment");
    return !_vertexSource.empty() && !_fragmentSource.empty();
}

bool GLProgram::initWithByteArrays(const std::string& vertexSource, const std::string& fragmentSource) {
    deleteObject();
    // There are no files here; these words take the place of file names in compile errors.
    _vertexFile = "the vertex source";
    _fragmentFile = "the fragment source";
    _gpu.name = "a program from sources";
    _vertexSource = vertexSource;
    _fragmentSource = fragmentSource;
    const bool read = !_vertexSource.empty() && !_fragmentSource.empty();
    if (!read) log("GLProgram: a shader source is empty");
    return read;
}

bool GLProgram::link() {
    deleteObject();
    if (_vertexSource.empty() || _fragmentSource.empty()) {
        log("GLProgram: cannot link %s: a source is missing", _gpu.name.c_str());
        return false;
    }
    // This comes after the source check, so a missing source fails even in a run with no context.
    if (!GLContext::get()) return true;  // linked when a context is made and the programs reloaded
    return compileAndLink();
}

bool GLProgram::compileAndLink() {
    if (!GLContext::makeCurrent()) {
        log("GLProgram: cannot link %s: the OpenGL ES context cannot be made current", _gpu.name.c_str());
        return false;
    }
    const GLContext& context = *GLContext::get();
    const gl::Functions& gl = context.gl();
    // Returns 0 on failure, with the error logged and the shader object already deleted, so the
    // caller frees only what succeeded.
    auto compile = [&](GLenum kind, const std::string& source, const std::string& file) -> GLuint {
        const GLuint shader = gl.CreateShader(kind);
        const char* text = source.data();
        const auto length = GLint(source.size());
        // The length is passed explicitly, so GL does not look for a terminating zero.
        gl.ShaderSource(shader, 1, &text, &length);
        gl.CompileShader(shader);
        GLint ok = 0;
        gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (ok) return shader;
        log("GLProgram: cannot compile %s: %s", file.c_str(), infoLog(gl, shader, true).c_str());
        gl.DeleteShader(shader);
        return 0;
    };
    const GLuint vertex = compile(GL_VERTEX_SHADER, _vertexSource, _vertexFile);
    // A failed vertex shader skips the fragment one, so a zero fragment covers both failures
    // below.
    const GLuint fragment = vertex ? compile(GL_FRAGMENT_SHADER, _fragmentSource, _fragmentFile) : 0;
    if (!fragment) {
        if (vertex) gl.DeleteShader(vertex);
        return false;
    }
    const GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vertex);
    gl.AttachShader(program, fragment);
    // Attribute bindings take effect at link time, so they must precede LinkProgram. The fixed
    // slots let one vertex layout serve different programs.
    gl.BindAttribLocation(program, GpuProgram::kPositionAttribute, "a_position");
    gl.BindAttribLocation(program, GpuProgram::kTexCoordAttribute, "a_texCoord");
    gl.BindAttribLocation(program, GpuProgram::kColorAttribute, "a_color");
    gl.LinkProgram(program);
    gl.DeleteShader(vertex);  // they go with the program
    gl.DeleteShader(fragment);
    GLint linked = 0;
    gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        log("GLProgram: cannot link %s: %s", _gpu.name.c_str(), infoLog(gl, program, false).c_str());
        gl.DeleteProgram(program);
        return false;
    }
    // Object and generation must be stored before updateUniforms, which does nothing unless
    // isLinked() finds them valid.
    _gpu.object = program;
    _gpu.generation = context.generation();
    updateUniforms();
    return true;
}

// Locations belong to one linked program, so every one is looked up afresh after a link. A script
// uniform the program lacks stays in _scriptUniforms but is left out of the list used for drawing.
void GLProgram::updateUniforms() {
    _gpu.uniforms.clear();
    if (!isLinked()) return;
    const gl::Functions& gl = GLContext::get()->gl();
    _gpu.mvp = gl.GetUniformLocation(_gpu.object, "u_mvp");
    _gpu.texture = gl.GetUniformLocation(_gpu.object, "u_texture");
    _gpu.time = gl.GetUniformLocation(_gpu.object, "u_time");
    for (auto& [name, value] : _scriptUniforms) {
        value.location = gl.GetUniformLocation(_gpu.object, name.c_str());
        if (value.location >= 0) _gpu.uniforms.push_back(value);
    }
}

// The GL delete is issued only in the context generation that made the object: in a newer context
// the same number could name something else. The fields are cleared in either case, so calling
// this twice is harmless.
void GLProgram::deleteObject() {
    GLContext* context = GLContext::get();
    if (_gpu.object && context && context->generation() == _gpu.generation && GLContext::makeCurrent())
        context->gl().DeleteProgram(_gpu.object);
    _gpu.object = 0;
    _gpu.generation = 0;
    _gpu.mvp = _gpu.texture = _gpu.time = -1;
    _gpu.uniforms.clear();
}

// The script uniforms and the program's name are kept, so values set earlier apply again after a
// new init and link.
void GLProgram::reset() {
    deleteObject();
    _vertexSource.clear();
    _fragmentSource.clear();
}

bool GLProgram::isLinked() const {
    const GLContext* context = GLContext::get();
    return context && _gpu.runsIn(context->generation());
}

bool GLProgram::isUsable() const {
    return !_vertexSource.empty() && !_fragmentSource.empty() && (!GLContext::get() || isLinked());
}

bool GLProgram::setUniformFloat(const std::string& name, const float* values, int count) {
    if (count < 1 || count > 4) {
        log("GLProgram: %s: %s takes 1 to 4 values, not %d", _gpu.name.c_str(), name.c_str(), count);
        return false;
    }
    GpuProgram::Uniform u;
    u.floats = count;
    for (int i = 0; i < count; ++i) u.f[i] = values[i];
    return applyKnown(name, u);
}

bool GLProgram::setUniformInt(const std::string& name, int value) {
    GpuProgram::Uniform u;
    u.i = value;
    return applyKnown(name, u);
}

// Stores the value by name first, so it survives even when the program is not linked or lacks the
// uniform. Then it brings the draw list in _gpu.uniforms up to date.
bool GLProgram::applyKnown(const std::string& name, const GpuProgram::Uniform& value) {
    GpuProgram::Uniform& kept = _scriptUniforms[name];
    // The incoming value carries no looked-up location, so the known one is saved across the
    // assignment.
    const int location = kept.location;
    kept = value;
    kept.location = location;
    if (!isLinked()) return true;  // looked up when the program links
    if (kept.location < 0)
        kept.location = GLContext::get()->gl().GetUniformLocation(_gpu.object, name.c_str());
    if (kept.location < 0) {
        // insert reports whether the name is new, so repeated calls for a missing uniform log once
        // but still return false.
        if (_reportedUniforms.insert(name).second)
            log("GLProgram: %s has no active uniform %s", _gpu.name.c_str(), name.c_str());
        return false;
    }
    // An entry with the same location is overwritten, so setting a uniform on each frame does not
    // grow the list.
    for (GpuProgram::Uniform& u : _gpu.uniforms)
        if (u.location == kept.location) {
            u = kept;
            return true;
        }
    _gpu.uniforms.push_back(kept);
    return true;
}

void GLProgram::noteCannotRunOn(const char* renderer) {
    if (_notedCannotRun) return;
    _notedCannotRun = true;
    log("GLProgram: %s cannot run on the %s renderer; drawn without it", _gpu.name.c_str(), renderer);
}

}  // namespace engine
