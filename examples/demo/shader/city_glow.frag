#ifdef GL_ES
precision mediump float;
#endif
// Evening light on the buildings: warmer and brighter by u_glow, which the city script sets.
// Colours are premultiplied, so a channel never exceeds the alpha.
uniform sampler2D u_texture;
uniform float u_glow;
varying vec2 v_texCoord;
varying vec4 v_color;
void main() {
    vec4 c = texture2D(u_texture, v_texCoord) * v_color;
    vec3 warm = c.rgb * vec3(1.0 + 0.6 * u_glow, 1.0 + 0.3 * u_glow, 1.0 - 0.3 * u_glow);
    gl_FragColor = vec4(min(warm, vec3(c.a)), c.a);
}
