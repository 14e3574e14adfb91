#include "engine/render/software/SoftwareRenderer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace engine {

namespace {

// x * a / 255, rounded, for 8-bit x and a.
inline uint32_t mul255(uint32_t x, uint32_t a) {
    const uint32_t v = x * a + 128;
    return (v + (v >> 8)) >> 8;
}

// Source-over with straight alpha onto the opaque frame.
inline void blend(uint8_t* d, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    if (a == 0) return;
    if (a == 255) {
        d[0] = uint8_t(r);
        d[1] = uint8_t(g);
        d[2] = uint8_t(b);
        d[3] = 255;
        return;
    }
    const uint32_t ia = 255 - a;
    d[0] = uint8_t(mul255(r, a) + mul255(d[0], ia));
    d[1] = uint8_t(mul255(g, a) + mul255(d[1], ia));
    d[2] = uint8_t(mul255(b, a) + mul255(d[2], ia));
    d[3] = 255;
}

// Adds the colour at its alpha, saturating.
inline void add(uint8_t* d, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    if (a == 0) return;
    d[0] = uint8_t(std::min<uint32_t>(255, d[0] + mul255(r, a)));
    d[1] = uint8_t(std::min<uint32_t>(255, d[1] + mul255(g, a)));
    d[2] = uint8_t(std::min<uint32_t>(255, d[2] + mul255(b, a)));
}

// One pixel from its four texels and the fractions between them, tinted and blended onto `out`.
template <bool kAdditive>
[[gnu::always_inline]] inline void shadeTexels(uint8_t* out, const uint8_t* p00, const uint8_t* p10,
                                               const uint8_t* p01, const uint8_t* p11, uint32_t fx,
                                               uint32_t fy, const Color4B& tint, bool plainTint) {
    uint32_t c[4];
    if (fx == 0 && fy == 0) {
        c[0] = p00[0], c[1] = p00[1], c[2] = p00[2], c[3] = p00[3];
    } else if ((p00[3] & p10[3] & p01[3] & p11[3]) == 255) {
        // Opaque: lerp along x, then along y.
        for (int k = 0; k < 3; ++k) {
            const int top = p00[k] * 256 + (int(p10[k]) - int(p00[k])) * int(fx);
            const int bottom = p01[k] * 256 + (int(p11[k]) - int(p01[k])) * int(fx);
            c[k] = uint32_t((top * 256 + (bottom - top) * int(fy) + 32768) >> 16);
        }
        c[3] = 255;
    } else {
        const uint32_t w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy);
        const uint32_t w01 = (256 - fx) * fy, w11 = fx * fy;
        // Colour weighted by alpha, so a transparent neighbour's colour does not bleed in.
        const uint32_t a = p00[3] * w00 + p10[3] * w10 + p01[3] * w01 + p11[3] * w11;
        if (a == 0) return;
        c[3] = (a + 32768) >> 16;
        for (int k = 0; k < 3; ++k) {
            const uint64_t sum = uint64_t(p00[k]) * p00[3] * w00 + uint64_t(p10[k]) * p10[3] * w10 +
                                 uint64_t(p01[k]) * p01[3] * w01 + uint64_t(p11[k]) * p11[3] * w11;
            c[k] = uint32_t((sum + a / 2) / a);
        }
    }
    auto put = kAdditive ? add : blend;
    if (plainTint)
        put(out, c[0], c[1], c[2], c[3]);
    else
        put(out, mul255(c[0], tint.r), mul255(c[1], tint.g), mul255(c[2], tint.b), mul255(c[3], tint.a));
}

