#pragma once

class Shader;

// The full-screen quad of the lighting pass: a triangle strip of four vertices with the
// position at attribute 0 and the texture coordinate at attribute 1.
class Quad {
public:
    Quad();
    ~Quad();
    Quad(const Quad&) = delete;
    Quad& operator=(const Quad&) = delete;

    // Draws with whatever program the caller made current; the argument is not used.
    void render(Shader* shader);

    // x, y, z, u, v for the four corners of the strip; the SSAO pass draws the same corners.
    static const float vertices[20];

    unsigned int vao = 0;
    unsigned int vbo = 0;
};
