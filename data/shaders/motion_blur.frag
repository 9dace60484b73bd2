// Motion blur: each pixel is averaged with samples taken towards the blur centre (the kart), so the
// scenery streaks outwards. A clear zone around the line from the centre to the direction point
// (the kart and the road just ahead of it) stays sharp; the streaks grow with boost_amount.
#version 120

uniform sampler2D color_buffer;
uniform float boost_amount;
uniform vec2 center;
uniform vec2 direction;
uniform float mask_radius;
uniform float max_tex_height;

varying vec2 uv;

const int SAMPLES = 12;

void main()
{
    // Distance of this pixel from the segment centre-direction.
    vec2 axis = direction - center;
    float along = clamp(dot(uv - center, axis) / max(dot(axis, axis), 0.000001), 0.0, 1.0);
    float dist = length(uv - (center + along * axis));
    // 0 inside the clear zone, rising to 1 over as much again outside it.
    float mask = smoothstep(mask_radius, 2.0 * mask_radius, dist);

    vec2 blur = (uv - center) * boost_amount * mask * 0.4;
    vec4 sum = vec4(0.0);
    for (int i = 0; i < SAMPLES; i++)
    {
        vec2 tc = uv - blur * (float(i) / float(SAMPLES));
        // Never reach into the view above this one in a split screen.
        tc.y = min(tc.y, max_tex_height);
        sum += texture2D(color_buffer, tc);
    }
    gl_FragColor = vec4((sum / float(SAMPLES)).rgb, 1.0);
}
