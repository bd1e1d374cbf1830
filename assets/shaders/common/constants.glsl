// Scene dimensions the drawing programs agree on. Keep them in step with the world: the water
// surface mesh is the unit square scaled by SURFACE_SCALE, resting at mesh height 0.5.
const float SURFACE_SCALE = 29.033335;
const float WATER_LEVEL = 0.5 * SURFACE_SCALE;     // rest height of the surface in world units
const float POOL_HALF_WIDTH = 15.0;                // the pool box is the unit cube scaled by 30
const float POOL_FLOOR = -14.033334;               // the ground object lies on the pool floor
const float WATER_IOR = 1.33;
// The point-light shadow cube's faces are projected with these near and far planes; the
// lighting program is not sent "far_plane", so the values live here.
const float POINT_SHADOW_NEAR = 1.0;
const float POINT_SHADOW_FAR = 25.0;
const float PI = 3.14159265;
