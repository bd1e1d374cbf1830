#version 450 core
// Scene G-buffer, read by main.frag and ssao.frag:
//   gPosition.xyz = world position, w = 1 where geometry was drawn (cleared to 0,0,0,0)
//   gNormal.xyz   = unit world normal; (0, 0, 0) where nothing was drawn (target cleared to 0,0,0,1)
//   gAlbedo.rgb   = diffuse texture colour, a = 1
layout(location = 0) out vec4 gPosition;
layout(location = 1) out vec4 gNormal;
layout(location = 2) out vec4 gAlbedo;

in vec3 FragPos;
in vec3 Normal;
in vec2 TexCoords;

uniform sampler2D texture_diffuse1;
uniform vec3 viewPos;

void main()
{
    gPosition = vec4(FragPos, 1.0);
    vec3 n = normalize(Normal);
    // Every face is drawn: a back face seen from behind stores the normal of its visible side.
    // Both tests are needed, as model files do not agree on their winding.
    if (!gl_FrontFacing && dot(n, viewPos - FragPos) < 0.0)
        n = -n;
    gNormal = vec4(n, 1.0);
    gAlbedo = vec4(texture(texture_diffuse1, TexCoords).rgb, 1.0);
}
