#pragma once

#include <atomic>
#include <string>

class Quad;
class Shader;

// Shows one buffer of the frame full screen instead of the final image, mapped so that it reads
// as a picture: positions and normals as colours, one-channel targets as grey, the point
// light's depth cube unfolded as a cross. Draws over whatever the lighting pass left.
class BufferView {
public:
    enum View {
        Final,
        Position,
        Normal,
        Albedo,
        WaterPosition,
        WaterNormal,
        WaterAlbedo,
        Environment,
        Ssao,
        SsaoBlur,
        Caustics,
        Sky,
        ShadowCube,
        viewCount
    };

    // The names used on the command line and in the panel, in the order of View.
    static const char* name(View view);
    // The view of that name; false when there is none.
    static bool parse(const std::string& name, View& view);

    // Builds the program "assets/shaders/main.vert" / "view.frag"; throws when it does not build.
    BufferView();
    ~BufferView();
    BufferView(const BufferView&) = delete;
    BufferView& operator=(const BufferView&) = delete;

    // Draws `view` over the default framebuffer from the renderer's targets; Final draws nothing.
    void render(View view);

    // Raised by a save of any file of the program; the next render rebuilds it.
    std::atomic<bool> shaderChanged{false};

private:
    Shader* shader = nullptr;
    Quad* quad = nullptr;
};
