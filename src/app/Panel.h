#pragma once

#include "render/BufferView.h"

// The live panel (F2): the cost of every pass, any buffer of the frame full screen, passes
// turned off and on, the swarm's parameters saved to their file, the water paused, stepped,
// flattened and touched with the mouse, the camera path scrubbed, the sky held. Closed at
// start-up, and while it is closed the frame, the input and the console are those of the demo
// without it: Dear ImGui is not even set up until the panel first opens. F3 (the view) and F12
// (a screenshot) work whether it is open or not.
class Panel {
public:
    // Keys, then (while open) the panel's widgets and a click on the water. Once a frame, after
    // Window::processInput and before Renderer::render; `frameTime` is the frame's time in
    // seconds, for the frame-time graph.
    static void update(float frameTime);
    // After Renderer::render: the chosen view over the frame, the panel over that, and a
    // screenshot asked for with F12.
    static void draw();
    // Releases Dear ImGui and the view's program; before the window goes.
    static void free();

    static void setOpen(bool open);
    static bool isOpen();
    static void setView(BufferView::View view);
    // Reproducible panels for the capture tool: the frame-time graph takes the fixed frame time
    // instead of the clock, and the pointer is kept out of the window so nothing is hovered.
    static void setFixedInput(bool fixed);

    // The open panel keeps the left button from turning the free camera while the pointer is
    // over it, and while Left Ctrl is up (then a click drops on the water instead).
    static bool holdsMouse();
    // While a field of the panel takes typing, the keys are the field's, not the camera's; an
    // Escape that leaves a field does not also end the program. Asked for keys that are down.
    static bool holdsKey(int key);
    // Every key event of the window. The panel's keys act on the press event, not on polling,
    // so a tap shorter than a slow frame is not lost.
    static void keyEvent(int key, int action);
};
