/*
 * Builds real GL programs from small GLSL files in a temporary folder and checks what Shader
 * leaves behind: program names, stage counts, source file lists, printed messages and uniform
 * values. The usual order is to get the hidden GL context, write the files, enter the folder and
 * construct the Shader, since the paths are relative and building needs the context. A failed
 * build throws from the constructor but makes reload() return false with the earlier programs
 * intact. Uniform tests bind a program before calling setters, because those write to the bound
 * one, and read values back by program name.
 */
#include "gpu/Shader.h"
#include "model/DirLight.h"
#include "model/Material.h"
#include "model/PointLight.h"
#include "support/GlContext.h"
#include "support/TempDir.h"

#include <GL/glew.h>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Ends a build log. It is 60 characters long: 5 for the line break and opening dashes, 51 dashes,
// and 4 to close.
const std::string separator = "\n -- " + std::string(51, '-') + " -- ";

const char* const plainVert = "#version 450 core\nlayout(location=0) in vec3 p;\nvoid main(){gl_Position=vec4(p,1);}\n";
// The colour depends on tint, so the driver keeps that uniform active and a test can look it up to
// recognise a program built from this source.
const char* const plainFrag = "#version 450 core\nout vec4 c;\nuniform vec3 tint;\nvoid main(){c=vec4(tint,1);}\n";
const char* const plainGeom = "#version 450 core\nlayout(triangles) in;\nlayout(triangle_strip, max_vertices=3) out;\n"
                              "void main(){for(int i=0;i<3;++i){gl_Position=gl_in[i].gl_Position;EmitVertex();}}\n";
// The version line is valid and the body is not, so the same text fails to compile as a vertex,
// fragment or geometry stage.
const char* const brokenSource = "#version 450 core\nvoid main(){ this is not glsl }\n";

// Counts matches by restarting the search one character after the last hit, so overlapping matches
// count too: "aa" occurs twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A build log: the header with its label, a line break, the driver's log, the separator and
// a line end, printed once.
void expectBuildLog(const std::string& out, const std::string& head)
{
    // rfind with position 0 can match at the very start or not at all, which makes it a prefix
    // test: 0 when out begins with the header, npos otherwise.
    EXPECT_EQ(out.rfind(head + "\n", 0), 0u) << out;
    // The 2 stands for the line break after the header and the final line end. This check must
    // stop the helper, because the substr below would get a wrapped-around start position if out
    // were shorter than the separator.
    ASSERT_GE(out.size(), head.size() + separator.size() + 2) << out;
    EXPECT_EQ(out.substr(out.size() - separator.size() - 1), separator + "\n") << out;
    // Strictly longer than the frame means at least one character of driver log. With the
    // 47-character vertex header the frame alone is 47 + 60 + 2 = 109 characters, so 109 fails
    // here and 110 passes.
    EXPECT_GT(out.size(), head.size() + separator.size() + 2) << "the driver's log is missing: " << out;
    EXPECT_EQ(occurrences(out, "ERROR::"), 1u) << out;
}

TEST(Shader, BuildsTwoStageProgramFromFiles)
{
    GlContext::hidden();
    TempDir dir;
    dir.write("a.vert", plainVert);
    dir.write("a.frag", plainFrag);
    ScopedWorkingDir cwd(dir.path());
    Shader shader("a.vert", "a.frag", nullptr);
    EXPECT_NE(shader.ID, 0u);
    GLint stages = 0;
    // Counts shaders attached at this moment, so the test also relies on the stages staying
    // attached after linking; detached ones would not be counted.
    glGetProgramiv(shader.ID, GL_ATTACHED_SHADERS, &stages);
    EXPECT_EQ(stages, 2); // no geometry stage was asked for
}

TEST(Shader, BuildsThreeStageProgramWithAGeometryPath)
{
    GlContext::hidden();
    TempDir dir;
    dir.write("a.vert", plainVert);
    dir.write("a.frag", plainFrag);
    dir.write("a.geom", plainGeom);
    ScopedWorkingDir cwd(dir.path());
    // The third path alone adds the geometry stage. Its triangle input and output let it link
    // between the same vertex and fragment sources as the two-stage test.
    Shader shader("a.vert", "a.frag", "a.geom");
    GLint stages = 0;
    glGetProgramiv(shader.ID, GL_ATTACHED_SHADERS, &stages);
    EXPECT_EQ(stages, 3);
}

