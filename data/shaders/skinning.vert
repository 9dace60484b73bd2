// Skinning on the graphics card. The vertex colour names up to four joints that move the vertex,
// one per byte (red, green, blue, alpha); a byte holds the joint's position in the joint list plus
// one, 0 means none. The listed joints count equally.
#version 120

uniform mat4 JointTransform[55];

void addJoint(float number, inout vec4 position, inout vec3 normal, inout float count)
{
    if (number < 0.5)
        return;
    mat4 m = JointTransform[int(number) - 1];
    position += m * gl_Vertex;
    normal += (m * vec4(gl_Normal, 0.0)).xyz;
    count += 1.0;
}

void main()
{
    vec4 numbers = floor(gl_Color * 255.0 + 0.5);
    vec4 position = vec4(0.0);
    vec3 normal = vec3(0.0);
    float count = 0.0;
    addJoint(numbers.r, position, normal, count);
    addJoint(numbers.g, position, normal, count);
    addJoint(numbers.b, position, normal, count);
    addJoint(numbers.a, position, normal, count);
    if (count > 0.0)
    {
        position /= count;
        normal /= count;
    }
    else
    {
        position = gl_Vertex;
        normal = gl_Normal;
    }

    // Simple directional light from the first light, so that the skinned model keeps its shape.
    vec3 n = normalize(gl_NormalMatrix * normal);
    vec3 l = normalize(gl_LightSource[0].position.xyz);
    float diffuse = max(dot(n, l), 0.0);
    gl_FrontColor = vec4(vec3(0.4 + 0.6 * diffuse), 1.0);
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = gl_ModelViewProjectionMatrix * position;
}
