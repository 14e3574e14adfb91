/*
 * Draws images, glyphs and coloured quads with OpenGL ES 2 by queueing vertices and sending them
 * in batches. The draw calls turn their input into quads, batch() sends the queue when program,
 * texture or blend mode changes, and flush() issues the one draw call for what is queued. Clips
 * form a stack applied as a scissor box plus, for turned ones, a stencil count; since the GL clip
 * state counts at flush time, the queue is sent before the stack changes. ready() guards the
 * drawing calls and rebuilds everything when the context's generation has moved on.
 */
#include "engine/render/gl/GLRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/gl/GLContext.h"
#include "engine/render/gl/GpuProgram.h"

namespace engine {

namespace {

// Quads per draw call at most: their vertices are indexed by 16-bit numbers.
constexpr size_t kMaxQuads = 16383;
// Side in texels of a glyph page, which is square and holds one alpha byte a texel.
constexpr int kAtlasSide = 1024;

const char* const kVertexShader = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
attribute vec4 a_texRect;
uniform mat4 u_mvp;
varying vec2 v_texCoord;
varying vec4 v_color;
varying vec4 v_texRect;
void main() {
    gl_Position = u_mvp * a_position;
    v_texCoord = a_texCoord;
    v_color = a_color;
    v_texRect = a_texRect;
}
)";

// Textures and a_color hold premultiplied colour. A sprite's frame is sampled within its own texels,
// never its atlas neighbours' (as the software backend does).
const char* const kFragmentShaders[] = {
    R"(
uniform sampler2D u_texture;
varying vec2 v_texCoord;
varying vec4 v_color;
varying vec4 v_texRect;
void main() {
    vec2 at = clamp(v_texCoord, v_texRect.xy, v_texRect.zw);
    gl_FragColor = texture2D(u_texture, at) * v_color;
}
)",
    R"(
varying vec4 v_color;
void main() {
    gl_FragColor = v_color;
}
)",
    R"(
uniform sampler2D u_texture;
varying vec2 v_texCoord;
varying vec4 v_color;
varying vec4 v_texRect;
void main() {
    vec2 at = clamp(v_texCoord, v_texRect.xy, v_texRect.zw);
    gl_FragColor = v_color * texture2D(u_texture, at).a;
}
)",
};

// Put in front of each fragment shader: GLSL ES gives floats no default precision there, so the
// shaders would not compile without it. Vertex shaders have a default of their own.
const char* const kPrecision =
    "#ifdef GL_FRAGMENT_PRECISION_HIGH\nprecision highp float;\n#else\nprecision mediump float;\n#endif\n";

// An image's texture, deleted with the image while the context it was made in lasts.
struct Texture final : GpuCopy::Handle {
    GLuint id = 0;
    uint64_t generation = 0;
    ~Texture() override {
        GLContext* context = GLContext::get();
        // The generation is compared because a newer context may have given the same number to
        // another texture, which this would then delete.
        if (context && context->generation() == generation && GLContext::makeCurrent())
            context->gl().DeleteTextures(1, &id);
    }
};

// Rounds to the nearest: c = 200 at a = 128 gives (25600 + 127) / 255 = 100. The result never
// exceeds a, as premultiplied colour requires; c = 255 gives exactly a.
inline uint8_t premultiply(uint8_t c, uint8_t a) {
    return uint8_t((c * a + 127) / 255);
}

inline Color4B premultiplied(const Color4B& c) {
    return Color4B{premultiply(c.r, c.a), premultiply(c.g, c.a), premultiply(c.b, c.a), c.a};
}

// The affine transform as a 4x4 matrix, column-major, after `projection`.
void multiply(const float* projection, const AffineTransform& t, float* out) {
    // Each group of four is a column, so a point becomes (a*x + c*y + tx, b*x + d*y + ty). The
    // sums below form projection * m, which applies the transform first and the projection second;
    // `out` must not be the projection array itself.
    const float m[16] = {t.a, t.b, 0, 0, t.c, t.d, 0, 0, 0, 0, 1, 0, t.tx, t.ty, 0, 1};
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += projection[k * 4 + row] * m[col * 4 + k];
            out[col * 4 + row] = sum;
        }
}

// Scales 0..255 to 0..top with rounding: v = 128 in 4 bits gives (128 * 15 + 127) / 255 = 8, and
// 255 gives 15.
inline uint16_t bitsOf(uint8_t v, int bits) {
    const int top = (1 << bits) - 1;
    return uint16_t((v * top + 127) / 255);
}

// The whole pixel a coordinate rounds to, kept in a range where the sums below stay exact.
inline int whole(float v) {
    constexpr float kLimit = float(1 << 28);
    // Written with a negation so that NaN, which fails each comparison, also lands on the low
    // limit and never reaches lround.
    if (!(v > -kLimit)) return -(1 << 28);
    if (v >= kLimit) return 1 << 28;
    return int(std::lround(v));
}

}  // namespace

GLRenderer::GLRenderer(Target target) : _target(target) {}

GLRenderer::~GLRenderer() {
    release();
}

// Works in two parts: the GL objects are deleted only while the context they were made in is the
// current one, but the names and queues are reset in any case. That makes it fit to call twice,
// before the first build, or after the context has gone.
void GLRenderer::release() {
    _atlas.clear();
    _shelves.clear();
    GLContext* context = GLContext::get();
    // Names from an older generation mean nothing in the new context and may belong to other
    // objects there, so they are forgotten without a delete.
    const bool live = _gl && context && context->generation() == _generation && GLContext::makeCurrent();
    if (live) {
        for (GLuint& p : _programs)
            if (p) _gl->DeleteProgram(p);
        // GL ignores the name 0 in these delete calls, so a build that stopped halfway needs no
        // test for each buffer.
        const GLuint buffers[] = {_vertexBuffer, _indexBuffer};
        _gl->DeleteBuffers(2, buffers);
        if (!_atlasPages.empty()) _gl->DeleteTextures(GLsizei(_atlasPages.size()), _atlasPages.data());
        if (_framebuffer) _gl->DeleteFramebuffers(1, &_framebuffer);
        const GLuint renderbuffers[] = {_colorBuffer, _stencilBuffer};
        _gl->DeleteRenderbuffers(2, renderbuffers);
    }
    std::fill(std::begin(_programs), std::end(_programs), 0u);
    _vertexBuffer = _indexBuffer = _framebuffer = _colorBuffer = _stencilBuffer = 0;
    _atlasPages.clear();
    _vertices.clear();
    _clips.clear();
    _stencilLevel = 0;
}

