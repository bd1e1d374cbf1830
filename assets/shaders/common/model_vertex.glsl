// The vertex layout every model program shares (88-byte vertex) and the skinning uniforms.
// "gBones" arrives transposed from row-major bone matrices, so it reads as column-major here.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aTexCoords;
layout(location = 3) in vec3 aTangent;
layout(location = 4) in vec3 aBitangent;
layout(location = 5) in ivec4 boneIds;
layout(location = 6) in vec4 boneWeights;
// Per copy when a whole swarm is drawn at once (locations 7 to 10, one column each).
layout(location = 7) in mat4 instanceModel;

const int MAX_BONES = 100;

uniform mat4 model;
uniform mat4 gBones[MAX_BONES];
uniform int animated;
// 1 while copies are drawn instanced: their model matrix comes from instanceModel, not "model".
uniform int instanced;

// Model-space skinning matrix of this vertex; identity for still objects.
mat4 skinMatrix()
{
    if (animated != 1)
        return mat4(1.0);
    mat4 skin = mat4(0.0);
    float total = 0.0;
    for (int k = 0; k < 4; ++k) {
        float w = boneWeights[k];
        if (w == 0.0)
            continue;
        // An id outside the block would read past the array; such an influence is skipped.
        int id = boneIds[k];
        if (id < 0 || id >= MAX_BONES)
            continue;
        skin += gBones[id] * w;
        total += w;
    }
    // A vertex bound to no bone would collapse onto the origin; keep it in its rest pose.
    return total > 1e-4 ? skin : mat4(1.0);
}

// Model matrix including the skin: model space to world space for this vertex.
mat4 vertexToWorld()
{
    return (instanced == 1 ? instanceModel : model) * skinMatrix();
}

// Model and bone matrices scale uniformly, so the upper 3 x 3 part carries normals as well. A
// degenerate skin (bones never posed are zero) must not turn the normal into NaN.
vec3 worldNormal(mat4 toWorld)
{
    vec3 n = mat3(toWorld) * aNormal;
    return dot(n, n) > 1e-12 ? normalize(n) : aNormal;
}
