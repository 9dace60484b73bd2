// Water: passes the texture coordinates, the eye-space normal and the view direction on.
#version 120

varying vec3 normal;
varying vec3 eye_dir;

void main()
{
    gl_Position = ftransform();
    gl_TexCoord[0] = gl_MultiTexCoord0;
    normal = normalize(gl_NormalMatrix * gl_Normal);
    eye_dir = normalize(vec3(gl_ModelViewMatrix * gl_Vertex));
}
