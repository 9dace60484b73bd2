// Sphere-map reflection: passes the eye-space normal and view direction to the fragment program.
#version 120

varying vec3 normal;
varying vec3 eye_dir;

void main()
{
    gl_Position = ftransform();
    normal = normalize(gl_NormalMatrix * gl_Normal);
    eye_dir = normalize(vec3(gl_ModelViewMatrix * gl_Vertex));
    gl_TexCoord[0] = gl_MultiTexCoord0;
}