// Whole pixels as loaded from memory (R, G, B, A from the low byte up).
inline uint32_t loadPixel(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void storePixel(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// The per-channel blend and add above on a whole pixel and without branches, to the same values:
// at alpha 255 mul255 gives the colour back, at 0 it gives 0, and the frame's alpha is always 255.
template <bool kAdditive>
inline uint32_t blendPixel(uint32_t d, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    const uint32_t dr = d & 255, dg = (d >> 8) & 255, db = (d >> 16) & 255;
    if (kAdditive) {
        const uint32_t orr = std::min<uint32_t>(255, dr + mul255(r, a));
        const uint32_t og = std::min<uint32_t>(255, dg + mul255(g, a));
        const uint32_t ob = std::min<uint32_t>(255, db + mul255(b, a));
        return orr | og << 8 | ob << 16 | (d & 0xff000000u);
    }
    const uint32_t ia = 255 - a;
    return (mul255(r, a) + mul255(dr, ia)) | (mul255(g, a) + mul255(dg, ia)) << 8 |
           (mul255(b, a) + mul255(db, ia)) << 16 | 0xff000000u;
}

// `count` frame pixels from texels `step` apart (0: one texel repeated), tinted and blended.
template <bool kAdditive>
void blendTexelRun(uint8_t* d, const uint8_t* s, int count, int step, const Color4B& tint, bool plainTint) {
    if (plainTint && !kAdditive && step == 1) {
        // Opaque runs are copies.
        int i = 0;
        while (i < count) {
            int j = i;
            while (j < count && s[j * 4 + 3] == 255) ++j;
            if (j > i) {
                std::memcpy(d + size_t(i) * 4, s + size_t(i) * 4, size_t(j - i) * 4);
                i = j;
                continue;
            }
            for (; j < count && s[j * 4 + 3] != 255; ++j) {
                const uint32_t p = loadPixel(s + size_t(j) * 4);
                storePixel(d + size_t(j) * 4,
                           blendPixel<false>(loadPixel(d + size_t(j) * 4), p & 255, (p >> 8) & 255,
                                             (p >> 16) & 255, p >> 24));
            }
            i = j;
        }
        return;
    }
    const uint32_t tr = tint.r, tg = tint.g, tb = tint.b, ta = tint.a;
    for (int i = 0; i < count; ++i, d += 4, s += step * 4) {
        const uint32_t p = loadPixel(s);
        uint32_t r = p & 255, g = (p >> 8) & 255, b = (p >> 16) & 255, a = p >> 24;
        if (!plainTint) r = mul255(r, tr), g = mul255(g, tg), b = mul255(b, tb), a = mul255(a, ta);
        storePixel(d, blendPixel<kAdditive>(loadPixel(d), r, g, b, a));
    }
}

// out = (top * (256 - fy) + bottom * fy) / 65536, rounded: the sampling's y lerp, n channels at once.
void lerpAlongY(uint8_t* __restrict out, const uint16_t* __restrict top, const uint16_t* __restrict bottom, size_t n,
                uint32_t fy) {
    const uint32_t wx = 256 - fy;
    size_t j = 0;
#if defined(__SSE2__)
    // pmaddwd takes both products and their sum in one step, on signed words: the values go in less
    // 32768, and 32768 * 256 comes back with the rounding term.
    const __m128i weights = _mm_set1_epi32(int(fy << 16 | wx));
    const __m128i bias = _mm_set1_epi32(32768 * 256 + 32768);
    const __m128i flip = _mm_set1_epi16(int16_t(0x8000));
    auto eight = [&](size_t at) {
        const __m128i t = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + at)), flip);
        const __m128i b = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + at)), flip);
        const __m128i lo = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(t, b), weights), bias), 16);
        const __m128i hi = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(t, b), weights), bias), 16);
        return _mm_packs_epi32(lo, hi);
    };
    for (; j + 16 <= n; j += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_packus_epi16(eight(j), eight(j + 8)));
#endif
    for (; j < n; ++j) out[j] = uint8_t((uint32_t(top[j]) * wx + uint32_t(bottom[j]) * fy + 32768) >> 16);
}

}  // namespace

