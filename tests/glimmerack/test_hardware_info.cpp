/*
 * Tests how THardwareInfo turns an extension list into its support flags, its whole-name lookup
 * and its report. SetExtensions stores the list and sets each flag by substring search.
 * HasExtension matches whole space-separated names and follows later direct writes to Extensions
 * as well. ReportLines supplies the lines DisplayInfo writes to HardwareInfo.txt, and
 * ExtensionLines cuts out the part between the extensions heading and the blank line before the
 * closing marker. A last test covers the easing step of TUtility::UpdateValue.
 */
#include "inc/THardwareInfo.h"
#include "inc/TUtility.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

/// Every extension flag, in the probe's table order, with the name that sets it.
struct FlagRow {
    const char* name;
    int* flag;
};
// One row per flag. A test that sets one name expects only that name's flag, except that shader
// objects also need both shader stage names, which set VSSupport and FSSupport too.
const FlagRow kFlags[] = {
    {"GL_ARB_texture_compression", &THardwareInfo::GLTCSupport},
    {"GL_EXT_texture_compression_s3tc", &THardwareInfo::S3TCSupport},
    {"GL_EXT_texture_filter_anisotropic", &THardwareInfo::AnIsoSupport},
    {"GL_ARB_multitexture", &THardwareInfo::MultiTexSupport},
    {"GL_EXT_texture_env_combine", &THardwareInfo::TexBlendSupport},
    {"GL_ARB_texture_cube_map", &THardwareInfo::CubemapSupport},
    {"GL_ARB_depth_texture", &THardwareInfo::DepthmapSupport},
    {"GL_ARB_vertex_buffer_object", &THardwareInfo::VBOSupport},
    {"GL_ARB_vertex_program", &THardwareInfo::VPSupport},
    {"GL_ARB_fragment_program", &THardwareInfo::FPSupport},
    {"GL_ARB_shader_objects", &THardwareInfo::ShaderSupport},
    {"GL_ARB_vertex_shader", &THardwareInfo::VSSupport},
    {"GL_ARB_fragment_shader", &THardwareInfo::FSSupport},
    {"GL_ARB_shading_language_100", &THardwareInfo::SLSupport},
    {"GL_EXT_framebuffer_object", &THardwareInfo::FBOSupport},
    {"GL_EXT_packed_depth_stencil", &THardwareInfo::DepthStencil},
};

// Returns the lines after the "OpenGL Extensions:" heading, minus the trailing blank line and "-
// Ready -". For the list "GL_A GL_B" the report ends with the heading, GL_A, GL_B, "", "- Ready
// -", so the slice is {GL_A, GL_B}. With no extensions the heading is followed directly by those
// last two lines and the slice is empty.
std::vector<std::string> ExtensionLines() {
    std::vector<std::string> lines = THardwareInfo::ReportLines();
    auto from = std::find(lines.begin(), lines.end(), "OpenGL Extensions:");
    EXPECT_NE(from, lines.end());
    EXPECT_GE(lines.end() - from, 3);
    EXPECT_EQ(lines.back(), "- Ready -");
    EXPECT_EQ(lines[lines.size() - 2], "");
    return std::vector<std::string>(from + 1, lines.end() - 2);
}

class HardwareInfoTest : public ::testing::Test {
protected:
    // Every flag and string is static, so InitStatics on both sides keeps values set by one test
    // out of the next.
    void SetUp() override { THardwareInfo::InitStatics(); }
    void TearDown() override { THardwareInfo::InitStatics(); }
};

} // namespace

