// Bubble: the surface breathes a little along its normals over time.
#version 120

uniform float time;

void main()
{
    vec4 v = gl_Vertex;
    v.xyz += gl_Normal * 0.03 * sin(time * 3.0 + v.y * 2.0);
    gl_Position = gl_ModelViewProjectionMatrix * v;
    gl_TexCoord[0] = gl_MultiTexCoord0;
}