// A span of an upright, scaled quad over texel rows that are opaque where it samples them. Each texel
// row is first lerped along x for the span's pixels (once per row and quad, not once per frame row),
// then each frame row lerps two of those along y. The integers are the per-pixel sampling's own, in
// its order, so the pixels are the same; the y pass is a straight loop over bytes. False, with nothing
// drawn, when a sampled texel is not opaque.
template <bool kAdditive>
bool SoftwareRenderer::scaledOpaqueRow(uint8_t* d, int count, int64_t uf, int64_t duf, const uint8_t* row0,
                                       const uint8_t* row1, uint32_t fy, int64_t loXf, int64_t hiXf, int hiX,
                                       const Color4B& tint, bool plainTint) {
    const int ends[2] = {int(std::clamp(uf, loXf, hiXf) >> 16),
                         int(std::clamp(uf + duf * int64_t(count - 1), loXf, hiXf) >> 16)};
    const int xa = std::min(ends[0], ends[1]), xb = std::min(std::max(ends[0], ends[1]) + 1, hiX);
    uint32_t alpha = 255;
    for (int x = xa; x <= xb; ++x) alpha &= uint32_t(row0[x * 4 + 3]) & row1[x * 4 + 3];
    if (alpha != 255) return false;
    const size_t n = size_t(count) * 4;
    auto lerpedAlongX = [&](const uint8_t* row, const uint8_t* keep) -> const uint16_t* {
        for (SpanRow& r : _spanRows)
            if (r.generation == _drawGeneration && r.row == row && r.uf == uf && r.duf == duf && r.count == count)
                return r.values.data();
        // The other slot may hold the row this span pairs with.
        SpanRow& r = _spanRows[_spanRows[0].row == keep && _spanRows[0].generation == _drawGeneration ? 1 : 0];
        if (r.values.size() < n) r.values.resize(n);
        uint16_t* out = r.values.data();
        int64_t u = uf;
        for (int i = 0; i < count; ++i, u += duf, out += 4) {
            const int32_t cu = int32_t(std::clamp(u, loXf, hiXf));
            const int x0 = cu >> 16;
            const int fx = (cu >> 8) & 255;
            const uint8_t* p0 = row + size_t(x0) * 4;
            const uint8_t* p1 = x0 < hiX ? p0 + 4 : p0;
            for (int k = 0; k < 4; ++k) out[k] = uint16_t(p0[k] * 256 + (int(p1[k]) - int(p0[k])) * fx);
        }
        r.generation = _drawGeneration;
        r.row = row;
        r.uf = uf;
        r.duf = duf;
        r.count = count;
        return r.values.data();
    };
    const uint16_t* top = lerpedAlongX(row0, row1);
    const uint16_t* bottom = row1 == row0 ? top : lerpedAlongX(row1, row0);
    // Into the frame when the pixels land as they are (alpha 255 comes out of the lerp), else
    // through a row of texels that is tinted and blended.
    const bool direct = plainTint && !kAdditive;
    if (!direct && _spanTexels.size() < n) _spanTexels.resize(n);
    uint8_t* out = direct ? d : _spanTexels.data();
    lerpAlongY(out, top, bottom, n, fy);
    if (!direct) blendTexelRun<kAdditive>(d, out, count, 1, tint, plainTint);
    return true;
}

namespace {

// A float as a whole number within [lo, hi], NaN as lo: converting a float out of int's range is
// undefined, and node transforms can produce anything.
inline int clampToInt(float v, int lo, int hi) {
    if (!(v > float(lo))) return lo;
    if (v >= float(hi)) return hi;
    return int(v);
}

// 16.16 fixed point, saturating far outside any texture.
inline int64_t toFixed(float v) {
    constexpr double kLimit = double(int64_t(1) << 40);
    const double d = double(v) * 65536.0;
    if (!(d > -kLimit)) return -int64_t(kLimit);
    if (d >= kLimit) return int64_t(kLimit);
    return int64_t(std::llround(d));
}

constexpr int kCoordLimit = 1 << 28;

// The largest frame accepted: a 16384-pixel side is already beyond what phones draw.
constexpr int kMaxSide = 16384;

}  // namespace

bool SoftwareRenderer::setFrameSize(int width, int height, std::string& error) {
    _frame.rgba.clear();
    _frame.rgba.shrink_to_fit();
    _width = _height = _frame.width = _frame.height = 0;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        error = "a frame of " + std::to_string(width) + "x" + std::to_string(height) +
                " pixels is too large to draw (at most " + std::to_string(kMaxSide) + " on a side)";
        return false;
    }
    const size_t bytes = size_t(width) * size_t(height) * 4;
    try {
        _frame.rgba.resize(bytes);
    } catch (const std::bad_alloc&) {
        error = "a frame of " + std::to_string(width) + "x" + std::to_string(height) + " pixels needs " +
                std::to_string(bytes >> 20) + " MiB, more than the memory there is";
        return false;
    }
    _width = _frame.width = width;
    _height = _frame.height = height;
    clear(Color4B{0, 0, 0, 255});
    return true;
}

uint32_t SoftwareRenderer::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return 0;
    const uint8_t* p = _frame.rgba.data() + (size_t(y) * size_t(_width) + size_t(x)) * 4;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool SoftwareRenderer::readPixels(Image& out, std::string& error) {
    if (_frame.empty()) {
        error = "no frame";
        return false;
    }
    out = _frame;
    return true;
}