// Drops the old frame first, then checks the size and builds anew. On failure the size stays 0,
// which makes ready() refuse to draw until a later call succeeds.
bool GLRenderer::setFrameSize(int width, int height, std::string& error) {
    release();
    _width = _height = 0;
    if (!GLContext::makeCurrent()) {
        error = "no OpenGL ES context is current";
        return false;
    }
    _gl = &GLContext::get()->gl();
    GLint maxViewport[2] = {}, maxRenderbuffer = 0;
    _gl->GetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    _gl->GetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    // An offscreen frame lives in renderbuffers, so both limits hold: a viewport of 16384 with
    // renderbuffers of 8192 allows 8192. A window's frame is bound by the viewport limit alone.
    const int maxWidth =
        std::min(maxViewport[0], _target == Target::Offscreen ? maxRenderbuffer : maxViewport[0]);
    const int maxHeight =
        std::min(maxViewport[1], _target == Target::Offscreen ? maxRenderbuffer : maxViewport[1]);
    if (width <= 0 || height <= 0 || width > maxWidth || height > maxHeight) {
        error = "a frame of " + std::to_string(width) + "x" + std::to_string(height) +
                " pixels is too large to draw (OpenGL ES here draws at most " + std::to_string(maxWidth) +
                "x" + std::to_string(maxHeight) + ")";
        return false;
    }
    _width = width;
    _height = height;
    // build() stores names in the members as it goes, so release() can delete what a failed build
    // had already made.
    if (!build(error)) {
        release();
        _width = _height = 0;
        return false;
    }
    // Besides blanking the frame to black this sets the GL state that the drawing relies on, such
    // as blending and pixel alignment.
    clear(Color4B{0, 0, 0, 255});
    return true;
}

bool GLRenderer::build(std::string& error) {
    const gl::Functions& gl = *_gl;
    // Set before anything is made: release() deletes nothing when the generations differ, and a
    // build that fails further on depends on that cleanup.
    _generation = GLContext::get()->generation();
    gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &_maxTexture);

    auto compile = [&](GLenum kind, const std::string& source, GLuint& shader) {
        shader = gl.CreateShader(kind);
        const char* text = source.c_str();
        gl.ShaderSource(shader, 1, &text, nullptr);
        gl.CompileShader(shader);
        GLint ok = 0;
        gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (ok) return true;
        // Holds up to 511 characters of the compiler's message; a longer log is cut, and GL ends
        // it with a zero.
        char log[512] = {};
        gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = std::string("a built-in shader does not compile: ") + log;
        return false;
    };
    GLuint vertex = 0;
    // One vertex shader serves the built-in programs; it is compiled once and attached to each.
    if (!compile(GL_VERTEX_SHADER, kVertexShader, vertex)) return false;
    for (int p = 0; p < kProgramCount; ++p) {
        GLuint fragment = 0;
        if (!compile(GL_FRAGMENT_SHADER, std::string(kPrecision) + kFragmentShaders[p], fragment)) {
            gl.DeleteShader(vertex);
            return false;
        }
        const GLuint program = gl.CreateProgram();
        gl.AttachShader(program, vertex);
        gl.AttachShader(program, fragment);
        // Locations take effect at link time, so they are bound before it. The same fixed numbers
        // in each built-in program let flush() set up the vertex arrays without asking which
        // program is in use.
        gl.BindAttribLocation(program, kPositionAttribute, "a_position");
        gl.BindAttribLocation(program, kTexCoordAttribute, "a_texCoord");
        gl.BindAttribLocation(program, kColorAttribute, "a_color");
        gl.BindAttribLocation(program, kTexRectAttribute, "a_texRect");
        gl.LinkProgram(program);
        // Only marks the shader: GL keeps it while it is attached and frees it with the program.
        gl.DeleteShader(fragment);
        // Stored before the link is checked, so a program that fails to link is still found and
        // deleted by release().
        _programs[p] = program;
        GLint linked = 0;
        gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked) {
            gl.DeleteShader(vertex);
            error = "a built-in program does not link";
            return false;
        }
    }
    gl.DeleteShader(vertex);

    // Frame pixels (y down) to clip space (y up): the frame's top row is the framebuffer's top.
    std::fill(std::begin(_projection), std::end(_projection), 0.f);
    // For a frame 800 wide and 600 high, x = 0 goes to -1 and x = 800 to 2 * 800 / 800 - 1 = 1,
    // while y = 0 goes to 1 and y = 600 to -1.
    _projection[0] = 2.f / float(_width);
    _projection[5] = -2.f / float(_height);
    _projection[10] = 1.f;
    _projection[12] = -1.f;
    _projection[13] = 1.f;
    _projection[15] = 1.f;
    for (GLuint program : _programs) {
        gl.UseProgram(program);
        // The built-in programs get corners already in frame pixels, so the projection alone is
        // their matrix and is set once for each build. A game's program gets its own matrix in
        // flush().
        gl.UniformMatrix4fv(gl.GetUniformLocation(program, "u_mvp"), 1, GL_FALSE, _projection);
        // The coloured program has no sampler and reports -1, so nothing is set for it. The others
        // read texture unit 0, the one flush() binds to.
        if (const GLint sampler = gl.GetUniformLocation(program, "u_texture"); sampler >= 0)
            gl.Uniform1i(sampler, 0);
    }

    // The indices never change, so they are made once for the largest batch and a smaller one uses
    // the front of the list.
    std::vector<uint16_t> indices(kMaxQuads * 6);
    for (size_t q = 0; q < kMaxQuads; ++q) {
        const auto v = uint16_t(q * 4);
        // Matches the order in which quad() appends corners: bl, br, tl, tr. The two triangles are
        // bl-br-tl and tl-br-tr, so quad 1 has indices 4, 5, 6, 6, 5, 7.
        const uint16_t six[] = {
            v, uint16_t(v + 1), uint16_t(v + 2), uint16_t(v + 2), uint16_t(v + 1), uint16_t(v + 3)};
        std::copy(std::begin(six), std::end(six), indices.begin() + ptrdiff_t(q * 6));
    }
    gl.GenBuffers(1, &_vertexBuffer);
    gl.GenBuffers(1, &_indexBuffer);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)), indices.data(),
                  GL_STATIC_DRAW);

    // For a window target _framebuffer stays 0, which is GL's name for the window's own frame, so
    // the rest of the code binds _framebuffer in both cases.
    if (_target == Target::Offscreen) {
        gl.GenFramebuffers(1, &_framebuffer);
        gl.BindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
        gl.GenRenderbuffers(1, &_colorBuffer);
        gl.BindRenderbuffer(GL_RENDERBUFFER, _colorBuffer);
        // Core OpenGL ES 2 promises no 8-bit renderbuffer colour, so without the extension the
        // 4-bit format, which it does promise, is used.
        const bool rgba8 = GLContext::get()->hasExtension("GL_OES_rgb8_rgba8");
        gl.RenderbufferStorage(GL_RENDERBUFFER, rgba8 ? GL_RGBA8_OES : GL_RGBA4, _width, _height);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _colorBuffer);
        gl.GenRenderbuffers(1, &_stencilBuffer);
        gl.BindRenderbuffer(GL_RENDERBUFFER, _stencilBuffer);
        gl.RenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, _width, _height);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _stencilBuffer);
        if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            error = "OpenGL ES cannot make an offscreen frame of " + std::to_string(_width) + "x" +
                    std::to_string(_height) + " pixels";
            return false;
        }
        if (!rgba8)
            warn("render: OpenGL ES here has no 8-bit colour frame; offscreen frames keep 4 bits a channel");
    }
    // Buffer and renderbuffer allocations return nothing; a shortage of memory is seen only by
    // asking for the error afterwards.
    if (gl.GetError() == GL_OUT_OF_MEMORY) {
        error = "OpenGL ES has no memory for a frame of " + std::to_string(_width) + "x" +
                std::to_string(_height);
        return false;
    }
    return true;
}