// Includes resolve below assets/shaders/, as in the program's own working directory.
TEST(Shader, SplicesIncludesAndKnowsEveryFileItWasBuiltFrom)
{
    GlContext::hidden();
    TempDir dir;
    // The nested name has no folder, and value.glsl lies beside this file in common/, so it
    // resolves against the folder of the including file and not that of the stage in sky/.
    dir.write("assets/shaders/common/tint.glsl", "#include \"value.glsl\"\nvec3 tint() { return vec3(VALUE); }\n");
    dir.write("assets/shaders/common/value.glsl", "const float VALUE = 0.5;\n");
    dir.write("assets/shaders/b.vert", plainVert);
    dir.write("assets/shaders/sky/b.frag",
              "#version 450 core\n#include \"../common/tint.glsl\"\nout vec4 c;\nvoid main(){c=vec4(tint(),1);}\n");
    ScopedWorkingDir cwd(dir.path());
    Shader shader("assets/shaders/b.vert", "assets/shaders/sky/b.frag", nullptr);
    EXPECT_NE(shader.ID, 0u);
    // The order matters to the comparisons: stage files first, in constructor order, then includes
    // in the order they are met.
    const std::vector<std::string> built = {"assets/shaders/b.vert", "assets/shaders/sky/b.frag",
                                            "assets/shaders/common/tint.glsl", "assets/shaders/common/value.glsl"};
    EXPECT_EQ(shader.sources.files(), built);

    // A broken include keeps the previous program and still counts as one of its files.
    const unsigned int first = shader.ID;
    // The file can still be read, so splicing succeeds and the error appears in the compiler,
    // reported for the fragment stage that includes it.
    dir.write("assets/shaders/common/value.glsl", "const float VALUE = ;\n");
    testing::internal::CaptureStdout();
    {
        GlContext::ExpectErrors compilerLog;
        EXPECT_FALSE(shader.reload());
    }
    expectBuildLog(testing::internal::GetCapturedStdout(), "ERROR::SHADER_COMPILATION_ERROR of type: FRAGMENT");
    EXPECT_EQ(shader.ID, first);
    EXPECT_EQ(shader.sources.files(), built);

    // An include that cannot be read: the files of the program still in use stay known, so
    // saving any of them tries again.
    dir.write("assets/shaders/common/tint.glsl", "#include \"gone.glsl\"\n");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(shader.reload());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR::SHADER::FILE_NOT_SUCCESFULLY_READ: assets/shaders/common/tint.glsl:1: #include \"gone.glsl\": "
              "assets/shaders/common/gone.glsl cannot be read (No such file or directory)\n");
    EXPECT_EQ(shader.ID, first);
    std::vector<std::string> withGone = built;
    // The failed attempt read both stages and tint.glsl and then met gone.glsl, which puts it at
    // index 3. value.glsl, needed by the kept program alone, moves behind it to index 4.
    withGone.insert(withGone.begin() + 3, "assets/shaders/common/gone.glsl");
    EXPECT_EQ(shader.sources.files(), withGone);

    // Mended without the second include: the program's files are what it now reads.
    dir.write("assets/shaders/common/tint.glsl", "vec3 tint() { return vec3(0.25); }\n");
    EXPECT_TRUE(shader.reload());
    // A different name can be relied on because the old program still exists while its replacement
    // is built; GL may hand out a deleted name again.
    EXPECT_NE(shader.ID, first);
    // The first three entries are the two stages and tint.glsl. After a successful reload neither
    // value.glsl nor gone.glsl may linger from earlier attempts.
    EXPECT_EQ(shader.sources.files(), std::vector<std::string>(built.begin(), built.begin() + 3));
}

// One row of the failure table. A null vert or frag means that file is not written. Exactly one of
// head and unread must be set: head selects the build-log check, and without it unread is appended
// to a std::string, which must not be given a null pointer.
struct FailureCase {
    const char* name;
    const char* vert;
    const char* frag;
    const char* geom; // null: no geometry stage; "" : the geometry file does not exist
    const char* head; // null: a file-read failure
    const char* unread = nullptr; // for a file-read failure: how the message names the file
};

