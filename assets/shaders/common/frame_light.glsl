// What the lighting pass (main.frag) needs of a frame that is the same for every pixel: main.vert
// works it out at the quad's corners and hands it on flat. Needs lights.glsl.

const vec3 DEEP_WATER = vec3(0.05, 0.28, 0.38);
const vec3 NIGHT_WATER = vec3(0.01, 0.035, 0.09);

// The colour of deep water: blue-green by day, a dark blue under the moon.
vec3 waterColour(float sun)
{
    return mix(NIGHT_WATER, DEEP_WATER * 1.3, smoothstep(0.2, 1.0, sun));
}

struct FrameLight {
    vec3 toSun;          // normalize(-light.direction)
    vec3 ambient;        // light.ambient * material.ambient, dimmed by night
    vec3 diffuse;        // light.diffuse * material.diffuse
    vec3 specular;       // light.specular * material.specular
    vec3 sunLight;       // light.diffuse * sun
    vec3 pointSpecular;  // plight[0].specular * material.specular (the world holds one)
    vec3 toPointLight;   // plight[0].position - viewPos
    vec3 water;          // waterColour(sun)
    vec2 causticsTexel;  // 1 / the caustics target's size
    vec2 shadowMapSize;  // the environment target's size, in texels
};
