// Texture splatting: passes the texture coordinates and the world-space normal on. The light
// direction is given in world space; the mesh's own normal is taken as the world one, which holds
// for a mesh placed without a turn (the track's model). An eye-space normal would change the
// lighting whenever the camera turns.
#version 120

varying vec3 normal;

void main()
{
    gl_Position = ftransform();
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_TexCoord[1] = gl_MultiTexCoord1;
    normal = normalize(gl_Normal);
}
