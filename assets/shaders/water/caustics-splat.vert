#version 450 core
// Caustics, second pass: one triangle per block of cells (see caustics-splat.frag), "blocks"
// along x and y, each in a tile of its own of a target without attachments; no vertex buffer
// is read. The triangle's legs are twice the block's side, so it covers the block's square
// whole and its slanted edge passes only over pixels that hold no cell.
uniform ivec2 blocks;

const int BLOCK = 32; // cells along each side of a block
const int TILE = 64;  // pixels along each side of the rasteriser's tiles

void main()
{
    int block = gl_VertexID / 3, corner = gl_VertexID % 3;
    ivec2 origin = ivec2(block % blocks.x, block / blocks.x) * TILE;
    ivec2 pixel = origin + ivec2(corner == 1 ? 2 * BLOCK : 0, corner == 2 ? 2 * BLOCK : 0);
    gl_Position = vec4(vec2(pixel) / vec2(blocks * TILE) * 2.0 - 1.0, 0.0, 1.0);
}