// The context may have been made again (a lost context): everything of the old one is gone.
bool GLRenderer::ready() {
    // _failed keeps the warning to one for each loss, as it is cleared only when the context
    // answers again. A width of 0 means that no frame was set up, which is refused without a
    // warning.
    if (!_gl || _width <= 0 || !GLContext::makeCurrent()) {
        if (!_failed && _width > 0) warn("render: OpenGL ES context lost; nothing is drawn");
        _failed = true;
        return false;
    }
    // setFrameSize() ends in clear(), which calls ready() again; by then build() has stored the
    // new generation, so the nested call passes this test and the recursion stops. The rebuilt
    // frame starts black and without clips.
    if (GLContext::get()->generation() != _generation) {
        std::string error;
        const int w = _width, h = _height;
        _gl = nullptr;  // its objects are gone with the old context: nothing to give back
        if (!setFrameSize(w, h, error)) {
            warn("render: " + error);
            return false;
        }
    }
    _failed = false;
    return true;
}

// Starts a frame: counters, queued quads and clips of the previous one are dropped even when there
// is no context to clear. Quads still queued are thrown away, not drawn.
void GLRenderer::clear(const Color4B& color) {
    _stats = Stats{};
    _vertices.clear();
    _clips.clear();
    _stencilLevel = 0;
    if (!ready()) return;
    const gl::Functions& gl = *_gl;
    gl.BindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    gl.Viewport(0, 0, _width, _height);
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_CULL_FACE);
    // glClear obeys the scissor and the colour mask, so both are reset first, or a leftover clip
    // would keep part of the old frame.
    gl.Disable(GL_SCISSOR_TEST);
    gl.Disable(GL_STENCIL_TEST);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The frame is opaque: color.a is not used, and the blend functions in flush() leave the
    // frame's alpha as it is.
    gl.ClearColor(float(color.r) / 255.f, float(color.g) / 255.f, float(color.b) / 255.f, 1.f);
    gl.ClearStencil(0);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    gl.Enable(GL_BLEND);
    // Rows are passed without padding. A glyph 5 texels wide has 5 bytes a row, where GL's default
    // alignment of 4 would step 8 bytes and skew the picture.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    applyClip();
}

// Brings the scissor and stencil tests in line with the top of the clip stack. The queue must be
// empty by then, since queued quads are drawn under whatever state holds when they are flushed.
void GLRenderer::applyClip() {
    const gl::Functions& gl = *_gl;
    if (_clips.empty()) {
        gl.Disable(GL_SCISSOR_TEST);
        gl.Disable(GL_STENCIL_TEST);
        return;
    }
    const Clip& c = _clips.back();
    gl.Enable(GL_SCISSOR_TEST);
    // Clips that do not overlap leave x1 below x0. GL refuses a negative size, so it becomes 0 and
    // nothing passes the scissor.
    const int w = std::max(0, c.x1 - c.x0), h = std::max(0, c.y1 - c.y0);
    // GL counts rows from the bottom: in a frame 600 high, a clip from y = 100 to 150 has h = 50
    // and starts at 600 - 100 - 50 = 450.
    gl.Scissor(c.x0, _height - c.y0 - h, w, h);
    if (_stencilLevel > 0) {
        gl.Enable(GL_STENCIL_TEST);
        // Each turned clip adds 1 to the stencil within its shape, so a pixel inside the nested
        // ones holds exactly _stencilLevel and one outside any of them holds less.
        gl.StencilFunc(GL_EQUAL, _stencilLevel, 0xff);
        gl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    } else {
        gl.Disable(GL_STENCIL_TEST);
    }
}