void SoftwareRenderer::clear(const Color4B& color) {
    _clipStack.clear();
    _clip = ClipRect{0, 0, _width, _height};
    if (_frame.rgba.empty()) return;
    const uint8_t px[4] = {color.r, color.g, color.b, 255};
    for (size_t i = 0; i < 4; ++i) _frame.rgba[i] = px[i];
    // Doubling copies fill the buffer at memcpy speed.
    for (size_t filled = 4; filled < _frame.rgba.size(); filled *= 2)
        std::memcpy(_frame.rgba.data() + filled, _frame.rgba.data(),
                    std::min(filled, _frame.rgba.size() - filled));
}

void SoftwareRenderer::pushClip(const Vec2& bl, const Vec2& br, const Vec2& tl, const Vec2& tr) {
    const Rect box = boundingBox(bl, br, tl, tr);
    pushClip(box.origin.x, box.origin.y, box.size.width, box.size.height);
}

void SoftwareRenderer::pushClip(float x, float y, float width, float height) {
    _clipStack.push_back(_clip);
    auto whole = [](float v) { return clampToInt(std::round(v), -kCoordLimit, kCoordLimit); };
    ClipRect r{whole(x), whole(y), whole(x + width), whole(y + height)};
    _clip.x0 = std::max(_clip.x0, r.x0);
    _clip.y0 = std::max(_clip.y0, r.y0);
    _clip.x1 = std::min(_clip.x1, r.x1);
    _clip.y1 = std::min(_clip.y1, r.y1);
}

void SoftwareRenderer::popClip() {
    if (_clipStack.empty()) return;
    _clip = _clipStack.back();
    _clipStack.pop_back();
}

// Calls shade(row pointer, count, s, t, ds, dt) for every run of pixels whose centres lie inside the
// parallelogram bl + s*(br-bl) + t*(tl-bl), 0 <= s, t < 1, and inside the clipping rectangle.
template <typename Shade>
void SoftwareRenderer::rasterise(const Vec2& bl, const Vec2& br, const Vec2& tl, Shade&& shade) {
    if (_clip.empty() || _frame.rgba.empty()) return;
    // The set-up runs in double: a node's transform may put corners far off the frame, where float
    // products overflow or lose every pixel's worth of precision.
    const double bx = bl.x, by = bl.y;
    const double e1x = double(br.x) - bx, e1y = double(br.y) - by;
    const double e2x = double(tl.x) - bx, e2y = double(tl.y) - by;
    const double det = e1x * e2y - e1y * e2x;
    if (!(std::fabs(det) > 1e-6) || !std::isfinite(det)) return;
    // s and t as functions of the pixel: s = A*dx + B*dy, t = C*dx + D*dy (d from bl).
    const double A = e2y / det, B = -e2x / det, C = -e1y / det, D = e1x / det;
    const double trY = by + e1y + e2y;
    const double minY = std::min({by, by + e1y, by + e2y, trY}),
                 maxY = std::max({by, by + e1y, by + e2y, trY});
    const int y0 = clampToInt(float(std::floor(std::max(minY, -1.0))), _clip.y0, _clip.y1);
    const int y1 = clampToInt(float(std::ceil(std::min(maxY, double(_height) + 1))), _clip.y0, _clip.y1);
    for (int y = y0; y < y1; ++y) {
        const double dy = double(y) + 0.5 - by;
        // At dx = 0 (x = bl.x - 0.5 in pixel-centre terms) and per unit of x.
        const double sRow = B * dy, tRow = D * dy;
        double lo = -1e300, hi = 1e300;
        auto limit = [&](double base, double step) {
            if (step == 0.0) {
                if (base < 0.0 || base >= 1.0) hi = lo - 1.0;
                return;
            }
            double a = (0.0 - base) / step, b = (1.0 - base) / step;
            if (a > b) std::swap(a, b);
            lo = std::max(lo, a);
            hi = std::min(hi, b);
        };
        limit(sRow, A);
        limit(tRow, C);
        if (!(hi > lo)) continue;
        // dx of a pixel centre: x + 0.5 - bl.x.
        auto column = [&](double v) {
            return clampToInt(float(std::ceil(std::clamp(v + bx - 0.5, -1.0, double(_width) + 1))), _clip.x0,
                              _clip.x1);
        };
        const int xs = column(lo), xe = column(hi);
        if (xe <= xs) continue;
        const double dx = double(xs) + 0.5 - bx;
        uint8_t* row = _frame.rgba.data() + (size_t(y) * size_t(_width) + size_t(xs)) * 4;
        shade(row, xe - xs, float(sRow + A * dx), float(tRow + C * dx), float(A), float(C));
    }
}

