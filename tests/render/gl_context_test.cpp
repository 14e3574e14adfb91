// The run's OpenGL ES 2 context on Mesa's surfaceless EGL platform: made, current, really compiling, and
// gone when destroyed.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/gl/GLContext.h"

namespace {

using engine::GLContext;

// Compiles a fragment shader; the driver's log in `log` when it fails.
bool compiles(const engine::gl::Functions& gl, const char* source, std::string& log) {
    const GLuint shader = gl.CreateShader(GL_FRAGMENT_SHADER);
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint ok = 0;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    // Zeroed, so log becomes an empty string if the driver writes nothing. Longer logs are cut to
    // 511 characters and the terminator.
    char text[512] = {};
    gl.GetShaderInfoLog(shader, sizeof text, nullptr, text);
    log = text;
    // Comes after the status and the log are read, because the shader's name is no longer valid
    // once it is deleted.
    gl.DeleteShader(shader);
    return ok == GL_TRUE;
}

TEST(GLContextTest, AHeadlessContextIsCurrentCompilesForRealAndGoesWhenDestroyed) {
    EXPECT_FALSE(GLContext::makeCurrent()) << "no context until one is made";
    std::string error;
    ASSERT_TRUE(GLContext::createHeadless(error)) << error;
    ASSERT_TRUE(GLContext::makeCurrent());
    GLContext* context = GLContext::get();
    const auto& gl = context->gl();
    // With a start position of 0, rfind can match only at the beginning, so this is a prefix test:
    // "OpenGL ES 3.2" gives 0, and text without the prefix gives npos.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(gl.GetString(GL_VERSION))).rfind("OpenGL ES ", 0),
              0u);
    EXPECT_FALSE(context->rendererName().empty());

    std::string log;
    EXPECT_TRUE(compiles(gl, "precision mediump float; void main() { gl_FragColor = vec4(1.0); }", log))
        << log;
    EXPECT_FALSE(compiles(gl, "void main() {\n  gl_FragColor = vec4(1.0) +;\n}", log));
    EXPECT_NE(log.find("0:2"), std::string::npos) << "the driver names the line: " << log;

    // Copied before destroy(), after which context and gl must not be used. The next context has
    // to report a larger number, which lets holders of GL objects tell that theirs are stale.
    const uint64_t first = context->generation();
    GLContext::destroy();
    EXPECT_EQ(GLContext::get(), nullptr);
    EXPECT_FALSE(GLContext::makeCurrent());
    ASSERT_TRUE(GLContext::createHeadless(error)) << error;
    EXPECT_GT(GLContext::get()->generation(), first) << "objects of the old context are known to be gone";
    GLContext::destroy();
}

}  // namespace