TEST_F(HardwareInfoTest, EachNameSetsItsOwnFlagOnly) {
    for (const FlagRow& row : kFlags) {
        SCOPED_TRACE(row.name);
        // Each name is followed by a space, like the lists the other tests pass.
        std::string list = std::string(row.name) + " ";
        // The shader flag needs both shader stages beside the program objects.
        if (row.flag == &THardwareInfo::ShaderSupport) list += "GL_ARB_vertex_shader GL_ARB_fragment_shader ";
        THardwareInfo::SetExtensions(list);
        for (const FlagRow& other : kFlags) {
            // While the shader row runs, its list also names both stages, so VSSupport and
            // FSSupport are expected set as well.
            const bool stage = row.flag == &THardwareInfo::ShaderSupport &&
                               (other.flag == &THardwareInfo::VSSupport || other.flag == &THardwareInfo::FSSupport);
            // The condition groups as (own flag or stage) ? 1 : 0, because || binds tighter than
            // the conditional operator.
            EXPECT_EQ(*other.flag, other.flag == row.flag || stage ? 1 : 0) << other.name;
        }
    }
}

TEST_F(HardwareInfoTest, TwoNamesGiveTwoFlagsAndTwoReportLines) {
    THardwareInfo::SetExtensions("GL_ARB_multitexture GL_EXT_framebuffer_object ");
    for (const FlagRow& row : kFlags)
        EXPECT_EQ(*row.flag, row.flag == &THardwareInfo::MultiTexSupport || row.flag == &THardwareInfo::FBOSupport)
            << row.name;
    EXPECT_EQ(ExtensionLines(), (std::vector<std::string>{"GL_ARB_multitexture", "GL_EXT_framebuffer_object"}));
}

TEST_F(HardwareInfoTest, TheLastNameCountsWithoutATrailingSpace) {
    THardwareInfo::SetExtensions("GL_ARB_multitexture GL_EXT_packed_depth_stencil");
    EXPECT_EQ(THardwareInfo::DepthStencil, 1);
    EXPECT_EQ(ExtensionLines(), (std::vector<std::string>{"GL_ARB_multitexture", "GL_EXT_packed_depth_stencil"}));
}

TEST_F(HardwareInfoTest, AnEmptyListClearsEveryFlagAndListsNothing) {
    THardwareInfo::SetExtensions("GL_ARB_multitexture ");
    // The empty list must also reset the multitexture flag that the first call set.
    THardwareInfo::SetExtensions("");
    for (const FlagRow& row : kFlags)
        EXPECT_EQ(*row.flag, 0) << row.name;
    EXPECT_TRUE(ExtensionLines().empty());
}

TEST_F(HardwareInfoTest, ShaderSupportNeedsBothStages) {
    // Only the vertex stage is named here, so ShaderSupport stays 0. The second list names both
    // stages in a different order, and that sets it.
    THardwareInfo::SetExtensions("GL_ARB_vertex_shader GL_ARB_shader_objects ");
    EXPECT_EQ(THardwareInfo::ShaderSupport, 0);
    THardwareInfo::SetExtensions("GL_ARB_fragment_shader GL_ARB_shader_objects GL_ARB_vertex_shader ");
    EXPECT_EQ(THardwareInfo::ShaderSupport, 1);
}

TEST_F(HardwareInfoTest, TexBlendFallsBackToTheArbName) {
    // The ARB name sets TexBlendSupport too, although kFlags pairs the flag only with the EXT
    // name.
    THardwareInfo::SetExtensions("GL_ARB_texture_env_combine ");
    EXPECT_EQ(THardwareInfo::TexBlendSupport, 1);
}

TEST_F(HardwareInfoTest, APrefixOfALongerNameCounts) {
    // A plain substring search: the longer name also sets the shorter one's flag.
    THardwareInfo::SetExtensions("GL_ARB_texture_compression_bptc ");
    EXPECT_EQ(THardwareInfo::GLTCSupport, 1);
    // The whole-name test does not.
    EXPECT_FALSE(THardwareInfo::HasExtension("GL_ARB_texture_compression"));
    EXPECT_TRUE(THardwareInfo::HasExtension("GL_ARB_texture_compression_bptc"));
}

