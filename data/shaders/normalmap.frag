// Normal mapping: the decal texture lit through the normal map, optionally times a light map.
#version 120

uniform sampler2D DecalTex;
uniform sampler2D BumpTex;
uniform sampler2D LightMapTex;
uniform int HasLightMap;
uniform vec3 lightdir; // eye-space direction towards the light

varying vec3 normal;

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    // The map's x and y tilt the surface normal; z says how much of it stays upright.
    vec3 bump = texture2D(BumpTex, uv).rgb * 2.0 - 1.0;
    vec3 n = normalize(normalize(normal) * max(bump.z, 0.2) + vec3(bump.xy, 0.0));
    float diffuse = max(dot(n, normalize(lightdir)), 0.0);
    vec4 decal = texture2D(DecalTex, uv);
    vec3 color = decal.rgb * (0.35 + 0.65 * diffuse);
    if (HasLightMap == 1)
        color *= texture2D(LightMapTex, gl_TexCoord[1].st).rgb;
    gl_FragColor = vec4(color, decal.a);
}
