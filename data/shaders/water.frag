// Water: two normal maps scroll against each other (delta1, delta2); they ripple the decal texture
// and add a highlight from lightdir.
#version 120

uniform sampler2D DecalTex;
uniform sampler2D BumpTex1;
uniform sampler2D BumpTex2;
uniform vec3 lightdir; // eye-space direction towards the light
uniform vec2 delta1;
uniform vec2 delta2;

varying vec3 normal;
varying vec3 eye_dir;

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    vec3 b1 = texture2D(BumpTex1, uv + delta1).rgb * 2.0 - 1.0;
    vec3 b2 = texture2D(BumpTex2, uv + delta2).rgb * 2.0 - 1.0;
    vec2 ripple = (b1.xy + b2.xy) * 0.5;
    vec3 n = normalize(normalize(normal) + vec3(ripple, 0.0) * 0.6);
    vec4 decal = texture2D(DecalTex, uv + ripple * 0.03);
    vec3 l = normalize(lightdir);
    float diffuse = max(dot(n, l), 0.0);
    float highlight = pow(max(dot(reflect(-l, n), -normalize(eye_dir)), 0.0), 24.0);
    gl_FragColor = vec4(decal.rgb * (0.6 + 0.4 * diffuse) + vec3(highlight * 0.5), decal.a);
}