TEST(Shader, FailedFirstBuildPrintsOneMessageAndThrows)
{
    GlContext::hidden();
    // Calls a function that no stage defines: every stage compiles, the link fails.
    const char* unresolved = "#version 450 core\nout vec4 c;\nvec4 missing();\nvoid main(){c=missing();}\n";
    // The unread texts for missing files stop at the opening bracket, which leaves the system's
    // wording of the reason open. The self-including row ends with a line break instead, so its
    // whole message is fixed; it also writes the directive with spaces around the # sign.
    const FailureCase cases[] = {
        {"vertex does not compile", brokenSource, plainFrag, nullptr, "ERROR::SHADER_COMPILATION_ERROR of type: VERTEX"},
        {"fragment does not compile", plainVert, brokenSource, nullptr, "ERROR::SHADER_COMPILATION_ERROR of type: FRAGMENT"},
        {"geometry does not compile", plainVert, plainFrag, brokenSource, "ERROR::SHADER_COMPILATION_ERROR of type: GEOMETRY"},
        {"link fails", plainVert, unresolved, nullptr, "ERROR::PROGRAM_LINKING_ERROR of type: PROGRAM"},
        {"vertex file missing", nullptr, plainFrag, nullptr, nullptr, "assets/shaders/s.vert cannot be read ("},
        {"fragment file missing", plainVert, nullptr, nullptr, nullptr, "assets/shaders/s.frag cannot be read ("},
        {"geometry file missing", plainVert, plainFrag, "", nullptr, "assets/shaders/s.geom cannot be read ("},
        {"included file missing", plainVert, "#version 450 core\n#include \"gone.glsl\"\nvoid main(){}\n", nullptr,
         nullptr, "assets/shaders/s.frag:2: #include \"gone.glsl\": assets/shaders/gone.glsl cannot be read ("},
        {"file includes itself", plainVert, "#version 450 core\n  # include \"s.frag\"\nvoid main(){}\n", nullptr,
         nullptr, "assets/shaders/s.frag:2: #include \"s.frag\": includes nest more than 8 deep\n"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder per row keeps a file written for one case from standing in for a file that
        // the next case expects to be missing.
        TempDir dir;
        if (c.vert)
            dir.write("assets/shaders/s.vert", c.vert);
        if (c.frag)
            dir.write("assets/shaders/s.frag", c.frag);
        // An empty string writes no file, yet the pointer is not null, so the geometry path is
        // still passed to the constructor below. That is how a missing geometry file differs from
        // having no geometry stage.
        if (c.geom && *c.geom)
            dir.write("assets/shaders/s.geom", c.geom);
        ScopedWorkingDir cwd(dir.path());

        GlContext::ExpectErrors compilerLog; // the driver also reports the failure as debug output
        testing::internal::CaptureStdout();
        // No Shader object exists after the throw, so everything this row can check is in the
        // captured output.
        EXPECT_THROW(Shader("assets/shaders/s.vert", "assets/shaders/s.frag", c.geom ? "assets/shaders/s.geom" : nullptr),
                     std::exception);
        const std::string out = testing::internal::GetCapturedStdout();
        if (c.head) {
            expectBuildLog(out, c.head);
        } else {
            // The message says which file could not be read, not only that one could not.
            EXPECT_EQ(out.rfind(std::string("ERROR::SHADER::FILE_NOT_SUCCESFULLY_READ: ") + c.unread, 0), 0u) << out;
            // One line break in total, together with the check that the last character is a line
            // break, means the message is exactly one line.
            EXPECT_EQ(occurrences(out, "\n"), 1u) << out;
            EXPECT_EQ(out.back(), '\n');
        }
    }
}

TEST(Shader, FailedReloadKeepsThePreviousProgramAndAFixedFileSwitches)
{
    GlContext::hidden();
    TempDir dir;
    dir.write("k.vert", plainVert);
    dir.write("k.frag", plainFrag);
    ScopedWorkingDir cwd(dir.path());
    // The geometry path is left out here, so this also covers its default value.
    Shader shader("k.vert", "k.frag");
    const unsigned int first = shader.ID;

    dir.write("k.frag", brokenSource);
    testing::internal::CaptureStdout();
    {
        GlContext::ExpectErrors compilerLog;
        EXPECT_FALSE(shader.reload());
    }
    expectBuildLog(testing::internal::GetCapturedStdout(), "ERROR::SHADER_COMPILATION_ERROR of type: FRAGMENT");
    EXPECT_EQ(shader.ID, first);

    // The second failure is of another kind: the file is gone rather than broken. It follows a
    // failed reload directly, so the first program has to survive two failures in a row.
    std::filesystem::remove(dir.path() / "k.frag");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(shader.reload());
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("ERROR::SHADER::FILE_NOT_SUCCESFULLY_READ: ", 0), 0u);
    EXPECT_EQ(shader.ID, first);

    // The kept program is still a working, linked program.
    GLint linked = 0;
    glGetProgramiv(shader.ID, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    // tint exists in the first source and in neither failed edit, so finding it shows that the
    // kept program is the original one.
    EXPECT_GE(glGetUniformLocation(shader.ID, "tint"), 0);

    // The uniform has a new name, so its location below proves that the program was built from
    // this text; a changed program name alone would not.
    dir.write("k.frag", "#version 450 core\nout vec4 c;\nuniform float fixedTint;\nvoid main(){c=vec4(fixedTint);}\n");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(shader.reload());
    // A successful reload prints nothing, and nothing left over from the two failures either.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NE(shader.ID, first);
    EXPECT_GE(glGetUniformLocation(shader.ID, "fixedTint"), 0);
}

// Every struct member is read, and the loop bound is a uniform, so that the driver keeps all
// eleven array elements active.
const char* const lightsFrag = R"(#version 450 core
struct DirLight { vec3 direction; vec3 ambient; vec3 diffuse; vec3 specular; };
struct PointLight { vec3 position; vec3 ambient; vec3 diffuse; vec3 specular; float constant; float linear; float quadratic; };
struct Material { vec3 ambient; vec3 diffuse; vec3 specular; float shininess; };
uniform DirLight sun;
uniform PointLight plight[11];
uniform Material material;
uniform int count;
uniform vec2 offset;
uniform mat4 transform;
out vec4 c;
void main() {
    vec3 s = sun.direction + sun.ambient + sun.diffuse + sun.specular
           + material.ambient + material.diffuse + material.specular + vec3(material.shininess);
    for (int i = 0; i < count; ++i)
        s += plight[i].position + plight[i].ambient + plight[i].diffuse + plight[i].specular
           + vec3(plight[i].constant + plight[i].linear + plight[i].quadratic);
    c = transform * vec4(s, offset.x + offset.y);
}
)";

