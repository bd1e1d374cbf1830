// The vertex stage of programs that light models per pixel: world position, normal and
// texture coordinate out, camera projection on screen. Needs model_vertex.glsl.
uniform mat4 projection;
uniform mat4 view;

out vec3 FragPos;
out vec3 Normal;
out vec2 TexCoords;

void emitLitVertex()
{
    mat4 toWorld = vertexToWorld();
    vec4 world = toWorld * vec4(aPos, 1.0);
    FragPos = world.xyz;
    Normal = worldNormal(toWorld);
    TexCoords = aTexCoords;
    gl_Position = projection * view * world;
}
