// Texture splatting: passes the texture coordinates and the eye-space normal on.
#version 120

varying vec3 normal;

void main()
{
    gl_Position = ftransform();
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_TexCoord[1] = gl_MultiTexCoord1;
    normal = normalize(gl_NormalMatrix * gl_Normal);
}