// Reads a vec3 back from the named program, which need not be bound. A missing uniform is reported
// but does not end the test: the query is skipped, since location -1 would raise a GL error, and
// the result stays (-1, -1, -1).
glm::vec3 uniformVec3(unsigned int program, const std::string& name)
{
    const GLint location = glGetUniformLocation(program, name.c_str());
    EXPECT_GE(location, 0) << name;
    glm::vec3 value(-1);
    if (location >= 0)
        glGetUniformfv(program, location, &value[0]);
    return value;
}

// The scalar counterpart of uniformVec3, with the same handling of a missing name: a reported
// failure and -1 as the result.
float uniformFloat(unsigned int program, const std::string& name)
{
    const GLint location = glGetUniformLocation(program, name.c_str());
    EXPECT_GE(location, 0) << name;
    float value = -1;
    if (location >= 0)
        glGetUniformfv(program, location, &value);
    return value;
}

// The variants' lines pick parts of one source: each program has its own uniforms, the setters
// write to the one bound last, and an edit that breaks one variant keeps every program.
TEST(Shader, VariantsAreBuiltWithTheirLineAndKeptTogether)
{
    GlContext::hidden();
    TempDir dir;
    dir.write("v.vert", plainVert);
    const char* const parts = "#version 450 core\nout vec4 c;\n#ifdef RED\nuniform float red;\n#endif\n"
                              "#ifdef BLUE\nuniform float blue;\n#endif\nuniform float base;\n"
                              "void main(){c=vec4(base);\n#ifdef RED\nc.r=red;\n#endif\n"
                              "#ifdef BLUE\nc.b=blue;\n#endif\n}\n";
    dir.write("v.frag", parts);
    ScopedWorkingDir cwd(dir.path());
    // The list order fixes the indices used below: variantIDs[0] has RED defined and variantIDs[1]
    // has BLUE, while ID is built with neither.
    Shader shader("v.vert", "v.frag", nullptr, {"#define RED", "#define BLUE"});
    // Must end the test on a mismatch, because the next line indexes both entries.
    ASSERT_EQ(shader.variantIDs.size(), 2u);
    // A copy of the original names, in the order plain, RED, BLUE. Later checks compare against it
    // after the reloads and ask GL whether these programs still exist.
    const std::vector<unsigned int> programs = {shader.ID, shader.variantIDs[0], shader.variantIDs[1]};
    const std::vector<std::pair<const char*, std::vector<bool>>> active = {
        {"base", {true, true, true}}, {"red", {false, true, false}}, {"blue", {false, false, true}}};
    // Each row's flags follow the order of programs. For "red" they are false, true, false, so the
    // lookup must give -1 in the plain and BLUE programs and a location in the RED one.
    for (const auto& [name, in] : active)
        for (std::size_t i = 0; i < programs.size(); ++i)
            EXPECT_EQ(glGetUniformLocation(programs[i], name) >= 0, in[i]) << name << " in program " << i;

    // Index 1 is the BLUE variant, the one program that has this uniform. The write would be lost
    // if another program were bound.
    shader.useVariant(1);
    shader.setFloat("blue", 0.5f);
    EXPECT_EQ(uniformFloat(shader.variantIDs[1], "blue"), 0.5f);
    shader.use();
    shader.setFloat("base", 0.25f);
    EXPECT_EQ(uniformFloat(shader.ID, "base"), 0.25f);
    // GL puts off deleting a program that is in use, and glIsProgram keeps returning true for it
    // meanwhile. Unbinding here lets the deletion check at the end of the test see shader.ID go.
    glUseProgram(0);

    // Broken in the second variant alone, on line 4 of the file: its log names that line.
    dir.write("v.frag", "#version 450 core\nout vec4 c;\n#ifdef BLUE\nthis is not glsl\n#endif\n"
                        "void main(){c=vec4(1);}\n");
    testing::internal::CaptureStdout();
    {
        GlContext::ExpectErrors compilerLog;
        EXPECT_FALSE(shader.reload());
    }
    const std::string log = testing::internal::GetCapturedStdout();
    expectBuildLog(log, "ERROR::SHADER_COMPILATION_ERROR of type: FRAGMENT");
    EXPECT_NE(log.find("0:4("), std::string::npos) << log;
    EXPECT_EQ(shader.ID, programs[0]);
    // The plain and RED builds of this edit are valid, but none of their new programs may be taken
    // over: a reload replaces the whole set or nothing.
    EXPECT_EQ(shader.variantIDs, std::vector<unsigned int>(programs.begin() + 1, programs.end()));
    for (unsigned int program : programs)
        EXPECT_EQ(glIsProgram(program), GL_TRUE);

    dir.write("v.frag", parts);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(shader.reload());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(shader.variantIDs.size(), 2u);
    // Checking old names works because the new programs are made while the old ones exist; a
    // reused name would count as a live program.
    for (unsigned int program : programs)
        EXPECT_EQ(glIsProgram(program), GL_FALSE) << "the replaced programs are deleted";
}

