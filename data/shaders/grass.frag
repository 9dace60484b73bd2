// Grass: the texture, faded linearly to fogColor between fogFrom and fogTo when fog is 1.
#version 120

uniform sampler2D tex;
uniform int fog;
uniform float fogFrom;
uniform float fogTo;
uniform vec4 fogColor;

void main()
{
    vec4 color = texture2D(tex, gl_TexCoord[0].st);
    if (fog == 1)
    {
        float depth = gl_FragCoord.z / gl_FragCoord.w;
        float f = clamp((depth - fogFrom) / max(fogTo - fogFrom, 0.0001), 0.0, 1.0);
        color.rgb = mix(color.rgb, fogColor.rgb, f);
    }
    gl_FragColor = color;
}
