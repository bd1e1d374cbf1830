#include "app/Panel.h"

#include "app/Window.h"
#include "camera/Camera.h"
#include "camera/CameraMovement.h"
#include "gpu/MyTextureLoader.h"
#include "render/PassSwitches.h"
#include "render/PassTimer.h"
#include "render/RenderTarget.h"
#include "render/Screenshot.h"
#include "water/SurfacePick.h"
#include "water/Water.h"
#include "world/World.h"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <vector>

namespace {

constexpr const char* screenshotFolder = "screenshots";
constexpr int historyLength = 300; // frame times in the graph

bool open = false;
bool imguiReady = false;
bool fixedInput = false;
BufferView::View view = BufferView::Final;
BufferView* bufferView = nullptr;
bool screenshotWanted = false;

std::vector<float> frameMs(historyLength, 0.0f);
int frameIndex = 0;
int framesSeen = 0;
std::vector<PassTimer::Sample> passTimes;

SwarmParameters edited;   // the swarm fields; saved to the file, which stays the one source
float dropRadius = 0.03f; // texture units, as in the drop script
float dropStrength = 0.01f;

// Presses of the panel's keys since the last update.
int f2Presses = 0;
int f3Presses = 0;
bool f12Pressed = false;
// Escape that a field took (to leave it) stays the field's until it is let go: otherwise the
// frame after the field closes would see it still held and end the program.
bool escapeTaken = false;
// Whether a field or a button of the panel was active when its widgets were last built: fresher
// than Dear ImGui's own flag, which is set before the widgets and so lags a frame behind a click.
bool itemActive = false;

bool ctrlDown()
{
    return glfwGetKey(Window::window, GLFW_KEY_LEFT_CONTROL) == GLFW_PRESS;
}

void setUpImGui()
{
    if (imguiReady)
        return;
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    // No imgui.ini in the working directory: the panel starts the same way every time.
    ImGui::GetIO().IniFilename = nullptr;
    // A drag on the panel's background would carry the panel off; only its title moves it.
    ImGui::GetIO().ConfigWindowsMoveFromTitleBarOnly = true;
    ImGui::StyleColorsDark();
    ImGui::GetStyle().Alpha = 0.92f;
    // The back end calls the window's own callbacks first, so the camera and the pose lines
    // see every event as before.
    ImGui_ImplGlfw_InitForOpenGL(Window::window, true);
    ImGui_ImplOpenGL3_Init("#version 450 core");
    imguiReady = true;
}

// ---- Frame ----------------------------------------------------------------------------------

void recordFrameTime(float frameTime)
{
    frameMs[frameIndex] = frameTime * 1000.0f;
    frameIndex = (frameIndex + 1) % historyLength;
    framesSeen = std::min(framesSeen + 1, historyLength);
}

void frameSection()
{
    if (!ImGui::CollapsingHeader("Frame", ImGuiTreeNodeFlags_DefaultOpen))
        return;
    // The mean over the last 60 frames: a single frame's figure flickers too fast to read.
    const int recent = std::min(framesSeen, 60);
    float sum = 0.0f;
    for (int i = 1; i <= recent; ++i)
        sum += frameMs[(frameIndex - i + historyLength) % historyLength];
    const float mean = recent > 0 ? sum / static_cast<float>(recent) : 0.0f;
    ImGui::Text("%.1f frames/s   %.1f ms", mean > 0.0f ? 1000.0f / mean : 0.0f, mean);
    // Oldest first, and only frames that were seen: the empty history would pin the graph to 0.
    std::vector<float> ordered;
    for (int i = framesSeen; i >= 1; --i)
        ordered.push_back(frameMs[(frameIndex - i + historyLength) % historyLength]);
    const float top = ordered.empty() ? 1.0f : *std::max_element(ordered.begin(), ordered.end());
    char overlay[48];
    std::snprintf(overlay, sizeof overlay, "last %d frames, top %.0f ms", framesSeen, top);
    ImGui::PlotLines("##frame times", ordered.data(), static_cast<int>(ordered.size()), 0, overlay, 0.0f,
                     std::max(top, 1.0f) * 1.1f, ImVec2(ImGui::GetContentRegionAvail().x, 50.0f));
    if (!ImGui::BeginTable("passes", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp))
        return;
    ImGui::TableSetupColumn("pass");
    ImGui::TableSetupColumn("GPU ms");
    ImGui::TableSetupColumn("CPU ms");
    ImGui::TableHeadersRow();
    for (const PassTimer::Sample& sample : passTimes) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(sample.pass.c_str());
        ImGui::TableNextColumn();
        ImGui::Text("%.2f", sample.gpuMs);
        ImGui::TableNextColumn();
        ImGui::Text("%.2f", sample.cpuMs);
    }
    ImGui::EndTable();
}

