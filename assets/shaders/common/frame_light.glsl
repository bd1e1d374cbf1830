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
    vec4 exponentClearLow;   // the material's shininess for specularPower (exponentBits)
    vec4 exponentClearHigh;
};

// The material's exponent as specularPower takes it: a whole number from 0 to 255, as its
// bits 0-3 and 4-7, each 1 where clear and 0 where set.
void exponentBits(float exponent, out vec4 clearLow, out vec4 clearHigh)
{
    ivec4 whole = ivec4(int(clamp(exponent + 0.5, 0.0, 255.0)));
    clearLow = vec4(equal(whole & ivec4(1, 2, 4, 8), ivec4(0)));
    clearHigh = vec4(equal(whole & ivec4(16, 32, 64, 128), ivec4(0)));
}

// x from 0 to 1 to the power of the exponent given by exponentBits: the product of x's
// repeated squares that the exponent's bits pick. The rasteriser's pow is a logarithm and an
// exponential, each a polynomial with its edge cases, and costs several times these products.
float specularPower(float x, vec4 clearLow, vec4 clearHigh)
{
    // A square of x is at most 1, so a clear bit leaves the product as it is. The loops have
    // fixed counts and no conditions, so the compiler unrolls them into the eight products.
    float power = 1.0;
    float square = x;
    for (int bit = 0; bit < 4; ++bit) {
        power *= max(square, clearLow[bit]);
        square *= square;
    }
    for (int bit = 0; bit < 4; ++bit) {
        power *= max(square, clearHigh[bit]);
        square *= square;
    }
    return power;
}
