/*
 * Loads libGLESv2 at run time and keeps its entry points in one static table. The first call of
 * functions() runs bind(), and its result, good or bad, serves for the rest of the process.
 * loadError() makes sure that attempt has happened before it hands out the reason text. Looking
 * the functions up needs no current context, but calling them does.
 */
#include "engine/render/gl/GLES.h"

#include "engine/base/LazyLibrary.h"

namespace engine::gl {

namespace {

// A local static is built on first use, so the text exists however early in the process the
// loading starts. bind() has it filled, loadError() reads it.
std::string& error() {
    static std::string text;
    return text;
}

// All or nothing: a caller gets either a complete table or null, so it tests the one pointer and
// not the single functions.
const Functions* bind() {
    // Static storage keeps the returned pointer valid for the whole process and starts each member
    // as null. A member added to Functions therefore needs its own pair in the list below, or
    // calling it jumps through null.
    static Functions table;
    LazyLibrary lib("libGLESv2.so.2");
    // Each pair ties an exported name to the member that receives its address. The name is plain
    // text the compiler cannot compare with the member's type, so a mismatched pair shows up first
    // when the function is called.
    if (!lib.bind(
            {
                {"glActiveTexture", &table.ActiveTexture},
                {"glAttachShader", &table.AttachShader},
                {"glBindAttribLocation", &table.BindAttribLocation},
                {"glBindBuffer", &table.BindBuffer},
                {"glBindFramebuffer", &table.BindFramebuffer},
                {"glBindRenderbuffer", &table.BindRenderbuffer},
                {"glBindTexture", &table.BindTexture},
                {"glBlendFuncSeparate", &table.BlendFuncSeparate},
                {"glBufferData", &table.BufferData},
                {"glCheckFramebufferStatus", &table.CheckFramebufferStatus},
                {"glClear", &table.Clear},
                {"glClearColor", &table.ClearColor},
                {"glClearStencil", &table.ClearStencil},
                {"glColorMask", &table.ColorMask},
                {"glCompileShader", &table.CompileShader},
                {"glCreateProgram", &table.CreateProgram},
                {"glCreateShader", &table.CreateShader},
                {"glDeleteBuffers", &table.DeleteBuffers},
                {"glDeleteFramebuffers", &table.DeleteFramebuffers},
                {"glDeleteProgram", &table.DeleteProgram},
                {"glDeleteRenderbuffers", &table.DeleteRenderbuffers},
                {"glDeleteShader", &table.DeleteShader},
                {"glDeleteTextures", &table.DeleteTextures},
                {"glDisable", &table.Disable},
                {"glDisableVertexAttribArray", &table.DisableVertexAttribArray},
                {"glDrawArrays", &table.DrawArrays},
                {"glDrawElements", &table.DrawElements},
                {"glEnable", &table.Enable},
                {"glEnableVertexAttribArray", &table.EnableVertexAttribArray},
                {"glFinish", &table.Finish},
                {"glFramebufferRenderbuffer", &table.FramebufferRenderbuffer},
                {"glFramebufferTexture2D", &table.FramebufferTexture2D},
                {"glGenBuffers", &table.GenBuffers},
                {"glGenFramebuffers", &table.GenFramebuffers},
                {"glGenRenderbuffers", &table.GenRenderbuffers},
                {"glGenTextures", &table.GenTextures},
                {"glGetAttribLocation", &table.GetAttribLocation},
                {"glGetError", &table.GetError},
                {"glGetIntegerv", &table.GetIntegerv},
                {"glGetProgramInfoLog", &table.GetProgramInfoLog},
                {"glGetProgramiv", &table.GetProgramiv},
                {"glGetShaderInfoLog", &table.GetShaderInfoLog},
                {"glGetShaderiv", &table.GetShaderiv},
                {"glGetString", &table.GetString},
                {"glGetUniformLocation", &table.GetUniformLocation},
                {"glLinkProgram", &table.LinkProgram},
                {"glPixelStorei", &table.PixelStorei},
                {"glReadPixels", &table.ReadPixels},
                {"glRenderbufferStorage", &table.RenderbufferStorage},
                {"glScissor", &table.Scissor},
                {"glShaderSource", &table.ShaderSource},
                {"glStencilFunc", &table.StencilFunc},
                {"glStencilOp", &table.StencilOp},
                {"glTexImage2D", &table.TexImage2D},
                {"glTexParameteri", &table.TexParameteri},
                {"glTexSubImage2D", &table.TexSubImage2D},
                {"glUniform1f", &table.Uniform1f},
                {"glUniform1i", &table.Uniform1i},
                {"glUniform2f", &table.Uniform2f},
                {"glUniform3f", &table.Uniform3f},
                {"glUniform4f", &table.Uniform4f},
                {"glUniformMatrix4fv", &table.UniformMatrix4fv},
                {"glUseProgram", &table.UseProgram},
                {"glVertexAttribPointer", &table.VertexAttribPointer},
                {"glViewport", &table.Viewport},
            },
            error()))
        return nullptr;
    return &table;
}

}  // namespace

// The static's initialiser runs once, so a failed load is not tried again: null on the first call
// means null on each later one.
const Functions* functions() {
    static const Functions* table = bind();
    return table;
}

// Calls functions() first, so the reason is there even when nobody has asked for the table yet.
const std::string& loadError() {
    functions();
    return error();
}

}  // namespace engine::gl
