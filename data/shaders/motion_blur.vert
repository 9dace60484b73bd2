// Motion blur: the quad's corners arrive in normalised device coordinates; the texture coordinates
// into the captured frame are passed on.
#version 120

varying vec2 uv;

void main()
{
    uv = gl_MultiTexCoord0.st;
    gl_Position = vec4(gl_Vertex.xy, 0.0, 1.0);
}
