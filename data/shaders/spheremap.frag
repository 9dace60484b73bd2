// Sphere-map reflection: looks the reflected view direction up in the texture, lit from lightdir.
#version 120

uniform sampler2D texture;
uniform vec3 lightdir; // eye-space direction towards the light

varying vec3 normal;
varying vec3 eye_dir;

void main()
{
    vec3 n = normalize(normal);
    vec3 r = reflect(normalize(eye_dir), n);
    float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));
    vec2 uv = r.xy / max(m, 0.0001) + 0.5;
    vec4 color = texture2D(texture, uv);
    float light = 0.55 + 0.45 * max(dot(n, normalize(lightdir)), 0.0);
    gl_FragColor = vec4(color.rgb * light, color.a);
}
