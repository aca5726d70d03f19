// The grey of the frame's picture: its luma, opaque.
uniform sampler2D texture0;
varying vec2 uv;

void main() {
    vec4 c = texture2D(texture0, uv);
    float g = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    gl_FragColor = vec4(g, g, g, 1.0);
}