void GLRenderer::pushClip(const Vec2& bl, const Vec2& br, const Vec2& tl, const Vec2& tr) {
    // Quads queued so far belong to the clip that was in force before this one.
    flush();
    const Rect box = boundingBox(bl, br, tl, tr);
    Clip clip{whole(box.origin.x),
              whole(box.origin.y),
              whole(box.origin.x + box.size.width),
              whole(box.origin.y + box.size.height),
              false,
              {bl, br, tl, tr}};
    // The box is cut down to the clip around it, so the top of the stack alone describes the
    // scissor and applyClip() need not walk the others.
    if (!_clips.empty()) {
        const Clip& outer = _clips.back();
        clip.x0 = std::max(clip.x0, outer.x0);
        clip.y0 = std::max(clip.y0, outer.y0);
        clip.x1 = std::min(clip.x1, outer.x1);
        clip.y1 = std::min(clip.y1, outer.y1);
    } else {
        clip.x0 = std::max(clip.x0, 0);
        clip.y0 = std::max(clip.y0, 0);
        clip.x1 = std::min(clip.x1, _width);
        clip.y1 = std::min(clip.y1, _height);
    }
    // Upright (edges along the axes, a quarter turn included): the scissor is the whole clip.
    constexpr float kEps = 1e-3f;
    // The first pair tests for a level bottom edge with an upright left edge, the second for the
    // same shape turned by 90 degrees. The margin of a thousandth of a pixel absorbs rounding in
    // the transforms.
    const bool upright = (std::fabs(bl.y - br.y) < kEps && std::fabs(bl.x - tl.x) < kEps) ||
                         (std::fabs(bl.x - br.x) < kEps && std::fabs(bl.y - tl.y) < kEps);
    // The stencil has 8 bits and counts to 255; a turned clip nested deeper than that is held to
    // its bounding box.
    clip.stencil = !upright && _stencilLevel < 255;
    _clips.push_back(clip);
    if (!ready()) return;
    if (clip.stencil) {
        // Sets the new scissor while the old level still counts, so the marks stay inside the box.
        // Then pixels at the old level go up by one: with one turned clip around it, those inside
        // both go from 1 to 2 and the rest keep their value. The level is raised after the
        // marking, as stencilQuad() looks for the old one.
        applyClip();
        stencilQuad(clip, GL_INCR, _stencilLevel);
        ++_stencilLevel;
    }
    applyClip();
}

void GLRenderer::popClip() {
    if (_clips.empty()) return;
    flush();
    const Clip clip = _clips.back();
    if (clip.stencil && ready()) {
        // Reverses the marking: the same shape under the same scissor takes the pixels at the
        // current level down by one, say from 2 to 1, which leaves the stencil as the outer clip
        // had it.
        applyClip();
        stencilQuad(clip, GL_DECR, _stencilLevel);
        --_stencilLevel;
    } else if (clip.stencil) {
        --_stencilLevel;
    }
    _clips.pop_back();
    if (ready()) applyClip();
}

