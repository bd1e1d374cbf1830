#pragma once

#include <GL/glew.h>

// While an instance lives, pixel uploads read tightly packed rows. Decoded images are packed,
// but GL's default expects rows padded to 4 bytes and would read past the end of an image whose
// row length is not a multiple of 4 (3- or 1-channel images of some widths).
class PackedRows {
public:
    PackedRows()
    {
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &previous);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    ~PackedRows() { glPixelStorei(GL_UNPACK_ALIGNMENT, previous); }
    PackedRows(const PackedRows&) = delete;
    PackedRows& operator=(const PackedRows&) = delete;

private:
    GLint previous = 4;
};
