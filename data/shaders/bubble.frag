// Bubble: the object's own texture (unit 0, the sampler's default) shimmering over time and faded in
// by transparency.
#version 120

uniform sampler2D main_texture;
uniform float time;
uniform float transparency;

void main()
{
    vec4 color = texture2D(main_texture, gl_TexCoord[0].st);
    float shimmer = 0.9 + 0.1 * sin(time * 4.0 + gl_TexCoord[0].s * 12.0);
    gl_FragColor = vec4(color.rgb * shimmer, color.a * transparency);
}
