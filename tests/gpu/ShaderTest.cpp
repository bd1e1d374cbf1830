#include "gpu/Shader.h"
#include "support/GlContext.h"
#include "support/TempDir.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

TEST(Shader, BuildsTwoStageProgramFromFiles)
{
    GlContext::hidden();
    TempDir dir;
    dir.write("a.vert", "#version 450 core\nlayout(location=0) in vec3 p;\nvoid main(){gl_Position=vec4(p,1);}\n");
    dir.write("a.frag", "#version 450 core\nout vec4 c;\nuniform vec3 tint;\nvoid main(){c=vec4(tint,1);}\n");
    ScopedWorkingDir cwd(dir.path());
    Shader shader("a.vert", "a.frag", nullptr);
    EXPECT_NE(shader.ID, 0u);
    GLint stages = 0;
    glGetProgramiv(shader.ID, GL_ATTACHED_SHADERS, &stages);
    EXPECT_EQ(stages, 2); // no geometry stage was asked for
}

TEST(Shader, SplicesIncludedSources)
{
    GlContext::hidden();
    TempDir dir;
    dir.write("common/tint.glsl", "vec3 tint() { return vec3(0.5); }\n");
    dir.write("b.vert", "#version 450 core\nlayout(location=0) in vec3 p;\nvoid main(){gl_Position=vec4(p,1);}\n");
    dir.write("b.frag", "#version 450 core\n#include \"common/tint.glsl\"\nout vec4 c;\nvoid main(){c=vec4(tint(),1);}\n");
    ScopedWorkingDir cwd(dir.path());
    Shader shader("b.vert", "b.frag", nullptr);
    EXPECT_NE(shader.ID, 0u);
}
