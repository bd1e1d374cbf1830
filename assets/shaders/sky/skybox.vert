#version 450 core
// Sky cube around the camera: "view" arrives without its translation; writing w into z puts
// the sky on the far plane.
layout(location = 0) in vec3 aPos;

uniform mat4 projection;
uniform mat4 view;

out vec3 Direction;

void main()
{
    Direction = aPos;
    vec4 pos = projection * view * vec4(aPos, 1.0);
    gl_Position = pos.xyww;
}