// Gives each uniform test its own folder, working directory and bound program. The last two are
// held by pointer so that they can be created in SetUp, after the context and the files are ready.
class ShaderUniforms : public ::testing::Test {
protected:
    // The order is binding: the context before any GL call, the files and working directory before
    // the Shader that reads them by relative name, and use() last so that the setters reach this
    // program.
    void SetUp() override
    {
        GlContext::hidden();
        dir.write("u.vert", plainVert);
        dir.write("u.frag", lightsFrag);
        cwd = std::make_unique<ScopedWorkingDir>(dir.path());
        shader = std::make_unique<Shader>("u.vert", "u.frag");
        shader->use();
    }
    // Runs before the members are destroyed, so the program is no longer in use when the Shader
    // goes.
    void TearDown() override { glUseProgram(0); }

    // Members are destroyed in reverse order, so the Shader goes first, then the working directory
    // guard, and the folder last.
    TempDir dir;
    std::unique_ptr<ScopedWorkingDir> cwd;
    std::unique_ptr<Shader> shader;
};

TEST_F(ShaderUniforms, PlainSettersWriteTheirUniformAndSkipUnknownNames)
{
    shader->setInt("count", 7);
    glm::vec2 offset(0.25f, -4);
    shader->setVec2("offset", offset);
    glm::mat4 transform(1);
    // Gives all 16 elements different values, 0 to 15, so a transposed upload shows: column 1, row
    // 2 holds 6, while its mirror at column 2, row 1 holds 9.
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            transform[column][row] = static_cast<float>(column * 4 + row);
    shader->setMat4("transform", transform);
    // Names the program does not have (never declared, or dropped by the driver) are skipped
    // without a GL error.
    shader->setFloat("notInTheProgram", 1);
    glm::vec3 unused(1);
    shader->setVec3("alsoMissing", unused);

    GLint count = 0;
    glGetUniformiv(shader->ID, glGetUniformLocation(shader->ID, "count"), &count);
    EXPECT_EQ(count, 7);
    glm::vec2 readOffset(0);
    glGetUniformfv(shader->ID, glGetUniformLocation(shader->ID, "offset"), &readOffset[0]);
    EXPECT_EQ(readOffset, offset);
    glm::mat4 readTransform(0);
    glGetUniformfv(shader->ID, glGetUniformLocation(shader->ID, "transform"), glm::value_ptr(readTransform));
    EXPECT_EQ(readTransform, transform); // column-major, not transposed
}