// ---- View and passes ------------------------------------------------------------------------

void viewSection()
{
    if (!ImGui::CollapsingHeader("View (F3)", ImGuiTreeNodeFlags_DefaultOpen))
        return;
    // Two columns keep the thirteen entries short enough to leave room for the rest.
    if (!ImGui::BeginTable("views", 2))
        return;
    for (int i = 0; i < BufferView::viewCount; ++i) {
        ImGui::TableNextColumn();
        const auto entry = static_cast<BufferView::View>(i);
        if (ImGui::Selectable(BufferView::name(entry), view == entry))
            view = entry;
    }
    ImGui::EndTable();
}

void passesSection()
{
    if (!ImGui::CollapsingHeader("Passes", ImGuiTreeNodeFlags_DefaultOpen))
        return;
    ImGui::Checkbox("SSAO", &PassSwitches::ssao);
    ImGui::SameLine(150.0f);
    ImGui::Checkbox("caustics", &PassSwitches::caustics);
    ImGui::Checkbox("point shadow", &PassSwitches::pointShadow);
    ImGui::SameLine(150.0f);
    ImGui::Checkbox("sun shadow", &PassSwitches::directionalShadow);
}

// ---- Swarm ----------------------------------------------------------------------------------

// The values the steering serves: lengths within a pool far wider than the one drawn, weights
// that do not overwhelm the others a thousandfold, and no more fish than a swarm file may ask
// for (Swarm::maxSwarmSize).
struct SwarmField {
    const char* name;
    float SwarmParameters::* real;
    float low;
    float high;
};
const SwarmField swarmFields[] = {
    {"collision_radius", &SwarmParameters::collision_radius, 0.0f, 100.0f},
    {"view_radius", &SwarmParameters::view_radius, 0.0f, 100.0f},
    {"center_radius", &SwarmParameters::center_radius, 0.0f, 100.0f},
    {"predator_radius", &SwarmParameters::predator_radius, 0.0f, 100.0f},
    {"collision_influence", &SwarmParameters::collision_influence, 0.0f, 100.0f},
    {"velocity_influence", &SwarmParameters::velocity_influence, 0.0f, 100.0f},
    {"position_influence", &SwarmParameters::position_influence, 0.0f, 100.0f},
    {"center_influence", &SwarmParameters::center_influence, 0.0f, 100.0f},
    {"predator_influence", &SwarmParameters::predator_influence, 0.0f, 100.0f},
    {"acceleration", &SwarmParameters::acceleration, 0.0f, 1000.0f},
    {"max_speed", &SwarmParameters::max_speed, 0.0f, 1000.0f},
};

void swarmSection()
{
    if (!ImGui::CollapsingHeader("Swarm"))
        return;
    ImGui::PushItemWidth(120.0f);
    for (const SwarmField& field : swarmFields) {
        float& value = edited.*field.real;
        // Typed text that is not a number leaves the value as it was; a number out of range
        // is brought into it.
        if (ImGui::InputFloat(field.name, &value, 0.0f, 0.0f, "%g"))
            value = std::isfinite(value) ? std::clamp(value, field.low, field.high) : field.low;
    }
    if (ImGui::InputInt("swarm_size", &edited.swarm_size, 1, 10))
        edited.swarm_size = std::clamp(edited.swarm_size, 0, Swarm::maxSwarmSize);
    ImGui::PopItemWidth();
    if (ImGui::Button("Save")) {
        if (!World::writeParameters(World::swarmPath, edited))
            std::cout << World::swarmPath << ": cannot be written; the file keeps its values" << std::endl;
    }
    ImGui::SameLine();
    // The file may have been edited by hand since: take what the world runs with.
    if (ImGui::Button("Revert"))
        edited = World::parameters;
}