void SoftwareRenderer::drawImage(const Image& image, const QuadCorner& bl, const QuadCorner& br,
                                 const QuadCorner& tl, const Color4B& tint, BlendMode blend) {
    if (blend == BlendMode::Additive)
        drawImageAs<true>(image, bl, br, tl, tint);
    else
        drawImageAs<false>(image, bl, br, tl, tint);
}

template <bool kAdditive>
void SoftwareRenderer::drawImageAs(const Image& image, const QuadCorner& bl, const QuadCorner& br,
                                   const QuadCorner& tl, const Color4B& tint) {
    if (image.empty() || tint.a == 0) return;
    const float W = float(image.width), H = float(image.height);
    // Texel coordinates as functions of s and t.
    const float u0 = bl.u * W, v0 = bl.v * H;
    const float dus = (br.u - bl.u) * W, dvs = (br.v - bl.v) * H;
    const float dut = (tl.u - bl.u) * W, dvt = (tl.v - bl.v) * H;
    // The texel rectangle the quad shows; sampling never reaches past it into a neighbouring frame.
    const float uMin = std::min({u0, u0 + dus, u0 + dut, u0 + dus + dut});
    const float uMax = std::max({u0, u0 + dus, u0 + dut, u0 + dus + dut});
    const float vMin = std::min({v0, v0 + dvs, v0 + dvt, v0 + dvs + dvt});
    const float vMax = std::max({v0, v0 + dvs, v0 + dvt, v0 + dvs + dvt});
    const int loX = clampToInt(std::floor(uMin + 1e-3f), 0, image.width - 1);
    const int hiX = std::max(loX, clampToInt(std::ceil(uMax - 1e-3f) - 1, 0, image.width - 1));
    const int loY = clampToInt(std::floor(vMin + 1e-3f), 0, image.height - 1);
    const int hiY = std::max(loY, clampToInt(std::ceil(vMax - 1e-3f) - 1, 0, image.height - 1));
    const int64_t loXf = int64_t(loX) << 16, hiXf = int64_t(hiX) << 16, loYf = int64_t(loY) << 16,
                  hiYf = int64_t(hiY) << 16;
    const bool plainTint = tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255;
    ++_drawGeneration;  // rows lerped for an earlier quad may show other texels now
    const uint8_t* texels = image.rgba.data();
    const size_t pitch = size_t(image.width) * 4;

    rasterise(bl.position, br.position, tl.position,
              [&](uint8_t* d, int count, float s, float t, float ds, float dt) {
                  // Texel centres sit at .5: sample at (U - 0.5, V - 0.5) in 16.16 fixed point.
                  const float U = u0 + s * dus + t * dut - 0.5f, V = v0 + s * dvs + t * dvt - 0.5f;
                  const float dU = ds * dus + dt * dut, dV = ds * dvs + dt * dvt;
                  int64_t uf = toFixed(U), vf = toFixed(V);
                  const int64_t duf = toFixed(dU), dvf = toFixed(dV);
                  if (dvf == 0) {
                      // The span runs along one texel row pair (an upright quad): find it once.
                      const int32_t cv = int32_t(std::clamp(vf, loYf, hiYf));
                      const int y0 = cv >> 16;
                      const uint32_t fy = uint32_t(cv >> 8) & 255;
                      const uint8_t* row0 = texels + size_t(y0) * pitch;
                      const uint8_t* row1 = y0 < hiY ? row0 + pitch : row0;
                      if (duf == 65536 && ((uf >> 8) & 255) == 0 && fy == 0) {
                          // Unscaled on whole texels: every pixel is one texel, as the sampling
                          // below finds with no fraction; clamped ends repeat the edge texel.
                          const int64_t first = uf >> 16;
                          const int head = int(std::clamp<int64_t>(loX - first, 0, count));
                          const int body = int(std::clamp<int64_t>(hiX - first + 1, head, count)) - head;
                          blendTexelRun<kAdditive>(d, row0 + size_t(loX) * 4, head, 0, tint, plainTint);
                          d += size_t(head) * 4;
                          if (body > 0)
                              blendTexelRun<kAdditive>(d, row0 + size_t(first + head) * 4, body, 1, tint, plainTint);
                          d += size_t(body) * 4;
                          blendTexelRun<kAdditive>(d, row0 + size_t(hiX) * 4, count - head - body, 0, tint,
                                                   plainTint);
                          return;
                      }
                      if (scaledOpaqueRow<kAdditive>(d, count, uf, duf, row0, row1, fy, loXf, hiXf, hiX, tint,
                                                     plainTint))
                          return;
                      for (int i = 0; i < count; ++i, d += 4, uf += duf) {
                          const int32_t cu = int32_t(std::clamp(uf, loXf, hiXf));
                          const int x0 = cu >> 16;
                          const size_t step = x0 < hiX ? 4 : 0;
                          const uint8_t* p00 = row0 + size_t(x0) * 4;
                          const uint8_t* p01 = row1 + size_t(x0) * 4;
                          shadeTexels<kAdditive>(d, p00, p00 + step, p01, p01 + step, uint32_t(cu >> 8) & 255,
                                                 fy, tint, plainTint);
                      }
                      return;
                  }
                  for (int i = 0; i < count; ++i, d += 4, uf += duf, vf += dvf) {
                      const int32_t cu = int32_t(std::clamp(uf, loXf, hiXf)),
                                    cv = int32_t(std::clamp(vf, loYf, hiYf));
                      const int x0 = cu >> 16, y0 = cv >> 16;
                      const uint8_t* p00 = texels + size_t(y0) * pitch + size_t(x0) * 4;
                      const uint8_t* p10 = x0 < hiX ? p00 + 4 : p00;
                      const uint8_t* p01 = y0 < hiY ? p00 + pitch : p00;
                      const uint8_t* p11 = x0 < hiX ? p01 + 4 : p01;
                      shadeTexels<kAdditive>(d, p00, p10, p01, p11, uint32_t(cu >> 8) & 255,
                                             uint32_t(cv >> 8) & 255, tint, plainTint);
                  }
              });
}

