// Grass: the upper part of a blade (small v texture coordinate) sways with the wind angle.
#version 120

uniform float angle;
uniform float amplitude;

void main()
{
    vec4 v = gl_Vertex;
    float sway = clamp(1.0 - gl_MultiTexCoord0.t, 0.0, 1.0);
    v.x += sin(angle) * amplitude * sway;
    v.z += cos(angle) * amplitude * 0.5 * sway;
    gl_Position = gl_ModelViewProjectionMatrix * v;
    gl_TexCoord[0] = gl_MultiTexCoord0;
}