// ---- Water ----------------------------------------------------------------------------------

void dropUnderPointer()
{
    Water* water = World::water;
    Camera* camera = Window::getCamera();
    if (!water || !camera)
        return;
    const ImGuiIO& io = ImGui::GetIO();
    // Cursor positions name a pixel's corner; the ray goes through its centre.
    const glm::vec2 pixel(io.MousePos.x + 0.5f, io.MousePos.y + 0.5f);
    const auto uv = SurfacePick::textureCoordinate(pixel, glm::vec2(io.DisplaySize.x, io.DisplaySize.y),
                                                   Window::getProjection(), camera->getViewMatrix(), water->model);
    if (!uv)
        return;
    water->addDrop(*uv, dropRadius, dropStrength);
    // Paused water would not show the drop until it runs again: its normals are made now.
    water->updateNormals();
}

void waterSection()
{
    if (!ImGui::CollapsingHeader("Water"))
        return;
    Water* water = World::water;
    if (!water)
        return;
    ImGui::Checkbox("pause", &water->paused);
    ImGui::SameLine();
    if (ImGui::Button("one step"))
        water->stepOnce();
    ImGui::SameLine();
    if (ImGui::Button("flat again"))
        water->flatten();
    ImGui::SliderFloat("drop radius", &dropRadius, 0.005f, 0.2f, "%.3f", ImGuiSliderFlags_AlwaysClamp);
    ImGui::SliderFloat("drop strength", &dropStrength, -0.05f, 0.05f, "%.4f", ImGuiSliderFlags_AlwaysClamp);
    ImGui::TextDisabled("left click on the water drops there");
}

// ---- Camera and sky -------------------------------------------------------------------------

void cameraSection()
{
    if (!ImGui::CollapsingHeader("Camera"))
        return;
    Camera* camera = Window::getCamera();
    if (!camera)
        return;
    const float length = camera->movement ? camera->movement->totalDuration : 0.0f;
    if (length > 0.0f) {
        // The path clock keeps counting past the loop; the slider shows where in the loop it is.
        float inLoop = std::fmod(camera->pathTime, length);
        if (inLoop < 0.0f)
            inLoop += length;
        if (ImGui::SliderFloat("path time", &inLoop, 0.0f, length, "%.2f s"))
            camera->pathTime = inLoop;
    }
    ImGui::Checkbox("pause path", &camera->pathPaused);
    const glm::vec3 position = camera->getPosition();
    const float yaw = camera->autoMode ? camera->pathYaw : camera->yaw;
    const float pitch = camera->autoMode ? camera->pathPitch : camera->pitch;
    ImGui::Text("%s  %.2f %.2f %.2f", camera->autoMode ? "path" : "free", position.x, position.y, position.z);
    ImGui::Text("yaw %.1f  pitch %.1f", yaw, pitch);
    // The two lines of a control point, in the format of the pose lines Left Ctrl prints.
    if (ImGui::Button("print control point")) {
        std::cout << position.x << " " << position.y << " " << position.z << std::endl;
        std::cout << yaw << " " << pitch << std::endl;
    }
}

void skySection()
{
    if (!ImGui::CollapsingHeader("Sky"))
        return;
    std::string& held = MyTextureLoader::heldSky;
    if (ImGui::RadioButton("schedule", held.empty()))
        held.clear();
    ImGui::SameLine();
    if (ImGui::RadioButton("day", held == "day"))
        held = "day";
    ImGui::SameLine();
    if (ImGui::RadioButton("night", held == "night"))
        held = "night";
}

// ---- Frame of the panel ---------------------------------------------------------------------

