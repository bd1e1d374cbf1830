#version 450 core
// Full-screen quad of the occlusion passes (texture coordinate at attribute 2). It lies on the
// far plane: where a pass is drawn against a depth buffer with GL_GREATER, only the pixels that
// show geometry (depth nearer than the far plane's cleared 1) are shaded at all.
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec2 aTexCoords;

out vec2 TexCoords;

void main()
{
    TexCoords = aTexCoords;
    gl_Position = vec4(aPos.xy, 1.0, 1.0);
}