TEST_F(ShaderUniforms, CompositeSettersWriteEveryMemberUnderItsName)
{
    // Member m of element i holds 100 i + 10 m (+1, +2 across the vector), so a value under
    // the wrong name or index shows.
    auto value = [](int i, int m) { return glm::vec3(100.0f * i + 10.0f * m) + glm::vec3(0, 1, 2); };
    // Eleven lights fill the whole plight array of the shader. The scalars continue the numbering
    // as members 4, 5 and 6: light 3 has linear 350, and its largest value, 360, stays below the
    // 400 where light 4 begins.
    std::vector<PointLight*> lights;
    for (int i = 0; i < 11; ++i)
        lights.push_back(new PointLight(value(i, 0), value(i, 1), value(i, 2), value(i, 3), 100.0f * i + 40,
                                        100.0f * i + 50, 100.0f * i + 60));
    // The sun and the material together use 1 to 21 and then 32 without repeating a number, so a
    // swap between their members cannot go unnoticed.
    DirLight sun(glm::vec3(1, 2, 3), glm::vec3(4, 5, 6), glm::vec3(7, 8, 9), glm::vec3(10, 11, 12));
    Material material(glm::vec3(13, 14, 15), glm::vec3(16, 17, 18), glm::vec3(19, 20, 21), 32);

    shader->setPointLight("plight", lights);
    shader->setDirLight("sun", &sun);
    shader->setMaterial("material", &material);
    // Called before the reads below, so anything it wrote to the lights would show there as a
    // wrong value.
    shader->setPointLight("plight", {}); // an empty list changes nothing

    const unsigned int id = shader->ID;
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        const std::string prefix = "plight[" + std::to_string(i) + "]";
        EXPECT_EQ(uniformVec3(id, prefix + ".position"), value(i, 0));
        EXPECT_EQ(uniformVec3(id, prefix + ".ambient"), value(i, 1));
        EXPECT_EQ(uniformVec3(id, prefix + ".diffuse"), value(i, 2));
        EXPECT_EQ(uniformVec3(id, prefix + ".specular"), value(i, 3));
        // Exact comparison is fine for these floats, because whole numbers of this size are stored
        // without rounding.
        EXPECT_EQ(uniformFloat(id, prefix + ".constant"), 100.0f * i + 40);
        EXPECT_EQ(uniformFloat(id, prefix + ".linear"), 100.0f * i + 50);
        EXPECT_EQ(uniformFloat(id, prefix + ".quadratic"), 100.0f * i + 60);
    }
    EXPECT_EQ(uniformVec3(id, "sun.direction"), sun.direction);
    EXPECT_EQ(uniformVec3(id, "sun.ambient"), sun.ambient);
    EXPECT_EQ(uniformVec3(id, "sun.diffuse"), sun.diffuse);
    EXPECT_EQ(uniformVec3(id, "sun.specular"), sun.specular);
    EXPECT_EQ(uniformVec3(id, "material.ambient"), material.ambient);
    EXPECT_EQ(uniformVec3(id, "material.diffuse"), material.diffuse);
    EXPECT_EQ(uniformVec3(id, "material.specular"), material.specular);
    EXPECT_EQ(uniformFloat(id, "material.shininess"), 32.0f);
    // The test owns the lights. setPointLight is handed plain pointers, and they stay valid until
    // all values have been read back.
    for (PointLight* light : lights)
        delete light;
}

} // namespace