void SoftwareRenderer::blitImage(const Image& image, int x, int y, const Color4B& tint) {
    if (image.empty() || tint.a == 0 || _frame.rgba.empty()) return;
    const int x0 = std::max(x, _clip.x0), x1 = std::min(x + image.width, _clip.x1);
    const int y0 = std::max(y, _clip.y0), y1 = std::min(y + image.height, _clip.y1);
    for (int py = y0; py < y1; ++py) {
        const uint8_t* s = image.row(py - y) + size_t(x0 - x) * 4;
        uint8_t* d = _frame.rgba.data() + (size_t(py) * size_t(_width) + size_t(x0)) * 4;
        for (int px = x0; px < x1; ++px, s += 4, d += 4)
            blend(d, mul255(s[0], tint.r), mul255(s[1], tint.g), mul255(s[2], tint.b), mul255(s[3], tint.a));
    }
}

void SoftwareRenderer::fillQuad(const Vec2& bl, const Vec2& br, const Vec2& tl, const Color4B& cbl,
                                const Color4B& cbr, const Color4B& ctl, const Color4B& ctr) {
    const bool solid = cbl == cbr && cbl == ctl && cbl == ctr;
    if (solid) {
        if (cbl.a == 0) return;
        rasterise(bl, br, tl, [&](uint8_t* d, int count, float, float, float, float) {
            for (int i = 0; i < count; ++i, d += 4) blend(d, cbl.r, cbl.g, cbl.b, cbl.a);
        });
        return;
    }
    auto mix = [](uint8_t a, uint8_t b, uint8_t c, uint8_t e, float s, float t) {
        const float v = (1 - s) * (1 - t) * a + s * (1 - t) * b + (1 - s) * t * c + s * t * e;
        return uint32_t(std::clamp(v + 0.5f, 0.f, 255.f));
    };
    rasterise(bl, br, tl, [&](uint8_t* d, int count, float s, float t, float ds, float dt) {
        for (int i = 0; i < count; ++i, d += 4, s += ds, t += dt) {
            const float cs = std::clamp(s, 0.f, 1.f), ct = std::clamp(t, 0.f, 1.f);
            blend(d, mix(cbl.r, cbr.r, ctl.r, ctr.r, cs, ct), mix(cbl.g, cbr.g, ctl.g, ctr.g, cs, ct),
                  mix(cbl.b, cbr.b, ctl.b, ctr.b, cs, ct), mix(cbl.a, cbr.a, ctl.a, ctr.a, cs, ct));
        }
    });
}

}  // namespace engine