TEST_F(HardwareInfoTest, WholeNameLookupFollowsEveryNewList) {
    struct Row {
        const char* list;
        const char* name;
        bool found;
    };
    // Consecutive rows change the list, as a new context or a direct write to Extensions does.
    const Row rows[] = {
        {"GL_A GL_B GL_C", "GL_B", true}, {"GL_A GL_B GL_C", "GL_C", true}, {"GL_A GL_B GL_C", "GL_", false},
        {"GL_A GL_C", "GL_B", false},     {"GL_A  GL_B ", "GL_B", true},    {"GL_A  GL_B ", "", false},
        {"GL_A GL_B", "GL_A GL_B", true}, {"GL_A GL_B", "A GL_B", false},   {"", "GL_A", false},
        {"GL_B", "GL_B", true},           {"GL_B", "gl_b", false},
    };
    // Odd rows write Extensions directly and even rows go through SetExtensions, so the lookup is
    // checked after both ways the list can change.
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        if (i % 2)
            THardwareInfo::Extensions = r.list;
        else
            THardwareInfo::SetExtensions(r.list);
        // The rows show a whole-name match. "GL_" and "A GL_B" fail, an empty name fails even on a
        // list with a double space, and case counts. The spaced name "GL_A GL_B" is found in a
        // list that holds it.
        EXPECT_EQ(THardwareInfo::HasExtension(r.name), r.found) << "list '" << r.list << "' name '" << r.name << "'";
    }
}

TEST_F(HardwareInfoTest, ReportFileReplacesAnOldOneWithCrLfLines) {
    TempDir dir(true);
    {
        // The old file is 5000 bytes, longer than the new report. If DisplayInfo only overwrote
        // the start of the file, trailing x's would remain and the comparison below would fail.
        std::ofstream old("HardwareInfo.txt", std::ios::binary);
        old << std::string(5000, 'x');
    }
    THardwareInfo::ScreenWidth = 1024;
    THardwareInfo::ScreenHeight = 768;
    THardwareInfo::ScreenDepth = 24;
    THardwareInfo::ScreenHertz = 60;
    THardwareInfo::Vendor = "V";
    THardwareInfo::Renderer = "R";
    THardwareInfo::OGLVersion = "2.1";
    THardwareInfo::MaxTextures = 8;
    THardwareInfo::MaxTexSize = 4096;
    THardwareInfo::MaxLights = 8;
    THardwareInfo::SetExtensions("GL_A GL_B");
    EXPECT_EQ(THardwareInfo::DisplayInfo(1), 0);
    std::ifstream in("HardwareInfo.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Every line ends in CR LF, and the extension names appear one per line in list order.
    EXPECT_EQ(text, "Hardwareinfo:\r\n\r\nWidth:  1024\r\nHeight: 768\r\nDepth:  24\r\nHertz:  60\r\n\r\n"
                    "Vendor:         V\r\nRenderer:       R\r\nOpenGL-Version: 2.1\r\n\r\n"
                    "Max Texture Units: 8\r\nMax Texture Size:  4096\r\nMax Lights:        8\r\n\r\n"
                    "OpenGL Extensions:\r\nGL_A\r\nGL_B\r\n\r\n- Ready -\r\n");
}

TEST_F(HardwareInfoTest, ProbeWithoutAContextClaimsNothing) {
    // Flags set before the probe are cleared when it finds no context, and GetInfo returns 0.
    THardwareInfo::SetExtensions("GL_ARB_vertex_buffer_object ");
    EXPECT_EQ(THardwareInfo::GetInfo(), 0);
    EXPECT_EQ(THardwareInfo::VBOSupport, 0);
    EXPECT_EQ(THardwareInfo::MaxTextures, 0);
    EXPECT_EQ(THardwareInfo::OGLVersion, "");
}

TEST(UtilityTest, UpdateValueEasesByRate) {
    // At rate 0.5 the value moves halfway, from 0 to 5 toward 10. Rate 1 lands on the target, and
    // rate 0 stays at the start.
    EXPECT_FLOAT_EQ(TUtility::UpdateValue(0, 10, 0.5f), 5);
    EXPECT_FLOAT_EQ(TUtility::UpdateValue(4, 4, 0.3f), 4);
    EXPECT_FLOAT_EQ(TUtility::UpdateValue(2, 8, 1), 8);
    EXPECT_FLOAT_EQ(TUtility::UpdateValue(2, 8, 0), 2);
}