// Marks the clip's parallelogram in the stencil (within its scissor), where the stencil holds `level`.
void GLRenderer::stencilQuad(const Clip& clip, GLenum op, int level) {
    const gl::Functions& gl = *_gl;
    gl.Enable(GL_STENCIL_TEST);
    gl.StencilFunc(GL_EQUAL, level, 0xff);
    // Pixels that fail the level test are kept. The depth test is off, so a pixel that passes
    // takes the third operation.
    gl.StencilOp(GL_KEEP, GL_KEEP, op);
    // The shape is drawn for its stencil effect alone; with the colour writes off the picture is
    // untouched.
    gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    const Vertex v[] = {{clip.corners[0].x, clip.corners[0].y, 0, 0, 0, 0, 0, 255, {}},
                        {clip.corners[1].x, clip.corners[1].y, 0, 0, 0, 0, 0, 255, {}},
                        {clip.corners[2].x, clip.corners[2].y, 0, 0, 0, 0, 0, 255, {}}};
    // Set directly instead of through batch(), because the callers have emptied the queue. The
    // blend mode is left as it was, since no colour is written.
    _program = kColoured;
    _texture = 0;
    quad(v[0], v[1], v[2]);
    // Sent at once, while the mask and stencil operation set above are in force. The caller then
    // uses applyClip() to restore the normal test.
    flush();
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Consecutive quads that agree in all three join one draw call. The flush comes before the members
// change, since flush() reads them to draw what is already queued.
void GLRenderer::batch(Program program, GLuint texture, BlendMode blend) {
    if (program == _program && texture == _texture && blend == _blend) return;
    flush();
    _program = program;
    _texture = texture;
    _blend = blend;
}

// Takes three corners and works out the fourth, so it draws parallelograms. The room test comes
// first: a full queue is sent before this quad is added, and the indices stay within the prepared
// list.
void GLRenderer::quad(const Vertex& bl, const Vertex& br, const Vertex& tl) {
    if (_vertices.size() >= kMaxQuads * 4) flush();
    // Colour and texel rectangle of the fourth corner come from br. With bl (0, 10), br (20, 10)
    // and tl (0, 0) its position is (20 + 0 - 0, 10 + 0 - 10) = (20, 0).
    Vertex tr = br;
    tr.x = br.x + tl.x - bl.x;
    tr.y = br.y + tl.y - bl.y;
    tr.u = br.u + tl.u - bl.u;
    tr.v = br.v + tl.v - bl.v;
    _vertices.push_back(bl);
    _vertices.push_back(br);
    _vertices.push_back(tl);
    _vertices.push_back(tr);
}

void GLRenderer::flush() {
    if (_vertices.empty()) return;
    // Without a usable context the quads are dropped, so the queue does not grow while the context
    // is lost.
    if (!_gl || _failed) {
        _vertices.clear();
        return;
    }
    const gl::Functions& gl = *_gl;
    if (_program == kGame) {
        const GpuProgram& game = *_game.program;
        gl.UseProgram(game.object);
        // A location of -1 means that the program does not use the uniform, and the call is
        // skipped.
        if (game.mvp >= 0) {
            float mvp[16];
            // These quads hold node coordinates, so the matrix carries them from the node to the
            // frame and on to clip space.
            multiply(_projection, _game.nodeToFrame, mvp);
            gl.UniformMatrix4fv(game.mvp, 1, GL_FALSE, mvp);
        }
        if (game.texture >= 0) gl.Uniform1i(game.texture, 0);
        if (game.time >= 0) gl.Uniform1f(game.time, _game.time);
        for (const GpuProgram::Uniform& u : game.uniforms) {
            if (u.location < 0) continue;
            // `floats` picks the type: 0 is an integer held in u.i, 1 to 3 are that many floats,
            // and any other value is sent as four.
            switch (u.floats) {
                case 0:
                    gl.Uniform1i(u.location, u.i);
                    break;
                case 1:
                    gl.Uniform1f(u.location, u.f[0]);
                    break;
                case 2:
                    gl.Uniform2f(u.location, u.f[0], u.f[1]);
                    break;
                case 3:
                    gl.Uniform3f(u.location, u.f[0], u.f[1], u.f[2]);
                    break;
                default:
                    gl.Uniform4f(u.location, u.f[0], u.f[1], u.f[2], u.f[3]);
                    break;
            }
        }
    } else {
        gl.UseProgram(_programs[_program]);
    }
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, _texture);
    // Source colours are premultiplied, so they are added without a factor. Over white, red at
    // half cover (128, 0, 0, 128) gives red 128 + 127 = 255 and green 0 + 127 = 127. Additive
    // leaves out the reduction of what lies beneath. In both modes the frame's alpha keeps its
    // value.
    if (_blend == BlendMode::Additive)
        gl.BlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
    else
        gl.BlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    gl.BindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    // Replaces the whole store at each flush, so the driver can hand out fresh memory instead of
    // waiting for an earlier draw that still reads the old contents.
    gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(_vertices.size() * sizeof(Vertex)), _vertices.data(),
                  GL_STREAM_DRAW);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    gl.EnableVertexAttribArray(kPositionAttribute);
    gl.EnableVertexAttribArray(kTexCoordAttribute);
    gl.EnableVertexAttribArray(kColorAttribute);
    // The pointers are offsets into the vertex buffer bound above. Two floats are enough for the
    // shader's vec4, as GL fills in z = 0 and w = 1.
    gl.VertexAttribPointer(kPositionAttribute, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                           reinterpret_cast<const void*>(offsetof(Vertex, x)));
    gl.VertexAttribPointer(kTexCoordAttribute, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                           reinterpret_cast<const void*>(offsetof(Vertex, u)));
    // GL_TRUE scales the bytes 0..255 to 0..1 for the shader.
    gl.VertexAttribPointer(kColorAttribute, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                           reinterpret_cast<const void*>(offsetof(Vertex, r)));
    // The texel rectangle is read by the two built-in programs that sample a texture; for the
    // others the array is switched off.
    if (_program == kTextured || _program == kText) {
        gl.EnableVertexAttribArray(kTexRectAttribute);
        gl.VertexAttribPointer(kTexRectAttribute, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                               reinterpret_cast<const void*>(offsetof(Vertex, rect)));
    } else {
        gl.DisableVertexAttribArray(kTexRectAttribute);
    }
    // Four vertices make six indices: 3 quads are 12 vertices and 18 indices.
    gl.DrawElements(GL_TRIANGLES, GLsizei(_vertices.size() / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
    ++_stats.drawCalls;
    _vertices.clear();
}

// Uploads the image on first use and keeps the texture on the image itself, so later draws find it
// there. A handle of another type or generation does not count, and the texture is made again.
// Returns 0 for an image that is too large.
GLuint GLRenderer::textureOf(const Image& image) {
    if (auto* t = dynamic_cast<Texture*>(image.gpu.get()); t && t->generation == _generation) return t->id;
    if (image.width > _maxTexture || image.height > _maxTexture) {
        // Static, so the warning comes once in the process and not for each frame or image.
        static bool said = false;
        if (!said)
            warn("render: an image of " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                 " is larger than OpenGL ES here takes (" + std::to_string(_maxTexture) +
                 " a side); it is not drawn");
        said = true;
        return 0;
    }
    const gl::Functions& gl = *_gl;
    auto texture = std::make_unique<Texture>();
    texture->generation = _generation;
    gl.GenTextures(1, &texture->id);
    // This disturbs the bound texture but not the queued quads, because flush() binds its own
    // before drawing.
    gl.BindTexture(GL_TEXTURE_2D, texture->id);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // OpenGL ES 2 samples textures whose sides are not powers of two only with clamped edges and
    // no mipmaps; other settings would make them read as black.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const size_t n = size_t(image.width) * size_t(image.height);
    const uint8_t* p = image.rgba.data();
    const ChannelBits& bits = image.bits;
    // Packs to the format the image's channel bits name, premultiplying at 8 bits before the
    // reduction. Opaque red becomes 15 << 12 | 15 = 0xF00F. A grey image takes the full 8-bit path
    // at the end.
    if (!bits.grey && bits.r == 4 && bits.g == 4 && bits.b == 4 && bits.a == 4) {
        // 16 bits a texel, as the "rgba4444" setting asks.
        std::vector<uint16_t> packed(n);
        for (size_t i = 0; i < n; ++i, p += 4)
            packed[i] =
                uint16_t(bitsOf(premultiply(p[0], p[3]), 4) << 12 | bitsOf(premultiply(p[1], p[3]), 4) << 8 |
                         bitsOf(premultiply(p[2], p[3]), 4) << 4 | bitsOf(p[3], 4));
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA,
                      GL_UNSIGNED_SHORT_4_4_4_4, packed.data());
    } else if (!bits.grey && bits.r == 5 && bits.g == 6 && bits.b == 5) {
        // This format has no alpha: the image's own is ignored, its colour is not premultiplied,
        // and the shader reads an alpha of 1.
        std::vector<uint16_t> packed(n);
        for (size_t i = 0; i < n; ++i, p += 4)
            packed[i] = uint16_t(bitsOf(p[0], 5) << 11 | bitsOf(p[1], 6) << 5 | bitsOf(p[2], 5));
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB, image.width, image.height, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
                      packed.data());
    } else if (!bits.grey && bits.r == 5 && bits.g == 5 && bits.b == 5 && bits.a == 1) {
        std::vector<uint16_t> packed(n);
        for (size_t i = 0; i < n; ++i, p += 4) {
            // One bit of alpha: from 128 up a texel is opaque and keeps its colour unscaled, which
            // at alpha 1 is already premultiplied. Below that it becomes 0, since premultiplied
            // colour under zero alpha must be zero.
            const bool on = p[3] >= 128;
            packed[i] =
                on ? uint16_t(bitsOf(p[0], 5) << 11 | bitsOf(p[1], 5) << 6 | bitsOf(p[2], 5) << 1 | 1) : 0;
        }
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA,
                      GL_UNSIGNED_SHORT_5_5_5_1, packed.data());
    } else {
        std::vector<uint8_t> premultiplied(image.rgba.size());
        uint8_t* d = premultiplied.data();
        for (size_t i = 0; i < n; ++i, p += 4, d += 4) {
            d[0] = premultiply(p[0], p[3]);
            d[1] = premultiply(p[1], p[3]);
            d[2] = premultiply(p[2], p[3]);
            d[3] = p[3];
        }
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                      premultiplied.data());
    }
    ++_stats.textureUploads;
    // Read before the move, which leaves `texture` empty.
    const GLuint id = texture->id;
    image.gpu.set(std::move(texture));
    return id;
}

