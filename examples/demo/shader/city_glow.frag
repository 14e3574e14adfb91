varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;
void main() {
    vec4 c = texture2D(CC_Texture0, v_texCoord);
    gl_FragColor = vec4(min(c.rgb * 1.3, vec3(1.0)), c.a);
}
