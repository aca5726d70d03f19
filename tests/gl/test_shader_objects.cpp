// Compiling shader objects from files and strings, attaching them to programs, linking and deleting.
#include "ShaderGLFixture.h"

#include "engine/geometry/Shader.h"
#include "engine/geometry/ShaderMaterial.h"
#include "platform/GL.h"

#include <list>
#include <string>
#include <vector>

namespace {

using ShaderObjectTest = ShaderGLTest;

/// "void main(){}" is the shortest source that compiles: 13 characters.
const std::string kThirteen = "void main(){}";

TEST_F(ShaderObjectTest, SourcesOfTwelveCharactersOrLessAreRefusedSilentlyAndThirteenCompile) {
    struct Case {
        std::string text;
        bool compiles;
    };
    // The empty and 12-character sources are refused without a log line. The 13-character source
    // compiles both bare and with a trailing newline.
    const Case cases[] = {{"", false}, {"void main(){", false}, {kThirteen, true}, {kThirteen + "\n", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("source '" + c.text + "'");
        const std::string path = WriteFile("short.frag", c.text);
        // The same text goes through the file path and the string path, and both must agree on
        // each case.
        ShaderObject* from_file = ShaderObject::CreateShader(path, GL_FRAGMENT_SHADER);
        ShaderObject* from_string = ShaderObject::CreateShaderFromString(c.text, GL_FRAGMENT_SHADER);
        EXPECT_EQ(from_file != nullptr, c.compiles);
        EXPECT_EQ(from_string != nullptr, c.compiles);
        if (from_file) {
            // A file shader keeps its path as its name and holds a GL shader object.
            EXPECT_EQ(from_file->name, path);
            EXPECT_NE(from_file->object, 0u);
        }
        if (from_string) {
            EXPECT_EQ(from_string->name, "");
        }
    }
    EXPECT_TRUE(log_lines.empty());
    // Only the two compiling cases list shaders, one from file and one from string each: 2 x 2 =
    // 4.
    EXPECT_EQ(ShaderObject::shader_list.size(), 4u);
}

TEST_F(ShaderObjectTest, AMissingFileGivesNoShaderAndSaysSo) {
    const std::string path = ::testing::TempDir() + "no_such_shader.frag";
    EXPECT_EQ(ShaderObject::CreateShader(path, GL_FRAGMENT_SHADER), nullptr);
    // A missing file is reported as the path, the separator and the reason, and nothing is
    // compiled.
    EXPECT_EQ(log_lines, std::vector<std::string>{path + "; the file could not be opened"});
}

TEST_F(ShaderObjectTest, ACompileErrorPrintsThePathOrTheSourceThenTheDriversLog) {
    const std::string broken = "void main() { gl_FragColor = vec4(1.0) }\n";
    const std::string path = WriteFile("broken.frag", broken);
    EXPECT_EQ(ShaderObject::CreateShader(path, GL_FRAGMENT_SHADER), nullptr);
    EXPECT_EQ(ShaderObject::CreateShaderFromString(broken, GL_FRAGMENT_SHADER), nullptr);
    ASSERT_EQ(log_lines.size(), 2u);
    // Each line starts with what was compiled, the path or the whole source text, followed by ";
    // ".
    EXPECT_EQ(log_lines[0].rfind(path + "; ", 0), 0u) << log_lines[0];
    EXPECT_EQ(log_lines[1].rfind(broken + "; ", 0), 0u) << log_lines[1];
    // The driver's log follows the separator.
    EXPECT_GT(log_lines[0].size(), path.size() + 2);
    // A line longer than the prefix and containing "error" shows the driver's log was appended.
    EXPECT_NE(log_lines[0].find("error"), std::string::npos) << log_lines[0];
    // Failed compiles leave nothing in shader_list.
    EXPECT_TRUE(ShaderObject::shader_list.empty());
}

TEST_F(ShaderObjectTest, AFailedLinkPrintsTheFirstFragmentShadersNameOnlyWhenThereIsOne) {
    // Declared but never defined: compiles, and fails only when linked.
    const std::string undefined = "vec4 shade();\nvoid main() { gl_FragColor = shade(); }\n";
    Shader* from_string = Shader::CreateShaderMaterial("s");
    ASSERT_EQ(from_string->AddShaderFromString(undefined, GL_FRAGMENT_SHADER), 1);
    EXPECT_EQ(from_string->Link(), 0);
    ASSERT_EQ(log_lines.size(), 1u);
    // The string-sourced shader has no path, so the line begins directly with the separator.
    EXPECT_EQ(log_lines[0].rfind("; ", 0), 0u) << log_lines[0];

    Shader* from_file = Shader::CreateShaderMaterial("f");
    const std::string path = WriteFile("undefined.frag", undefined);
    ASSERT_EQ(from_file->AddShader(path, GL_FRAGMENT_SHADER), 1);
    EXPECT_EQ(from_file->Link(), 0);
    ASSERT_EQ(log_lines.size(), 2u);
    // The file-sourced shader's path starts the line.
    EXPECT_EQ(log_lines[1].rfind(path + "; ", 0), 0u) << log_lines[1];

    // Without a fragment shader nothing is printed.
    Shader* vertex_only = Shader::CreateShaderMaterial("v");
    ASSERT_EQ(
        vertex_only->AddShaderFromString("vec4 place();\nvoid main() { gl_Position = place(); }\n", GL_VERTEX_SHADER),
        1);
    EXPECT_EQ(vertex_only->Link(), 0);
    // The count stays at 2: a failed link with only a vertex shader prints nothing.
    EXPECT_EQ(log_lines.size(), 2u);
    // The program was deleted: the material draws fixed-function from now on, and a second link is refused.
    EXPECT_TRUE(from_file->program->gl_deleted);
    EXPECT_FALSE(from_file->Usable());
    // A second Link on a deleted program returns 0 without a new log line or GL error.
    EXPECT_EQ(from_file->Link(), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ShaderObjectTest, AttachingTwiceListsTwiceAndDeletingUnlistsEverywhere) {
    ProgramObject* program = ProgramObject::Create("p");
    ShaderObject* frag = ShaderObject::CreateShaderFromString(kThirteen, GL_FRAGMENT_SHADER);
    // Attaching twice lists the pair twice on both sides: two fragment shaders on the program and
    // two programs on the shader.
    ProgramObject::AttachShader(program, frag, GL_FRAGMENT_SHADER);
    ProgramObject::AttachShader(program, frag, GL_FRAGMENT_SHADER);
    EXPECT_EQ(program->fragment_shaders.size(), 2u);
    EXPECT_EQ(frag->programs.size(), 2u);
    EXPECT_TRUE(program->vertex_shaders.empty());

    // Deleted under the wrong type, it still leaves no program listing it.
    ShaderObject::DeleteShader(frag, GL_VERTEX_SHADER);
    EXPECT_TRUE(program->fragment_shaders.empty());
    EXPECT_TRUE(ShaderObject::shader_list.empty());
    // A second delete of the same pointer is ignored rather than freeing it again.
    ShaderObject::DeleteShader(frag, GL_FRAGMENT_SHADER);
    ShaderObject::DeleteShader(nullptr, GL_FRAGMENT_SHADER);
    GLint attached = -1;
    glGetProgramiv(program->program, GL_ATTACHED_SHADERS, &attached);
    // The GL program itself reports no attached shaders after the delete.
    EXPECT_EQ(attached, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ShaderObjectTest, ALinkListsActiveUniformsAndAttributes) {
    Shader* m = Material(R"(
attribute float lift;
uniform float scale;
void main() { gl_Position = gl_ModelViewProjectionMatrix * (gl_Vertex * scale + vec4(0.0, lift, 0.0, 0.0)); }
)",
                         R"(
uniform vec4 tint;
uniform float unused_by_main;
void main() { gl_FragColor = tint; }
)");
    ASSERT_TRUE(m->Usable());
    const auto& v = m->program->variables;
    // The map records 2 for an attribute and 1 for a uniform; at() throws on a missing name, which
    // fails the test.
    EXPECT_EQ(v.at("lift"), 2);
    EXPECT_EQ(v.at("scale"), 1);
    EXPECT_EQ(v.at("tint"), 1);
    // Optimised away: not active, so not listed.
    EXPECT_EQ(v.count("unused_by_main"), 0u);
}

TEST_F(ShaderObjectTest, MaterialsAreNamedAndNumberedInCreationOrder) {
    Shader* first = Shader::CreateShaderMaterial("");
    Shader* second = Shader::CreateShaderMaterial("water");
    // An empty name becomes "NoName", and the program's name is the material's name followed by
    // its id.
    EXPECT_EQ(first->name, "NoName");
    EXPECT_EQ(first->id, 0);
    EXPECT_EQ(first->program->name, "NoName0");
    EXPECT_EQ(second->id, 1);
    // Ids count from 0 in creation order, so "water" made second gets 1 and the program name
    // "water1".
    EXPECT_EQ(second->program->name, "water1");
}

TEST_F(ShaderObjectTest, GeometryShadersJoinMaterialsOnlyInTheLaterRevision) {
    // The geometry stage passes each triangle's three vertices through unchanged.
    const std::string geometry = R"(#version 150 compatibility
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
void main() {
    for (int i = 0; i < 3; ++i) { gl_Position = gl_in[i].gl_Position; EmitVertex(); }
    EndPrimitive();
}
)";
    Shader* m = Shader::CreateShaderMaterial("g");
    const int added = m->AddShaderFromString(geometry, GL_GEOMETRY_SHADER);
#if GRELMOTH_EARLIER_REVISION
    EXPECT_EQ(added, 0);
    EXPECT_TRUE(ShaderObject::shader_list.empty());
#else
    EXPECT_EQ(added, 1);
    EXPECT_EQ(m->program->geometry_shaders.size(), 1u);
#endif
}

TEST_F(ShaderObjectTest, FreeingAMaterialDeletesItsShadersAndProgram) {
    Shader* m = Material(kPassVertex, kGreyFragment);
    ShaderObject* shared = m->program->vertex_shaders.front();
    // Another program holding the same shader object loses it too.
    ProgramObject* other = ProgramObject::Create("other");
    // The shared vertex shader is now listed by two programs.
    ProgramObject::AttachShader(other, shared, GL_VERTEX_SHADER);
    const GLuint program = m->program->program;
    m->FreeShader();
    // FreeShader deletes the material's shader objects even when another program holds them, and
    // removes them from that program's list.
    EXPECT_TRUE(ShaderObject::shader_list.empty());
    EXPECT_TRUE(other->vertex_shaders.empty());
    // The material's program object leaves the list with it; the other stays.
    EXPECT_EQ(ProgramObject::program_list, std::list<ProgramObject*>{other});
    // The GL program name is deleted as well.
    EXPECT_FALSE(glIsProgram(program));
    EXPECT_TRUE(Shader::material_list.empty());
}

} // namespace