void GLRenderer::drawImage(const Image& image, const QuadCorner& bl, const QuadCorner& br,
                           const QuadCorner& tl, const Color4B& tint, BlendMode blend) {
    // ready() comes before the upload, which needs the current context and generation. A tint with
    // alpha 0 premultiplies to zero and would add nothing in either blend mode.
    if (image.empty() || tint.a == 0 || !ready()) return;
    const GLuint texture = textureOf(image);
    if (!texture) return;
    const Color4B colour = premultiplied(tint);
    // A game's program takes the quad in the node's space, with the node's transform in u_mvp.
    if (const GpuProgram* game = _programState.program; game && game->runsIn(_generation)) {
        const AffineTransform& t = _programState.nodeToFrame;
        const float det = t.a * t.d - t.b * t.c;
        // A transform that flattens the node has no inverse, and its quad covers no area. The
        // negated test also stops a NaN determinant.
        if (!(std::fabs(det) > 0.f)) return;
        // batch() does not compare the game's program, its time or the node's transform, so a
        // change in these is caught here. The flush must come before _game is replaced, because it
        // draws the old quads with the old values.
        if (_program != kGame || _game.program != game || _game.time != _programState.time ||
            std::memcmp(&_game.nodeToFrame, &t, sizeof t) != 0) {
            flush();
            _game = _programState;
            _program = kGame;
        }
        batch(kGame, texture, blend);
        // The frame point back in the node's space.
        auto at = [&](const QuadCorner& c) {
            // Undoes the transform: with a = d = 2, b = c = 0, tx = 10 and ty = 20 the determinant
            // is 4, and the frame point (30, 40) gives (2 * 20 / 4, 2 * 20 / 4) = (10, 10). The
            // matrix in flush() takes it back to (30, 40).
            const float dx = c.position.x - t.tx, dy = c.position.y - t.ty;
            return Vertex{(t.d * dx - t.c * dy) / det,
                          (t.a * dy - t.b * dx) / det,
                          c.u,
                          c.v,
                          colour.r,
                          colour.g,
                          colour.b,
                          colour.a,
                          {}};
        };
        quad(at(bl), at(br), at(tl));
        return;
    }
    batch(kTextured, texture, blend);
    // The texel rectangle the corners span, as texture points of its outermost texel centres.
    const float W = float(image.width), H = float(image.height);
    // The fourth corner by the same sum as in quad(), so the limits below cover the whole quad,
    // also when the frame is turned or mirrored in its image.
    const float tru = br.u + tl.u - bl.u, trv = br.v + tl.v - bl.v;
    const float uMin = std::min({bl.u, br.u, tl.u, tru}) * W, uMax = std::max({bl.u, br.u, tl.u, tru}) * W;
    const float vMin = std::min({bl.v, br.v, tl.v, trv}) * H, vMax = std::max({bl.v, br.v, tl.v, trv}) * H;
    // Keeps a texel number inside the image; a coordinate that is not finite counts as 0.
    auto texel = [](float v, int hi) { return std::clamp(std::isfinite(v) ? v : 0.f, 0.f, float(hi)); };
    // For u from 0.25 to 0.5 in an image 100 wide, the texels are floor(25.001) = 25 to
    // ceil(49.999) - 1 = 49. The slack of 0.001 keeps a rounding error such as 50.0004 from taking
    // in texel 50. The maximum with loX keeps the range in order for an empty span, as the
    // shader's clamp needs.
    const float loX = std::floor(texel(uMin + 1e-3f, image.width - 1));
    const float hiX = std::max(loX, std::floor(texel(std::ceil(uMax - 1e-3f) - 1, image.width - 1)));
    const float loY = std::floor(texel(vMin + 1e-3f, image.height - 1));
    const float hiY = std::max(loY, std::floor(texel(std::ceil(vMax - 1e-3f) - 1, image.height - 1)));
    // Half a texel leads to its centre, where linear filtering reads that texel alone; here that
    // is 25.5 / 100 to 49.5 / 100.
    const float rect[4] = {(loX + 0.5f) / W, (loY + 0.5f) / H, (hiX + 0.5f) / W, (hiY + 0.5f) / H};
    auto at = [&](const QuadCorner& c) {
        return Vertex{c.position.x, c.position.y, c.u,
                      c.v,          colour.r,     colour.g,
                      colour.b,     colour.a,     {rect[0], rect[1], rect[2], rect[3]}};
    };
    quad(at(bl), at(br), at(tl));
}