void buildPanel()
{
    ImGui::SetNextWindowPos(ImVec2(10.0f, 10.0f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(330.0f, std::max(200.0f, ImGui::GetIO().DisplaySize.y - 20.0f)),
                             ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Corvanel (F2)")) {
        // The view and the passes first: their places never move, whatever the frame's table holds.
        viewSection();
        passesSection();
        frameSection();
        waterSection();
        swarmSection();
        cameraSection();
        skySection();
    }
    ImGui::End();
}

void takeScreenshot()
{
    std::error_code error;
    std::filesystem::create_directories(screenshotFolder, error);
    const std::string path = Screenshot::freshPath(screenshotFolder, std::time(nullptr));
    if (error || !Screenshot::writeBackBuffer(path, RenderTarget::windowWidth(), RenderTarget::windowHeight())) {
        std::cout << path << ": cannot be written; no screenshot taken" << std::endl;
        return;
    }
    std::cout << "screenshot " << path << std::endl;
}

} // namespace

void Panel::setOpen(bool on)
{
    if (on == open)
        return;
    open = on;
    if (on) {
        setUpImGui();
        edited = World::parameters;
    } else {
        itemActive = false;
        // Samples left pending would be read only when the panel opens again.
        PassTimer::takeFrame();
    }
    // The pass timer runs while the panel shows it, and costs nothing otherwise.
    PassTimer::setEnabled(on);
}

bool Panel::isOpen()
{
    return open;
}

void Panel::setView(BufferView::View chosen)
{
    view = chosen;
}

void Panel::setFixedInput(bool fixed)
{
    fixedInput = fixed;
}

void Panel::update(float frameTime)
{
    if (f2Presses % 2)
        setOpen(!open);
    view = static_cast<BufferView::View>((view + f3Presses) % BufferView::viewCount);
    screenshotWanted = screenshotWanted || f12Pressed;
    f2Presses = 0;
    f3Presses = 0;
    f12Pressed = false;
    if (!open)
        return;

    recordFrameTime(frameTime);
    std::vector<PassTimer::Sample> samples = PassTimer::takeFrame();
    if (!samples.empty())
        passTimes = std::move(samples);

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    if (fixedInput) {
        ImGuiIO& io = ImGui::GetIO();
        io.DeltaTime = frameTime > 0.0f ? frameTime : 1.0f / 60.0f;
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    }
    ImGui::NewFrame();
    // A press outside the panel without Left Ctrl is a touch of the water; with Left Ctrl it
    // turns the free camera, as without the panel.
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !ImGui::GetIO().WantCaptureMouse && !ctrlDown())
        dropUnderPointer();
    buildPanel();
    itemActive = ImGui::IsAnyItemActive();
    ImGui::Render();
}

void Panel::draw()
{
    if (view != BufferView::Final && !bufferView) {
        try {
            bufferView = new BufferView();
        } catch (const std::exception&) {
            // The compiler's log is out already; a broken source costs the view, not the demo.
            std::cout << "the buffer view's program does not build; showing the final image" << std::endl;
            view = BufferView::Final;
        }
    }
    if (bufferView)
        bufferView->render(view);
    if (open)
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    if (screenshotWanted) {
        screenshotWanted = false;
        takeScreenshot();
    }
}

void Panel::free()
{
    delete bufferView;
    bufferView = nullptr;
    if (imguiReady) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplGlfw_Shutdown();
        ImGui::DestroyContext();
        imguiReady = false;
    }
    open = false;
    itemActive = false;
}

void Panel::keyEvent(int key, int action)
{
    if (key == GLFW_KEY_ESCAPE && action == GLFW_RELEASE)
        escapeTaken = false;
    if (action != GLFW_PRESS)
        return;
    if (key == GLFW_KEY_F2)
        ++f2Presses;
    else if (key == GLFW_KEY_F3)
        ++f3Presses;
    else if (key == GLFW_KEY_F12)
        f12Pressed = true;
}

bool Panel::holdsMouse()
{
    return open && (ImGui::GetIO().WantCaptureMouse || !ctrlDown());
}

bool Panel::holdsKey(int key)
{
    if (!open || key == GLFW_KEY_LEFT_CONTROL || key == GLFW_KEY_F1)
        return false;
    const bool typing = itemActive || ImGui::GetIO().WantCaptureKeyboard;
    if (key == GLFW_KEY_ESCAPE) {
        escapeTaken = escapeTaken || typing;
        return escapeTaken;
    }
    return typing;
}
