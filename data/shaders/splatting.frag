// Texture splatting: the layout texture's red, green, blue and alpha weigh four detail textures.
// The layout covers the mesh once (first texture coordinates); the details repeat 8 times over it.
#version 120

uniform sampler2D tex_layout;
uniform sampler2D tex_detail0;
uniform sampler2D tex_detail1;
uniform sampler2D tex_detail2;
uniform sampler2D tex_detail3;
uniform vec3 lightdir; // direction towards the light

varying vec3 normal;

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    vec2 detail_uv = uv * 8.0;
    vec4 weights = texture2D(tex_layout, uv);
    vec4 color = texture2D(tex_detail0, detail_uv) * weights.r + texture2D(tex_detail1, detail_uv) * weights.g +
                 texture2D(tex_detail2, detail_uv) * weights.b + texture2D(tex_detail3, detail_uv) * (1.0 - weights.a);
    float diffuse = max(dot(normalize(normal), normalize(lightdir)), 0.0);
    gl_FragColor = vec4(color.rgb * (0.4 + 0.6 * diffuse), 1.0);
}