void GLRenderer::fillQuad(const Vec2& bl, const Vec2& br, const Vec2& tl, const Color4B& cbl,
                          const Color4B& cbr, const Color4B& ctl, const Color4B& ctr) {
    // The OR of the alphas is 0 exactly when the four corners are all fully transparent.
    if ((cbl.a | cbr.a | ctl.a | ctr.a) == 0 || !ready()) return;
    batch(kColoured, 0, BlendMode::Alpha);
    // Colours that change evenly across the quad are what two triangles interpolate; others blend between
    // all four corners (as the software backend does), drawn as a grid of small quads.
    auto even = [&](uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
        // Tests whether d is close to b + c - a, the value a plane through the other three would
        // have. The margin of 1 allows for rounding to bytes: 0, 100 and 50 accept 149 to 151.
        return std::abs(int(d) - (int(b) + int(c) - int(a))) <= 1;
    };
    const bool affine = even(cbl.r, cbr.r, ctl.r, ctr.r) && even(cbl.g, cbr.g, ctl.g, ctr.g) &&
                        even(cbl.b, cbr.b, ctl.b, ctr.b) && even(cbl.a, cbr.a, ctl.a, ctr.a);
    // The uneven case draws 8 by 8 = 64 small quads, fine enough for the triangles to come near
    // the four-corner blend.
    const int steps = affine ? 1 : 8;
    auto colour = [&](float s, float t) {
        auto mix = [&](uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
            // The weights add up to 1. Halfway across, corners of 0, 0, 0 and 255 give 63.75,
            // which the added 0.5 rounds to 64.
            const float v = (1 - s) * (1 - t) * a + s * (1 - t) * b + (1 - s) * t * c + s * t * d;
            return uint8_t(std::clamp(v + 0.5f, 0.f, 255.f));
        };
        return Color4B{mix(cbl.r, cbr.r, ctl.r, ctr.r), mix(cbl.g, cbr.g, ctl.g, ctr.g),
                       mix(cbl.b, cbr.b, ctl.b, ctr.b), mix(cbl.a, cbr.a, ctl.a, ctr.a)};
    };
    auto vertex = [&](float s, float t) {
        // The colours are mixed as given and premultiplied afterwards, so the blend follows the
        // corner colours and alpha separately.
        const Color4B c = premultiplied(colour(s, t));
        return Vertex{bl.x + s * (br.x - bl.x) + t * (tl.x - bl.x),
                      bl.y + s * (br.y - bl.y) + t * (tl.y - bl.y),
                      0,
                      0,
                      c.r,
                      c.g,
                      c.b,
                      c.a,
                      {}};
    };
    for (int j = 0; j < steps; ++j)
        for (int i = 0; i < steps; ++i) {
            const float s0 = float(i) / float(steps), s1 = float(i + 1) / float(steps);
            const float t0 = float(j) / float(steps), t1 = float(j + 1) / float(steps);
            // quad() gives the fourth corner br's colour, so the vertex it appended last has to be
            // overwritten, even when there is a single quad.
            quad(vertex(s0, t0), vertex(s1, t0), vertex(s0, t1));
            // The far corner exactly as the neighbours compute it: no pixel between two is drawn twice.
            _vertices.back() = vertex(s1, t1);
        }
}

// Finds the glyph's place on a page, or packs and uploads it on first use; null means it is too
// large for a page. Entries are keyed by the glyph's address, so a glyph must stay where it is for
// as long as its entry stands.
const GLRenderer::AtlasSlot* GLRenderer::atlasSlot(const GlyphCache::Glyph& glyph) {
    if (auto it = _atlas.find(&glyph); it != _atlas.end()) return &it->second;
    const int w = glyph.image.width + 1, h = glyph.image.height + 1;  // a blank texel between glyphs
    // Packing starts at texel 1 to leave a blank edge, so one more is counted: a glyph image may
    // measure up to 1022 a side.
    if (w + 1 > kAtlasSide || h + 1 > kAtlasSide) return nullptr;
    const gl::Functions& gl = *_gl;
    // Shelves: the first one of the last page that is tall enough and has room, else a new one below,
    // else a new page.
    Shelf* shelf = nullptr;
    // A shelf may be at most about half again as tall as needed, so small glyphs do not waste tall
    // rows: h = 10 accepts shelves of 10 to 17.
    for (Shelf& s : _shelves)
        if (s.height >= h && s.height <= h + h / 2 + 2 && s.x + w <= kAtlasSide) {
            shelf = &s;
            break;
        }
    if (!shelf) {
        // Shelves are stacked downwards, so the bottom of the last one is where a new one begins.
        const int top = _shelves.empty() ? 1 : _shelves.back().y + _shelves.back().height;
        if (_atlasPages.empty() || top + h > kAtlasSide) {
            flush();
            GLuint page = 0;
            gl.GenTextures(1, &page);
            gl.BindTexture(GL_TEXTURE_2D, page);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            // Cleared explicitly, because a texture made without data has undefined contents and
            // the gaps between glyphs must read as no coverage.
            const std::vector<uint8_t> blank(size_t(kAtlasSide) * kAtlasSide, 0);
            gl.TexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, kAtlasSide, kAtlasSide, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                          blank.data());
            ++_stats.textureUploads;
            _atlasPages.push_back(page);
            // Shelves describe the newest page alone. Older pages keep the glyphs they have and
            // take no more.
            _shelves.clear();
            _shelves.push_back(Shelf{1, h, 1});
        } else {
            _shelves.push_back(Shelf{top, h, 1});
        }
        // Taken after push_back(), which may move the vector's elements.
        shelf = &_shelves.back();
    }
    const AtlasSlot slot{int(_atlasPages.size()) - 1, shelf->x, shelf->y};
    shelf->x += w;
    std::vector<uint8_t> alpha(size_t(glyph.image.width) * size_t(glyph.image.height));
    // A glyph's coverage is the alpha byte of its RGBA image, at offset 3 of each four.
    for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = glyph.image.rgba[i * 4 + 3];
    // The page may be in the queued batch: what it showed so far is drawn first.
    if (_texture == _atlasPages[size_t(slot.page)]) flush();
    gl.BindTexture(GL_TEXTURE_2D, _atlasPages[size_t(slot.page)]);
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, slot.x, slot.y, glyph.image.width, glyph.image.height, GL_ALPHA,
                     GL_UNSIGNED_BYTE, alpha.data());
    ++_stats.glyphUploads;
    return &(_atlas[&glyph] = slot);
}

// Places the glyph with its top left corner on a whole pixel at its own size, so each texel falls
// on one pixel. Frame y runs down, so the bottom corners have the larger y and v = 1.
void GLRenderer::drawGlyph(const GlyphCache::Glyph& glyph, int x, int y, const Color4B& tint) {
    const float w = float(glyph.image.width), h = float(glyph.image.height);
    drawGlyph(glyph, QuadCorner{{float(x), float(y) + h}, 0.f, 1.f},
              QuadCorner{{float(x) + w, float(y) + h}, 1.f, 1.f}, QuadCorner{{float(x), float(y)}, 0.f, 0.f},
              tint);
}

void GLRenderer::drawGlyph(const GlyphCache::Glyph& glyph, const QuadCorner& bl, const QuadCorner& br,
                           const QuadCorner& tl, const Color4B& tint) {
    // ready() must come before the atlas is searched: after a context change it empties the atlas,
    // and older slots would point to pages that are gone.
    if (glyph.image.empty() || tint.a == 0 || !ready()) return;
    const AtlasSlot* slot = atlasSlot(glyph);
    if (!slot) {
        // Larger than a page: the glyph's own image (white, its coverage as alpha) as a texture.
        drawImage(glyph.image, bl, br, tl, tint);
        return;
    }
    // Called after atlasSlot(), which may have made a new page. The tint travels in the vertices,
    // so glyphs of different colours on one page share a draw call.
    batch(kText, _atlasPages[size_t(slot->page)], BlendMode::Alpha);
    const float side = float(kAtlasSide), w = float(glyph.image.width), h = float(glyph.image.height);
    const float x0 = float(slot->x), y0 = float(slot->y);
    // Sampled within the glyph's own texels, as the software backend samples its image.
    const float rect[4] = {(x0 + 0.5f) / side, (y0 + 0.5f) / side, (x0 + w - 0.5f) / side,
                           (y0 + h - 0.5f) / side};
    const Color4B colour = premultiplied(tint);
    auto at = [&](const QuadCorner& c) {
        // Maps the glyph's own 0..1 range to its place on the page: for a glyph 10 wide in a slot
        // at x = 1, u = 1 becomes 11 / 1024.
        return Vertex{c.position.x,
                      c.position.y,
                      (x0 + c.u * w) / side,
                      (y0 + c.v * h) / side,
                      colour.r,
                      colour.g,
                      colour.b,
                      colour.a,
                      {rect[0], rect[1], rect[2], rect[3]}};
    };
    quad(at(bl), at(br), at(tl));
}

// Sends the quads still queued. It neither waits for the GPU nor shows the frame.
void GLRenderer::finishFrame() {
    flush();
}

bool GLRenderer::readPixels(Image& out, std::string& error) {
    if (_width <= 0 || !ready()) {
        error = "no OpenGL ES frame";
        return false;
    }
    // The queued quads belong to the picture and must be drawn before it is read.
    flush();
    const gl::Functions& gl = *_gl;
    gl.BindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    const size_t rowBytes = size_t(_width) * 4;
    std::vector<uint8_t> rows(rowBytes * size_t(_height));
    gl.ReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    if (const GLenum e = gl.GetError(); e != GL_NO_ERROR) {
        error = "OpenGL ES cannot read the frame back (error " + std::to_string(e) + ")";
        return false;
    }
    // The framebuffer's rows run bottom to top.
    out.width = _width;
    out.height = _height;
    out.bits = ChannelBits{};
    out.rgba.resize(rows.size());
    // Turns the rows over: in a frame 600 high, output row 0 comes from row 599 of what was read.
    for (int y = 0; y < _height; ++y)
        std::memcpy(out.rgba.data() + size_t(y) * rowBytes, rows.data() + size_t(_height - 1 - y) * rowBytes,
                    rowBytes);
    // The frame counts as opaque, whatever alpha the framebuffer holds.
    for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
    return true;
}

}  // namespace engine
